// What the models announce: a published value says so only when it changes, an operation's failure of any
// kind ends in the error message, and a model says when it has nothing left to do.
#include "Foundation/StudioError.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "Models/internal/ErrorText.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace zoduze::testing {
namespace {

// Sets one published value of `Model` to a value, then to that value again.
template <typename Model>
struct SetTwice {
    const char* name;
    void (Model::*changed)();
    std::function<void(Model&)> set;
};

// Each row's first assignment announces a change once; the same value again announces nothing, and no other
// value announces anything either.
template <typename Model>
void expectAnnouncedOnlyOnChange(Model& model, const std::vector<SetTwice<Model>>& rows)
{
    for (const SetTwice<Model>& row : rows) {
        SCOPED_TRACE(row.name);
        QSignalSpy spy(&model, row.changed);
        row.set(model);
        EXPECT_EQ(spy.count(), 1) << "a new value was not announced";
        row.set(model);
        EXPECT_EQ(spy.count(), 1) << "the same value was announced again";
    }
}

TEST(PublishedValues, TheApplicationModelAnnouncesAValueOnlyWhenItChanges)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    ASSERT_TRUE(waitForIdle(model));
    using M = StudioAppModel;
    const bool onboarding = !model.shouldPresentProfileOnboarding();
    SongLibraryQuery query;
    query.search = QStringLiteral("harbour");
    expectAnnouncedOnlyOnChange<M>(
        model,
        {
            {"query", &M::queryChanged, [&](M& m) { m.setQuery(query); }},
            {"includeArchivedIdeas", &M::includeArchivedIdeasChanged, [](M& m) { m.setIncludeArchivedIdeas(true); }},
            {"errorMessage", &M::errorMessageChanged, [](M& m) { m.setErrorMessage(QStringLiteral("No.")); }},
            {"storageRecoveryMessage", &M::storageRecoveryMessageChanged,
             [](M& m) { m.setStorageRecoveryMessage(QStringLiteral("Rebuilt.")); }},
            {"shouldPresentProfileOnboarding", &M::shouldPresentProfileOnboardingChanged,
             [&](M& m) { m.setShouldPresentProfileOnboarding(onboarding); }},
        });

    // A library refresh that finds what is already listed announces none of the lists.
    fixture.addSong(QStringLiteral("Anchor"));
    QSignalSpy songs(&model, &M::songsChanged);
    QSignalSpy ideas(&model, &M::ideasChanged);
    QSignalSpy pinned(&model, &M::pinnedSongIDsChanged);
    QSignalSpy withFiles(&model, &M::projectFileSongIDsChanged);
    fixture.run(model.refreshLibrary());
    EXPECT_EQ(songs.count() + ideas.count() + pinned.count() + withFiles.count(), 0);
}

TEST(PublishedValues, TheWorkspaceAnnouncesAValueOnlyWhenItChanges)
{
    WorkspaceFixture fixture;
    fixture.store(fixture.song());
    std::unique_ptr<SongWorkspaceModel> workspace = fixture.open();
    using M = SongWorkspaceModel;
    const QUuid id = QUuid::createUuid();
    expectAnnouncedOnlyOnChange<M>(
        *workspace,
        {
            {"mode", &M::modeChanged, [](M& m) { m.setMode(WorkspaceMode::credits); }},
            {"activeSectionID", &M::activeSectionIDChanged, [&](M& m) { m.setActiveSectionID(id); }},
            {"focusedLineID", &M::focusedLineIDChanged, [&](M& m) { m.setFocusedLineID(id); }},
            {"isFocusMode", &M::isFocusModeChanged, [](M& m) { m.setFocusMode(true); }},
            {"errorMessage", &M::errorMessageChanged, [](M& m) { m.setErrorMessage(QStringLiteral("No.")); }},
            {"selectedSessionTakeIDs", &M::selectedSessionTakeIDsChanged,
             [&](M& m) { m.setSelectedSessionTakeIDs({id}); }},
        });
}

TEST(ModelOperations, EveryKindOfFailureBecomesASentence)
{
    class Refusal final : public StudioError {
    public:
        QString message() const override { return QStringLiteral("The package was refused."); }
    };
    const auto textOf = [](const std::function<void()>& failing) {
        try {
            failing();
        } catch (...) {
            return internal::currentErrorText();
        }
        return QString();
    };
    EXPECT_EQ(textOf([] { throw Refusal(); }), u"The package was refused.");
    EXPECT_EQ(textOf([] { throw std::runtime_error("disk gone"); }), u"disk gone");
    EXPECT_EQ(textOf([] { throw 42; }), u"An unexpected error occurred.");
}

TEST(ModelOperations, AFailedOperationShowsItsSentenceAndTheModelComesToRest)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    ASSERT_TRUE(waitForIdle(model));

    // A package that is not there: the store refuses it on its own thread, and the model waits for that.
    QCoro::Task<std::optional<QUuid>> opening = model.openProject(fixture.home.filePath(QStringLiteral("Gone.vtr")));
    ASSERT_TRUE(waitForIdle(model));
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_FALSE(model.errorMessage()->isEmpty());

    // A scheduled refresh keeps the model busy until it has run, and its end is announced.
    QSignalSpy idle(&model, &StudioAppModel::idle);
    model.scheduleLibraryRefresh();
    EXPECT_FALSE(model.isIdle());
    EXPECT_TRUE(waitForIdle(model));
    EXPECT_GE(idle.count(), 1);
}

TEST(ModelOperations, TheWorkspaceIsIdleOnlyOnceAnEditIsSaved)
{
    WorkspaceFixture fixture;
    fixture.store(fixture.song());
    std::unique_ptr<SongWorkspaceModel> workspace = fixture.open();
    ASSERT_TRUE(waitForIdle(*workspace));
    workspace->updateSongTitle(QStringLiteral("Blue Hour, Again"));
    EXPECT_FALSE(workspace->isIdle()) << "the save waits on its timer";
    ASSERT_TRUE(waitForIdle(*workspace));
    EXPECT_EQ(workspace->saveState().kind, LocalSaveState::Kind::saved);
    EXPECT_EQ(fixture.repository->song(fixture.songID).result()->title, u"Blue Hour, Again");
}

}  // namespace
}  // namespace zoduze::testing
