#include "common/BackendStandIn/BackendStandIn.h"

#include "Domain/Coding/Text.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QWebSocket>

#include <functional>
#include <memory>

// The stand-in is checked through Qt's own HTTP and WebSocket clients, not through the cloud client it
// serves, so that a fault in one cannot hide a fault in the other.
namespace zoduze::testing {
namespace {

// Every account in these tests is made with this password, and signIn sends it, so any of them can
// sign in by e-mail alone.
const QString password = QStringLiteral("correct horse");

// What one HTTP call came back with. A status of 0 means that no HTTP answer arrived, as when the
// connection is dropped.
struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray location;

    // Parses the body anew on each call and returns the value itself, so a pointer found in the
    // result lasts only to the end of the full expression. Code that needs it longer has to keep
    // the value in a local, as text does.
    Json::Value json() const { return Json::parse(body); }
    // An absent key and a value that is not a string both give an empty string, so a number or an
    // object has to be read through json.
    QString text(QStringView key) const
    {
        const Json::Value parsed = json();
        const Json::Value* value = parsed.find(key);
        return value && value->isString() ? value->asString() : QString();
    }
};

QDateTime at(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// Each call makes a new id, so two songs with the same title are still different songs. The time
// has 890 milliseconds, so a date cut to whole seconds on the way would fail the comparisons.
SongRecord song(const QUuid& owner, const QString& title = QStringLiteral("Harbour Lights"))
{
    const QDateTime time = at(1'741'064'767'890);
    return SongRecord::make(QUuid::createUuid(), owner, title, SongStatus::writing, {}, SongRole::owner, time, time,
                            time, ZoduzeSongDocumentV1::blank(), 0);
}

// A reviewer's open comment on the song.
ReviewFeedback feedbackOn(const QUuid& songID, const QUuid& versionID)
{
    // The version id is taken as given and need not belong to a stored version; the realtime test
    // passes a random one.
    return {QUuid::createUuid(),
            songID,
            versionID,
            QStringLiteral("Reviewer"),
            FeedbackAnchor::general(QStringLiteral("Overall")),
            QStringLiteral("Lovely"),
            std::nullopt,
            at(1'741'064'767'890)};
}

// Each test gets a backend of its own, so accounts, songs, faults and clock changes do not pass
// from one test to the next.
class BackendStandInTest : public ::testing::Test {
protected:
    // Sends one request and runs the event loop until its reply is finished. Error statuses are
    // returned, not asserted, so that tests can expect them. Without a bearer argument the
    // publishable key is sent, which is how a signed-out client calls.
    Answer call(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                const QString& bearer = BackendStandIn::publishableKey(),
                const QList<std::pair<QByteArray, QByteArray>>& headers = {})
    {
        QNetworkRequest request(QUrl(backend.url().toString() + pathAndQuery));
        // Keeps a 302 as the answer so that its Location can be read. Following it would lead to
        // the app's own URL scheme, which this client cannot fetch.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("apikey", BackendStandIn::publishableKey().toUtf8());
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        // Comes after the defaults because setRawHeader replaces a header of the same name: an
        // upload's audio/mp4 takes the place of application/json.
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // A reply that has already finished will not signal again, and waiting for it would use up
        // the whole ten seconds.
        if (!reply->isFinished()) {
            EXPECT_TRUE(finished.wait(10'000)) << pathAndQuery.toStdString();
        }
        // With no HTTP response the status attribute is an invalid QVariant, which toInt turns
        // into 0.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                reply->rawHeader("Location")};
    }

    // The token has no default, so each caller has to say on whose behalf the procedure runs.
    Answer rpc(const QString& name, const Json::Object& parameters, const QString& token)
    {
        return call("POST", QStringLiteral("/rest/v1/rpc/") + name, Json::write(parameters, {.indented = false}),
                    token);
    }

    Answer signIn(const QString& email)
    {
        return call(
            "POST", QStringLiteral("/auth/v1/token?grant_type=password"),
            Json::write(Json::Object({{QStringLiteral("email"), email}, {QStringLiteral("password"), password}})));
    }

    // A refused sign-in gives an empty token here and no failure; it shows up only in the status
    // of the calls made with it.
    QString accessToken(const QString& email) { return signIn(email).text(u"access_token"); }

    // The expected revision is the server revision this edit is based on, and 0 is used for a song
    // the server does not have yet. The key tells a retry, which repeats it, from a new save,
    // which needs a fresh one.
    Answer save(const SongRecord& record, long long expectedRevision, const QUuid& key, const QString& token)
    {
        return rpc(QStringLiteral("save_studio_song"),
                   Json::Object({{QStringLiteral("target_song_id"), Text::uuidText(record.id)},
                                 {QStringLiteral("expected_revision"), Json::Value::integer(expectedRevision)},
                                 {QStringLiteral("idempotency_key"), Text::uuidText(key)},
                                 {QStringLiteral("song_payload"), toJson(record, cloudWireDates)}}),
                   token);
    }

    BackendStandIn backend;
    QNetworkAccessManager network;
    const QString writerEmail = QStringLiteral("writer@stand-in.test");
    // The initializer signs the account up with the backend, so backend and writerEmail have to be
    // declared above it.
    const QUuid writer = backend.addAccount(writerEmail, password, QStringLiteral("Writer"));
};

TEST_F(BackendStandInTest, PasswordSignInRefreshAndSignOut)
{
    const Answer session = signIn(writerEmail);
    ASSERT_EQ(session.status, 200) << session.body.toStdString();
    EXPECT_EQ(session.text(u"token_type"), u"bearer");
    EXPECT_EQ(session.json().find(u"user")->find(u"email")->asString(), writerEmail);
    const QString access = session.text(u"access_token");
    // The same access token serves the account endpoint here and the procedures below.
    EXPECT_EQ(call("GET", QStringLiteral("/auth/v1/user"), {}, access).status, 200);
    const Answer account = rpc(QStringLiteral("current_studio_account"), {}, access);
    EXPECT_EQ(account.text(u"user_id"), Text::uuidText(writer));
    EXPECT_EQ(account.text(u"display_name"), u"Writer");

    EXPECT_EQ(call("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                   Json::write(Json::Object({{QStringLiteral("email"), writerEmail},
                                             {QStringLiteral("password"), QStringLiteral("wrong")}})))
                  .status,
              400);

    // A refresh spends its token: the old one is refused afterwards, the new one works.
    const auto refresh = [&](const QString& token) {
        return call("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                    Json::write(Json::Object({{QStringLiteral("refresh_token"), token}})));
    };
    const Answer refreshed = refresh(session.text(u"refresh_token"));
    ASSERT_EQ(refreshed.status, 200);
    EXPECT_NE(refreshed.text(u"refresh_token"), session.text(u"refresh_token"));
    // The session's first refresh token was spent by the exchange above, so using it again is
    // refused although the session itself goes on.
    EXPECT_EQ(refresh(session.text(u"refresh_token")).status, 400);

    // An access token past its expiry is refused.
    backend.advance(3600 * 1000);
    // The hour is added to the backend's clock, so the token ages without the test waiting.
    EXPECT_EQ(rpc(QStringLiteral("current_studio_account"), {}, refreshed.text(u"access_token")).status, 401);
    // Winds the clock back, because the sign-out below uses the first access token, which would
    // otherwise count as expired.
    backend.advance(-3600 * 1000);

    // A global sign-out ends every session of the account.
    const Answer other = signIn(writerEmail);
    // Sent with the first session's token, while the checks after it are on the second session as
    // well, which shows that the sign-out reaches beyond its own session.
    EXPECT_EQ(call("POST", QStringLiteral("/auth/v1/logout?scope=global"), {}, access).status, 204);
    EXPECT_EQ(rpc(QStringLiteral("current_studio_account"), {}, other.text(u"access_token")).status, 401);
    EXPECT_EQ(refresh(other.text(u"refresh_token")).status, 400);
    // This refresh token has not been used before, so its refusal comes from the sign-out and not
    // from having been spent.
    EXPECT_EQ(refresh(refreshed.text(u"refresh_token")).status, 400);
}

TEST_F(BackendStandInTest, CodeExchangesCheckTheVerifier)
{
    const QString verifier = QStringLiteral("a-verifier-of-enough-length-for-the-stand-in-0123456789");
    // The S256 form of PKCE: the verifier's SHA-256 digest in URL-safe base64 without padding,
    // which makes 43 characters of 32 bytes. Standard base64 or a trailing "=" would give a
    // different text, and the exchange would fail.
    const QString challenge = QString::fromLatin1(
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const auto exchange = [&](const QString& code, const QString& withVerifier) {
        return call("POST", QStringLiteral("/auth/v1/token?grant_type=pkce"),
                    Json::write(Json::Object(
                        {{QStringLiteral("auth_code"), code}, {QStringLiteral("code_verifier"), withVerifier}})));
    };
    // Serves both the Location header of the authorize page and the e-mail confirmation link,
    // since each carries its code as a query item.
    const auto codeOf = [](const QByteArray& location) {
        return QUrlQuery(QUrl::fromEncoded(location)).queryItemValue(QStringLiteral("code"));
    };
    const QString redirect = QStringLiteral("zoduze-studio://auth/callback");

    // OAuth: the authorize page sends the browser back with a code, or with an error.
    const QString authorize = QStringLiteral("/auth/v1/authorize?provider=google&redirect_to=%1&code_challenge=%2"
                                             "&code_challenge_method=s256")
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(redirect)), challenge);
    // No Google account is set yet, so the page sends the browser back with an error. Refusal is
    // also a 302, and only the Location tells the two outcomes apart.
    const Answer refused = call("GET", authorize);
    EXPECT_EQ(refused.status, 302);
    EXPECT_TRUE(refused.location.contains("error=access_denied")) << refused.location.toStdString();
    backend.setGoogleAccount(writer);
    const Answer sentBack = call("GET", authorize);
    ASSERT_EQ(sentBack.status, 302);
    EXPECT_TRUE(sentBack.location.startsWith("zoduze-studio://auth/callback?code="));
    const QString code = codeOf(sentBack.location);
    // One character more hashes to another challenge. The failed attempt does not use the code up,
    // since the next line exchanges the same code with the right verifier.
    EXPECT_EQ(exchange(code, verifier + u'x').status, 400);
    const Answer session = exchange(code, verifier);
    EXPECT_EQ(session.status, 200);
    EXPECT_EQ(session.json().find(u"user")->find(u"id")->asString(), writer.toString(QUuid::WithoutBraces));
    EXPECT_NE(exchange(code, verifier).status, 200);  // a code serves once

    // Sign-up answers without a session; the confirmation link's code then signs in.
    const QString newcomer = QStringLiteral("new@stand-in.test");
    // The redirect address is percent-encoded because it stands inside a query. The challenge goes
    // along in the body, so the later link's code is bound to the same verifier.
    const Answer signUp = call(
        "POST", u"/auth/v1/signup?redirect_to="_qs + QString::fromLatin1(QUrl::toPercentEncoding(redirect)),
        Json::write(Json::Object({{QStringLiteral("email"), newcomer},
                                  {QStringLiteral("password"), password},
                                  {QStringLiteral("code_challenge"), challenge},
                                  {QStringLiteral("code_challenge_method"), QStringLiteral("s256")}})));
    ASSERT_EQ(signUp.status, 200) << signUp.body.toStdString();
    EXPECT_EQ(signUp.json().find(u"access_token"), nullptr);
    // The right password is not enough until the address is confirmed; the same call succeeds at
    // the end of the test.
    EXPECT_EQ(signIn(newcomer).status, 400);
    // Takes the place of opening the confirmation e-mail: it confirms the account and returns the
    // link the mail would hold.
    const auto link = backend.confirmSignUp(newcomer);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(exchange(codeOf(link->toEncoded()), verifier).status, 200);
    EXPECT_EQ(signIn(newcomer).status, 200);
}

TEST_F(BackendStandInTest, SavesAtTheExpectedRevisionAndReplaysARepeatedKey)
{
    const QString token = accessToken(writerEmail);
    SongRecord record = song(writer);
    backend.seedSong(record, 4);
    // Moves the clock on from the time of seeding, so that the save's updatedAt can be told from
    // the seeded one.
    backend.advance(1500);

    record.title = QStringLiteral("Harbour Lights (bridge)");
    const QUuid key = QUuid::createUuid();
    // The song was seeded at revision 4 and 4 is expected, so the save goes through and the server
    // moves to 5.
    const Answer saved = save(record, 4, key, token);
    ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
    EXPECT_EQ(saved.text(u"status"), u"saved");
    const auto envelope = Json::decode<RemoteSongEnvelope>(*saved.json().find(u"envelope"), cloudWireDates);
    EXPECT_EQ(envelope.serverRevision, 5);
    EXPECT_EQ(envelope.song.title, record.title);
    // Equality to the millisecond holds only if the backend's clock stands still between the save
    // and this check.
    EXPECT_EQ(envelope.updatedAt, backend.now());
    // Dates go out in the one form the client reads: UTC, milliseconds, no zone.
    EXPECT_EQ(saved.json().find(u"envelope")->find(u"updatedAt")->asString(),
              backend.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));

