/*
 * Drives the sync engine over an in-memory repository and a scripted remote, and reads the outcome
 * from the pass's report and from what both fakes hold afterwards. A pass first pushes the due
 * outbox items and then pulls songs page by page, so a failure armed before the pass hits the push
 * first. The cases cover rescheduling, overlapping passes, the three-way merge after a refused
 * save, and the paging of the pull. The last tests decode queued payloads directly, without an
 * engine.
 */
#include "Sync/StudioSyncEngine.h"

#include "Domain/StudioDomainError.h"
#include "Sync/StudioCloudError.h"
#include "Sync/internal/QueuedPayloads.h"
#include "common/InMemoryStudioRemoteAPI.h"
#include "common/InMemoryStudioRepository.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>

// The sync pass over the contracts' in-memory fakes.
namespace zoduze::testing {
namespace {

QDateTime engineAt(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

std::exception_ptr offline()
{
    // The tests count failures and do not look at their kind, so one error serves for the remote
    // and the repository alike.
    return std::make_exception_ptr(StudioCloudError::malformedResponse());
}

// The blank document with the verse's lines holding `lyrics`.
ZoduzeSongDocumentV1 verse(std::initializer_list<const char*> lyrics, const ZoduzeSongDocumentV1& from)
{
    // Works on a copy, and lines beyond the given lyrics keep their text. With a base of \"one\"
    // and \"two\", passing just \"one, theirs\" changes the first line and leaves \"two\". The
    // first block must be a section with at least as many lines as there are lyrics, each with a
    // segment.
    ZoduzeSongDocumentV1 document = from;
    SongSection* section = document.blocks[0].section();
    qsizetype index = 0;
    for (const char* lyric : lyrics) section->lines[index++].segments[0].lyric = QString::fromUtf8(lyric);
    return document;
}

SongRecord songWith(const ZoduzeSongDocumentV1& document, long long revision, QUuid id = QUuid::createUuid())
{
    // This is 2025-03-04T05:06:07.890Z. The odd milliseconds matter in the payload tests, where a
    // date form that dropped them would show.
    const QDateTime time = engineAt(1'741'064'767'890);
    // The second identifier is new on each call, so tests keep the record they made and compare
    // with that instead of building it again.
    return SongRecord::make(id, QUuid::createUuid(), QStringLiteral("Harbour Lights"), SongStatus::writing, {},
                            SongRole::owner, time, time, time, document, revision);
}

SongVersion versionOf(const QUuid& songID)
{
    SongVersion version;
    version.id = QUuid::createUuid();
    version.songID = songID;
    version.name = QStringLiteral("Demo");
    version.createdAt = engineAt(1'741'064'767'890);
    return version;
}

// The fake service, with its song saves and pulls in the test's hands where a case needs them.
class ScriptedRemote final : public StudioRemoteAPI {
public:
    // One call of saveSong as the engine made it, so a test can check the revision and key of each
    // attempt separately.
    struct Save {
        SongRecord song;
        long long expectedRevision = 0;
        QUuid key;
    };

    // Public so that tests can seed its songs and takes, arm its failures and read what it
    // accepted.
    InMemoryStudioRemoteAPI service;
    QList<std::optional<QDateTime>> fetches;  // the cursor of every pull request
    // Filled before the answer is chosen, so refused and scripted saves are listed too.
    QList<Save> saves;
    // When set, the pull answers these pages in turn; an empty optional fails the request.
    std::optional<std::deque<std::optional<QList<RemoteSongEnvelope>>>> pages;
    std::deque<RemoteSaveResult> saveAnswers;  // answered before the service is asked
    std::function<void()> afterRemoteWork;     // after each answer of the service

    QFuture<QList<RemoteSongEnvelope>> fetchSongs(std::optional<QDateTime> changedAfter) override
    {
        fetches.append(changedAfter);
        if (!pages) return service.fetchSongs(changedAfter);
        // When the scripted pages run out the answer is an empty list, not an empty optional,
        // which would fail the request. An empty list is a short page and ends the pull.
        std::optional<QList<RemoteSongEnvelope>> page = pages->empty() ? QList<RemoteSongEnvelope>() : pages->front();
        if (!pages->empty()) pages->pop_front();
        return finishedFuture([page] {
            if (!page) throw StudioCloudError::malformedResponse();
            return *page;
        });
    }
    QFuture<RemoteSaveResult> saveSong(const SongRecord& song, long long expectedRevision, QUuid key) override
    {
        saves.append({song, expectedRevision, key});
        // A scripted answer skips both the service and the hook: the service's songs stay as they
        // were and afterRemoteWork does not run.
        if (saveAnswers.empty()) return after(service.saveSong(song, expectedRevision, key));
        const RemoteSaveResult answer = saveAnswers.front();
        saveAnswers.pop_front();
        return finishedFuture([answer] { return answer; });
    }
    QFuture<SongTake> uploadTake(const SongTake& take, const QString& from, QUuid key) override
    {
        return after(service.uploadTake(take, from, key));
    }
    QFuture<void> deleteTake(const SongTake& take, QUuid key) override { return after(service.deleteTake(take, key)); }
    QFuture<SongVersion> createVersion(const SongVersion& version, QUuid key) override
    {
        return after(service.createVersion(version, key));
    }
    QFuture<Contributor> saveContributor(const Contributor& contributor, QUuid key) override
    {
        return after(service.saveContributor(contributor, key));
    }
    QFuture<SplitProposal> publishSplitProposal(const SplitProposal& proposal, QUuid key) override
    {
        return after(service.publishSplitProposal(proposal, key));
    }
    QFuture<SplitProposal> decideSplitProposal(const SplitProposal& proposal, QUuid key) override
    {
        return after(service.decideSplitProposal(proposal, key));
    }
    QFuture<ReviewLink> createReviewLink(QUuid songID, QUuid versionID, QDateTime expiresAt, bool download) override
    {
        // Goes straight to the service, without the hook that follows the other writes.
        return service.createReviewLink(songID, versionID, expiresAt, download);
    }

private:
    template <typename T>
    QFuture<T> after(QFuture<T> done)
    {
        // The hook runs before the engine gets the future back, so a test can arm a repository
        // failure or hold the pass at exactly this point. Qt marks a future that ended in an
        // exception as cancelled, so the hook is skipped after a failed call.
        if (afterRemoteWork && !done.isCanceled()) afterRemoteWork();
        return done;
    }
};

// Gives each test a fresh repository, remote and engine. Tests queue items directly into the
// repository's outbox and then run one pass.
class SyncEngineTest : public ::testing::Test {
protected:
    // Blocks until the pass has ended, so the fakes can be read afterwards without waiting.
    SyncReport pass() { return engine.synchronize().result(); }

    OutboxItem queue(OutboxOperation operation, const QByteArray& payload, long long attempts = 0)
    {
        // One second in the past, so the item is already due when the pass reads the outbox.
        const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(-1);
        const OutboxItem item{QUuid::createUuid(), QUuid::createUuid(), operation, payload, attempts, now, now};
        // Appended last, so items keep the order in which a test queued them.
        repository->outbox.append(item);
        return item;
    }

    // A queued save of `local`, based on `base` at `baseRevision`.
    OutboxItem queueSave(const SongRecord& local, const ZoduzeSongDocumentV1& base, long long baseRevision)
    {
        // The catalogue holds the local song as well, so a test can tell whether the pass replaced
        // it or left it alone.
        repository->storedSongs.append(local);
        return queue(OutboxOperation::saveDocument, Json::encode(PendingSongSave{local, base, baseRevision}));
    }

    // The repository and the remote stand before the engine because members are initialised in
    // order and the engine is handed both.
    const std::shared_ptr<InMemoryStudioRepository> repository = std::make_shared<InMemoryStudioRepository>();
    const std::shared_ptr<ScriptedRemote> remote = std::make_shared<ScriptedRemote>();
    StudioSyncEngine engine{repository, remote, QStringLiteral("/audio")};
};

TEST_F(SyncEngineTest, AnEmptyPassCountsNothingAndPullsOnceWithoutCursor)
{
    // The report's four numbers are, in order, items pushed, songs pulled, conflicts kept and
    // failures.
    EXPECT_EQ(pass(), (SyncReport{0, 0, 0, 0}));
    ASSERT_EQ(remote->fetches.size(), 1);
    // With no cursor the service is asked for all its songs.
    EXPECT_EQ(remote->fetches[0], std::nullopt);
}

TEST_F(SyncEngineTest, AnUnreadableOutboxCountsOnceAndThePullStillRuns)
{
    remote->service.songs.append({songWith(ZoduzeSongDocumentV1::blank(), 1), 1, engineAt(1000)});
    // Reading the outbox is the first repository call of a pass, so this failure hits it and
    // nothing is pushed. The pull still stores the one song, which gives 0, 1, 0, 1.
    repository->failNextCall(offline());
    EXPECT_EQ(pass(), (SyncReport{0, 1, 0, 1}));
    EXPECT_EQ(remote->fetches.size(), 1);

    // This time both halves fail, and each adds one failure to the report.
    repository->failNextCall(offline());
    remote->service.failNextCall(offline());
    EXPECT_EQ(pass(), (SyncReport{0, 0, 0, 2}));
}

// Every failure reschedules the item with one more attempt, 15 s × 2^(attempts + 1) later, at most an hour.
TEST_F(SyncEngineTest, AFailedItemIsRescheduledWithItsBackOff)
{
    // The three places an item can fail: in the service's call, before it while reading the
    // payload, and after it while storing the answer.
    enum class Cause { remoteFails, undecodablePayload, localSaveFails };
    struct Row {
        long long attempts;
        Cause cause;
        qint64 delaySeconds;
    };
    // With 0 attempts the delay is 15 × 2 = 30 s, with 1 it is 60 s and with 2 it is 120 s. With 7
    // it would be 15 × 256 = 3840 s and is cut to 3600. The row with 60 attempts guards the
    // arithmetic: 15 × 2^61 does not fit in 64 bits, so the limit has to hold without computing
    // that product.
    const Row rows[] = {
        {0, Cause::remoteFails, 30},   {1, Cause::undecodablePayload, 60}, {2, Cause::localSaveFails, 120},
        {7, Cause::remoteFails, 3600}, {60, Cause::remoteFails, 3600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attempts);
        // The item of the previous row is still queued with its new date, and the size check below
        // expects just one.
        repository->outbox.clear();
        remote->service.versions.clear();
        const SongVersion version = versionOf(QUuid::createUuid());
        // The undecodable payload is valid JSON but not a version, so it fails before the service
        // is called.
        const OutboxItem item = queue(
            OutboxOperation::createVersion,
            row.cause == Cause::undecodablePayload ? QByteArray(R"({"id":"x"})") : Json::encode(version), row.attempts);
        // The push comes before the pull, so the next call the service sees is the one for this
        // item.
        if (row.cause == Cause::remoteFails) remote->service.failNextCall(offline());
        // Arming the repository here, after the service has accepted the version, makes the local
        // store of that version the call that fails. Armed before the pass, the failure would hit
        // the reading of the outbox instead. The hook is set anew for each row because it refers
        // to that row.
        remote->afterRemoteWork = [&] {
            if (row.cause == Cause::localSaveFails) repository->failNextCall(offline());
        };

        // The engine takes its own time somewhere within the pass, so the new date is checked
        // against bounds taken on both sides of it.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        EXPECT_EQ(pass(), (SyncReport{0, 0, 0, 1}));
        const QDateTime after = QDateTime::currentDateTimeUtc();

        ASSERT_EQ(repository->outbox.size(), 1);
        const OutboxItem& rescheduled = repository->outbox.front();
        // The same item stays queued; its id is also the key of the next attempt.
        EXPECT_EQ(rescheduled.id, item.id);
        EXPECT_EQ(rescheduled.attempts, row.attempts + 1);
        EXPECT_GE(rescheduled.nextAttemptAt, before.addSecs(row.delaySeconds));
        EXPECT_LE(rescheduled.nextAttemptAt, after.addSecs(row.delaySeconds));
        // A version stored remotely but not locally is sent again, under the same key, on the next attempt.
        EXPECT_EQ(remote->service.versions.size(), row.cause == Cause::localSaveFails ? 1 : 0);
        EXPECT_TRUE(repository->storedVersions.isEmpty());
    }
}

TEST_F(SyncEngineTest, EachOperationCallsTheServiceUnderTheItemsKeyAndStoresItsAnswer)
{
    const SongVersion version = versionOf(QUuid::createUuid());
    SongTake take;
    take.id = QUuid::createUuid();
    take.songID = version.songID;
    take.fileName = QStringLiteral("Take 1.m4a");
    take.relativeLocalPath = QStringLiteral("SONG/Take 1.m4a");
    // Seeded so that the deletion has something to remove; an empty list at the end then proves
    // the call was made.
    remote->service.takes.append(take);
    Contributor contributor;
    contributor.id = QUuid::createUuid();
    contributor.songID = version.songID;
    contributor.displayName = QStringLiteral("Ann");
    SplitProposal proposal;
    proposal.id = QUuid::createUuid();
    proposal.songID = version.songID;
    proposal.proposalHash = QStringLiteral("hash");
    proposal.createdAt = engineAt(1000);
    // The same proposal with one approval, bound to its hash. It shares the id, so storing it must
    // replace the published proposal.
    SplitProposal decided = proposal;
    decided.approvals = {{QUuid::createUuid(), proposal.id, QUuid::createUuid(), ApprovalDecision::approved,
                          std::nullopt, proposal.proposalHash, engineAt(2000)}};
    const OutboxItem created = queue(OutboxOperation::createVersion, Json::encode(version));
    const OutboxItem deleted = queue(OutboxOperation::deleteTake, Json::encode(take));
    const OutboxItem credited = queue(OutboxOperation::updateContributor, Json::encode(contributor));
    const OutboxItem published = queue(OutboxOperation::publishSplitProposal, Json::encode(proposal));
    const OutboxItem decision = queue(OutboxOperation::decideSplitProposal, Json::encode(decided));

    // Five items pushed; the pull finds no songs, so the other counts stay at zero.
    EXPECT_EQ(pass(), (SyncReport{5, 0, 0, 0}));
    EXPECT_TRUE(repository->outbox.isEmpty());
    EXPECT_EQ(repository->storedVersions, QList<SongVersion>{version});
    EXPECT_EQ(repository->storedContributors, QList<Contributor>{contributor});
    // One entry and not two: the decision took the place of the proposal published a step earlier.
    EXPECT_EQ(repository->storedProposals, QList<SplitProposal>{decided});
    EXPECT_TRUE(remote->service.takes.isEmpty());
    // The keys are the items' own ids in queue order, so a resent item repeats its key. The order
    // matters too, since a decision must follow its publication.
    EXPECT_EQ(remote->service.appliedKeys,
              (QList<QUuid>{created.id, deleted.id, credited.id, published.id, decision.id}));
}

// Overlapping passes would push the same items twice and then fail ids the first one already removed.
TEST_F(SyncEngineTest, APassAskedForWhileOneRunsStartsAfterIt)
{
    queue(OutboxOperation::createVersion, Json::encode(versionOf(QUuid::createUuid())));
    QSemaphore inService;
    QSemaphore answer;
    // Tells the test that the first pass is inside the service and then holds it there. The engine
    // must run the pass on another thread; on the test's own thread, synchronize would wait here
    // for a permit that is released further down.
    remote->afterRemoteWork = [&] {
        inService.release();
        answer.acquire();
    };
    QFuture<SyncReport> first = engine.synchronize();
    // From here on the first pass is known to be running, so the second request truly overlaps it.
    inService.acquire();
    QFuture<SyncReport> second = engine.synchronize();
    // Time for a second pass to take the item, had it started.
    QThread::msleep(100);
    EXPECT_FALSE(second.isFinished());
    // One permit lets the first pass go on. The other is spare, so that a second pass which
    // wrongly pushed the item as well would fail the checks below instead of hanging the test.
    answer.release(2);

    EXPECT_EQ(first.result(), (SyncReport{1, 0, 0, 0}));
    // The second pass finds the outbox already emptied by the first, so it reports nothing.
    EXPECT_EQ(second.result(), (SyncReport{0, 0, 0, 0}));
    EXPECT_EQ(remote->service.appliedKeys.size(), 1);
}

TEST_F(SyncEngineTest, AnAcceptedSaveStoresTheServicesSongAndQueuesNothing)
{
    const ZoduzeSongDocumentV1 base = ZoduzeSongDocumentV1::blank();
    const SongRecord local = songWith(verse({"one"}, base), 0);
    const OutboxItem item = queueSave(local, base, 0);
    // With an empty list of pages the pull gets an empty answer. Otherwise it would ask the fake
    // service, which by then holds the pushed song.
    remote->pages.emplace();  // only the push is looked at here

    EXPECT_EQ(pass(), (SyncReport{1, 0, 0, 0}));
    ASSERT_EQ(remote->saves.size(), 1);
    EXPECT_EQ(remote->saves[0].key, item.id);
    // The catalogue ends up with the service's copy rather than the local record it was sent.
    EXPECT_EQ(repository->storedSongs, QList<SongRecord>{remote->service.songs.front().song});
    EXPECT_TRUE(repository->outbox.isEmpty());
}

// The service moved on from the base: the two edits are merged three ways against it.
class MergeTest : public SyncEngineTest {
protected:
    void SetUp() override
    {
        // The same song at revision 4 on the service, while the queued save expects revision 3.
        // That mismatch makes the service refuse the first save and hand back its own copy.
        SongRecord held = songWith(remoteDocument, 4, local.id);
        remote->service.songs.append({held, 4, engineAt(5000)});
        item = queueSave(local, base, 3);
        remote->pages.emplace();  // only the push is looked at here
    }

    // The base comes first because the documents below are built from it. The local edit changes
    // the second line and the remote one the first, so the two can be merged without a conflict.
    const ZoduzeSongDocumentV1 base = verse({"one", "two"}, ZoduzeSongDocumentV1::blank());
    const SongRecord local = songWith(verse({"one", "two, mine"}, base), 3);
    // Not const, so that a derived fixture can put in a clashing edit before the service is
    // seeded.
    ZoduzeSongDocumentV1 remoteDocument = verse({"one, theirs"}, base);
    OutboxItem item;
};

// The first save is refused at revision 3; the engine merges and saves once more. Both saves end
// as one pushed item in the report.
TEST_F(MergeTest, ACleanMergeIsPushedAgainAtTheServersRevisionUnderAFreshKey)
{
    EXPECT_EQ(pass(), (SyncReport{1, 0, 0, 0}));
    ASSERT_EQ(remote->saves.size(), 2);
    const auto& again = remote->saves[1];
    // Each side's line survives: the service's first line and the local second line.
    const ZoduzeSongDocumentV1 merged = verse({"one, theirs", "two, mine"}, base);
    EXPECT_EQ(again.song.document, merged);
    // The merge now stands on the service's revision 4, both in the record and as the expected
    // revision, while the title still comes from the local song.
    EXPECT_EQ(again.song.revision, 4);
    EXPECT_EQ(again.song.title, local.title);
    EXPECT_EQ(again.expectedRevision, 4);
    // The merged song differs from the one first sent under the item's id, so it needs a key of
    // its own.
    EXPECT_NE(again.key, item.id);
    EXPECT_FALSE(again.key.isNull());
    // The catalogue gets the service's copy of the accepted merge, not the one it sent.
    EXPECT_EQ(remote->service.songs.front().serverRevision, 5);
    EXPECT_EQ(repository->storedSongs, QList<SongRecord>{remote->service.songs.front().song});
    EXPECT_TRUE(repository->outbox.isEmpty());
}

TEST_F(MergeTest, ARefusedRePushIsAMalformedAnswerAndStoresNothing)
{
    const RemoteSongEnvelope held = remote->service.songs.front();
    // Two refusals are scripted: one for the queued save, one for the merged song. The service
    // itself is not asked, so its copy stays at revision 4.
    remote->saveAnswers = {RemoteSaveResult::conflict(held), RemoteSaveResult::conflict(held)};
    EXPECT_EQ(pass(), (SyncReport{0, 0, 0, 1}));
    // The engine stops after the second refusal instead of merging again without end.
    EXPECT_EQ(remote->saves.size(), 2);
    EXPECT_EQ(repository->storedSongs, QList<SongRecord>{local});
    EXPECT_TRUE(repository->storedConflicts.isEmpty());
    ASSERT_EQ(repository->outbox.size(), 1);
    // Treated like any other failure: the item stays queued with one attempt more, and the local
    // song is untouched.
    EXPECT_EQ(repository->outbox[0].attempts, 1);
}

class ConflictingMergeTest : public MergeTest {
protected:
    void SetUp() override
    {
        // Has to be set before the base set-up runs, since that copies the document into the
        // service. Both sides now change the second line, which cannot be merged.
        remoteDocument = verse({"one", "two, theirs"}, base);
        MergeTest::SetUp();
    }
};

TEST_F(ConflictingMergeTest, KeepsADraftRemovesTheItemAndSendsNothingMore)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // A conflict counts in its own column, neither as a push nor as a failure.
    EXPECT_EQ(pass(), (SyncReport{0, 0, 1, 0}));
    EXPECT_EQ(remote->saves.size(), 1);
    // The item must go, or each later pass would meet the same conflict and store another draft.
    EXPECT_TRUE(repository->outbox.isEmpty());
    // The local song keeps the writer's text until the conflict is settled.
    EXPECT_EQ(repository->storedSongs, QList<SongRecord>{local});
    ASSERT_EQ(repository->storedConflicts.size(), 1);
    const ConflictDraft& draft = repository->storedConflicts[0];
    EXPECT_FALSE(draft.id.isNull());
    EXPECT_NE(draft.id, item.id);
    EXPECT_EQ(draft.songID, local.id);
    // The draft is based on the service's revision 4, not on the 3 that the queued save was made
    // from.
    EXPECT_EQ(draft.baseRevision, 4);
    // Both documents are kept whole beside the list of conflicts, so neither edit is lost.
    EXPECT_EQ(draft.localDocument, local.document);
    EXPECT_EQ(draft.remoteDocument, remoteDocument);
    ASSERT_EQ(draft.conflicts.size(), 1);
    EXPECT_EQ(draft.conflicts[0].kind, MergeConflictKind::sameLine);
    EXPECT_GE(draft.createdAt, before);
}

TEST_F(ConflictingMergeTest, ADraftThatCannotBeStoredReschedulesTheItem)
{
    // The merge reads nothing from the catalogue, so its next call after the refusal is the draft's store.
    remote->afterRemoteWork = [&] { repository->failNextCall(offline()); };
    // Counted as a failure and not as a conflict, because no draft was kept. The item stays
    // queued, so the edit is not dropped.
    EXPECT_EQ(pass(), (SyncReport{0, 0, 0, 1}));
    EXPECT_TRUE(repository->storedConflicts.isEmpty());
    ASSERT_EQ(repository->outbox.size(), 1);
    EXPECT_EQ(repository->outbox[0].attempts, 1);
}

// Pages of the pull: only a full page of 1000 asks for more, from its last change on.
TEST_F(SyncEngineTest, PullsPageByPageUntilAShortPageOrOneEndingOnItsCursor)
{
    // Makes a page whose last song carries the given time and whose others lie one millisecond
    // earlier, so the next cursor can only match if it is taken from the last entry. Each song has
    // a new id and therefore counts as downloaded.
    const auto page = [](qsizetype size, qint64 lastUpdate) {
        QList<RemoteSongEnvelope> envelopes;
        for (qsizetype i = 0; i < size; ++i) {
            const qint64 updated = i + 1 == size ? lastUpdate : lastUpdate - 1;
            envelopes.append({songWith(ZoduzeSongDocumentV1::blank(), 1), 1, engineAt(updated)});
        }
        return envelopes;
    };
    using Pages = std::deque<std::optional<QList<RemoteSongEnvelope>>>;
    struct Row {
        const char* name;
        Pages pages;
        // The cursors expected of the requests, in order; their number is also the number of
        // requests.
        QList<std::optional<QDateTime>> cursors;
        SyncReport report;
    };
    // 999 songs end the pull at once. A full page whose last change equals its cursor ends it too,
    // since the next request would repeat the same cursor: 1000 + 1000 = 2000 songs in two
    // requests. A full page that moves on asks again, giving 1000 + 1000 + 3 = 2003 in three. When
    // the second page fails, the first 1000 songs stay stored and one failure is counted.
    const Row rows[] = {
        {"a short page", {page(999, 10'000)}, {std::nullopt}, {0, 999, 0, 0}},
        {"a full page ending on its cursor",
         {page(1000, 10'000), page(1000, 10'000)},
         {std::nullopt, engineAt(10'000)},
         {0, 2000, 0, 0}},
        {"a full page, then a short one",
         {page(1000, 10'000), page(1000, 20'000), page(3, 30'000)},
         {std::nullopt, engineAt(10'000), engineAt(20'000)},
         {0, 2003, 0, 0}},
        {"a failing second page",
         {page(1000, 10'000), std::nullopt},
         {std::nullopt, engineAt(10'000)},
         {0, 1000, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The repository and the remote are shared by the rows, so both are emptied to make the
        // counts belong to one row.
        repository->storedSongs.clear();
        remote->fetches.clear();
        remote->pages = row.pages;
        EXPECT_EQ(pass(), row.report);
        EXPECT_EQ(remote->fetches, row.cursors);
        EXPECT_EQ(repository->storedSongs.size(), row.report.downloaded);
        EXPECT_TRUE(repository->outbox.isEmpty());
    }
}

TEST_F(SyncEngineTest, StoresOnlySongsNewerThanTheLocalCopyExactlyAsReceived)
{
    const auto blank = ZoduzeSongDocumentV1::blank();
    // Against the local copies, the answer brings revision 5 for 5, 6 for 5 and 6 for 7, and a
    // song that is unknown here. Just the second and the fourth are stored, which gives the count
    // of 2.
    const SongRecord same = songWith(blank, 5);
    const SongRecord older = songWith(blank, 5);
    const SongRecord newer = songWith(blank, 7);
    repository->storedSongs = {same, older, newer};
    SongRecord changed = older;
    changed.title = QStringLiteral("Changed");
    // Revision 0 is not above anything, so it is stored because no local copy exists.
    SongRecord fresh = songWith(blank, 0);
    remote->pages = std::deque<std::optional<QList<RemoteSongEnvelope>>>{QList<RemoteSongEnvelope>{
        {same, 5, engineAt(1)}, {changed, 6, engineAt(2)}, {newer, 6, engineAt(3)}, {fresh, 0, engineAt(4)}}};

    EXPECT_EQ(pass(), (SyncReport{0, 2, 0, 0}));
    // The changed song takes its old place in the list and the new one is added at the end.
    EXPECT_EQ(repository->storedSongs, (QList<SongRecord>{same, changed, newer, fresh}));
    EXPECT_EQ(repository->storedSongs[1].revision, 5);  // the song's own revision, not the server's
    EXPECT_TRUE(repository->outbox.isEmpty());
}

TEST(QueuedPayloadDates, ReadNumbersAndInternetDateTimesOnly)
{
    struct Row {
        // Each row expects either a time or an error text, never both.
        const char* json;
        std::optional<qint64> msecs;
        const char* error;
    };
    // Numbers are seconds since 1970 and may have a fraction: 1.5 becomes 1500 ms. Date-times may
    // leave out the milliseconds, but a date without a time is refused. A value that is neither
    // number nor text fails with the general message for a wrong type.
    const Row rows[] = {
        {"0", 0, nullptr},
        {"1.5", 1500, nullptr},
        {R"("2025-03-04T05:06:07.890Z")", 1'741'064'767'890, nullptr},
        {R"("2025-03-04T05:06:07Z")", 1'741'064'767'000, nullptr},
        {R"("2025-03-04")", std::nullopt, "Invalid queued date"},
        {"true", std::nullopt, "expected a string"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        try {
            const auto date = internal::decodeQueuedPayload<QDateTime>(QByteArray(row.json));
            // Reached when the decoding succeeded, so a row that expected an error stops here
            // before its empty time is read.
            ASSERT_TRUE(row.msecs.has_value());
            EXPECT_EQ(date, engineAt(*row.msecs));
        } catch (const Json::DecodingError& error) {
            // Prints the error's detail when a row that should have decoded did not.
            ASSERT_NE(row.error, nullptr) << error.detail().toStdString();
            EXPECT_EQ(error.detail(), QString::fromUtf8(row.error));
        }
    }
}

TEST(QueuedPayloadDates, ASongSaveDecodesWithEitherDateForm)
{
    const SongRecord song = songWith(ZoduzeSongDocumentV1::blank(), 2);
    const PendingSongSave pending{song, song.document, 2};
    // The song's times end in 890 ms, so the round trip succeeds only if both forms keep the
    // milliseconds.
    for (const Json::DateCoding dates :
         {Json::DateCoding{Json::DateForm::SecondsSince1970}, Json::DateCoding{Json::DateForm::Iso8601Fractional}}) {
        EXPECT_EQ(internal::decodeQueuedPayload<PendingSongSave>(Json::encode(pending, dates)), pending);
    }
    Json::Value broken = toJson(pending);
    // Breaks one date inside the nested song and leaves the rest readable, so the error has to
    // name that field.
    broken.asObject().find(u"song")->asObject().set(QStringLiteral("createdAt"), QStringLiteral("2025-03-04"));
    try {
        internal::decodeQueuedPayload<PendingSongSave>(Json::write(broken));
        // Getting here means the broken date was accepted, which would otherwise pass without
        // notice.
        ADD_FAILURE() << "decoded";
    } catch (const Json::DecodingError& error) {
        // Just the end is compared: the key and its message must be there, whatever path stands
        // before them.
        EXPECT_TRUE(error.detail().endsWith(u"\"createdAt\": Invalid queued date")) << error.detail().toStdString();
    }
}

}  // namespace
}  // namespace zoduze::testing
