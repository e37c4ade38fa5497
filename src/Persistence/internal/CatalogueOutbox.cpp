/*
 * Holds the queue of changes waiting to be synced, as rows of the outbox table. An item enters
 * through insertItem, is handed out by pendingOutbox once its next attempt is due, and then either
 * leaves through completeOutbox or is put off by failOutbox. Handing an item out does not mark its
 * row, so it is returned again until one of those two is called.
 */
#include "Persistence/internal/CatalogueOutbox.h"

#include "Domain/Coding/Text.h"

#include <QDebug>

#include <algorithm>

namespace zoduze::CatalogueOutbox {

namespace {

constexpr long long largestBatch = 500;

// One outbox row as an item, or nothing when a column does not hold what the queue wrote there.
std::optional<OutboxItem> outboxItem(SQLite::Statement& row)
{
    // The seven columns are those pendingOutbox selects, in its order; a change to that list has
    // to be matched here.
    for (int column = 0; column < 7; ++column) {
        if (row.getColumn(column).isNull()) return std::nullopt;
    }
    const auto id = Text::parseUuid(Sql::text(row.getColumn("id")));
    const auto aggregateID = Text::parseUuid(Sql::text(row.getColumn("aggregate_id")));
    const auto operation = enumFromRaw<OutboxOperation>(Sql::text(row.getColumn("operation")));
    const auto isNumber = [&](const char* name) {
        const auto column = row.getColumn(name);
        return column.isInteger() || column.isFloat();
    };
    // SQLite can store a value of another type than its column declares, and reading text as a
    // number quietly gives 0, so the types are checked before conversion. The times may be
    // integers or floats.
    if (!id || !aggregateID || !operation || !row.getColumn("attempts").isInteger() || !isNumber("next_attempt_at")
        || !isNumber("created_at"))
        return std::nullopt;
    return OutboxItem{*id,
                      *aggregateID,
                      *operation,
                      Sql::bytes(row.getColumn("payload")),
                      row.getColumn("attempts").getInt64(),
                      Json::dateFromSecondsSince1970(row.getColumn("next_attempt_at").getDouble()),
                      Json::dateFromSecondsSince1970(row.getColumn("created_at").getDouble())};
}

}  // namespace

// Runs inside the caller's write, so the item commits or rolls back with whatever else that write
// stores. An item whose id is already queued is ignored without an error, and the row already
// there keeps its payload and attempts.
void insertItem(const OutboxItem& item, SQLite::Database& db)
{
    Sql::execute(db,
                 QStringLiteral("INSERT OR IGNORE INTO outbox(id, aggregate_id, operation, payload, attempts, "
                                "next_attempt_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {item.id, item.aggregateID, rawValue(item.operation), item.payload, item.attempts, item.nextAttemptAt,
                  item.createdAt});
}

QList<OutboxItem> pendingOutbox(Catalogue& catalogue, long long limit)
{
    // A limit of 0 or less still asks for one item, and 1000 is cut to 500.
    const long long clamped = std::clamp(limit, 1LL, largestBatch);
    const double now = Json::secondsSince1970(catalogue.now());
    return catalogue.database->read([&](SQLite::Database& db) {
        // Rows are stepped through rather than cut by a LIMIT: a row that cannot be read is skipped
        // and must not take the place of a readable item, or a run of them would stall the queue.
        QList<OutboxItem> items;
        auto rows = Sql::prepare(db,
                                 QStringLiteral("SELECT id, aggregate_id, operation, payload, attempts, "
                                                "next_attempt_at, created_at FROM outbox WHERE next_attempt_at <= ? "
                                                "ORDER BY created_at"),
                                 {now});
        // The size is tested first, so no further row is stepped to once the batch is full.
        while (items.size() < clamped && rows.executeStep()) {
            if (auto item = outboxItem(rows)) {
                items.append(std::move(*item));
            } else {
                qWarning().noquote() << "Invalid Zazadu Vodoro outbox row" << Sql::text(rows.getColumn("id"))
                                     << "skipped";
            }
        }
        return items;
    });
}

void completeOutbox(Catalogue& catalogue, QUuid id)
{
    catalogue.database->write(
        [&](SQLite::Database& db) { Sql::execute(db, QStringLiteral("DELETE FROM outbox WHERE id = ?"), {id}); });
}

void failOutbox(Catalogue& catalogue, QUuid id, const QDateTime& nextAttemptAt)
{
    catalogue.database->write([&](SQLite::Database& db) {
        // The row keeps its created_at, so once due again it comes ahead of items queued after it.
        // Counting in SQL needs no earlier read, and an id no longer queued changes nothing.
        Sql::execute(db, QStringLiteral("UPDATE outbox SET attempts = attempts + 1, next_attempt_at = ? WHERE id = ?"),
                     {nextAttemptAt, id});
    });
}

}  // namespace zoduze::CatalogueOutbox