    // The same key again gets the first answer, and the second payload is not applied.
    SongRecord retitled = record;
    retitled.title = QStringLiteral("Other");
    // Revision 4 is out of date by now, as the server is at 5, yet the repeated key brings back
    // the first answer and no conflict. The key therefore has to be looked up before the revision
    // is compared.
    const Answer replayed = save(retitled, 4, key, token);
    EXPECT_EQ(replayed.body, saved.body);
    EXPECT_EQ(backend.state().songs.value(record.id).song.title, record.title);

    // The same payload and revision under a new key is a new save, so 4 against 5 is a conflict.
    // The answer carries the server's current envelope, here the one from the first save.
    const Answer stale = save(retitled, 4, QUuid::createUuid(), token);
    EXPECT_EQ(stale.text(u"status"), u"conflict");
    EXPECT_EQ(Json::decode<RemoteSongEnvelope>(*stale.json().find(u"envelope"), cloudWireDates), envelope);

    // Someone who may not see the song cannot save it.
    backend.addAccount(QStringLiteral("stranger@stand-in.test"), password, QStringLiteral("Stranger"));
    // Revision 5 is the current one, so the refusal can come only from who is asking.
    EXPECT_EQ(save(record, 5, QUuid::createUuid(), accessToken(QStringLiteral("stranger@stand-in.test"))).status, 403);
}

