#pragma once

#include "Domain/Sync/SyncRecords.h"
#include "Persistence/internal/Catalogue.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

// The durable queue of changes that still have to reach the cloud service.
namespace zoduze::CatalogueOutbox {

// Queues one item inside the caller's open write transaction; an id already queued is left as it is.
void insertItem(const OutboxItem& item, SQLite::Database& db);

// The items due now, oldest queued first, at most `limit` (clamped to 1...500). A row that does not
// read as an item is skipped and left as it is.
QList<OutboxItem> pendingOutbox(Catalogue& catalogue, long long limit);
void completeOutbox(Catalogue& catalogue, QUuid id);
// Counts one more attempt and makes the item wait until `nextAttemptAt`.
void failOutbox(Catalogue& catalogue, QUuid id, const QDateTime& nextAttemptAt);

}  // namespace zoduze::CatalogueOutbox
