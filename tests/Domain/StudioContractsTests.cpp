/*
 * Exercises the in-memory repository and remote that stand behind the studio interfaces, together
 * with the records they exchange. A local save can also queue an outbox item, whose payload
 * carries the song, the document it started from and the revision expected on the server. The
 * remote compares that expected revision with its own and answers with either a saved or a
 * conflict result. Both fakes take their time from a replaceable clock, set here to one fixed
 * moment so that due times and fetch limits can be tested to the second.
 */
#include "common/InMemoryStudioRemoteAPI.h"
#include "common/InMemoryStudioRepository.h"

#include "Domain/StudioDomainError.h"

#include <gtest/gtest.h>

using namespace zoduze;
using namespace zoduze::testing;

namespace {

const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'714'557'600'000, Qt::UTC);

// Each call makes a new song id, so a test that saves one song repeatedly must copy the record
// instead of calling this again.
SongRecord song(long long revision)
{
    return SongRecord::make(Text::newUuid(), Text::newUuid(), QStringLiteral("Night Drive"), SongStatus::writing, {},
                            SongRole::owner, now, now, now, ZoduzeSongDocumentV1::blank(), revision);
}

// Decodes with the default date coding, which must match the one used for queuing; a payload that
// doesn't fit the type throws.
template <typename T>
T decodedPayload(const OutboxItem& item)
{
    return Json::decode<T>(item.payload, Json::DateCoding{});
}

}  // namespace

TEST(StudioContracts, ExchangeRecordsRoundTripAndRequireEveryKey)
{
    const SongRecord record = song(4);
    const PendingSongSave pending{record, ZoduzeSongDocumentV1::blank(), 3};
    const RemoteSongEnvelope envelope{record, 12, now};
    EXPECT_EQ(Json::decode<PendingSongSave>(Json::encode(pending), {}), pending);
    EXPECT_EQ(Json::decode<RemoteSongEnvelope>(Json::encode(envelope), {}), envelope);

    for (const char* key : {"song", "baseDocument", "expectedRevision"}) {
        // Encodes afresh for each key, so just one key is blanked at a time and the error can be
        // traced to it.
        Json::Value json = toJson(pending);
        json.asObject().set(QString::fromLatin1(key), Json::Value());
        EXPECT_THROW(Json::decode<PendingSongSave>(json, {}), Json::DecodingError) << key;
    }
    // The envelope is the same on both sides, so the kind alone must make the results unequal.
    EXPECT_NE(RemoteSaveResult::saved(envelope), RemoteSaveResult::conflict(envelope));
}

TEST(StudioContracts, RepositoryQueuesWithTheRecordItStores)
{
    InMemoryStudioRepository repository;
    repository.clock = [] { return now; };
    const SongRecord first = song(5);

    // With the flag false the song is stored but nothing is queued.
    repository.saveSong(first, false).waitForFinished();
    EXPECT_TRUE(repository.outbox.isEmpty());
    // Removes the stored song so that the save below counts as a first save again.
    repository.deleteSong(first.id).waitForFinished();

    // The first save of a song is its own base; the next one starts from what was stored.
    SongRecord second = first;
    second.revision = 6;
    second.document.properties.key = QStringLiteral("E");
    repository.saveSong(first, true).waitForFinished();
    repository.saveSong(second, true).waitForFinished();
    ASSERT_EQ(repository.outbox.size(), 2);
    EXPECT_NE(repository.outbox[0].id, repository.outbox[1].id);
    for (const OutboxItem& item : repository.outbox) {
        EXPECT_EQ(item.aggregateID, first.id);
        EXPECT_EQ(item.operation, OutboxOperation::saveDocument);
        EXPECT_EQ(item.attempts, 0);
    }
    // Both items expect revision 5. The first save has nothing stored before it and uses its own
    // document and revision; the second carries revision 6 but takes its base and expected
    // revision from the stored record, which is still at 5.
    EXPECT_EQ(decodedPayload<PendingSongSave>(repository.outbox[0]), (PendingSongSave{first, first.document, 5}));
    EXPECT_EQ(decodedPayload<PendingSongSave>(repository.outbox[1]), (PendingSongSave{second, first.document, 5}));
    EXPECT_EQ(repository.song(first.id).result(), second);

    // A stored version never changes, but saving it again still queues.
    SongVersion version;
    version.id = Text::newUuid();
    version.songID = first.id;
    version.name = QStringLiteral("Demo");
    SongVersion renamed = version;
    renamed.name = QStringLiteral("Renamed");
    // Both versions share one id. The second save leaves the stored name at Demo and still adds a
    // createVersion item.
    repository.saveVersion(version, false).waitForFinished();
    repository.saveVersion(renamed, true).waitForFinished();
    EXPECT_EQ(repository.versions(first.id).result(), QList<SongVersion>{version});
    EXPECT_EQ(repository.outbox.last().operation, OutboxOperation::createVersion);

    // A failing call changes nothing.
    repository.failNextCall(std::make_exception_ptr(StudioDomainError::invalidPercentage()));
    EXPECT_THROW(repository.saveSong(song(1), true).waitForFinished(), StudioDomainError);
    // Still three items: two song saves and one version save. The failed call neither queued nor
    // stored its song.
    EXPECT_EQ(repository.outbox.size(), 3);
    EXPECT_EQ(repository.storedSongs.size(), 1);
}