TEST_F(BackendStandInTest, PullsOldestFirstInPagesOfAtMostAThousand)
{
    const QString token = accessToken(writerEmail);
    // Whole seconds apart, so that the cursor's whole-second text falls between two songs.
    backend.setNow(at(1'741'064'767'000));
    QList<QUuid> order;
    // One song more than a page holds, so the second page has exactly one entry.
    for (int i = 0; i < 1001; ++i) {
        const SongRecord record = song(writer, QStringLiteral("Song %1").arg(i));
        backend.seedSong(record, 1);
        order.append(record.id);
        backend.advance(1000);
    }
    // Seeded last and therefore the newest: if it were wrongly included, it would appear on the
    // second page and make its size 2.
    backend.seedSong(song(QUuid::createUuid()), 1);  // another writer's song is never pulled

    const auto pull = [&](const Json::Object& parameters) {
        const Answer answer = rpc(QStringLiteral("pull_studio_changes"), parameters, token);
        // The message is cut to 300 bytes because a full page of songs would flood the test
        // output.
        EXPECT_EQ(answer.status, 200) << answer.body.left(300).toStdString();
        return Json::decode<QList<RemoteSongEnvelope>>(answer.json(), cloudWireDates);
    };
    const auto first = pull({});
    ASSERT_EQ(first.size(), 1000);
    EXPECT_EQ(first.front().song.id, order.front());
    // The first page runs from order[0] to order[999], so order[1000] is left for the second.
    EXPECT_EQ(first.back().song.id, order[999]);
    // The cursor is the last song's time, 999 seconds after the start. Only the song at 1000
    // seconds comes back for it, so changed_after leaves out the time it names.
    const QString cursor = Json::formatIso8601(first.back().updatedAt, false);
    const auto second = pull(Json::Object({{QStringLiteral("changed_after"), cursor}}));
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second.front().song.id, order.back());

    // A small page size lets paging be tried without seeding a thousand songs.
    backend.setPullPageSize(2);
    EXPECT_EQ(pull({}).size(), 2);
}

