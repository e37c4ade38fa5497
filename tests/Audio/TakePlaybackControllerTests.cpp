/*
 * Drives a TakePlaybackController with fake players and compares its state with the log that each
 * fake keeps. Loading is asynchronous: toggle returns a future, which has to be awaited with a
 * running event loop before the result is checked. Tests then write a time or a playing flag into
 * a log, as if the device had moved on, and call tick so that the controller takes it over. Logs
 * are listed in the order the players were made, so an index tells which load a player belongs to.
 */
#include "Audio/TakePlaybackController.h"

#include "Audio/AudioFileStore.h"
#include "Domain/Coding/Text.h"
#include "common/AudioFixtures.h"
#include "common/FakeTakePlayer.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace zoduze {
namespace {

using testing::PlayerLog;

// Runs an event loop until the future is finished, so that work queued for this thread can go on
// meanwhile. After ten seconds it gives up and fails; the assertion leaves only this helper, and
// the calling test continues.
void await(const QFuture<void>& future)
{
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    // Connected before setFuture, so that a finish reported right after it is not missed.
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished()) loop.exec();
    ASSERT_TRUE(future.isFinished());
}

// A controller whose players are fakes for files that exist and the real device player otherwise.
class TakePlaybackTest : public ::testing::Test {
protected:
    TakePlaybackTest()
        : m_controller(m_fakes.factory())
    {
    }

    // Builds a take with new song and take ids, stored under "songID/takeID-label.m4a" in the
    // store's folder. The file holds only the text "audio", which is enough for a fake player.
    // With present false nothing is written, and loading the take fails; without a duration the
    // controller has to use the file's own length.
    SongTake take(const QString& label, std::optional<double> duration = 42.0, bool present = true)
    {
        SongTake take;
        take.id = Text::newUuid();
        take.songID = Text::newUuid();
        take.label = label;
        take.fileName = label + QStringLiteral(".m4a");
        take.relativeLocalPath = Text::uuidText(take.songID) + u'/' + Text::uuidText(take.id) + u'-' + take.fileName;
        take.durationSeconds = duration;
        if (present) {
            EXPECT_TRUE(QDir().mkpath(m_folder.filePath(Text::uuidText(take.songID))));
            testing::writeFile(m_folder.filePath(take.relativeLocalPath), "audio");
        }
        return take;
    }

    void toggle(const SongTake& take) { await(m_controller.toggle(take, m_store)); }

    // The id is new on each call, so a test that compares with activeLoop keeps the region it
    // passed in.
    TakeLoopRegion loop(double start, double end) const
    {
        return {Text::newUuid(), start, end, QStringLiteral("Hook")};
    }

    // Leaves lastError out, because a controller that failed to load is idle and still holds its
    // error.
    void expectIdle() const
    {
        EXPECT_EQ(m_controller.activeSongID(), std::nullopt);
        EXPECT_EQ(m_controller.activeTakeID(), std::nullopt);
        EXPECT_EQ(m_controller.activeTakeLabel(), std::nullopt);
        EXPECT_EQ(m_controller.duration(), 0);
        EXPECT_EQ(m_controller.currentTime(), 0);
        EXPECT_FALSE(m_controller.isPlaying());
        EXPECT_EQ(m_controller.activeLoop(), std::nullopt);
    }

    // The order of these members matters: the store needs the folder's path, and the controller is
    // built from the factory of the fakes. Destruction runs in reverse, so the controller goes
    // while the fakes and the folder still exist.
    QTemporaryDir m_folder;
    AudioFileStore m_store{m_folder.path()};
    testing::FakeTakePlayers m_fakes{61.5};
    // A reference to the fakes' own list, so players made later show up here too.
    QList<std::shared_ptr<PlayerLog>>& m_players = m_fakes.players;
    TakePlaybackController m_controller;
};