TEST(StudioContracts, OutboxDueItemsAndRetries)
{
    InMemoryStudioRepository repository;
    repository.clock = [] { return now; };
    // The first argument is the item's age and the second the seconds until it is due, so a
    // negative value means overdue.
    const auto item = [](qint64 createdSecondsAgo, qint64 dueIn) {
        return OutboxItem{Text::newUuid(),
                          Text::newUuid(),
                          OutboxOperation::uploadTake,
                          {},
                          0,
                          now.addSecs(dueIn),
                          now.addSecs(-createdSecondsAgo)};
    };
    repository.outbox = {item(10, 0), item(30, -5), item(20, 1)};

    EXPECT_TRUE(repository.pendingOutbox(0).result().isEmpty());
    // The item at index 1 comes first although it stands second in the outbox: it is both older,
    // 30 seconds against 10, and longer overdue.
    const QList<OutboxItem> due = repository.pendingOutbox(10).result();
    ASSERT_EQ(due.size(), 2);  // due exactly now counts; due in a second does not
    EXPECT_EQ(due[0].id, repository.outbox[1].id);
    EXPECT_EQ(due[1].id, repository.outbox[0].id);
    EXPECT_EQ(repository.pendingOutbox(1).result().size(), 1);

    const QUuid id = repository.outbox[0].id;
    // Each failure adds one attempt and takes over the next time exactly as given, so the second
    // call's 120 seconds replace the first call's 60.
    repository.failOutbox(id, now.addSecs(60)).waitForFinished();
    repository.failOutbox(id, now.addSecs(120)).waitForFinished();
    EXPECT_EQ(repository.outbox[0].attempts, 2);
    EXPECT_EQ(repository.outbox[0].nextAttemptAt, now.addSecs(120));

    repository.completeOutbox(Text::newUuid()).waitForFinished();  // unknown: nothing happens
    repository.completeOutbox(id).waitForFinished();
    EXPECT_EQ(repository.outbox.size(), 2);
}

TEST(StudioContracts, RemoteRefusesAStaleSaveAsAResult)
{
    InMemoryStudioRemoteAPI remote;
    remote.clock = [] { return now; };
    const SongRecord record = song(1);
    const QUuid key = Text::newUuid();

    // The expected revision is 0 because the server has no copy yet. The revision 1 inside the
    // record plays no part in that check.
    const RemoteSaveResult first = remote.saveSong(record, 0, key).result();
    EXPECT_EQ(first.kind, RemoteSaveResult::Kind::saved);
    EXPECT_EQ(first.envelope.serverRevision, 1);
    // The same change pushed again is not applied twice.
    EXPECT_EQ(remote.saveSong(record, 0, key).result(), first);

    SongRecord stale = record;
    stale.title = QStringLiteral("Stale");
    // A new key marks this as a separate change, so it isn't answered from the earlier push. It
    // still expects revision 0 while the server is at 1, and the conflict returns the server's
    // copy for the caller to work from.
    const RemoteSaveResult refused = remote.saveSong(stale, 0, Text::newUuid()).result();
    EXPECT_EQ(refused, RemoteSaveResult::conflict(first.envelope));
    // The limit is exclusive: a song stored at exactly the given time is not returned, while one
    // second earlier finds it.
    EXPECT_EQ(remote.fetchSongs(now.addSecs(-1)).result().size(), 1);
    EXPECT_TRUE(remote.fetchSongs(now).result().isEmpty());
}
