/*
 * Checks when and how the shell leaves a song for the library, and what becomes of a running
 * recording on the way. Each test adds its songs before it builds the shell, enters one of them,
 * calls the shell's return, stop, discard, route or import method, and reads the result from the
 * navigation model, the recorder and the workspace model. Much of this work ends later than the
 * call that starts it, so the tests wait for an idle model, a route or an error before they judge.
 * The recorder is shared by all steps of a test, so one step's recording must be over before the
 * next begins.
 */
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectActionsFixture.h"
#include "common/ModelIdle.h"

#include <QDir>
#include <QTest>

namespace zoduze::testing {
namespace {

using AppShellReturnTest = ProjectActionsTest;

// Compared as a whole with the navigation model's open error, so a change of wording in the shell
// needs the same change here. The same sentence is expected for an idea's recording and for one
// without a context.
const QString otherSongRefusal = QStringLiteral(
    "Another song is recording in an additional window. Stop it before changing projects.");
const QString leavingTakesRefusal = QStringLiteral("Stop or discard the active recording before leaving Takes.");

// Hidden files count too, so an empty result means that no file is left, while subfolders are
// ignored. A folder that does not exist also gives an empty list, which is why a caller should
// first see files there before it takes emptiness as proof of removal.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// One shell goes through all rows in turn, so each row has to end with the library shown, no
// recording and no decision raised.
TEST_F(AppShellReturnTest, TheReturnFollowsWhatIsRecordingAndForWhom)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const SongRecord other = fixture.addSong(QStringLiteral("Meadow"));
    makeShell();
    // Only "stays" and "returns" end in the library. "asks" and "refuses" both keep the song on
    // screen and differ in what appears: the recording decision without an error, or the error
    // without the decision.
    enum class Outcome { stays, returns, asks, refuses };
    struct Row {
        const char* name;
        bool showsSong;
        // Two levels are needed to tell silence from a recording that has no context. A row's
        // std::nullopt empties the outer level and nothing is started;
        // std::optional<RecordingContext>() fills the outer level with an empty inner one, so
        // startRecording() runs without a context.
        std::optional<std::optional<RecordingContext>> recording;  // none: nothing records
        Outcome outcome;
    };
    const Row rows[] = {
        {"library shown", false, std::nullopt, Outcome::stays},
        {"nothing recording", true, std::nullopt, Outcome::returns},
        {"this song recording", true, RecordingContext::song(song.id), Outcome::asks},
        {"another song recording", true, RecordingContext::song(other.id), Outcome::refuses},
        {"an idea recording", true, RecordingContext::idea(Text::newUuid()), Outcome::refuses},
        {"a recording without a context", true, std::optional<RecordingContext>(), Outcome::refuses},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The first row skips the entry and so asks for the return while the library is already
        // shown.
        if (row.showsSong) enter(song.id);
        if (row.recording) startRecording(*row.recording);
        navigation().clearOpenError();
        // Read after the entry, so that whatever entering the song stores is not counted against
        // the request.
        const int savesBefore = store->saves;

        shell->requestReturnToLibrary();
        ASSERT_TRUE(waitForIdle(model()));

        // Only a real return is waited for. In the other rows the route must already be right once
        // the model is idle: still the library for "stays", still the song for "asks" and
        // "refuses".
        if (row.outcome == Outcome::returns)
            EXPECT_TRUE(StudioTestFixture::waitFor([&] { return navigation().route().isLibrary(); }));
        else EXPECT_EQ(navigation().route().isLibrary(), row.outcome == Outcome::stays);
        EXPECT_EQ(shell->showsRecordingDecision(), row.outcome == Outcome::asks);
        EXPECT_EQ(navigation().openError(),
                  row.outcome == Outcome::refuses ? std::optional(otherSongRefusal) : std::nullopt);
        // Asking for the library while it is shown must not even write the navigation state again.
        if (row.outcome == Outcome::stays) {
            EXPECT_EQ(store->saves, savesBefore);
        }
        EXPECT_EQ(TestAccess::recorder(model()).isRecording(), row.recording.has_value())
            << "the recording is left alone";

        // Clears up for the next row, also when nothing was recording. The last call goes straight
        // to the navigation model, so it is not subject to the shell's decision about recordings.
        TestAccess::recorder(model()).cancel();
        shell->setShowsRecordingDecision(false);
        navigation().returnToLibrary();
    }
}

// Gives the return three things to settle at once: a take that plays, a title not yet saved and a
// library list that still has the old title.
TEST_F(AppShellReturnTest, AReturnSavesTheSongStopsPlaybackAndRefreshesTheLibrary)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeShell();
    enter(song.id);
    const std::shared_ptr<SongWorkspaceModel> workspace = shell->workspaceModel();
    const QString sketch = fixture.home.filePath(QStringLiteral("Guitar.wav"));
    writeAudioFile(sketch, wav16, 44100, 1, 22050, sine(440, 44100));
    ASSERT_TRUE(StudioTestFixture::run(workspace->importAudio(sketch, TakeSource::imported)));
    // constFirst() needs a non-empty list, so the import is asserted before it. The take to play
    // is the one just imported.
    const QFuture<void> toggled = TestAccess::playback(model()).toggle(workspace->takes().constFirst(),
                                                                       *TestAccess::audioStore(model()));
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return toggled.isFinished(); }));
    // Without an active take here, the check after the return that none is active would prove
    // nothing.
    ASSERT_TRUE(TestAccess::playback(model()).activeTakeID());
    // An edit still waiting for its save.
    workspace->updateSongTitle(QStringLiteral("Harbour Lights"));

    shell->requestReturnToLibrary();

    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation().route().isLibrary(); }));
    // Checked without another wait: once the route shows the library, the save must already have
    // ended.
    EXPECT_EQ(workspace->saveState().kind, LocalSaveState::Kind::saved);
    // Read from the repository and not from the workspace model, which would show the new title
    // even if it had never been stored.
    EXPECT_EQ(TestAccess::repository(model())->song(song.id).result()->title, u"Harbour Lights");
    EXPECT_EQ(TestAccess::playback(model()).activeTakeID(), std::nullopt);
    EXPECT_FALSE(TestAccess::playback(model()).isPlaying());
    // The list may be refreshed after the route has changed, so it gets its own wait. The test for
    // emptiness keeps constFirst() off an empty list while polling.
    ASSERT_TRUE(StudioTestFixture::waitFor(
        [&] { return !model().songs().isEmpty() && model().songs().constFirst().title == u"Harbour Lights"; }));
    // The model stays the shell's, for the next entry.
    EXPECT_EQ(shell->workspaceModel(), workspace);
}