TEST_F(BackendStandInTest, ProceduresKeepTheirRecordsForTheCaller)
{
    const QString token = accessToken(writerEmail);
    const SongRecord record = song(writer);
    backend.seedSong(record, 1);
    const QDateTime time = at(1'741'064'767'890);
    // Gives each call a key of its own. With a repeated key the second call would be answered by
    // replaying the first, and deleting a take twice could not report 404.
    const auto keyed = [](Json::Object parameters) {
        parameters.set(QStringLiteral("idempotency_key"), Text::uuidText(QUuid::createUuid()));
        return parameters;
    };
    // Starts a parameter object with one entry; calls that need more add them with set.
    const auto param = [](const char* key, Json::Value value) {
        return Json::Object({{QString::fromLatin1(key), std::move(value)}});
    };

    SongTake take;
    take.id = QUuid::createUuid();
    take.songID = record.id;
    take.fileName = QStringLiteral("Take 3.m4a");
    // Filled in because the answer to the deletion is expected to name this path.
    take.remotePath = QStringLiteral("S/T-Take 3.m4a");
    take.mimeType = QStringLiteral("audio/mp4");
    take.createdAt = time;
    const Answer savedTake = rpc(QStringLiteral("save_studio_take"),
                                 keyed(param("take_payload", toJson(take, cloudWireDates))), token);
    ASSERT_EQ(savedTake.status, 200) << savedTake.body.toStdString();
    // The whole take has to survive the trip to JSON and back, its creation time with milliseconds
    // included.
    EXPECT_EQ(Json::decode<SongTake>(savedTake.json(), cloudWireDates), take);
    const auto deleteTake = [&] {
        return rpc(QStringLiteral("delete_studio_take"), keyed(param("target_take_id", Text::uuidText(take.id))),
                   token);
    };
    EXPECT_EQ(deleteTake().text(u"remotePath"), *take.remotePath);
    // The second deletion is a new request for a take that is gone, so it finds nothing.
    EXPECT_EQ(deleteTake().status, 404);

    // A version is made once; a second one under its id changes nothing.
    SongVersion version{QUuid::createUuid(),
                        record.id,
                        QStringLiteral("Demo"),
                        std::nullopt,
                        1,
                        ZoduzeSongDocumentV1::blank(),
                        {},
                        writer,
                        time};
    EXPECT_EQ(Json::decode<SongVersion>(rpc(QStringLiteral("create_studio_version"),
                                            keyed(param("version_payload", toJson(version, cloudWireDates))), token)
                                            .json(),
                                        cloudWireDates),
              version);
    SongVersion renamed = version;
    renamed.name = QStringLiteral("Renamed");
    // Goes out under a new key with the same version id, so it is the id, not a replayed answer,
    // that keeps the name at "Demo".
    rpc(QStringLiteral("create_studio_version"), keyed(param("version_payload", toJson(renamed, cloudWireDates))),
        token);
    EXPECT_EQ(backend.state().versions.value(version.id).name, u"Demo");

    // A decision is recorded as the caller's, one per caller.
    const QUuid proposalID = QUuid::createUuid();
    const SplitEntry entry{
        QUuid::createUuid(), QUuid::createUuid(), RightsType::composition, *Decimal::parse(u"100"), {}};
    // The proposal's id is chosen by the caller, which is why the decisions below can use it
    // without reading the answer.
    Json::Object publish = keyed(param("target_proposal_id", Text::uuidText(proposalID)));
    publish.set(QStringLiteral("target_song_id"), Text::uuidText(record.id));
    publish.set(QStringLiteral("entries_payload"), toJson(QList<SplitEntry>{entry}, cloudWireDates));
    publish.set(QStringLiteral("expected_proposal_hash"), QStringLiteral("hash"));
    EXPECT_EQ(rpc(QStringLiteral("publish_studio_split_proposal"), publish, token).status, 200);
    const auto decide = [&](const char* decision, std::optional<QString> note) {
        Json::Object parameters = keyed(param("target_proposal_id", Text::uuidText(proposalID)));
        parameters.set(QStringLiteral("target_decision"), QString::fromLatin1(decision));
        // With no note the parameter is left out altogether, not sent as null.
        if (note) parameters.set(QStringLiteral("decision_note"), *note);
        return Json::decode<SplitProposal>(
            rpc(QStringLiteral("decide_studio_split_proposal"), parameters, token).json(), cloudWireDates);
    };
    decide("approved", std::nullopt);
    // The same caller decides a second time. The first decision is replaced and not joined by
    // another, so one approval remains and it reads declined.
    const SplitProposal decided = decide("declined", QStringLiteral("Too low"));
    // Fatal on failure, because front() must not be called on an empty list.
    ASSERT_EQ(decided.approvals.size(), 1);
    // The request never names a user, so the id recorded here has to come from the token.
    EXPECT_EQ(decided.approvals.front().userID, writer);
    EXPECT_EQ(decided.approvals.front().decision, ApprovalDecision::declined);
    EXPECT_EQ(decided.approvals.front().note, u"Too low"_qs);
    EXPECT_EQ(decided.entries, QList<SplitEntry>{entry});

    Json::Object review = param("target_song_id", Text::uuidText(record.id));
    review.set(QStringLiteral("target_version_id"), Text::uuidText(version.id));
    // Written in whole seconds with a zone, unlike the backend's own dates. Seven days after the
    // tests' base second, it must come back as 1'741'064'767'000 + 604'800'000 =
    // 1'741'669'567'000.
    review.set(QStringLiteral("expires_at"), QStringLiteral("2025-03-11T05:06:07Z"));
    review.set(QStringLiteral("allow_download"), Json::Value(true));
    const auto link = Json::decode<ReviewLink>(rpc(QStringLiteral("create_studio_review_link"), review, token).json(),
                                               cloudWireDates);
    EXPECT_TRUE(link.url->toString().startsWith(u"https://review.stand-in.test/review/"))
        << link.url->toString().toStdString();
    EXPECT_EQ(link.expiresAt, at(1'741'669'567'000));
    EXPECT_EQ(
        rpc(QStringLiteral("revoke_studio_review_link"), param("target_review_link_id", Text::uuidText(link.id)), token)
            .status,
        204);
    // Revoking keeps the link in the state and marks it with a time; it does not remove the entry.
    EXPECT_TRUE(backend.state().reviewLinks.value(link.id).revokedAt.has_value());

    // Feedback is seeded by the test, then resolved and reopened through the service.
    const ReviewFeedback comment = feedbackOn(record.id, version.id);
    backend.seedFeedback(comment);
    const auto listed = Json::decode<QList<ReviewFeedback>>(
        rpc(QStringLiteral("list_studio_review_feedback"), param("target_song_id", Text::uuidText(record.id)), token)
            .json(),
        cloudWireDates);
    EXPECT_EQ(listed, QList<ReviewFeedback>{comment});
    Json::Object resolve = param("target_feedback_id", Text::uuidText(comment.id));
    resolve.set(QStringLiteral("resolved_at"), QStringLiteral("2025-03-04T05:06:07Z"));
    rpc(QStringLiteral("set_studio_feedback_resolved"), resolve, token);
    EXPECT_EQ(backend.state().feedback.value(comment.id).resolvedAt, at(1'741'064'767'000));
    // Leaving resolved_at out is what reopens the comment, so the same procedure works in both
    // directions.
    rpc(QStringLiteral("set_studio_feedback_resolved"), param("target_feedback_id", Text::uuidText(comment.id)), token);
    EXPECT_FALSE(backend.state().feedback.value(comment.id).resolvedAt.has_value());

    // Invitations go by a fixture account's e-mail; only the owner invites and removes.
    const QUuid guest = backend.addAccount(QStringLiteral("guest@stand-in.test"), password, QStringLiteral("Guest"));
    // The last argument is the access token of the person inviting, not of the one invited.
    const auto invite = [&](const QString& email, const QString& as) {
        Json::Object parameters = param("target_song_id", Text::uuidText(record.id));
        parameters.set(QStringLiteral("invite_email"), email);
        parameters.set(QStringLiteral("invited_role"), QStringLiteral("editor"));
        return rpc(QStringLiteral("invite_studio_collaborator"), parameters, as);
    };
    const Answer member = invite(QStringLiteral("guest@stand-in.test"), token);
    EXPECT_EQ(member.text(u"user_id"), Text::uuidText(guest));
    EXPECT_EQ(member.text(u"display_name"), u"Guest");
    EXPECT_EQ(member.text(u"role"), u"editor");
    EXPECT_EQ(invite(QStringLiteral("nobody@stand-in.test"), token).status, 404);
    // The guest is already an editor of the song at this point, so the 403 shows that membership
    // alone does not allow inviting.
    EXPECT_EQ(invite(QStringLiteral("guest@stand-in.test"), accessToken(QStringLiteral("guest@stand-in.test"))).status,
              403);
    Json::Object removal = param("target_song_id", Text::uuidText(record.id));
    removal.set(QStringLiteral("target_user_id"), Text::uuidText(guest));
    EXPECT_EQ(rpc(QStringLiteral("remove_studio_collaborator"), removal, token).status, 204);
    // The list held only the guest, as the owner is not kept among the members. For a song without
    // an entry value() gives an empty default, so it does not matter whether the list was emptied
    // or dropped.
    EXPECT_TRUE(backend.state().members.value(record.id).isEmpty());
}

