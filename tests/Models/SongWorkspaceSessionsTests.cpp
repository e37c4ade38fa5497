/*
 * Begins, previews and ends writing sessions on a workspace model and checks their effect on the
 * revision, the take selection and the stored song. SessionSong stores a song and two takes, opens
 * the model and wraps the asynchronous calls so that a test waits for them. Beginning and ending
 * each save the song, so one at revision 1 is at 2 while the session runs and at 3 after it. The
 * take selection is shared state: beginning empties it, a preview can read it, and ending empties
 * it again.
 */
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceTestSupport.h"

#include <QScopeGuard>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <limits>

namespace zoduze {
namespace {

using testing::documentWithLyric;
using testing::WorkspaceFixture;

// A song with two takes in the catalogue, opened.
struct SessionSong {
    // Comes first because the takes are made from it, and because it must outlive the model, which
    // is destroyed before it.
    WorkspaceFixture fixture;
    QList<SongTake> takes{fixture.take("first"), fixture.take("second")};
    std::unique_ptr<SongWorkspaceModel> model;

    // The starting revision can be chosen so that a test can begin next to the largest value.
    explicit SessionSong(long long revision = 1)
    {
        fixture.store(fixture.song(revision));
        // Waiting for each write puts both takes in the catalogue before the model opens, so a
        // session can list them as its starting takes.
        for (const SongTake& take : takes) fixture.repository->saveTake(take, false).waitForFinished();
        model = fixture.open();
    }