TEST_F(AppShellReturnTest, AFailedSaveKeepsTheSongWithTheSavesMessage)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeShell();
    enter(song.id);
    // Set only after the entry, so that just the save of the new title fails.
    failWrites = true;
    shell->workspaceModel()->updateSongTitle(QStringLiteral("Harbour Lights"));

    StudioTestFixture::run(shell->finishReturnToLibrary());

    const LocalSaveState& state = shell->workspaceModel()->saveState();
    ASSERT_EQ(state.kind, LocalSaveState::Kind::failed);
    // The shown error is a fixed introduction followed by the save's own message, so the user
    // learns the cause as well as the consequence.
    EXPECT_EQ(navigation().openError(),
              QStringLiteral("Zoduze could not save before returning to the library: ") + state.message);
    EXPECT_TRUE(navigation().route().isProject());
    // The edit survives in the model although it could not be written, and a later save can still
    // store it.
    EXPECT_EQ(shell->workspaceModel()->song()->title, u"Harbour Lights");
}

// Runs the same call twice on one shell: first with a recording that is not this song's, then with
// its own.
TEST_F(AppShellReturnTest, StopSaveAndReturnKeepsTheTakeOrTheSongWhenTheRecordingIsAnothers)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const SongRecord other = fixture.addSong(QStringLiteral("Meadow"));
    makeShell();
    enter(song.id);
    const std::shared_ptr<SongWorkspaceModel> workspace = shell->workspaceModel();

    // Another song's recording runs on, and the song stays.
    startRecording(RecordingContext::song(other.id));
    shell->stopSaveAndReturn();
    // The refusal arrives on the workspace model, not as the navigation model's open error, so
    // that is where it is awaited.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return workspace->errorMessage().has_value(); }));
    // Both models must be idle before the route is judged, or a return that came late would go
    // unnoticed.
    ASSERT_TRUE(waitForIdle(*workspace));
    ASSERT_TRUE(waitForIdle(model()));
    EXPECT_EQ(workspace->errorMessage(), u"This recording belongs to another open song.");
    EXPECT_TRUE(TestAccess::recorder(model()).isRecording());
    EXPECT_TRUE(navigation().route().isProject());
    TestAccess::recorder(model()).cancel();
    // Cleared so that a failure in the second half prints its own message and not this one.
    workspace->setErrorMessage(std::nullopt);

    // This song's recording becomes its take on the way out.
    StudioTestFixture::run(workspace->startRecording());
    ASSERT_TRUE(TestAccess::recorder(model()).isRecording());
    feedTone(0.3);
    shell->stopSaveAndReturn();
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation().route().isLibrary(); }))
        << workspace->errorMessage().value_or(QString()).toStdString();
    EXPECT_FALSE(TestAccess::recorder(model()).isRecording());
    // Exactly one: the refused attempt above must not have left a take either.
    EXPECT_EQ(workspace->takes().size(), 1);
}

