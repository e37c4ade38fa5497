/*
 * Stores what hangs on a song: takes, versions, contributors, members, split proposals, review
 * links, feedback and conflict drafts. A row holds the whole record encoded in its payload column,
 * beside a few columns copied out of it for lookup and sorting, so a list is a SELECT of payloads
 * decoded in the order of those columns. Saves encode the record first and then write in one
 * transaction, which also takes the outbox item when the change is to be synced. Conflict drafts
 * go one step further: resolving one deletes its row but remembers its id for the song, and
 * takeInConflicts uses both lists to join an arriving state with the stored one.
 */
#include "Persistence/internal/CatalogueAttachments.h"

#include "Domain/Coding/Text.h"
#include "Persistence/CatalogueRecordError.h"
#include "Persistence/internal/CatalogueOutbox.h"
#include "Persistence/internal/CataloguePayload.h"
#include "Persistence/internal/CatalogueRecordParts.h"
#include "Persistence/internal/CatalogueSongs.h"

#include <QDebug>
#include <QSet>

#include <algorithm>

namespace zoduze::CatalogueAttachments {

namespace {

// Each call makes a fresh id for the item itself, while `aggregateID` names the record it is
// about. The clock is read once, so the item's two times start out equal.
OutboxItem newOutboxItem(const Catalogue& catalogue, QUuid aggregateID, OutboxOperation operation,
                         const QByteArray& payload)
{
    const QDateTime now = catalogue.now();
    return OutboxItem{QUuid::createUuid(), aggregateID, operation, payload, 0, now, now};
}

// Stores one attachment row and, when asked, its outbox item in one write transaction.
void writeAttachment(Catalogue& catalogue, const QString& sql, const Sql::Arguments& arguments,
                     const QByteArray& payload, QUuid id, std::optional<OutboxOperation> queued)
{
    // Without an operation the row is written alone. The item is built from the same payload bytes
    // the caller binds into the row, so what is queued and what is stored agree.
    const std::optional<OutboxItem> item = queued
        ? std::optional<OutboxItem>(newOutboxItem(catalogue, id, *queued, payload))
        : std::nullopt;
    catalogue.database->write([&](SQLite::Database& db) {
        Sql::execute(db, sql, arguments);
        if (item) CatalogueOutbox::insertItem(*item, db);
    });
}

// Saves the owning song once more with a fresh `updatedAt`, without queueing it; nothing when the song
// is not stored.
void resaveSong(Catalogue& catalogue, QUuid songID)
{
    auto song = catalogue.database->read([&](SQLite::Database& db) -> std::optional<SongRecord> {
        auto row = Sql::prepare(db, QStringLiteral("SELECT rowid, payload FROM songs WHERE id = ?"), {songID});
        if (!row.executeStep()) return std::nullopt;
        // The attachment is stored already; a song row that cannot be read is replaced by the song's next
        // save, and until then it must not turn this save into a failure.
        try {
            // The rowid finds the parts of the record and the payload column goes along with it;
            // only what CatalogueRecordParts::read makes of the two is decoded as a song. Just the
            // decoding error is caught below: a database error still reaches the caller, although
            // the attachment was committed before.
            return CataloguePayload::decode<SongRecord>(
                CatalogueRecordParts::read(db, row.getColumn(0).getInt64(), Sql::bytes(row.getColumn(1))));
        } catch (const Json::DecodingError& error) {
            qWarning().noquote() << "Song" << Text::uuidText(songID)
                                 << "not saved again, its row is unreadable:" << error.message();
            return std::nullopt;
        }
    });
    if (!song) return;
    song->updatedAt = catalogue.now();
    CatalogueSongs::saveSong(catalogue, *song);
}

// Turns the caller's flag into what writeAttachment expects: the operation to queue, or nothing
// for a row that stays local.
std::optional<OutboxOperation> queuedAs(bool queueForSync, OutboxOperation operation)
{
    return queueForSync ? std::optional<OutboxOperation>(operation) : std::nullopt;
}

}  // namespace

// ---- Takes ----

QList<SongTake> takes(Catalogue& catalogue, QUuid songID)
{
    // The order comes from the created_at column, not from the payload. Since takeUpsert leaves
    // that column alone, a take saved again keeps its place in the list.
    return CataloguePayload::fetchPayloads<SongTake>(
        *catalogue.database, "Take",
        QStringLiteral("SELECT id, payload FROM takes WHERE song_id = ? ORDER BY created_at DESC"), {songID});
}

// Shared by saveTake and cacheTakes, which must both bind the five values in this column order.
// For an id already stored, only upload_state and payload are replaced; song_id and created_at
// stay as first inserted.
const QString takeUpsert = QStringLiteral(
    "INSERT INTO takes(id, song_id, created_at, upload_state, payload) VALUES (?, ?, ?, ?, ?)\nON CONFLICT(id) DO "
    "UPDATE SET upload_state = excluded.upload_state, payload = excluded.payload");

void saveTake(Catalogue& catalogue, const SongTake& take, bool queueForSync)
{
    const QByteArray payload = CataloguePayload::encode(take);
    writeAttachment(catalogue, takeUpsert, {take.id, take.songID, take.createdAt, rawValue(take.uploadState), payload},
                    payload, take.id, queuedAs(queueForSync, OutboxOperation::uploadTake));
}

// Stores a batch of takes without queueing any of them. A take already stored is overwritten, its
// upload state included.
void cacheTakes(Catalogue& catalogue, const QList<SongTake>& takes)
{
    if (takes.isEmpty()) return;
    // Everything is encoded before the transaction opens, so a take that fails to encode leaves
    // nothing half written and no write waits on encoding. `payloads` runs parallel to `takes`:
    // the same index means the same take.
    QList<QByteArray> payloads;
    payloads.reserve(takes.size());
    for (const SongTake& take : takes) payloads.append(CataloguePayload::encode(take));
    catalogue.database->write([&](SQLite::Database& db) {
        for (qsizetype index = 0; index < takes.size(); ++index) {
            const SongTake& take = takes[index];
            Sql::execute(db, takeUpsert,
                         {take.id, take.songID, take.createdAt, rawValue(take.uploadState), payloads[index]});
        }
    });
}

void deleteTake(Catalogue& catalogue, const SongTake& take, bool queueForSync)
{
    // The queued item carries the whole take, because once the row is gone the item is what still
    // describes it.
    const QByteArray payload = CataloguePayload::encode(take);
    const std::optional<OutboxItem> item = queueForSync
        ? std::optional<OutboxItem>(newOutboxItem(catalogue, take.id, OutboxOperation::deleteTake, payload))
        : std::nullopt;
    // Item and deletion commit together: a failure between them must leave neither a queued
    // deletion of a take still listed nor a take gone without its item.
    catalogue.database->write([&](SQLite::Database& db) {
        if (item) CatalogueOutbox::insertItem(*item, db);
        Sql::execute(db, QStringLiteral("DELETE FROM takes WHERE id = ?"), {take.id});
    });
}

// ---- Versions ----

QList<SongVersion> versions(Catalogue& catalogue, QUuid songID)
{
    return CataloguePayload::fetchPayloads<SongVersion>(
        *catalogue.database, "Song version",
        QStringLiteral("SELECT id, payload FROM versions WHERE song_id = ? ORDER BY created_at DESC"), {songID});
}

// A version whose id is already stored is passed over without an error and its row stays as it
// was, unlike the upserts of the other topics.
const QString versionInsert = QStringLiteral(
    "INSERT OR IGNORE INTO versions(id, song_id, created_at, name, payload) VALUES (?, ?, ?, ?, ?)");

void saveVersion(Catalogue& catalogue, const SongVersion& version, bool queueForSync, bool resavesSong)
{
    const QByteArray payload = CataloguePayload::encode(version);
    // The insert does not report whether the row was new, so the outbox item and the song's resave
    // follow even for a version stored before.
    writeAttachment(catalogue, versionInsert, {version.id, version.songID, version.createdAt, version.name, payload},
                    payload, version.id, queuedAs(queueForSync, OutboxOperation::createVersion));
    // Runs after the version's own transaction has committed, so a failure here leaves the version
    // stored.
    if (resavesSong) resaveSong(catalogue, version.songID);
}

// Reads the id column alone and decodes no payload, so a version whose payload is unreadable still
// counts as stored.
QSet<QUuid> versionIDs(Catalogue& catalogue, QUuid songID)
{
    return catalogue.database->read([&](SQLite::Database& db) {
        QSet<QUuid> ids;
        auto rows = Sql::prepare(db, QStringLiteral("SELECT id FROM versions WHERE song_id = ?"), {songID});
        while (rows.executeStep()) ids.insert(Sql::uuid(rows.getColumn(0)));
        return ids;
    });
}

// Tells whether there was anything missing to insert. With two of three arriving versions stored,
// one is encoded and inserted and the result is true; the same three arriving again give false
// without a write.
bool cacheVersions(Catalogue& catalogue, const QList<SongVersion>& versions)
{
    if (versions.isEmpty()) return false;
    // A version never changes once made: only the ones missing are encoded.
    QSet<QUuid> stored;
    // Gathers each song once, so twenty versions spread over two songs cost two queries rather
    // than twenty.
    QSet<QUuid> songs;
    for (const SongVersion& version : versions) songs.insert(version.songID);
    for (const QUuid& songID : std::as_const(songs)) stored.unite(versionIDs(catalogue, songID));
    // The pointers refer into the caller's `versions`, which outlives this call, so no version is
    // copied. An id that occurs twice in the list is taken in twice here, and versionInsert
    // ignores the second.
    QList<std::pair<const SongVersion*, QByteArray>> missing;
    for (const SongVersion& version : versions) {
        if (!stored.contains(version.id)) missing.append({&version, CataloguePayload::encode(version)});
    }
    if (missing.isEmpty()) return false;
    catalogue.database->write([&](SQLite::Database& db) {
        for (const auto& [version, payload] : std::as_const(missing))
            Sql::execute(db, versionInsert, {version->id, version->songID, version->createdAt, version->name, payload});
    });
    return true;
}

// ---- Contributors ----

QList<Contributor> contributors(Catalogue& catalogue, QUuid songID)
{
    // NOCASE folds only the ASCII letters: "anna" and "Anna" sort together, while "É" and "é" do
    // not.
    return CataloguePayload::fetchPayloads<Contributor>(
        *catalogue.database, "Contributor",
        QStringLiteral("SELECT id, payload FROM contributors WHERE song_id = ? ORDER BY display_name COLLATE NOCASE"),
        {songID});
}

void saveContributor(Catalogue& catalogue, const Contributor& contributor, bool queueForSync, bool resavesSong)
{
    const QByteArray payload = CataloguePayload::encode(contributor);
    // display_name is renewed along with the payload because contributors sorts by the column; a
    // renamed contributor would otherwise stay at the old name's place.
    writeAttachment(catalogue,
                    QStringLiteral("INSERT INTO contributors(id, song_id, display_name, payload) VALUES (?, ?, ?, "
                                   "?)\nON CONFLICT(id) DO UPDATE SET display_name = excluded.display_name, "
                                   "payload = excluded.payload"),
                    {contributor.id, contributor.songID, contributor.displayName, payload}, payload, contributor.id,
                    queuedAs(queueForSync, OutboxOperation::updateContributor));
    if (resavesSong) resaveSong(catalogue, contributor.songID);
}

// Removes the row and nothing else: no outbox item is queued and the song is not saved again. An
// id that is not stored deletes nothing and raises no error.
void deleteContributor(Catalogue& catalogue, QUuid id)
{
    catalogue.database->write(
        [&](SQLite::Database& db) { Sql::execute(db, QStringLiteral("DELETE FROM contributors WHERE id = ?"), {id}); });
}

// ---- Members ----

QList<StudioMember> members(Catalogue& catalogue, QUuid songID)
{
    // A membership has no id of its own, so the user's id is selected under the name the other
    // lists use for theirs.
    return CataloguePayload::fetchPayloads<StudioMember>(
        *catalogue.database, "Member",
        QStringLiteral("SELECT user_id AS id, payload FROM song_members WHERE song_id = ? ORDER BY joined_at"),
        {songID});
}

void saveMember(Catalogue& catalogue, const StudioMember& member)
{
    const QByteArray payload = CataloguePayload::encode(member);
    // The key is the pair of song and user, so one user can belong to several songs with a role in
    // each. A changed role replaces column and payload, while the joined_at column keeps its first
    // value and with it the member's place in the list.
    writeAttachment(catalogue,
                    QStringLiteral("INSERT INTO song_members(song_id, user_id, role, joined_at, payload)\nVALUES "
                                   "(?, ?, ?, ?, ?)\nON CONFLICT(song_id, user_id) DO UPDATE SET role = "
                                   "excluded.role, payload = excluded.payload"),
                    {member.songID, member.userID, rawValue(member.role), member.joinedAt, payload}, payload,
                    member.userID, std::nullopt);
}

void deleteMember(Catalogue& catalogue, QUuid songID, QUuid userID)
{
    catalogue.database->write([&](SQLite::Database& db) {
        Sql::execute(db, QStringLiteral("DELETE FROM song_members WHERE song_id = ? AND user_id = ?"),
                     {songID, userID});
    });
}

// ---- Split proposals ----

QList<SplitProposal> splitProposals(Catalogue& catalogue, QUuid songID)
{
    return CataloguePayload::fetchPayloads<SplitProposal>(
        *catalogue.database, "Split proposal",
        QStringLiteral("SELECT id, payload FROM split_proposals WHERE song_id = ? ORDER BY created_at DESC"), {songID});
}

// Saves a proposal and keeps the song to a single active one. Saving B as active while A is active
// stamps A with the present time and then stores B with no supersededAt.
void saveSplitProposal(Catalogue& catalogue, const SplitProposal& proposal, bool queueForSync)
{
    const QByteArray payload = CataloguePayload::encode(proposal);
    const QDateTime now = catalogue.now();
    // The approvals decide what is queued: a proposal without any is published, one with at least
    // one approval goes out as a decision.
    const OutboxOperation operation = proposal.approvals.isEmpty() ? OutboxOperation::publishSplitProposal
                                                                   : OutboxOperation::decideSplitProposal;
    const std::optional<OutboxItem> item = queueForSync
        ? std::optional<OutboxItem>(newOutboxItem(catalogue, proposal.id, operation, payload))
        : std::nullopt;
    catalogue.database->write([&](SQLite::Database& db) {
        // Only one proposal of a song may be active: an active one being saved retires the others first,
        // all at the same time, written alike into the column and the payload.
        if (!proposal.supersededAt) {
            // The proposal being saved is left out by its id, or saving it again would retire it
            // too.
            auto rows = Sql::prepare(db,
                                     QStringLiteral("SELECT id, payload FROM split_proposals WHERE song_id = ? AND "
                                                    "superseded_at IS NULL AND id <> ?"),
                                     {proposal.songID, proposal.id});
            // Must be read before the UPDATE below, which fills superseded_at and so takes these
            // rows out of the very condition that finds them.
            QList<SplitProposal> active = CataloguePayload::decodeRows<SplitProposal>(rows, "Split proposal");
            // An unreadable one is retired through its column alone: its payload cannot be rewritten, and
            // left active it would stand beside the new one.
            Sql::execute(db,
                         QStringLiteral("UPDATE split_proposals SET superseded_at = ? WHERE song_id = ? AND "
                                        "superseded_at IS NULL AND id <> ?"),
                         {now, proposal.songID, proposal.id});
            for (SplitProposal& older : active) {
                older.supersededAt = now;
                Sql::execute(db, QStringLiteral("UPDATE split_proposals SET payload = ? WHERE id = ?"),
                             {CataloguePayload::encode(older), older.id});
            }
        }
        // An id already stored takes over superseded_at and payload only. The column must follow
        // the payload here, since the search for active proposals above goes by the column alone.
        Sql::execute(
            db,
            QStringLiteral("INSERT INTO split_proposals(id, song_id, created_at, superseded_at, "
                           "proposal_hash, payload)\nVALUES (?, ?, ?, ?, ?, ?)\nON CONFLICT(id) DO UPDATE "
                           "SET superseded_at = excluded.superseded_at, payload = excluded.payload"),
            {proposal.id, proposal.songID, proposal.createdAt, proposal.supersededAt, proposal.proposalHash, payload});
        if (item) CatalogueOutbox::insertItem(*item, db);
    });
}

// ---- Review links and feedback ----

QList<ReviewLink> reviewLinks(Catalogue& catalogue, QUuid songID)
{
    return CataloguePayload::fetchPayloads<ReviewLink>(
        *catalogue.database, "Review link",
        QStringLiteral("SELECT id, payload FROM review_links WHERE song_id = ? ORDER BY created_at DESC"), {songID});
}

void saveReviewLink(Catalogue& catalogue, const ReviewLink& link)
{
    const QByteArray payload = CataloguePayload::encode(link);
    // Of the columns, a link saved again renews revoked_at, so that a revocation stands in both
    // column and payload. Nothing is queued.
    writeAttachment(catalogue,
                    QStringLiteral("INSERT INTO review_links(id, song_id, version_id, expires_at, revoked_at, "
                                   "created_at, payload)\nVALUES (?, ?, ?, ?, ?, ?, ?)\nON CONFLICT(id) DO UPDATE "
                                   "SET revoked_at = excluded.revoked_at, payload = excluded.payload"),
                    {link.id, link.songID, link.versionID, link.expiresAt, link.revokedAt, link.createdAt, payload},
                    payload, link.id, std::nullopt);
}

QList<ReviewFeedback> feedback(Catalogue& catalogue, QUuid songID)
{
    return CataloguePayload::fetchPayloads<ReviewFeedback>(
        *catalogue.database, "Feedback",
        QStringLiteral("SELECT id, payload FROM feedback WHERE song_id = ? ORDER BY created_at DESC"), {songID});
}

void saveFeedback(Catalogue& catalogue, const ReviewFeedback& feedback)
{
    const QByteArray payload = CataloguePayload::encode(feedback);
    // Writes directly instead of through writeAttachment, because the check and the upsert have to
    // share one transaction: the stored song cannot change between them.
    catalogue.database->write([&](SQLite::Database& db) {
        // The row keeps its first song while the payload would take the new one: the comment would
        // vanish from the song it was written for and show under the other only through its payload.
        auto stored = Sql::prepare(db, QStringLiteral("SELECT song_id FROM feedback WHERE id = ?"), {feedback.id});
        // Both ids are compared in the text form of uuidText. A comment not stored yet finds no
        // row and is inserted; throwing leaves before the upsert, so the stored comment stays
        // untouched.
        if (stored.executeStep() && Sql::text(stored.getColumn(0)) != Text::uuidText(feedback.songID))
            throw CatalogueRecordError(CatalogueRecordError::Kind::feedbackOfAnotherSong);
        Sql::execute(
            db,
            QStringLiteral("INSERT INTO feedback(id, song_id, version_id, resolved_at, created_at, "
                           "payload)\nVALUES (?, ?, ?, ?, ?, ?)\nON CONFLICT(id) DO UPDATE SET resolved_at "
                           "= excluded.resolved_at, payload = excluded.payload"),
            {feedback.id, feedback.songID, feedback.versionID, feedback.resolvedAt, feedback.createdAt, payload});
    });
}

// ---- Conflict drafts ----

QList<ConflictDraft> conflicts(Catalogue& catalogue, QUuid songID)
{
    return CataloguePayload::fetchPayloads<ConflictDraft>(
        *catalogue.database, "Conflict draft",
        QStringLiteral("SELECT id, payload FROM conflicts WHERE song_id = ? ORDER BY created_at DESC"), {songID});
}

void saveConflict(Catalogue& catalogue, const ConflictDraft& draft)
{
    const QByteArray payload = CataloguePayload::encode(draft);
    // REPLACE swaps the whole row, song_id and created_at included, where the upserts above keep
    // some columns from the first insert.
    writeAttachment(
        catalogue,
        QStringLiteral("INSERT OR REPLACE INTO conflicts(id, song_id, created_at, payload) VALUES (?, ?, ?, ?)"),
        {draft.id, draft.songID, draft.createdAt, payload}, payload, draft.id, std::nullopt);
}

void resolveConflict(Catalogue& catalogue, QUuid id)
{
    catalogue.database->write([&](SQLite::Database& db) { resolveConflict(db, catalogue.now(), id, std::nullopt); });
}

// Works inside the caller's transaction, so that several conflicts can be resolved in one. The
// caller passes `songID` when it knows the song; otherwise the stored draft has to name it.
void resolveConflict(SQLite::Database& db, const QDateTime& now, QUuid id, std::optional<QUuid> songID)
{
    if (!songID) {
        // The song has to be looked up before the deletion, which removes the row that names it.
        auto row = Sql::prepare(db, QStringLiteral("SELECT song_id FROM conflicts WHERE id = ?"), {id});
        if (row.executeStep()) songID = Text::parseUuid(Sql::text(row.getColumn(0)));
    }
    Sql::execute(db, QStringLiteral("DELETE FROM conflicts WHERE id = ?"), {id});
    // With neither a song passed nor a readable one in a stored draft, there is no song to
    // remember the id under.
    if (!songID) return;
    // An id resolved before keeps its first time, so resolving it again does not move it ahead of
    // newer ones.
    Sql::execute(db,
                 QStringLiteral("INSERT INTO resolved_conflicts(id, song_id, resolved_at) VALUES (?, ?, ?) "
                                "ON CONFLICT(id) DO NOTHING"),
                 {id, *songID, now});
    // Keeps only the newest resolvedLength ids of this song: once that many are held, a newer one
    // pushes the oldest out. The rowid decides between ids stamped with the same time, as those
    // resolved together by takeInConflicts are.
    Sql::execute(db,
                 QStringLiteral("DELETE FROM resolved_conflicts WHERE song_id = ?1 AND id NOT IN (SELECT id FROM "
                                "resolved_conflicts WHERE song_id = ?1 ORDER BY resolved_at DESC, rowid DESC "
                                "LIMIT ?2)"),
                 {*songID, SongConflicts::resolvedLength});
}

SongConflicts songConflicts(Catalogue& catalogue, QUuid songID)
{
    SongConflicts held;
    held.open = conflicts(catalogue, songID);
    // Sorting by id gives the same drafts the same order whatever their creation times, replacing
    // the newest-first order in which conflicts returns them.
    std::sort(held.open.begin(), held.open.end(), [](const ConflictDraft& a, const ConflictDraft& b) {
        return Text::uuidText(a.id) < Text::uuidText(b.id);
    });
    held.resolved = catalogue.database->read([&](SQLite::Database& db) {
        QList<QUuid> ids;
        auto rows = Sql::prepare(
            db,
            QStringLiteral("SELECT id FROM resolved_conflicts WHERE song_id = ? ORDER BY resolved_at DESC, rowid DESC"),
            {songID});
        while (rows.executeStep()) {
            // An id that does not parse is left out rather than failing the whole list.
            if (const std::optional<QUuid> id = Text::parseUuid(Sql::text(rows.getColumn(0)))) ids.append(*id);
        }
        return ids;
    });
    return held;
}

// Joins an arriving conflict state into the stored one: first the resolutions not yet known here,
// in one transaction, then the open drafts that are missing.
void takeInConflicts(Catalogue& catalogue, QUuid songID, const SongConflicts& arriving)
{
    const SongConflicts held = songConflicts(catalogue, songID);
    const SongConflicts joined = SongConflicts::joined(held, arriving);
    const QDateTime now = catalogue.now();
    catalogue.database->write([&](SQLite::Database& db) {
        for (const QUuid& id : arriving.resolved) {
            // The song is passed along because the draft may never have been stored here; its id
            // is then still remembered as resolved, though there is no row to delete.
            if (!held.resolved.contains(id)) resolveConflict(db, now, id, songID);
        }
    });
    for (const ConflictDraft& draft : joined.open) {
        // Compared with the drafts read at the start. One already held is not written again, so
        // its stored content stays even when the arriving draft of the same id differs.
        const bool known = std::any_of(held.open.cbegin(), held.open.cend(),
                                       [&](const ConflictDraft& each) { return each.id == draft.id; });
        if (!known) saveConflict(catalogue, draft);
    }
}

}  // namespace zoduze::CatalogueAttachments
