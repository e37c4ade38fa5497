/*
 * Checks the state a workspace model shows without any song edits: its starting values, the right
 * to edit by role, and the signals of the properties that views set. The model tests build it with
 * make and do not wait for its load, so where a song is needed they place one in it directly. The
 * remaining tests cover the values around the model: equality of save states, the texts that modes
 * share with project routes, and the message for a project file that is unavailable.
 */
#include "Models/Workspace/LocalProjectAccessError.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "Sync/StudioSyncEngine.h"

#include <gtest/gtest.h>

namespace zoduze {
namespace {

using testing::WorkspaceFixture;

TEST(SongWorkspaceState, ANewWorkspaceIsLoadingAtTheFirstRevisionWithNothingLoaded)
{
    WorkspaceFixture fixture;
    // The catalogue serves requests in order: with these queued first, the workspace's reads cannot all
    // be answered before its constructor returns (which would end the load at once, on a busy machine).
    QList<QFuture<QList<SongRecord>>> earlier;
    for (int i = 0; i < 2000; ++i) earlier.append(fixture.repository->listSongs({}));
    const auto model = fixture.make();

    EXPECT_TRUE(model->isLoading());
    // The state is saved at revision 1 before a song has been read, so it does not prove that a
    // song is loaded; song() just below is still absent.
    EXPECT_EQ(model->saveState(), LocalSaveState::saved(1));
    EXPECT_EQ(model->mode(), WorkspaceMode::write);
    EXPECT_EQ(model->song(), std::nullopt);
    EXPECT_TRUE(model->takes().isEmpty());
    EXPECT_TRUE(model->versions().isEmpty());
    EXPECT_TRUE(model->contributors().isEmpty());
    EXPECT_TRUE(model->members().isEmpty());
    EXPECT_TRUE(model->splitProposals().isEmpty());
    EXPECT_TRUE(model->reviewLinks().isEmpty());
    EXPECT_TRUE(model->feedback().isEmpty());
    EXPECT_TRUE(model->conflicts().isEmpty());
    EXPECT_EQ(model->activeSectionID(), std::nullopt);
    EXPECT_EQ(model->focusedLineID(), std::nullopt);
    EXPECT_FALSE(model->isFocusMode());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(model->selectedSessionTakeIDs().isEmpty());
    // With no song there is no role to forbid editing, so the answer is yes until a viewer's song
    // arrives.
    EXPECT_TRUE(model->canEdit());
    EXPECT_EQ(model->songID(), fixture.songID);
    // Compares addresses: the model must use the fixture's recorder itself and not one of its own.
    EXPECT_EQ(&TestAccess::recorder(*model), &fixture.recorder);
    EXPECT_EQ(model->localCreditName(), QStringLiteral("Local Writer"));
    EXPECT_EQ(TestAccess::syncEngine(*model), nullptr);
}

TEST(SongWorkspaceState, OnlyAViewerMayNotEdit)
{
    WorkspaceFixture fixture;
    // One model serves all rows, as the right to edit follows the role of the song it holds at
    // that moment.
    const auto model = fixture.make();
    struct Row {
        SongRole role;
        bool canEdit;
    };
    for (const Row row : {Row{SongRole::owner, true}, Row{SongRole::editor, true}, Row{SongRole::viewer, false}}) {
        SCOPED_TRACE(qPrintable(rawValue(row.role)));
        SongRecord song;
        song.id = fixture.songID;
        song.currentRole = row.role;
        SongWorkspaceModelTestAccess::setSong(*model, song);
        EXPECT_EQ(model->canEdit(), row.canEdit);
    }
    // Taking the song away after the viewer row shows that the refusal goes with the song and is
    // not remembered.
    SongWorkspaceModelTestAccess::setSong(*model, std::nullopt);
    EXPECT_TRUE(model->canEdit());
}

// What the views set is published once per change, and a value set again is no change.
TEST(SongWorkspaceState, EachPublishedPropertySignalsItsOwnChange)
{
    WorkspaceFixture fixture;
    const auto model = fixture.make();
    using Signal = void (SongWorkspaceModel::*)();
    // The order matters further down, where index 4 is read as the error message's signal.
    const Signal changes[] = {
        &SongWorkspaceModel::modeChanged,          &SongWorkspaceModel::activeSectionIDChanged,
        &SongWorkspaceModel::focusedLineIDChanged, &SongWorkspaceModel::isFocusModeChanged,
        &SongWorkspaceModel::errorMessageChanged,  &SongWorkspaceModel::selectedSessionTakeIDsChanged,
    };
    // Parentheses give one zero per signal; braces would make a list holding the two numbers
    // themselves.
    QList<int> counts(std::size(changes), 0);
    // The index is captured by value, so each connection keeps its own counter, while the counters
    // are shared by reference.
    for (size_t i = 0; i < std::size(changes); ++i)
        QObject::connect(model.get(), changes[i], model.get(), [&counts, i] { ++counts[i]; });

    const QUuid id = QUuid::createUuid();
    // The second round sets the same values again and must stay silent, so each counter ends at 1
    // and not 2.
    for (int i = 0; i < 2; ++i) {
        model->setMode(WorkspaceMode::takes);
        model->setActiveSectionID(id);
        model->setFocusedLineID(id);
        model->setFocusMode(true);
        model->setErrorMessage(QStringLiteral("Failed."));
        model->setSelectedSessionTakeIDs({id});
    }
    EXPECT_EQ(counts, QList<int>(std::size(changes), 1));
    EXPECT_EQ(model->mode(), WorkspaceMode::takes);
    EXPECT_EQ(model->activeSectionID(), id);
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Failed."));

    // Clearing the message is a change like setting it, so its counter goes from 1 to 2.
    model->setErrorMessage(std::nullopt);
    EXPECT_EQ(counts[4], 2);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST(LocalSaveState, EqualByCaseAndPayload)
{
    struct Row {
        LocalSaveState a;
        LocalSaveState b;
        bool equal;
    };
    // Equal cases still differ by revision or message, and cases without a payload equal
    // themselves. In the row of saved(0) against a failure with an empty message, the case has to
    // decide.
    const Row rows[] = {
        {LocalSaveState::saved(3), LocalSaveState::saved(3), true},
        {LocalSaveState::saved(3), LocalSaveState::saved(4), false},
        {LocalSaveState::failed(QStringLiteral("Disk full.")), LocalSaveState::failed(QStringLiteral("Disk full.")),
         true},
        {LocalSaveState::failed(QStringLiteral("Disk full.")), LocalSaveState::failed(QStringLiteral("Gone.")), false},
        {LocalSaveState::unsaved(), LocalSaveState::unsaved(), true},
        {LocalSaveState::saving(), LocalSaveState::saving(), true},
        {LocalSaveState::unsaved(), LocalSaveState::saving(), false},
        {LocalSaveState::saved(0), LocalSaveState::failed({}), false},
        {LocalSaveState::saved(1), LocalSaveState::unsaved(), false},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].a == rows[i].b, rows[i].equal);
        // Asked in both directions, so a comparison that looks at the payload of its left side
        // alone would be noticed.
        EXPECT_EQ(rows[i].b == rows[i].a, rows[i].equal);
    }
}

TEST(WorkspaceMode, CarriesTheRoutesRawValuesAndTexts)
{
    const QList<WorkspaceMode> modes = allCases<WorkspaceMode>();
    // The number is fixed here so that an added mode fails until the list of ids below is extended
    // too.
    ASSERT_EQ(modes.size(), 6);
    QStringList ids;
    for (const WorkspaceMode mode : modes) {
        SCOPED_TRACE(qPrintable(rawValue(mode)));
        ids.append(WorkspaceModeTexts::id(mode));
        // Mode and route are matched by raw value, so renaming one without the other makes the
        // lookup fail. The result is checked before it is dereferenced.
        const auto route = enumFromRaw<ProjectRoute>(rawValue(mode));
        ASSERT_TRUE(route.has_value());
        EXPECT_EQ(WorkspaceModeTexts::title(mode), ProjectRouteTexts::title(*route));
        EXPECT_EQ(WorkspaceModeTexts::symbol(mode), ProjectRouteTexts::symbol(*route));
        EXPECT_EQ(WorkspaceModeTexts::helpText(mode), ProjectRouteTexts::helpText(*route));
    }
    // The list also fixes the order in which the modes are enumerated, not just their ids.
    EXPECT_EQ(ids, QStringList({"write", "takes", "versions", "review", "credits", "handoff"}));
    // The loop compares two sets of texts with each other, so both could change together
    // unnoticed; this pins one symbol to its exact value.
    EXPECT_EQ(WorkspaceModeTexts::symbol(WorkspaceMode::versions),
              QStringLiteral("point.3.connected.trianglepath.dotted"));
}

TEST(LocalProjectAccessError, JoinsThePathExactlyIntoItsSentence)
{
    // The path goes in untouched: outer spaces are not trimmed, and an empty path leaves the words
    // "unavailable at . Reopen" in the sentence.
    for (const char* path : {"/home/ana/Songs/Blue.vtr", " /tmp/with spaces/x.vtr ", ""}) {
        SCOPED_TRACE(path);
        const auto error = LocalProjectAccessError::projectFileUnavailable(QString::fromUtf8(path));
        EXPECT_EQ(error.kind(), LocalProjectAccessError::Kind::projectFileUnavailable);
        EXPECT_EQ(error.message(),
                  QStringLiteral("The project file is unavailable at ") + QString::fromUtf8(path)
                      + QStringLiteral(". Reopen or locate the .vtr project from the library. Older "
                                       ".zoduze projects remain supported."));
    }
}

}  // namespace
}  // namespace zoduze