TEST_F(AppShellReturnTest, DiscardRemovesTheRecordingAndItsJournalEvenWhenTheSaveThenFails)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeShell();
    enter(song.id);
    const std::shared_ptr<SongWorkspaceModel> workspace = shell->workspaceModel();
    const QString incoming = TestAccess::audioStore(model())->incomingPath();

    // The failing pass comes first because it leaves the song shown, so the second pass can record
    // again without another entry.
    for (const bool saveFails : {true, false}) {
        SCOPED_TRACE(saveFails ? "the save fails" : "the save succeeds");
        StudioTestFixture::run(workspace->startRecording());
        feedTone(0.2);
        ASSERT_FALSE(filesIn(incoming).isEmpty()) << "the recording and its journal";
        // Switched after the recording has begun, so its files are written normally in both
        // passes. The title edit gives the failing pass something to save.
        failWrites = saveFails;
        if (saveFails) workspace->updateSongTitle(QStringLiteral("Harbour Lights"));

        shell->discardAndReturn();

        // No wait stands between the call and these checks: the recording and its files must be
        // gone by the time discardAndReturn() comes back, whatever the save does later.
        EXPECT_FALSE(TestAccess::recorder(model()).isRecording());
        EXPECT_EQ(filesIn(incoming), QStringList());
        if (saveFails) {
            ASSERT_TRUE(waitForOpenError());
            EXPECT_TRUE(
                navigation().openError()->startsWith(u"Zoduze could not save before returning to the library: "));
            EXPECT_TRUE(navigation().route().isProject());
        } else {
            ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation().route().isLibrary(); }));
            EXPECT_TRUE(workspace->takes().isEmpty());
        }
    }
}