    QUuid take(qsizetype index) const { return takes[index].id; }
    // Compares the kind alone, so it holds for a saved state at whatever revision.
    bool isSaved() const { return model->saveState().kind == LocalSaveState::Kind::saved; }
    qsizetype sessionCount() const
    {
        // A song without a session list counts as having zero sessions.
        return model->song()->songwritingSessions.value_or(QList<SongwritingSession>{}).size();
    }
    // Drops the result that tells whether a session began; tests that need it call the model
    // directly.
    void begin() { QCoro::waitFor(model->beginProfessionalSession()); }
    void end(QSet<QUuid> selected, SessionHandoffIntent intent = SessionHandoffIntent::undecided)
    {
        QCoro::waitFor(model->endProfessionalSession(std::move(selected), intent));
    }
};

TEST(SongWorkspaceSessions, BeginningIsRefusedWhileAnyRecordingRuns)
{
    SessionSong song;
    // Another window records an idea.
    song.fixture.recorder.start(song.fixture.folder.filePath("Incoming"), RecordingContext::idea(QUuid::createUuid()));
    ASSERT_TRUE(song.fixture.recorder.isRecording());

    song.begin();

    EXPECT_EQ(song.model->errorMessage(),
              QStringLiteral("Stop or save the active recording before beginning a writing session."));
    EXPECT_EQ(song.sessionCount(), 0);
    EXPECT_TRUE(song.isSaved());
    song.fixture.recorder.cancel();
}

TEST(SongWorkspaceSessions, BeginningSavesTheSongWithOneNewSessionAndAnEmptySelection)
{
    SessionSong song;
    // Something has to be selected beforehand, or the empty selection checked below would prove
    // nothing.
    song.model->setSelectedSessionTakeIDs({song.take(0)});

    song.begin();
    song.begin();  // a session is running already

    EXPECT_EQ(song.sessionCount(), 1);
    const std::optional<SongwritingSession> active = song.model->activeSongwritingSession();
    ASSERT_TRUE(active);
    // The session notes the revision it started from, 1, and the save that stores it brings the
    // song to 2. The saved state of 2 below also shows that the second call saved nothing more.
    EXPECT_EQ(active->startingRevision, 1);
    EXPECT_EQ(active->startingTakeIDs.size(), 2);
    EXPECT_EQ(song.model->selectedSessionTakeIDs(), QSet<QUuid>{});
    EXPECT_EQ(song.model->saveState(), LocalSaveState::saved(2));
    EXPECT_EQ(song.fixture.storedSong()->songwritingSessions, song.model->song()->songwritingSessions);
    EXPECT_EQ(song.model->errorMessage(), std::nullopt);
}

// Beginning says whether a session began and was saved: refused while a recording runs, begun, and refused
// again while it runs; at the largest revision the session cannot be saved.
TEST(SongWorkspaceSessions, BeginningSaysWhetherTheSessionBeganAndWasSaved)
{
    SessionSong song;
    song.fixture.recorder.start(song.fixture.folder.filePath("Incoming"), RecordingContext::idea(QUuid::createUuid()));
    EXPECT_FALSE(QCoro::waitFor(song.model->beginProfessionalSession()));
    // The recording has to end here, or the next call would be refused for the same reason as the
    // first.
    song.fixture.recorder.cancel();
    EXPECT_TRUE(QCoro::waitFor(song.model->beginProfessionalSession()));
    EXPECT_FALSE(QCoro::waitFor(song.model->beginProfessionalSession())) << "a session is running already";

    // The save would need a revision one above the largest long long, which the type cannot hold.
    SessionSong largest(std::numeric_limits<long long>::max());
    EXPECT_FALSE(QCoro::waitFor(largest.model->beginProfessionalSession()));
}

TEST(SongWorkspaceSessions, EndingStoresTheChosenTakesAndIntentAndEmptiesTheSelection)
{
    SessionSong song;
    song.begin();
    // Differs on purpose from the take passed to the end below: the passed set is what the summary
    // stores, not the model's selection.
    song.model->setSelectedSessionTakeIDs({song.take(0)});

    song.end({song.take(1)}, SessionHandoffIntent::producerPack);

    EXPECT_EQ(song.model->activeSongwritingSession(), std::nullopt);
    ASSERT_EQ(song.sessionCount(), 1);
    const SongwritingSession ended = song.model->song()->songwritingSessions->first();
    ASSERT_TRUE(ended.endedAt && ended.summary);
    EXPECT_EQ(ended.summary->selectedTakeIDs, QList<QUuid>{song.take(1)});
    EXPECT_EQ(ended.summary->intendedHandoff, SessionHandoffIntent::producerPack);
    EXPECT_EQ(song.model->selectedSessionTakeIDs(), QSet<QUuid>{});
    // The song goes from 1 to 2 at the beginning and to 3 at the end, and the session records the
    // revision of its own last save.
    EXPECT_EQ(ended.endingRevision, 3);
    EXPECT_EQ(song.model->saveState(), LocalSaveState::saved(3));
    EXPECT_EQ(song.fixture.storedSong()->songwritingSessions, song.model->song()->songwritingSessions);

    // Nothing runs now: a second end changes nothing.
    song.end({song.take(0)});
    EXPECT_EQ(song.model->song()->songwritingSessions->first(), ended);
    EXPECT_EQ(song.model->saveState(), LocalSaveState::saved(3));
}

// An end asked for while a save writes waits for it, so the revision it records is the one its own save
// gives the song.
TEST(SongWorkspaceSessions, TheEndingRevisionIsTheOneTheEndsSaveWrites)
{
    SessionSong song;
    song.begin();
    // Leaves an unsaved change at revision 2, so the save started below has something to write.
    song.model->updateDocument(documentWithLyric(*song.model->song(), QStringLiteral("late line")));
    // The catalogue is held, so the save is still writing when the end is asked for: with the catalogue free, a
    // save can end before its first wait.
    QSemaphore release;
    // Frees the catalogue even if an assertion leaves the test early; otherwise the held request
    // would wait on. On the normal path it releases a second time, which a semaphore allows.
    const auto letGo = qScopeGuard([&release] { release.release(); });
    LocalStudioRepositoryTestAccess::holdUntil(*song.fixture.repository, release);
    // The task is kept and not awaited: the call runs up to its first wait, and the saving state
    // can then be seen while the catalogue is held.
    QCoro::Task<bool> saving = song.model->saveImmediately();
    ASSERT_EQ(song.model->saveState(), LocalSaveState::saving());

    QCoro::Task<bool> ending = song.model->endProfessionalSession({}, SessionHandoffIntent::undecided);
    // Released after the end has been asked for, so the two overlap. Waiting for the end before
    // this would never finish.
    release.release();
    QCoro::waitFor(ending);
    QCoro::waitFor(saving);

    const SongwritingSession ended = song.model->song()->songwritingSessions->first();
    EXPECT_EQ(song.model->saveState(), LocalSaveState::saved(4));
    EXPECT_EQ(ended.endingRevision, 4);
    EXPECT_EQ(song.fixture.storedSong()->songwritingSessions->first(), ended);
}

TEST(SongWorkspaceSessions, AtTheLargestRevisionTheEndRecordsNoEndingRevision)
{
    constexpr long long largest = std::numeric_limits<long long>::max();
    // One below the largest value, so the beginning uses up the last possible revision and the end
    // has none left.
    SessionSong song(largest - 1);
    song.begin();
    ASSERT_EQ(song.model->song()->revision, largest);

    song.end({});

    const SongwritingSession ended = song.model->song()->songwritingSessions->first();
    EXPECT_TRUE(ended.endedAt);
    // The end still takes effect in the model, with its time set, although its save fails and
    // there is no next revision to record.
    EXPECT_EQ(ended.endingRevision, std::nullopt);
    EXPECT_EQ(song.model->saveState().kind, LocalSaveState::Kind::failed);
}

TEST(SongWorkspaceSessions, TheSummaryPreviewUsesThePublishedSelectionAndStoresNothing)
{
    SessionSong song;
    EXPECT_EQ(song.model->sessionSummary(std::nullopt, SessionHandoffIntent::undecided), std::nullopt);
    song.begin();
    // Set after the beginning, which would have emptied it.
    song.model->setSelectedSessionTakeIDs({song.take(0)});
    const SongRecord before = *song.model->song();

    // No set given means the model's own selection, take 0. The next call gives a set, which is
    // used in its place without changing that selection.
    const auto published = song.model->sessionSummary(std::nullopt, SessionHandoffIntent::localReviewPack);
    const auto given = song.model->sessionSummary(QSet<QUuid>{song.take(1)}, SessionHandoffIntent::undecided);

    ASSERT_TRUE(published && given);
    EXPECT_EQ(published->selectedTakeIDs, QList<QUuid>{song.take(0)});
    EXPECT_EQ(published->intendedHandoff, SessionHandoffIntent::localReviewPack);
    EXPECT_EQ(given->selectedTakeIDs, QList<QUuid>{song.take(1)});
    EXPECT_EQ(*song.model->song(), before);
    EXPECT_EQ(song.model->selectedSessionTakeIDs(), QSet<QUuid>{song.take(0)});
    EXPECT_TRUE(song.isSaved());
}

TEST(SongWorkspaceSessions, EndingStopsThisWorkspacesChordLoop)
{
    SessionSong song;
    // A reference to the model's own player, so the test sees directly what ending does to the
    // loop.
    MusicalSketchPlayer& sketch = TestAccess::musicalSketch(*song.model);
    const ChordVoicing c{QStringLiteral("C"), ChordVoicingStyle::piano, {60, 64, 67}};

    sketch.startChordLoop({c}, 120, 4);
    song.end({});  // no session runs: the loop plays on
    EXPECT_TRUE(sketch.isChordLoopPlaying());

    song.begin();
    song.end({});
    EXPECT_FALSE(sketch.isChordLoopPlaying());
}

}  // namespace
}  // namespace zoduze
