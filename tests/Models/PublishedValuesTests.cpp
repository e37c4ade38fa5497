// What the models announce: a published value says so only when it changes, an operation's failure of any
// kind ends in the error message, and a model says when it has nothing left to do.
#include "Foundation/StudioError.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "Models/internal/ErrorText.h"
#include "common/ModelIdle.h"
#include "common/StudioTestFixture.h"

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
        int announced = 0;
        const QMetaObject::Connection counting = QObject::connect(&model, row.changed, [&] { ++announced; });
        row.set(model);
        EXPECT_EQ(announced, 1) << "a new value was not announced";
        row.set(model);
        EXPECT_EQ(announced, 1) << "the same value was announced again";
        QObject::disconnect(counting);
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
    int lists = 0;
    QObject context;
    for (void (M::*changed)() : {&M::songsChanged, &M::ideasChanged, &M::pinnedSongIDsChanged,
                                 &M::projectFileSongIDsChanged, &M::unavailableProjectSongIDsChanged})
        QObject::connect(&model, changed, &context, [&] { ++lists; });
    fixture.run(model.refreshLibrary());
    EXPECT_EQ(lists, 0);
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
    int idle = 0;
    QObject::connect(&model, &StudioAppModel::idle, &model, [&] { ++idle; });
    model.scheduleLibraryRefresh();
    EXPECT_FALSE(model.isIdle());
    EXPECT_TRUE(waitForIdle(model));
    EXPECT_EQ(idle, 1);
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