TEST_F(AppShellReturnTest, ASongLeavesTakesOnlyWhenItIsNotTheOneRecording)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const SongRecord other = fixture.addSong(QStringLiteral("Meadow"));
    makeShell();
    enter(song.id);
    const std::shared_ptr<SongWorkspaceModel> workspace = shell->workspaceModel();

    struct Row {
        const char* name;
        // Every row records here, so one level is enough: std::nullopt means a recording without a
        // context, not silence.
        std::optional<RecordingContext> recording;
        bool mayLeaveTakes;
    };
    const Row rows[] = {
        {"this song", RecordingContext::song(song.id), false},
        {"another song", RecordingContext::song(other.id), true},
        {"an idea", RecordingContext::idea(Text::newUuid()), true},
        {"no context", std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        navigation().clearOpenError();
        startRecording(row.recording);

        // Takes is always open to it.
        shell->selectProjectRoute(ProjectRoute::takes);
        EXPECT_EQ(navigation().route().projectRoute, ProjectRoute::takes);
        EXPECT_EQ(workspace->mode(), WorkspaceMode::takes);
        EXPECT_EQ(navigation().openError(), std::nullopt);

        shell->selectProjectRoute(ProjectRoute::review);
        // For "this song" the request for review leaves both route and mode at takes and sets the
        // refusal; for "an idea" both move to review and no error appears.
        const ProjectRoute expected = row.mayLeaveTakes ? ProjectRoute::review : ProjectRoute::takes;
        EXPECT_EQ(navigation().route().projectRoute, expected);
        // Route and mode are different enumerations, so they are compared through their raw
        // values, which have to agree for the two to stay in step.
        EXPECT_EQ(rawValue(workspace->mode()), rawValue(expected));
        EXPECT_EQ(navigation().openError(), row.mayLeaveTakes ? std::nullopt : std::optional(leavingTakesRefusal));
        TestAccess::recorder(model()).cancel();
    }

    // With the library shown the route stays, the last song's mode follows, and its refusal still holds.
    StudioTestFixture::run(shell->finishReturnToLibrary());
    ASSERT_TRUE(navigation().route().isLibrary());
    shell->selectProjectRoute(ProjectRoute::credits);
    EXPECT_TRUE(navigation().route().isLibrary());
    // The workspace model outlives the return, so a selection still reaches it while the library
    // is shown.
    EXPECT_EQ(workspace->mode(), WorkspaceMode::credits);
    startRecording(RecordingContext::song(song.id));
    shell->selectProjectRoute(ProjectRoute::versions);
    // Still credits, not versions: the refusal stops the mode as well as the route.
    EXPECT_EQ(workspace->mode(), WorkspaceMode::credits);
    EXPECT_EQ(navigation().openError(), leavingTakesRefusal);
}

TEST_F(AppShellReturnTest, ASongImportWhileTheShownSongRecordsIsRefusedAndTheWayBackStaysOpen)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const QString chordPro = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Lantern.cho")),
                                                          "{title: Lantern}\n[C]Low tide\n");
    makeShell();
    enter(song.id);
    shell->selectProjectRoute(ProjectRoute::takes);
    StudioTestFixture::run(shell->workspaceModel()->startRecording());
    ASSERT_TRUE(TestAccess::recorder(model()).isRecording());
    // An answer for the save panel is ready, so a creation that was wrongly allowed could go on
    // and show up in the counts below.
    panel.saveTo(projectPath(QStringLiteral("Lantern.vtr")));

    // An importer that failed or chose nothing still ends without a word.
    shell->handleSongImportResult(std::nullopt);
    shell->handleSongImportResult(QStringList{});
    EXPECT_EQ(navigation().openError(), std::nullopt);

    shell->handleSongImportResult(QStringList{chordPro});
    EXPECT_EQ(navigation().openError(), u"Stop or discard the active recording before creating another project.");
    // Waits so that a panel or a new song that came late would still be counted.
    ASSERT_TRUE(waitForIdle(model()));
    EXPECT_EQ(panel.panelCount(), 0);
    EXPECT_EQ(progressShown, 1) << "only the entry of the song";
    EXPECT_EQ(navigation().route(), AppRoute::project(song.id, ProjectRoute::takes));
    EXPECT_EQ(model().songs().size(), 1);

    // The recording song can still be left through the decision.
    shell->requestReturnToLibrary();
    EXPECT_TRUE(shell->showsRecordingDecision());
}

}  // namespace
}  // namespace zoduze::testing