TEST_F(TakePlaybackTest, ToggleLoadsPausesAndContinuesATake)
{
    int changes = 0;
    QObject::connect(&m_controller, &TakePlaybackController::changed, [&] { ++changes; });
    const SongTake verse = take(QStringLiteral("Verse"));
    toggle(verse);
    ASSERT_EQ(m_players.size(), 1);
    // The list shares ownership of the log, so it can still be read after the controller has
    // released the player.
    const PlayerLog& player = *m_players[0];
    EXPECT_TRUE(player.playing);
    EXPECT_EQ(m_controller.activeSongID(), verse.songID);
    EXPECT_EQ(m_controller.activeTakeID(), verse.id);
    EXPECT_EQ(m_controller.activeTakeLabel(), QStringLiteral("Verse"));
    EXPECT_EQ(m_controller.duration(), 42.0);  // the recorded length, not the file's
    EXPECT_TRUE(m_controller.isPlaying());
    EXPECT_GT(changes, 0);

    // Pausing and playing on keep the position where it stands.
    m_players[0]->time = 3.5;
    toggle(verse);
    EXPECT_FALSE(player.playing);
    EXPECT_FALSE(m_controller.isPlaying());
    toggle(verse);
    EXPECT_TRUE(player.playing);
    m_controller.tick();
    EXPECT_EQ(m_controller.currentTime(), 3.5);
    // No seek was counted, so the 3.5 was left alone by pausing and continuing, not restored
    // afterwards.
    EXPECT_EQ(player.seeks, 0);
    EXPECT_EQ(m_players.size(), 1);

    // The file ends by itself: the next tick shows it paused, still loaded.
    m_players[0]->playing = false;
    m_controller.tick();
    EXPECT_FALSE(m_controller.isPlaying());
    EXPECT_EQ(m_controller.activeTakeID(), verse.id);

    m_controller.stop();
    expectIdle();
    EXPECT_TRUE(player.released);
}

TEST_F(TakePlaybackTest, AnotherTakeReplacesThePlayingOne)
{
    const SongTake verse = take(QStringLiteral("Verse"));
    const SongTake chorus = take(QStringLiteral("Chorus"), std::nullopt);
    toggle(verse);
    // The loop and the position are set here so that the next load has something to reset.
    m_controller.useLoop(loop(2, 5), verse.id);
    m_controller.seek(4);

    toggle(chorus);
    ASSERT_EQ(m_players.size(), 2);
    EXPECT_TRUE(m_players[0]->released);
    EXPECT_TRUE(m_players[1]->playing);
    EXPECT_EQ(m_players[1]->time, 0);
    EXPECT_EQ(m_controller.activeSongID(), chorus.songID);
    EXPECT_EQ(m_controller.activeTakeID(), chorus.id);
    EXPECT_EQ(m_controller.activeTakeLabel(), QStringLiteral("Chorus"));
    EXPECT_EQ(m_controller.duration(), 61.5);  // no recorded length: the file's own
    EXPECT_EQ(m_controller.currentTime(), 0);
    EXPECT_EQ(m_controller.activeLoop(), std::nullopt);

    // Two loads under way: the one asked for last owns the player, and the earlier one, when its result
    // arrives after, is dropped without a player of its own.
    const QFuture<void> first = m_controller.toggle(verse, m_store);
    const QFuture<void> second = m_controller.toggle(take(QStringLiteral("Bridge")), m_store);
    await(first);
    await(second);
    // Four players if the earlier load still got one before it was replaced, three if it was
    // dropped first. In both cases all but the last must be released.
    ASSERT_GE(m_players.size(), 3);
    ASSERT_LE(m_players.size(), 4);
    for (qsizetype index = 0; index + 1 < m_players.size(); ++index) EXPECT_TRUE(m_players[index]->released);
    EXPECT_TRUE(m_players.back()->playing);
    EXPECT_EQ(m_controller.activeTakeLabel(), QStringLiteral("Bridge"));
}

TEST_F(TakePlaybackTest, AFileThatCannotBePlayedLeavesTheControllerIdleWithItsError)
{
    const SongTake verse = take(QStringLiteral("Verse"));
    const SongTake missing = take(QStringLiteral("Lost"), 10.0, false);
    toggle(verse);
    toggle(missing);
    expectIdle();
    // The take that played before is let go even though its successor could not be loaded.
    EXPECT_TRUE(m_players[0]->released);
    // The message names just the last part of the path, which is the take's id, a hyphen and
    // "Lost.m4a".
    const QString error = QStringLiteral("Zoduze could not play this original: \u201C")
        + QFileInfo(missing.relativeLocalPath).fileName()
        + QStringLiteral("\u201D could not be read as audio: No such file or directory");
    EXPECT_EQ(m_controller.lastError(), error);

    m_controller.stop();
    // Stopping does not take the error away; it stays until it is cleared or, as below, until a
    // take plays.
    EXPECT_EQ(m_controller.lastError(), error);
    m_controller.clearError();
    EXPECT_EQ(m_controller.lastError(), std::nullopt);

    // A path that leaves the store is refused the same way; a take that plays clears the error.
    SongTake escaping = verse;
    escaping.id = Text::newUuid();
    escaping.relativeLocalPath = QStringLiteral("../elsewhere.m4a");
    toggle(escaping);
    EXPECT_EQ(
        m_controller.lastError(),
        QStringLiteral("Zoduze could not play this original: The Zoduze project contains an unsafe original path: "
                       "../elsewhere.m4a"));
    toggle(verse);
    EXPECT_EQ(m_controller.lastError(), std::nullopt);
    EXPECT_TRUE(m_controller.isPlaying());
}