TEST_F(BackendStandInTest, StoresUploadsAndRemovesThemByPath)
{
    const QString token = accessToken(writerEmail);
    // The space is percent-encoded in the URL. The object is stored under the decoded path without
    // the bucket name, as the lookup below shows.
    const QString object = QStringLiteral("/storage/v1/object/studio_audio/S/T-Take%203.m4a");
    const auto upload = [&](const QByteArray& bytes, const QByteArray& upsert) {
        return call("POST", object, bytes, token,
                    {{"x-upsert", upsert}, {"cache-control", "max-age=3600"}, {"content-type", "audio/mp4"}});
    };
    // The first upload creates the object. Without upsert the second finds the path taken and gets
    // 409, and with it the bytes are replaced.
    EXPECT_EQ(upload("first", "false").status, 200);
    EXPECT_EQ(upload("second", "false").status, 409);
    EXPECT_EQ(upload("second", "true").status, 200);
    const auto stored = backend.state().objects.value(QStringLiteral("S/T-Take 3.m4a"));
    EXPECT_EQ(stored.bytes, "second");
    EXPECT_EQ(stored.contentType, "audio/mp4");
    EXPECT_EQ(stored.cacheControl, "max-age=3600");

    // The paths travel in a JSON body and not in the URL. Two are asked for, but the answer lists
    // only the one that existed.
    const Answer removed = call("DELETE", QStringLiteral("/storage/v1/object/studio_audio"),
                                R"({"prefixes":["S/T-Take 3.m4a","S/absent"]})", token);
    EXPECT_EQ(removed.status, 200);
    EXPECT_EQ(removed.json().asArray().size(), 1u);
    EXPECT_TRUE(backend.state().objects.isEmpty());
    EXPECT_EQ(call("POST", object, "x", BackendStandIn::publishableKey()).status, 403);  // signed out
}

