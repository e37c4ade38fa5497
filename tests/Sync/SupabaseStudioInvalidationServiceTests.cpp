#include "Sync/SupabaseStudioInvalidationService.h"

#include "common/BackendStandIn/SignedInStandIn.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// Song watches and the realtime socket under them, against the stand-in on 127.0.0.1.
namespace zoduze::testing {
namespace {

SongRecord songOf(const QUuid& owner, const QString& title = QStringLiteral("Harbour Lights"))
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1'741'064'767'890, Qt::UTC);
    return SongRecord::make(QUuid::createUuid(), owner, title, SongStatus::writing, {}, SongRole::owner, time, time,
                            time, ZoduzeSongDocumentV1::blank(), 0);
}

QString topicOf(const SongRecord& song)
{
    return QStringLiteral("realtime:studio-song-") + Text::uuidText(song.id);
}

class InvalidationServiceTest : public ::testing::Test {
protected:
    ~InvalidationServiceTest() override
    {
        service.reset();
        // What the watches left queued for this thread runs while the fixture it counts into still lives.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts a watch of `song` that counts its callbacks, ended through `stop`.
    QFuture<void> watch(const SongRecord& song)
    {
        return service->watch(
            song.id,
            [this] {
                ++callbacks;
                return QFuture<void>(QtFuture::makeReadyFuture());
            },
            stop.get_token());
    }

    // The frames the stand-in received for `event` (on `topic`, when one is given).
    QList<Json::Value> frames(const QString& event, const QString& topic = {}) const
    {
        QList<Json::Value> found;
        for (const Json::Value& frame : standIn.backend->receivedFrames())
            if (frame.asArray()[3].asString() == event && (topic.isEmpty() || frame.asArray()[2].asString() == topic))
                found.append(frame);
        return found;
    }

    // Waits until the stand-in has received `count` frames of `event`.
    bool received(const QString& event, qsizetype count, const QString& topic = {}) const
    {
        return QTest::qWaitFor([&] { return frames(event, topic).size() >= count; }, 10'000);
    }

    int socketsOpened() const
    {
        int opened = 0;
        for (const StandInRequest& request : standIn.backend->requests())
            opened += request.path == u"/realtime/v1/websocket";
        return opened;
    }

    // Callbacks come on this thread's event loop; nothing more arrives once the next heartbeat's answer has
    // come back, since the stand-in answers in order.
    bool callbacksReach(int count)
    {
        return QTest::qWaitFor([&] { return callbacks == count; }, 10'000);
    }

    SignedInStandIn standIn;
    std::unique_ptr<SupabaseStudioInvalidationService> service = std::make_unique<SupabaseStudioInvalidationService>(
        standIn.configuration, standIn.environment());
    std::stop_source stop;
    int callbacks = 0;
    const SongRecord song = songOf(standIn.writer);
    const SongRecord other = songOf(standIn.writer, QStringLiteral("Other"));
};

TEST_F(InvalidationServiceTest, JoinsTheSongsChannelAndCallsBackOncePerChangeOfItsRowsOnly)
{
    standIn.backend->seedSong(song, 1);
    standIn.backend->seedSong(other, 1);
    auto watching = watch(song);
    ASSERT_TRUE(received(u"phx_join"_qs, 1));

    const Json::Value join = frames(u"phx_join"_qs).front();
    EXPECT_EQ(join.asArray()[2].asString(), topicOf(song));
    const Json::Value& payload = join.asArray()[4];
    EXPECT_EQ(*payload.find(u"access_token"), Json::Value(standIn.session.accessToken));
    const auto change = [](const char* table, const QString& filter) {
        return Json::Value(Json::Object({{QStringLiteral("event"), QStringLiteral("*")},
                                         {QStringLiteral("schema"), QStringLiteral("studio")},
                                         {QStringLiteral("table"), QString::fromLatin1(table)},
                                         {QStringLiteral("filter"), filter}}));
    };
    const QString id = Text::uuidText(song.id);
    EXPECT_EQ(*payload.find(u"config")->find(u"postgres_changes"),
              Json::Value(
                  Json::Array{change("songs", u"id=eq."_qs + id), change("review_feedback", u"song_id=eq."_qs + id)}));

    // The stand-in has the channel once it has the join; its answer goes out before any change.
    standIn.backend->seedSong(other, 2);
    for (long long revision = 2; revision <= 4; ++revision) standIn.backend->seedSong(song, revision);
    EXPECT_TRUE(callbacksReach(3)) << callbacks;
    standIn.backend->seedFeedback({QUuid::createUuid(), song.id, QUuid::createUuid(), QStringLiteral("Ada"),
                                   FeedbackAnchor::general(QStringLiteral("Overall")), QStringLiteral("Nice"),
                                   std::nullopt, song.createdAt});
    EXPECT_TRUE(callbacksReach(4)) << callbacks;
    QTest::qWait(50);
    EXPECT_EQ(callbacks, 4);
    EXPECT_FALSE(watching.isFinished());
}

TEST_F(InvalidationServiceTest, EndingTheWatchLeavesTheChannelAndReturnsWithoutError)
{
    standIn.backend->seedSong(song, 1);
    // The keep-alive wait is the default half minute: only a wake-up ends it within the test's patience.
    struct Row {
        const char* name;
        std::function<void(QFuture<void>&)> end;
        bool throughCancellation;
    };
    const Row rows[] = {
        {"token", [this](QFuture<void>&) { stop.request_stop(); }, true},
        {"future", [](QFuture<void>& watching) { watching.cancel(); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype joins = frames(u"phx_join"_qs).size();
        const qsizetype leaves = frames(u"phx_leave"_qs).size();
        stop = std::stop_source();
        QFuture<void> watching = row.throughCancellation
            ? watch(song)
            : service->watch(song.id, [] { return QtFuture::makeReadyFuture(); });
        ASSERT_TRUE(received(u"phx_join"_qs, joins + 1));
        row.end(watching);
        ASSERT_TRUE(received(u"phx_leave"_qs, leaves + 1, topicOf(song)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return watching.isFinished(); }, 5'000));
        if (row.throughCancellation) {
            EXPECT_NO_THROW(watching.waitForFinished());
        }
    }
}

TEST_F(InvalidationServiceTest, TheSocketClosesAWhileAfterTheLastChannelAndAtOnceWithTheSession)
{
    standIn.backend->seedSong(song, 1);
    // Long enough to look before it ends: the client's settings are those of the first client of the session.
    BackendEnvironment environment = standIn.environment();
    environment.realtime.closeAfterLastChannel = std::chrono::milliseconds(400);
    service.reset();
    service = std::make_unique<SupabaseStudioInvalidationService>(standIn.configuration, environment);
    const auto openSockets = [&](int count) {
        return QTest::qWaitFor([&] { return standIn.backend->openRealtimeSockets() == count; }, 5'000);
    };
    auto watching = watch(song);
    ASSERT_TRUE(received(u"phx_join"_qs, 1));
    stop.request_stop();
    await(watching);
    EXPECT_EQ(standIn.backend->openRealtimeSockets(), 1) << "closed before the linger";
    EXPECT_TRUE(openSockets(0));

    stop = std::stop_source();
    watching = watch(song);
    ASSERT_TRUE(received(u"phx_join"_qs, 2));
    ASSERT_TRUE(openSockets(1));
    BackendClient client(standIn.configuration, standIn.environment());
    await(client.signOut());
    EXPECT_TRUE(openSockets(0));
}

TEST_F(InvalidationServiceTest, AFailedSubscriptionThrowsAndNeverCallsBack)
{
    standIn.backend->seedSong(song, 1);
    standIn.backend->setRefuseJoins(true);
    try {
        settled(watch(song)).waitForFinished();
        ADD_FAILURE() << "the refused join did not throw";
    } catch (const BackendError& error) {
        EXPECT_EQ(error.kind(), BackendError::Kind::refused);
        EXPECT_EQ(error.message(), u"The join was refused.");
    }
    standIn.backend->seedSong(song, 2);
    QTest::qWait(50);
    EXPECT_EQ(callbacks, 0);

    // Where nobody answers, the join times out.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    StudioCloudConfiguration nowhere = standIn.configuration;
    nowhere.supabaseURL = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    BackendEnvironment environment = standIn.environment();
    environment.realtime.timeout = std::chrono::milliseconds(300);
    SupabaseStudioInvalidationService unreachable(nowhere, environment);
    auto watching = unreachable.watch(song.id, [this] {
        ++callbacks;
        return QtFuture::makeReadyFuture();
    });
    try {
        settled(watching).waitForFinished();
        ADD_FAILURE() << "the unanswered join did not throw";
    } catch (const BackendError& error) {
        EXPECT_EQ(error.kind(), BackendError::Kind::unreachable);
    }
}

TEST_F(InvalidationServiceTest, HeartbeatsKeepTheSocketAndADroppedSocketIsRejoined)
{
    standIn.backend->seedSong(song, 1);
    auto watching = watch(song);
    ASSERT_TRUE(received(u"phx_join"_qs, 1));
    ASSERT_TRUE(received(u"heartbeat"_qs, 5));
    EXPECT_EQ(socketsOpened(), 1);

    // Dropped by the service, or gone quiet: either way the client opens a new socket and joins again.
    standIn.backend->dropRealtimeSockets();
    ASSERT_TRUE(received(u"phx_join"_qs, 2));
    standIn.backend->setAnswerHeartbeats(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return socketsOpened() == 3; }, 10'000)) << socketsOpened();
    standIn.backend->setAnswerHeartbeats(true);
    ASSERT_TRUE(received(u"phx_join"_qs, 3));
    const qsizetype heartbeats = frames(u"heartbeat"_qs).size();
    ASSERT_TRUE(received(u"heartbeat"_qs, heartbeats + 2));
    ASSERT_EQ(socketsOpened(), 3);

    standIn.backend->seedSong(song, 2);
    EXPECT_TRUE(callbacksReach(1)) << callbacks;
    for (const Json::Value& join : frames(u"phx_join"_qs)) EXPECT_EQ(join.asArray()[2].asString(), topicOf(song));
}

TEST_F(InvalidationServiceTest, ASocketThatKeepsClosingIsTriedFiveTimesMoreThenGivenUp)
{
    // Takes every connection and drops it at once, before any handshake. On an address of its own, so that
    // no client of an earlier test that still knocks at a recycled port is counted.
    QTcpServer dropping;
    ASSERT_TRUE(dropping.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    int connections = 0;
    QObject::connect(&dropping, &QTcpServer::newConnection, &dropping, [&] {
        while (QTcpSocket* socket = dropping.nextPendingConnection()) {
            ++connections;
            socket->abort();
            socket->deleteLater();
        }
    });
    StudioCloudConfiguration flaky = standIn.configuration;
    flaky.supabaseURL = QUrl(QStringLiteral("http://127.0.0.2:%1").arg(dropping.serverPort()));
    BackendEnvironment environment = standIn.environment();
    environment.realtime.timeout = std::chrono::milliseconds(30'000);
    SupabaseStudioInvalidationService unstable(flaky, environment);

    auto watching = unstable.watch(song.id, [this] {
        ++callbacks;
        return QtFuture::makeReadyFuture();
    });
    int connectionsWhenGivenUp = 0;
    try {
        settled(watching).waitForFinished();
        ADD_FAILURE() << "the watch did not give up";
    } catch (const BackendError& error) {
        connectionsWhenGivenUp = connections;
        EXPECT_EQ(error.kind(), BackendError::Kind::unreachable);
    }
    EXPECT_EQ(connectionsWhenGivenUp, 6) << "the first socket and five reconnections";
    EXPECT_EQ(callbacks, 0);
}

TEST_F(InvalidationServiceTest, ARefreshedTokenReachesTheJoinedChannel)
{
    standIn.backend->seedSong(song, 1);
    auto watching = watch(song);
    ASSERT_TRUE(received(u"phx_join"_qs, 1));
    ASSERT_TRUE(received(u"heartbeat"_qs, 1));

    // The service lets the token run out; the next call is refused for it, and the client refreshes.
    standIn.backend->advance(3'601'000);
    await(service->client().rpc(QStringLiteral("list_studio_review_feedback"),
                                Json::Object({{QStringLiteral("target_song_id"), Text::uuidText(song.id)}})));
    ASSERT_TRUE(received(u"access_token"_qs, 1, topicOf(song)));
    const QString pushed = frames(u"access_token"_qs).front().asArray()[4].find(u"access_token")->asString();
    EXPECT_NE(pushed, standIn.session.accessToken);
    EXPECT_FALSE(pushed.isEmpty());

    // The channel goes on under the new token.
    standIn.backend->seedSong(song, 2);
    EXPECT_TRUE(callbacksReach(1)) << callbacks;
}

}  // namespace
}  // namespace zoduze::testing