TEST_F(TakePlaybackTest, TicksKeepTheLoop)
{
    // A position to seek to and a play state to set, then what a single tick must make of them.
    struct Row {
        const char* name;
        double position;
        bool playing;
        double expectedPosition;
        bool expectedPlaying;
    };
    // The loop runs from 2 to 5 and its end is exclusive: 5.0 wraps to 2.0 while 4.99 plays on.
    // Past the end, a tick wraps and starts playback even when paused. A position before the start
    // is left alone, so playback runs into the loop.
    const Row rows[] = {
        {"exactly at the end", 5.0, true, 2.0, true},         {"just before the end", 4.99, true, 4.99, true},
        {"past the end while paused", 7.0, false, 2.0, true}, {"inside while paused", 3.0, false, 3.0, false},
        {"before the start", 0.5, true, 0.5, true},
    };
    const SongTake verse = take(QStringLiteral("Verse"));
    toggle(verse);
    const TakeLoopRegion hook = loop(2.0, 5.0);
    m_controller.useLoop(hook, verse.id);
    PlayerLog& player = *m_players[0];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one controller, so each sets both position and play state anew; the third
        // row, for one, leaves it playing. Seeking may leave the loop, as it is the tick that
        // wraps.
        m_controller.seek(row.position);
        if (row.playing) {
            m_controller.resume();
        } else {
            m_controller.pause();
        }
        m_controller.tick();
        EXPECT_EQ(player.time, row.expectedPosition);
        EXPECT_EQ(m_controller.currentTime(), row.expectedPosition);
        EXPECT_EQ(player.playing, row.expectedPlaying);
        EXPECT_EQ(m_controller.isPlaying(), row.expectedPlaying);
        EXPECT_EQ(m_controller.activeLoop(), hook);
    }
}

TEST_F(TakePlaybackTest, ChoosingAndClearingLoops)
{
    const SongTake verse = take(QStringLiteral("Verse"));
    toggle(verse);
    m_controller.pause();
    m_controller.seek(9);

    m_controller.useLoop(loop(2, 5), Text::newUuid());  // not the loaded take
    EXPECT_EQ(m_controller.activeLoop(), std::nullopt);
    // 9 lies past the end of the refused loop, so accepting it would have shown as a jump to 2.
    EXPECT_EQ(m_players[0]->time, 9);

    // A loop chosen on a paused take plays from its start.
    const TakeLoopRegion hook = loop(2, 5);
    m_controller.useLoop(hook, verse.id);
    EXPECT_EQ(m_controller.activeLoop(), hook);
    EXPECT_EQ(m_players[0]->time, 2);
    EXPECT_EQ(m_controller.currentTime(), 2);
    EXPECT_TRUE(m_controller.isPlaying());

    m_controller.seek(3.25);
    m_controller.pause();
    // Clearing a loop, unlike choosing one, neither moves the position nor starts playback.
    m_controller.useLoop(std::nullopt, verse.id);
    EXPECT_EQ(m_controller.activeLoop(), std::nullopt);
    EXPECT_EQ(m_players[0]->time, 3.25);
    EXPECT_FALSE(m_players[0]->playing);
}

TEST_F(TakePlaybackTest, ALoopWrapsWithoutAnyViewTicking)
{
    const SongTake verse = take(QStringLiteral("Verse"));
    toggle(verse);
    m_controller.useLoop(loop(2, 5), verse.id);
    // Written straight into the log, past the loop's end at 5. The test never calls tick, so the
    // controller has to notice by itself while the event loop runs.
    m_players[0]->time = 5.5;

    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        if (m_players[0]->time == 2) wait.quit();
    });
    poll.start(10);
    // Without a wrap the wait ends after ten seconds and the checks below fail, instead of the
    // test hanging.
    QTimer::singleShot(10'000, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_EQ(m_players[0]->time, 2);
    EXPECT_EQ(m_controller.currentTime(), 2);
}

TEST_F(TakePlaybackTest, WithNothingLoadedOnlyTheStatedValuesChange)
{
    int changes = 0;
    QObject::connect(&m_controller, &TakePlaybackController::changed, [&] { ++changes; });
    m_controller.tick();
    m_controller.resume();
    m_controller.useLoop(loop(1, 2), Text::newUuid());
    expectIdle();
    // Calls that find nothing to act on must not announce a change either.
    EXPECT_EQ(changes, 0);

    // With no take loaded there is no duration to limit the time, so even a negative or huge value
    // is kept as given.
    for (const double time : {-4.0, 1e9}) {
        m_controller.seek(time);
        EXPECT_EQ(m_controller.currentTime(), time);
    }
    m_controller.pause();
    EXPECT_FALSE(m_controller.isPlaying());
}

}  // namespace
}  // namespace zoduze
