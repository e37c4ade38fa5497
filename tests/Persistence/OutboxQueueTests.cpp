/*
 * Follows entries of an in-memory outbox from queueing to their end: they are handed out once due,
 * put off with a higher attempt count when they fail, and removed when completed. The repository's
 * clock is set by hand, so whether an entry is due is exact and does not depend on how fast a test
 * runs. Entries go in through test access or raw SQL, the latter for rows the normal path would
 * not write, and come out through the public calls.
 */
#include "CatalogueTestSupport.h"

#include <gtest/gtest.h>

using namespace zoduze;
using CatalogueTest::column;
using CatalogueTest::date;

namespace {

constexpr double nowSeconds = 1'800'000'000;

class OutboxQueue : public ::testing::Test {
protected:
    // Runs after the repository member is built, although that is declared last; without it the
    // due times below would be measured against another clock.
    OutboxQueue() { LocalStudioRepositoryTestAccess::setNow(repository, date(nowSeconds)); }

    // An item queued at `createdAt`, due at `dueAt`.
    OutboxItem queue(double createdAt, double dueAt, OutboxOperation operation = OutboxOperation::uploadTake)
    {
        const OutboxItem item{QUuid::createUuid(), QUuid::createUuid(), operation, QByteArray(R"({"a":"b/c"})"), 0,
                              date(dueAt),         date(createdAt)};
        LocalStudioRepositoryTestAccess::queue(repository, item);
        return item;
    }

    QList<QUuid> due(long long limit = 100)
    {
        QList<QUuid> ids;
        for (const OutboxItem& item : repository.pendingOutbox(limit).result()) ids.append(item.id);
        return ids;
    }

    void sql(const QString& statement, const Sql::Arguments& arguments = {})
    {
        LocalStudioRepositoryTestAccess::onConnection(
            repository, [&](SQLite::Database& db) { Sql::execute(db, statement, arguments); });
    }

    LocalStudioRepository repository{LocalStudioRepository::InMemory{}};
};

}  // namespace

TEST_F(OutboxQueue, StoresAndHandsOutItemsWhole)
{
    const OutboxItem item = queue(nowSeconds - 2.5, nowSeconds, OutboxOperation::decideSplitProposal);
    // Queued under an id that is already there, with another payload: the first entry stays as it
    // was and no second one appears.
    OutboxItem sameID = item;
    sameID.payload = "{}";
    LocalStudioRepositoryTestAccess::queue(repository, sameID);

    EXPECT_EQ(repository.pendingOutbox(10).result(), QList<OutboxItem>{item});
    LocalStudioRepositoryTestAccess::onConnection(repository, [&](SQLite::Database& db) {
        EXPECT_EQ(column(db,
                         "SELECT id || '|' || aggregate_id || '|' || operation || '|' || CAST(payload AS TEXT) || "
                         "'|' || attempts FROM outbox"),
                  QStringList{Text::uuidText(item.id) + u'|' + Text::uuidText(item.aggregateID)
                              + QStringLiteral("|decideSplitProposal|{\"a\":\"b/c\"}|0")});
    });
}

TEST_F(OutboxQueue, HandsOutDueItemsOldestFirstWithinTheClampedLimit)
{
    // Created 10 seconds ago but due for 100, while the next was created 20 seconds ago and is due
    // exactly now. The next comes first, so creation time decides the order, not due time. The
    // third is the oldest of all but due a second from now, so it is held back.
    const OutboxItem later = queue(nowSeconds - 10, nowSeconds - 100);
    const OutboxItem earlier = queue(nowSeconds - 20, nowSeconds);
    queue(nowSeconds - 30, nowSeconds + 1);

    EXPECT_EQ(due(), (QList<QUuid>{earlier.id, later.id}));
    // Limits below one are raised to one.
    EXPECT_EQ(due(0), QList<QUuid>{earlier.id});
    EXPECT_EQ(due(-4), QList<QUuid>{earlier.id});

    // With the two above, 512 entries are due; a request for 1000 is cut to 500.
    for (int i = 0; i < 510; ++i) queue(nowSeconds - 5, nowSeconds - 5);
    EXPECT_EQ(due(1000).size(), 500);
}

TEST_F(OutboxQueue, CompletesAndReschedules)
{
    const OutboxItem first = queue(nowSeconds - 3, nowSeconds);
    const OutboxItem second = queue(nowSeconds - 2, nowSeconds);

    // Each failure adds one attempt, and the last time given decides when the entry is due again,
    // here a minute ahead.
    for (int i = 0; i < 3; ++i) repository.failOutbox(first.id, date(nowSeconds + 60)).waitForFinished();
    EXPECT_EQ(due(), QList<QUuid>{second.id});

    repository.failOutbox(second.id, date(nowSeconds - 60)).waitForFinished();
    const auto items = repository.pendingOutbox(10).result();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].attempts, 1);
    EXPECT_EQ(items[0].nextAttemptAt, date(nowSeconds - 60));

    repository.completeOutbox(second.id).waitForFinished();
    // Completing or failing an unknown id finishes without an error and changes nothing.
    repository.completeOutbox(QUuid::createUuid()).waitForFinished();
    repository.failOutbox(QUuid::createUuid(), date(0)).waitForFinished();
    EXPECT_TRUE(due().isEmpty());

    // Reaching the retry time exactly is enough to make the entry due again.
    LocalStudioRepositoryTestAccess::setNow(repository, date(nowSeconds + 60));
    const auto again = repository.pendingOutbox(10).result();
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].id, first.id);
    EXPECT_EQ(again[0].attempts, 3);
}

TEST_F(OutboxQueue, SkipsRowsThatDoNotReadAsItems)
{
    const auto insert = [&](const QString& id, const QString& aggregate, const QString& operation,
                            const Sql::Argument& attempts) {
        sql(QStringLiteral("INSERT INTO outbox VALUES (?, ?, ?, x'', ?, 0, 1)"), {id, aggregate, operation, attempts});
    };
    const QString someID = Text::uuidText(QUuid::createUuid());
    // Each of the four rows has one fault: an operation with a capital letter, an id that is no
    // UUID, an aggregate id in braces, and an attempt count that is text. They are passed over but
    // not deleted, so the count below is 4 + 2 = 6.
    insert(Text::uuidText(QUuid::createUuid()), someID, QStringLiteral("SaveDocument"), 0);
    insert(QStringLiteral("not an id"), someID, QStringLiteral("saveDocument"), 0);
    insert(Text::uuidText(QUuid::createUuid()), QStringLiteral("{") + someID + u'}', QStringLiteral("saveDocument"), 0);
    insert(Text::uuidText(QUuid::createUuid()), someID, QStringLiteral("saveDocument"), QStringLiteral("many"));
    const OutboxItem first = queue(nowSeconds - 2, nowSeconds);
    const OutboxItem second = queue(nowSeconds - 1, nowSeconds);

    // The unreadable rows come first and still take no place of a readable item.
    EXPECT_EQ(due(2), (QList<QUuid>{first.id, second.id}));
    LocalStudioRepositoryTestAccess::onConnection(repository, [](SQLite::Database& db) {
        EXPECT_EQ(column(db, "SELECT count(*) FROM outbox"), QStringList{"6"});
    });
}