TEST_F(BackendStandInTest, FaultsAnswerAsToldOrDropTheConnectionAfterTheWork)
{
    const QString token = accessToken(writerEmail);
    const SongRecord record = song(writer);

    // Faults are set by procedure name, so the sign-in above and other calls are not affected.
    backend.setFault(QStringLiteral("save_studio_song"),
                     StandInFault::error(503, QStringLiteral("XX000"), QStringLiteral("down")));
    const Answer failed = save(record, 0, QUuid::createUuid(), token);
    EXPECT_EQ(failed.status, 503);
    EXPECT_EQ(failed.text(u"message"), u"down");
    // An error fault answers instead of doing the work, so the song was not stored.
    EXPECT_TRUE(backend.state().songs.isEmpty());

    backend.setFault(QStringLiteral("save_studio_song"), StandInFault::answer(R"({"status":"saved"})"));
    // The prepared body comes back byte for byte, without the envelope a real save would add.
    EXPECT_EQ(save(record, 0, QUuid::createUuid(), token).body, R"({"status":"saved"})");

    // The work is done but no answer comes; the retry under the same key gets the answer it missed. Qt's
    // client sends a request again by itself once when a kept-alive connection drops, so the fault stays.
    const QUuid key = QUuid::createUuid();
    backend.setFault(QStringLiteral("save_studio_song"), StandInFault::dropAfterWork().always());
    // Status 0, because the connection closes before any HTTP answer. The work behind it is
    // checked on the next line.
    EXPECT_EQ(save(record, 0, key, token).status, 0);
    // Even if Qt's client has sent the request twice, the shared key lets it count once, so the
    // revision is 1 and not 2.
    EXPECT_EQ(backend.state().songs.value(record.id).serverRevision, 1);
    backend.clearFaults();
    // Created after the faults are cleared, so the first signal it records belongs to the retry.
    QSignalSpy handled(&backend, &BackendStandIn::requestHandled);
    const Answer retried = save(record, 0, key, token);
    // The signal may come before or after the client has its reply. wait sees only new signals, so
    // those already recorded have to be looked at first.
    ASSERT_TRUE(!handled.isEmpty() || handled.wait(10'000));
    EXPECT_EQ(handled.front().at(1).toString(), u"/rest/v1/rpc/save_studio_song");
    EXPECT_EQ(retried.text(u"status"), u"saved");
    // Still 1: the retry was given the stored answer and did not save again.
    EXPECT_EQ(backend.state().songs.value(record.id).serverRevision, 1);

    // The log holds each request as sent.
    const auto log = backend.requests();
    ASSERT_FALSE(log.isEmpty());
    const StandInRequest& last = log.back();
    EXPECT_EQ(last.method, "POST");
    EXPECT_EQ(last.path, u"/rest/v1/rpc/save_studio_song");
    // Asked for in capitals although the request used "Authorization", because header names do not
    // depend on case.
    EXPECT_EQ(last.header("AUTHORIZATION"), "Bearer " + token.toUtf8());
    EXPECT_EQ(Json::parse(last.body).find(u"idempotency_key")->asString(), Text::uuidText(key));
}

// A realtime client over a plain socket: frames in, frames out.
class Realtime {
public:
    // Returns once the socket is connected, or after ten seconds with a recorded failure. Frames
    // are collected from before the socket opens, so the first one cannot be missed.
    explicit Realtime(const QUrl& base)
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { frames.append(Json::parse(text.toUtf8())); });
        QUrl url = base;
        // The backend gives an http address, and QWebSocket needs the ws scheme for the same host
        // and port.
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/realtime/v1/websocket"));
        url.setQuery(QStringLiteral("apikey=%1&vsn=2.0.0").arg(BackendStandIn::publishableKey()));
        QSignalSpy connected(&m_socket, &QWebSocket::connected);
        m_socket.open(url);
        EXPECT_TRUE(connected.wait(10'000));
    }

    // Sends a frame; answers its ref.
    QString send(const QString& topic, const QString& event, Json::Value payload)
    {
        // Refs count up from 1 and are unique on this socket, which lets a reply be matched to the
        // frame it answers.
        const QString ref = QString::number(++m_ref);
        // A frame is an array of five: join ref, ref, topic, event and payload. The checks
        // elsewhere read it by position, so index 1 is the ref, 2 the topic, 3 the event and 4 the
        // payload.
        m_socket.sendTextMessage(QString::fromUtf8(Json::write(
            Json::Array{Json::Value(ref), Json::Value(ref), Json::Value(topic), Json::Value(event), std::move(payload)},
            {.indented = false})));
        return ref;
    }

    // Waits for the next frame that `matches`, in the order received.
    std::optional<Json::Value> next(const std::function<bool(const Json::Value&)>& matches)
    {
        // The constructor's handler was connected before this spy, so by the time the spy sees a
        // message its frame is already in the list.
        QSignalSpy received(&m_socket, &QWebSocket::textMessageReceived);
        for (;;) {
            while (m_read < frames.size()) {
                // Advances past a frame whether it matches or not. A frame passed over is not
                // offered to later calls, though it stays in the list for counting.
                const Json::Value& frame = frames[m_read++];
                if (matches(frame)) return frame;
            }
            // The ten seconds begin again with each frame received, so they limit the silence and
            // not the total time.
            if (!received.wait(10'000)) return std::nullopt;
        }
    }

    // Everything the service sent before answering this heartbeat has arrived by then.
    void roundTrip()
    {
        // Relies on the socket keeping its order and on the backend answering heartbeats; with
        // those switched off it fails by timeout. A failure here ends only this function, and the
        // calling test goes on.
        const QString ref = send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), Json::Object());
        QSignalSpy received(&m_socket, &QWebSocket::textMessageReceived);
        while (!answered(ref)) ASSERT_TRUE(received.wait(10'000));
    }

    bool answered(const QString& ref) const
    {
        // Searches all frames from the start and leaves the reading position alone, so it does not
        // take a reply away from next.
        return std::any_of(frames.begin(), frames.end(), [&](const Json::Value& frame) {
            return frame.asArray()[1] == Json::Value(ref) && is(frame, "phx_reply");
        });
    }

    static bool is(const Json::Value& frame, const char* event)
    {
        return frame.asArray()[3] == Json::Value(QString::fromLatin1(event));
    }

    QWebSocket& socket() { return m_socket; }

    // The full record of the connection; nothing is removed from it. It is declared before the
    // socket, so it outlives the socket's shutdown.
    QList<Json::Value> frames;

private:
    QWebSocket m_socket;
    int m_ref = 0;
    // Index of the first frame that next has not looked at yet.
    qsizetype m_read = 0;
};

TEST_F(BackendStandInTest, RealtimeSendsOneEventPerChangeOfTheWatchedSong)
{
    const QString token = accessToken(writerEmail);
    const SongRecord watched = song(writer);
    // Belongs to the same writer and is seeded at the same revision, so silence about it can be
    // due only to its not being watched.
    const SongRecord other = song(writer);
    backend.seedSong(watched, 1);
    backend.seedSong(other, 1);

    Realtime realtime(backend.url());
    const QString topic = QStringLiteral("realtime:studio-song-") + Text::uuidText(watched.id);
    // Describes one subscription: any kind of event on one table, limited to the rows that match
    // the filter.
    const auto change = [](const char* table, const QString& filter) {
        return Json::Value(Json::Object({{QStringLiteral("event"), QStringLiteral("*")},
                                         {QStringLiteral("schema"), QStringLiteral("studio")},
                                         {QStringLiteral("table"), QString::fromLatin1(table)},
                                         {QStringLiteral("filter"), filter}}));
    };
    // The filters always name the watched song, whatever topic is passed. The reply is found by
    // its ref, so replies to other frames are passed over.
    const auto join = [&](const QString& withTopic) {
        const QString ref = realtime.send(
            withTopic, QStringLiteral("phx_join"),
            Json::Object({{QStringLiteral("config"),
                           Json::Object({{QStringLiteral("postgres_changes"),
                                          Json::Array{change("songs", u"id=eq."_qs + Text::uuidText(watched.id)),
                                                      change("review_feedback",
                                                             u"song_id=eq."_qs + Text::uuidText(watched.id))}}})},
                          {QStringLiteral("access_token"), token}}));
        return realtime.next([&](const Json::Value& frame) {
            return Realtime::is(frame, "phx_reply") && frame.asArray()[1] == Json::Value(ref);
        });
    };
    const auto replyStatus = [](const std::optional<Json::Value>& reply) {
        // A join without any reply gives an empty text, which differs from both "ok" and "error".
        return reply ? reply->asArray()[4].find(u"status")->asString() : QString();
    };

    const auto joined = join(topic);
    EXPECT_EQ(replyStatus(joined), u"ok");
    // Counts over the whole connection, so the expected numbers are running totals: 0, 1, 2 and
    // again 2.
    const auto countEvents = [&] {
        return std::count_if(realtime.frames.begin(), realtime.frames.end(),
                             [](const Json::Value& frame) { return Realtime::is(frame, "postgres_changes"); });
    };

    EXPECT_EQ(save(other, 1, QUuid::createUuid(), token).text(u"status"), u"saved");
    // Makes the absence certain: an event for the other song would have arrived before the
    // heartbeat's answer.
    realtime.roundTrip();
    EXPECT_EQ(countEvents(), 0);

    EXPECT_EQ(save(watched, 1, QUuid::createUuid(), token).text(u"status"), u"saved");
    realtime.roundTrip();
    EXPECT_EQ(countEvents(), 1);
    // The event is already in the list, so this returns without waiting.
    const auto event = realtime.next([](const Json::Value& frame) { return Realtime::is(frame, "postgres_changes"); });
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->asArray()[2].asString(), topic);
    EXPECT_EQ(event->asArray()[4].find(u"data")->find(u"table")->asString(), u"songs");

    // A feedback row of the song counts too.
    backend.seedFeedback(feedbackOn(watched.id, QUuid::createUuid()));
    // The row was put straight into the backend and not through a procedure, and it still has to
    // raise an event.
    realtime.roundTrip();
    EXPECT_EQ(countEvents(), 2);

    backend.setRefuseJoins(true);
    EXPECT_EQ(replyStatus(join(u"realtime:studio-song-"_qs + Text::uuidText(other.id))), u"error");

    // Heartbeats are answered (every round trip above was one) unless the switch stops them.
    backend.setAnswerHeartbeats(false);
    // Confirms that the heartbeat reached the backend while answers were off. If they were
    // switched on again too early, that heartbeat could still get its reply.
    QSignalSpy handled(&backend, &BackendStandIn::frameReceived);
    const QString unanswered = realtime.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), Json::Object());
    ASSERT_TRUE(handled.wait(10'000));
    backend.setAnswerHeartbeats(true);
    // A later heartbeat is answered, so a reply to the earlier one would have arrived by now if
    // there were any.
    realtime.roundTrip();
    EXPECT_FALSE(realtime.answered(unanswered));

    // After leaving, the song's changes no longer reach the socket; the drop switch closes it.
    const QString leave = realtime.send(topic, QStringLiteral("phx_leave"), Json::Object());
    // The save below must not start before the backend has confirmed the leave, or its event could
    // still be sent.
    ASSERT_TRUE(realtime.next([&](const Json::Value& frame) {
        return Realtime::is(frame, "phx_reply") && frame.asArray()[1] == Json::Value(leave);
    }));
    // Expects revision 2 because the earlier save moved the song from 1 to 2.
    EXPECT_EQ(save(watched, 2, QUuid::createUuid(), token).text(u"status"), u"saved");
    realtime.roundTrip();
    EXPECT_EQ(countEvents(), 2);
    // Set up before the sockets are dropped, so that the disconnection cannot slip past it.
    QSignalSpy closed(&realtime.socket(), &QWebSocket::disconnected);
    backend.dropRealtimeSockets();
    EXPECT_TRUE(closed.wait(10'000));
}

}  // namespace
}  // namespace zoduze::testing
