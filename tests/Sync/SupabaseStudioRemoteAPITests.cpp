/*
 * Drives the remote client, the collaboration service and the sync engine over HTTP against an
 * in-process server, then checks both the requests that server recorded and the state left behind.
 * The fixture registers an account, signs it in and seeds one song before a test body runs;
 * clients built later from the same configuration and environment act as that account. Tests clear
 * the recorded requests just before the call they examine, so counts cover that call alone. Canned
 * answers replace the server's own where the reading of a reply is under test. The last two tests
 * go through a repository and its queue instead of calling the client directly.
 */
#include "Sync/SupabaseStudioRemoteAPI.h"

#include "Persistence/LocalStudioRepository.h"
#include "Sync/InMemoryKeychain.h"
#include "Sync/StudioCloudError.h"
#include "Sync/StudioSyncEngine.h"
#include "Sync/SupabaseStudioAuthService.h"
#include "Sync/SupabaseStudioCollaborationService.h"
#include "common/BackendStandIn/BackendStandIn.h"
#include "common/InMemoryStudioRepository.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The remote API, the collaboration service and the sync engine against the stand-in on 127.0.0.1.
namespace zoduze::testing {
namespace {

// Used both to register the accounts and to sign the writer in, so the two sides agree.
const QString remotePassword = QStringLiteral("secret12");
// What a result that does not fit its type fails with.
const QString unreadable = Json::DecodingError({}).message();
// The 890 milliseconds are there on purpose: they tell a date sent in whole seconds (05:06:07Z)
// from one sent with its fraction (05:06:07.890).
const QDateTime march4 = QDateTime::fromMSecsSinceEpoch(1'741'064'767'890, Qt::UTC);  // 2025-03-04T05:06:07.890Z

// Blocks the calling thread without running its event loop, so the work has to finish elsewhere.
// An exception stored in the future is rethrown here and fails the test.
template <typename T>
T await(QFuture<T> future)
{
    return future.result();
}

// A future of void has no result to fetch. Overload resolution prefers this plain function to the
// template, and waitForFinished rethrows a stored exception just as result does.
inline void await(QFuture<void> future)
{
    future.waitForFinished();
}

// The failure of a future that had to fail, as the message of its typed error.
template <typename T>
QString failure(QFuture<T> future)
{
    // Only StudioError and what derives from it is turned into text; another kind of exception
    // escapes and fails the test by itself.
    try {
        future.waitForFinished();
    } catch (const StudioError& error) {
        return error.message();
    }
    // Reached when the call succeeded. The text differs from the messages the tests expect, so the
    // comparison fails and shows why.
    return QStringLiteral("(no failure)");
}

// Searches to full depth, so a null inside a nested record counts too: {"a":[1,null]} gives true.
// Numbers, texts and booleans fall through to false.
bool holdsNull(const Json::Value& value)
{
    if (value.isNull()) return true;
    if (value.isArray()) {
        for (const Json::Value& element : value.asArray())
            if (holdsNull(element)) return true;
    }
    if (value.isObject()) {
        for (const auto& [key, member] : value.asObject())
            if (holdsNull(member)) return true;
    }
    return false;
}

// Every text that reads as a UUID in any letter case is written in upper case.
bool uuidsUpperCase(const Json::Value& value)
{
    if (value.isString()) {
        // The text is upper-cased before parsing so that a lower-case UUID is recognised as one
        // and then rejected by the comparison. A text such as "Take" does not parse and passes.
        // Only values are visited, not the keys of an object.
        const QString text = value.asString();
        return !Text::parseUuid(text.toUpper()) || text == text.toUpper();
    }
    if (value.isArray()) {
        for (const Json::Value& element : value.asArray())
            if (!uuidsUpperCase(element)) return false;
    }
    if (value.isObject()) {
        for (const auto& [key, member] : value.asObject())
            if (!uuidsUpperCase(member)) return false;
    }
    return true;
}

// Collects the top-level keys only, as a set, so the order in which they were written does not
// matter to a comparison.
QSet<QString> keysOf(const Json::Value& object)
{
    QSet<QString> keys;
    for (const auto& [key, member] : object.asObject()) keys.insert(key);
    return keys;
}

QString text(const Json::Value& object, QStringView key)
{
    // A missing key and a value that is not a text both give "(none)", so a wrong request shows up
    // as a failed comparison instead of a null dereference. Numbers such as expected_revision
    // therefore have to be read through numberText.
    const Json::Value* value = object.find(key);
    return value && value->isString() ? value->asString() : QStringLiteral("(none)");
}

// Gives every test its own server, keychain, writer account and audio folder, so nothing carries
// over between tests. The members build on one another in declaration order, and the constructor
// body needs all of them.
class CloudTest : public ::testing::Test {
protected:
    CloudTest()
    {
        // This service goes away when the constructor ends, yet the clients made later need no
        // sign-in of their own, because they are given the same configuration and environment.
        const auto account = std::make_unique<SupabaseStudioAuthService>(configuration, environment);
        await(account->signIn(email, remotePassword));
        // The server starts at revision 1, the revision the local song also carries, so a save
        // that expects 1 is accepted. Clearing afterwards keeps the sign-in traffic out of the
        // tests' counts.
        backend.seedSong(song, 1);
        backend.clearRequests();
    }

    std::shared_ptr<SupabaseStudioRemoteAPI> makeRemote()
    {
        return std::make_shared<SupabaseStudioRemoteAPI>(std::make_shared<BackendClient>(configuration, environment));
    }

    QList<StandInRequest> requestsTo(const QString& path) const
    {
        QList<StandInRequest> found;
        for (const StandInRequest& request : backend.requests())
            if (request.path == path) found.append(request);
        return found;
    }

    // The parsed bodies of the calls to one procedure, in the order the server recorded them;
    // save_studio_take is looked up as /rest/v1/rpc/save_studio_take.
    QList<Json::Value> callsOf(const char* procedure) const
    {
        QList<Json::Value> bodies;
        for (const StandInRequest& request : requestsTo(u"/rest/v1/rpc/"_qs + QLatin1StringView(procedure)))
            bodies.append(Json::parse(request.body));
        return bodies;
    }

    // Matches by prefix, so uploads and removals are both counted whatever the rest of their path
    // is.
    QList<StandInRequest> storageRequests() const
    {
        QList<StandInRequest> found;
        for (const StandInRequest& request : backend.requests())
            if (request.path.startsWith(u"/storage/")) found.append(request);
        return found;
    }

    QString writeFile(const QString& relativePath, const QByteArray& bytes = "audio")
    {
        // The qualified name is needed: inside the class, a plain writeFile would find this method
        // and not the free function. The result is the full path of the written file.
        return zoduze::testing::writeFile(audioRoot.filePath(relativePath), bytes);
    }

    // Builds a take of the fixture's song with a new id on each call. The byte count of 5 fits the
    // default content "audio" of writeFile.
    SongTake takeNamed(const QString& fileName, const QString& relativePath) const
    {
        SongTake take;
        take.id = QUuid::createUuid();
        take.songID = song.id;
        take.createdBy = writer;
        take.label = QStringLiteral("Take");
        take.fileName = fileName;
        take.relativeLocalPath = relativePath;
        take.mimeType = QStringLiteral("audio/mp4");
        take.byteCount = 5;
        // Starts as failed, so a state of synced seen later can only come from the upload.
        take.uploadState = TakeUploadState::failed;
        take.createdAt = march4;
        return take;
    }

    SplitProposal proposal() const
    {
        // The share is a Decimal parsed from text, which lets a test demand exactly 33.3 in the
        // request, without the extra digits a binary fraction could bring.
        SplitEntry entry{QUuid::createUuid(), QUuid::createUuid(), RightsType::composition, *Decimal::parse(u"33.3"),
                         std::nullopt};
        return {QUuid::createUuid(), song.id, {entry}, QStringLiteral("hash"), writer, march4, std::nullopt, {}};
    }

    // The time is given in seconds since the epoch, and only its order relative to other approvals
    // matters to the tests. The hash text is the same one proposal() uses.
    SplitApproval approval(const QUuid& user, qint64 seconds, ApprovalDecision decision,
                           std::optional<QString> note = std::nullopt) const
    {
        return {QUuid::createUuid(),
                QUuid(),
                user,
                decision,
                std::move(note),
                QStringLiteral("hash"),
                QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)};
    }

    // Has to stay the first member: the configuration asks it for its URL and the writer's
    // initialiser registers an account with it. Being first, it is also destroyed last.
    BackendStandIn backend;
    const std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    const BackendEnvironment environment{keychain, {}};
    const StudioCloudConfiguration configuration{
        backend.url(), BackendStandIn::publishableKey(), StudioCloudConfiguration::signInRedirectURL(), {}};
    const QString email = QStringLiteral("writer@example.com");
    // Initialising this member creates the account, which is why the constructor body can already
    // sign in with it.
    const QUuid writer = backend.addAccount(email, remotePassword, QStringLiteral("Writer"));
    const SongRecord song = SongRecord::make(QUuid::createUuid(), writer, QStringLiteral("Harbour Lights"),
                                             SongStatus::writing, {}, SongRole::owner, march4, march4, march4,
                                             ZoduzeSongDocumentV1::blank(), 1);
    QTemporaryDir audioRoot;
};

// One row per procedure: the parameter object holds exactly its keys, never a null, and UUIDs in upper
// case; the dates the services format themselves have whole seconds and "Z", those inside records a
// fraction and no zone.
TEST_F(CloudTest, EachProcedureSendsExactlyItsKeys)
{
    const auto remote = makeRemote();
    const auto collaboration = std::make_unique<SupabaseStudioCollaborationService>(configuration, environment);
    const QUuid invitee = backend.addAccount(QStringLiteral("a@b.c"), remotePassword, QStringLiteral("Ann"));
    QUuid key;  // a new one for each row: the service answers a repeated key with its first answer
    SongVersion version;
    version.id = QUuid::createUuid();
    version.songID = song.id;
    version.name = QStringLiteral("Demo");
    version.createdAt = march4;
    const Contributor contributor{QUuid::createUuid(), song.id,      std::nullopt, QStringLiteral("Ann"), std::nullopt,
                                  std::nullopt,        std::nullopt, std::nullopt, std::nullopt};
    // These two are not const because the rows below replace them with the service's answers,
    // which later rows then send.
    SplitProposal split = proposal();
    SongTake take = takeNamed(QStringLiteral("Take 1.m4a"), {});

    struct Row {
        const char* procedure;
        std::function<void()> call;
        QSet<QString> keys;
        std::function<void(const Json::Value&)> check;
    };
    // The order of the rows matters, since they share one server and the variables above: a take
    // is uploaded before it is deleted, a proposal is published before it is decided, and a
    // collaborator is invited before being removed. The lambdas capture by reference, so they see
    // the key and records as they are when the row runs.
    const Row rows[] = {
        {"pull_studio_changes", [&] { await(remote->fetchSongs(std::nullopt)); }, {}, [](const Json::Value&) {}},
        {"pull_studio_changes",
         [&] { await(remote->fetchSongs(march4)); },
         {u"changed_after"_qs},
         [](const Json::Value& sent) { EXPECT_EQ(text(sent, u"changed_after"), u"2025-03-04T05:06:07Z"); }},
        {"save_studio_song",
         [&] { await(remote->saveSong(song, 1, key)); },
         {u"target_song_id"_qs, u"expected_revision"_qs, u"idempotency_key"_qs, u"song_payload"_qs},
         [&](const Json::Value& sent) {
             EXPECT_EQ(text(sent, u"target_song_id"), Text::uuidText(song.id));
             EXPECT_EQ(sent.find(u"expected_revision")->numberText(), u"1");
             EXPECT_EQ(text(*sent.find(u"song_payload"), u"updatedAt"), u"2025-03-04T05:06:07.890");
         }},
        {"save_studio_take",
         [&] {
             // The answer overwrites the local take, so the delete row that follows works on the
             // take as the service recorded it.
             take.relativeLocalPath = writeFile(QStringLiteral("Take 1.m4a"));
             take = await(remote->uploadTake(take, take.relativeLocalPath, key));
         },
         {u"take_payload"_qs, u"idempotency_key"_qs},
         [&](const Json::Value& sent) { EXPECT_EQ(text(*sent.find(u"take_payload"), u"uploadState"), u"synced"); }},
        {"delete_studio_take",
         [&] { await(remote->deleteTake(take, key)); },
         {u"target_take_id"_qs, u"idempotency_key"_qs},
         [](const Json::Value&) {}},
        {"create_studio_version",
         [&] { await(remote->createVersion(version, key)); },
         {u"version_payload"_qs, u"idempotency_key"_qs},
         [&](const Json::Value& sent) {
             EXPECT_EQ(text(*sent.find(u"version_payload"), u"createdAt"), u"2025-03-04T05:06:07.890");
         }},
        {"save_studio_contributor",
         [&] { await(remote->saveContributor(contributor, key)); },
         {u"contributor_payload"_qs, u"idempotency_key"_qs},
         [](const Json::Value& sent) { EXPECT_FALSE(sent.find(u"contributor_payload")->find(u"email")); }},
        {"publish_studio_split_proposal",
         [&] { split = await(remote->publishSplitProposal(split, key)); },
         {u"target_proposal_id"_qs, u"target_song_id"_qs, u"entries_payload"_qs, u"expected_proposal_hash"_qs,
          u"idempotency_key"_qs},
         [](const Json::Value& sent) {
             EXPECT_EQ(sent.find(u"entries_payload")->asArray()[0].find(u"percentage")->numberText(), u"33.3");
         }},
        {"decide_studio_split_proposal",
         [&] {
             // The decision has to be the signed-in writer's own; without such an approval
             // decideSplitProposal fails before sending anything.
             split.approvals = {approval(writer, 10, ApprovalDecision::approved)};
             await(remote->decideSplitProposal(split, key));
         },
         {u"target_proposal_id"_qs, u"target_decision"_qs, u"idempotency_key"_qs},
         [](const Json::Value& sent) { EXPECT_EQ(text(sent, u"target_decision"), u"approved"); }},
        {"create_studio_review_link",
         [&] { await(remote->createReviewLink(song.id, version.id, march4, true)); },
         {u"target_song_id"_qs, u"target_version_id"_qs, u"expires_at"_qs, u"allow_download"_qs},
         [](const Json::Value& sent) {
             // The .890 of the given date is dropped, not rounded up to the next second.
             EXPECT_EQ(text(sent, u"expires_at"), u"2025-03-04T05:06:07Z");
             EXPECT_TRUE(sent.find(u"allow_download")->asBool());
         }},
        {"invite_studio_collaborator",
         [&] { await(collaboration->invite(song.id, QStringLiteral(" A@B.C\n"), SongRole::editor)); },
         {u"target_song_id"_qs, u"invite_email"_qs, u"invited_role"_qs},
         [](const Json::Value& sent) {
             EXPECT_EQ(text(sent, u"invite_email"), u"a@b.c");
             EXPECT_EQ(text(sent, u"invited_role"), u"editor");
         }},
        {"remove_studio_collaborator",
         [&] { await(collaboration->remove(song.id, invitee)); },
         {u"target_song_id"_qs, u"target_user_id"_qs},
         [&](const Json::Value& sent) { EXPECT_EQ(text(sent, u"target_user_id"), Text::uuidText(invitee)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.procedure);
        backend.clearRequests();
        // Set before the call, because the row's lambda reads it through its reference.
        key = QUuid::createUuid();
        ASSERT_NO_THROW(row.call());
        const QList<Json::Value> sent = callsOf(row.procedure);
        ASSERT_EQ(sent.size(), 1);
        // This comparison covers the top level of the parameters, while the two checks after it
        // descend into the nested payloads.
        EXPECT_EQ(keysOf(sent[0]), row.keys);
        EXPECT_FALSE(holdsNull(sent[0]));
        EXPECT_TRUE(uuidsUpperCase(sent[0]));
        // The pull, review link, invite and remove rows send no idempotency key; for them the
        // exact key set above already proves its absence.
        if (sent[0].find(u"idempotency_key")) {
            EXPECT_EQ(text(sent[0], u"idempotency_key"), Text::uuidText(key));
        }
        row.check(sent[0]);
    }
}

// The service's answers as the services read them.
TEST_F(CloudTest, ReadsTheServicesAnswers)
{
    const auto remote = makeRemote();
    const auto collaboration = std::make_unique<SupabaseStudioCollaborationService>(configuration, environment);
    const QByteArray envelope = Json::write(toJson(RemoteSongEnvelope{song, 7, march4}, cloudWireDates));
    const auto saveAnswer = [&](const char* status) {
        // Installs a canned reply before every call, with the status varied and the same envelope
        // at revision 7, so a differing result can only stem from the status.
        backend.setFault(
            u"save_studio_song"_qs,
            StandInFault::answer(R"({"status":")" + QByteArray(status) + R"(","envelope":)" + envelope + "}"));
        return await(remote->saveSong(song, 1, QUuid::createUuid()));
    };
    // Only the exact text "saved" counts as success. "Saved" and an empty status are read as a
    // conflict carrying the service's copy, so an unfamiliar status is not taken for a completed
    // save.
    EXPECT_EQ(saveAnswer("saved"), RemoteSaveResult::saved({song, 7, march4}));
    EXPECT_EQ(saveAnswer("Saved"), RemoteSaveResult::conflict({song, 7, march4}));
    EXPECT_EQ(saveAnswer(""), RemoteSaveResult::conflict({song, 7, march4}));
    // Without an envelope there is no song to return, so even a "saved" status ends in a decoding
    // error.
    backend.setFault(u"save_studio_song"_qs, StandInFault::answer(R"({"status":"saved"})"));
    EXPECT_EQ(failure(remote->saveSong(song, 1, QUuid::createUuid())), unreadable);

    // Only a non-empty camel-case "remotePath" is removed from storage.
    const SongTake take = takeNamed(QStringLiteral("x.m4a"), QStringLiteral("x.m4a"));
    for (const char* answer : {"{}", R"({"remotePath":null})", R"({"remotePath":""})", R"({"remote_path":"S/T-x"})",
                               R"({"remotePath":"S/T-x"})"}) {
        SCOPED_TRACE(answer);
        backend.clearRequests();
        backend.setFault(u"delete_studio_take"_qs, StandInFault::answer(answer));
        await(remote->deleteTake(take, QUuid::createUuid()));
        const auto removals = storageRequests();
        // True for the last answer alone: the null and the empty value lack the S after the
        // opening quote, and remote_path is spelled differently.
        if (QByteArray(answer).contains("remotePath\":\"S")) {
            ASSERT_EQ(removals.size(), 1);
            EXPECT_EQ(Json::parse(removals[0].body).find(u"prefixes")->asArray()[0].asString(), u"S/T-x");
        } else {
            EXPECT_TRUE(removals.isEmpty());
        }
    }

    const QUuid member = QUuid::createUuid();
    // Returns the future without waiting, so that the caller can either await the member or ask
    // for the failure.
    const auto memberAnswer = [&](const QString& role, bool joined, bool lowerCase) {
        Json::Object body;
        body.set(u"song_id"_qs, Text::uuidText(song.id));
        body.set(u"user_id"_qs, Text::uuidText(member));
        body.set(u"display_name"_qs, u"Ann Other"_qs);
        body.set(u"email"_qs, u"ann@elsewhere.test"_qs);
        body.set(u"role"_qs, role);
        if (joined) body.set(u"joined_at"_qs, u"2025-03-04T05:06:07.890"_qs);
        if (lowerCase) {
            body.set(u"song_id"_qs, Text::uuidText(song.id).toLower());
            body.set(u"user_id"_qs, Text::uuidText(member).toLower());
        }
        backend.setFault(u"invite_studio_collaborator"_qs, StandInFault::answer(Json::write(body)));
        return collaboration->invite(song.id, QStringLiteral("a@b.c"), SongRole::viewer);
    };
    const StudioMember expected{song.id, member, u"Ann Other"_qs, u"ann@elsewhere.test"_qs, SongRole::editor, march4};
    EXPECT_EQ(await(memberAnswer(u"editor"_qs, true, false)), expected);
    EXPECT_EQ(await(memberAnswer(u"editor"_qs, true, true)), expected);
    // A role outside the known set and a missing joined_at both make the reply undecodable;
    // neither is replaced by a default.
    EXPECT_EQ(failure(memberAnswer(u"admin"_qs, true, false)), unreadable);
    EXPECT_EQ(failure(memberAnswer(u"editor"_qs, false, false)), unreadable);
}

// The object path keeps the take's file name except what would leave the song's folder or break the
// request; the request encodes each piece while the recorded path stays plain.
TEST_F(CloudTest, UploadsTheTakeToItsObjectPathThenRecordsIt)
{
    const auto remote = makeRemote();
    backend.clearRequests();
    const SongTake missing = takeNamed(QStringLiteral("Gone.m4a"), QStringLiteral("Gone.m4a"));
    EXPECT_EQ(failure(remote->uploadTake(missing, audioRoot.filePath(u"Gone.m4a"_qs), QUuid::createUuid())),
              StudioCloudError::missingLocalAudio().message());
    // The file is looked for before anything is sent, so a take without its audio leaves no trace
    // on the service.
    EXPECT_TRUE(backend.requests().isEmpty());

    struct Row {
        const char* fileName;
        const char* objectName;  // after "<SONG>/<TAKE>-"
        const char* encoded;     // as the request line carries it
    };
    // Slashes, backslashes, tabs and line breaks each become a dash, which turns "a/../b.m4a" into
    // the single name "a-..-b.m4a". Other characters stay in the name and are only percent-encoded
    // for the request: in "50% mix?#1.m4a" the percent sign becomes %25, the space %20, the
    // question mark %3F and the hash %23.
    const Row rows[] = {
        {"Take 3.m4a", "Take 3.m4a", "Take%203.m4a"},
        {"a/../b.m4a", "a-..-b.m4a", "a-..-b.m4a"},
        {"back\\slash\tand\nlines.m4a", "back-slash-and-lines.m4a", "back-slash-and-lines.m4a"},
        {"50% mix?#1.m4a", "50% mix?#1.m4a", "50%25%20mix%3F%231.m4a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fileName);
        backend.clearRequests();
        const SongTake take = takeNamed(QString::fromUtf8(row.fileName), QStringLiteral("Take.m4a"));
        // The local file has the same name in every row, so the object name must come from the
        // take's fileName. The row's own name serves as content, which ties the stored bytes to
        // this row.
        const QString file = writeFile(QStringLiteral("Take.m4a"), row.fileName);
        const QString prefix = Text::uuidText(song.id) + u'/' + Text::uuidText(take.id) + u'-';
        const QString path = prefix + QString::fromUtf8(row.objectName);

        const SongTake stored = await(remote->uploadTake(take, file, QUuid::createUuid()));

        // The lookup uses the plain path, so it finds the object only if the encoded request was
        // decoded back to exactly that name.
        const StandInObject object = backend.state().objects.value(path);
        EXPECT_EQ(object.bytes, QByteArray(row.fileName));
        EXPECT_EQ(object.contentType, "audio/mp4");
        EXPECT_EQ(object.cacheControl, "max-age=3600");
        const auto uploads = storageRequests();
        ASSERT_EQ(uploads.size(), 1);
        EXPECT_EQ(uploads[0].target, "/storage/v1/object/studio_audio/" + prefix.toUtf8() + row.encoded);
        // With this header a repeated upload to the same path replaces the object instead of being
        // refused, so an upload can be retried.
        EXPECT_EQ(uploads[0].header("x-upsert"), "true");
        const auto records = callsOf("save_studio_take");
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(text(*records[0].find(u"take_payload"), u"remotePath"), path);
        EXPECT_EQ(stored, backend.state().takes.value(take.id));
        EXPECT_EQ(stored.remotePath, path);
        EXPECT_EQ(stored.uploadState, TakeUploadState::synced);
    }
}

// The service records a decision as the caller's, so only the signed-in writer's own may be sent.
TEST_F(CloudTest, SendsTheSignedInWritersNewestDecisionOnly)
{
    const auto remote = makeRemote();
    const QUuid other = QUuid::createUuid();
    SplitProposal split = await(remote->publishSplitProposal(proposal(), QUuid::createUuid()));
    // The writer's newest time is 12, shared by "second" and "third", and the earlier one in the
    // list wins, hence declined. The approval at 20 is newer still but belongs to someone else and
    // is passed over.
    split.approvals = {approval(writer, 10, ApprovalDecision::approved, u"first"_qs),
                       approval(writer, 12, ApprovalDecision::declined, u"second"_qs),
                       approval(writer, 12, ApprovalDecision::approved, u"third"_qs),
                       approval(other, 20, ApprovalDecision::approved, u"someone else's"_qs)};
    const SplitProposal decided = await(remote->decideSplitProposal(split, QUuid::createUuid()));
    const auto sent = callsOf("decide_studio_split_proposal");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(text(sent[0], u"target_decision"), u"declined");
    EXPECT_EQ(text(sent[0], u"decision_note"), u"second");
    ASSERT_EQ(decided.approvals.size(), 1);
    EXPECT_EQ(decided.approvals[0].userID, writer);

    // With no approvals, or only another user's, there is no decision to send, and the call must
    // fail without reaching the service.
    for (const QList<SplitApproval>& approvals :
         {QList<SplitApproval>{}, QList<SplitApproval>{approval(other, 20, ApprovalDecision::declined)}}) {
        backend.clearRequests();
        split.approvals = approvals;
        EXPECT_EQ(failure(remote->decideSplitProposal(split, QUuid::createUuid())),
                  StudioCloudError::malformedResponse().message());
        EXPECT_TRUE(callsOf("decide_studio_split_proposal").isEmpty());
    }
}

// A take's path comes from queued and imported records: only a file inside the audio root is ever read.
TEST_F(CloudTest, UploadsOnlyTakesWhosePathStaysInsideTheAudioRoot)
{
    // The secret sits beside the audio store's folder, so a path climbing out of it would find it.
    const QString secret = audioRoot.filePath(u"id_ed25519"_qs);
    // Opening for writing is enough to create an empty file; the temporary QFile closes it at the
    // end of the statement.
    QFile(secret).open(QIODevice::WriteOnly);
    const QString root = audioRoot.filePath(u"Audio"_qs);
    // Paths given to writeFile start at audioRoot, but the engine's root is the Audio folder in
    // it, so the engine knows this file as "SONG/Take 1.m4a". This also has to come before the
    // link, which needs the SONG folder.
    writeFile(QStringLiteral("Audio/SONG/Take 1.m4a"));
    // The link's own path lies inside the root while its target does not, so a check of the path
    // text alone would let it through.
    ASSERT_TRUE(QFile::link(secret, root + u"/SONG/link.m4a"_qs));

    struct Row {
        QString relativePath;
        bool uploads;
    };
    // "SONG/../../id_ed25519" begins inside the root, but its two steps up lead from SONG past
    // Audio to the folder holding the outside file. The absolute path names that same file
    // directly.
    const Row rows[] = {
        {u"SONG/Take 1.m4a"_qs, true},        {u"../id_ed25519"_qs, false},
        {u"SONG/../../id_ed25519"_qs, false}, {secret, false},
        {u"SONG/link.m4a"_qs, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.relativePath.toStdString());
        // A new repository for each row keeps a refused take from being tried again in the next
        // one.
        const auto repository = std::make_shared<InMemoryStudioRepository>();
        StudioSyncEngine engine(repository, makeRemote(), root);
        SongTake take = takeNamed(u"Take 1.m4a"_qs, row.relativePath);
        take.uploadState = TakeUploadState::queued;
        ASSERT_NO_THROW(await(repository->saveTake(take, true)));
        // Forgets what saving the take stored here, so the count below covers only what the
        // synchronisation writes back.
        repository->storedTakes.clear();
        backend.clearRequests();

        const SyncReport report = engine.synchronize().result();

        // The pull brings the writer's song from the service as well.
        EXPECT_EQ(report, (SyncReport{row.uploads ? 1 : 0, 1, 0, row.uploads ? 0 : 1}));
        // A refused take must leave neither an upload nor a record on the service, and nothing is
        // written back to the repository for it.
        EXPECT_EQ(storageRequests().size(), row.uploads ? 1 : 0);
        EXPECT_EQ(callsOf("save_studio_take").size(), row.uploads ? 1 : 0);
        EXPECT_EQ(repository->storedTakes.size(), row.uploads ? 1 : 0);
        if (row.uploads) {
            EXPECT_EQ(repository->storedTakes[0].uploadState, TakeUploadState::synced);
        }
    }
}

// The whole way: the real catalogue's queued work pushed through the real client to the stand-in.
TEST_F(CloudTest, PushesMergesAndUploadsFromTheCatalogue)
{
    QTemporaryDir home;
    const auto repository = std::make_shared<LocalStudioRepository>(
        home.filePath(QStringLiteral("Catalogue/catalogue.sqlite")));
    StudioSyncEngine engine(repository, makeRemote(), audioRoot.path());
    // The document is taken by value, so the caller's copy stays unchanged. The first block must
    // be a section that has the given line with at least one segment.
    const auto withLine = [](ZoduzeSongDocumentV1 document, qsizetype line, const char* lyric) {
        document.blocks[0].section()->lines[line].segments[0].lyric = QString::fromUtf8(lyric);
        return document;
    };

    SongRecord mine = SongRecord::make(QUuid::createUuid(), writer, QStringLiteral("New Song"), SongStatus::writing, {},
                                       SongRole::owner, march4, march4, march4, ZoduzeSongDocumentV1::blank(), 0);
    await(repository->saveSong(mine, true));
    // The pull brings the writer's other song; the pushed one is already as new as the service's.
    EXPECT_EQ(engine.synchronize().result(), (SyncReport{1, 1, 0, 0}));
    // Read again because the push gave the stored song revision 1; both edits below have to start
    // from that copy.
    mine = *await(repository->song(mine.id));
    EXPECT_EQ(mine.revision, 1);
    EXPECT_EQ(backend.state().songs.value(mine.id).song, mine);

    // A co-writer changes the first line on the service while this writer changes the second.
    SongRecord theirs = mine;
    theirs.document = withLine(mine.document, 0, "their line");
    backend.seedSong(theirs, 2);
    // Still carries revision 1 while the service now holds 2, which is what makes the coming push
    // conflict.
    SongRecord edited = mine;
    edited.document = withLine(mine.document, 1, "my line");
    await(repository->saveSong(edited, true));
    // The item's id has to be read before synchronising, since the queue is emptied by a
    // successful push.
    const QUuid itemKey = await(repository->pendingOutbox(10)).front().id;
    backend.clearRequests();

    EXPECT_EQ(engine.synchronize().result(), (SyncReport{1, 0, 0, 0}));
    const auto saves = callsOf("save_studio_song");
    // The first save is answered with a conflict, and the second sends the merged song expecting
    // revision 2. It needs a key of its own, because the service would answer the repeated one
    // with the conflict again. The report still counts a single push.
    ASSERT_EQ(saves.size(), 2);
    EXPECT_EQ(text(saves[0], u"idempotency_key"), Text::uuidText(itemKey));
    EXPECT_NE(text(saves[1], u"idempotency_key"), Text::uuidText(itemKey));
    EXPECT_EQ(saves[1].find(u"expected_revision")->numberText(), u"2");
    const SongRecord merged = *await(repository->song(mine.id));
    // The accepted second save raises the service's revision from 2 to 3, and the catalogue takes
    // that number over.
    EXPECT_EQ(merged.revision, 3);
    EXPECT_EQ(merged.document, withLine(theirs.document, 1, "my line"));
    EXPECT_EQ(backend.state().songs.value(mine.id).song, merged);

    SongTake take = takeNamed(u"Take 1.m4a"_qs, u"SONG/Take 1.m4a"_qs);
    // takeNamed assigns the fixture's song, so the take is moved to the song this test pushed; the
    // object path below starts with that id.
    take.songID = mine.id;
    writeFile(take.relativeLocalPath, "the take");
    await(repository->saveTake(take, true));
    EXPECT_EQ(engine.synchronize().result(), (SyncReport{1, 0, 0, 0}));
    const QString path = Text::uuidText(mine.id) + u'/' + Text::uuidText(take.id) + u"-Take 1.m4a"_qs;
    EXPECT_EQ(backend.state().objects.value(path).bytes, "the take");
    const QList<SongTake> takes = await(repository->takes(mine.id));
    ASSERT_EQ(takes.size(), 1);
    // The catalogue ends up with the take exactly as the service recorded it, remote path
    // included.
    EXPECT_EQ(takes[0], backend.state().takes.value(take.id));
    EXPECT_EQ(takes[0].remotePath, path);
    // Nothing is left waiting, so another synchronisation would not push any of this work a second
    // time.
    EXPECT_TRUE(await(repository->pendingOutbox(10)).isEmpty());
}

}  // namespace
}  // namespace zoduze::testing
