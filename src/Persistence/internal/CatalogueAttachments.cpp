// The records kept beside each song: takes, versions, contributors, members, split proposals, review
// links, feedback and conflict drafts. Each row holds the whole record as its payload, which is all a
// list reads back; the other columns serve ordering, filtering and the schema's constraints.
#include "Persistence/LocalStudioRepository.h"

#include "Domain/Coding/Text.h"
#include "Persistence/CatalogueRecordError.h"

#include <QDebug>

namespace zoduze {

OutboxItem LocalStudioRepository::newOutboxItem(QUuid aggregateID, OutboxOperation operation,
                                             const QByteArray& payload) const
{
    const QDateTime now = m_now();
    return OutboxItem{QUuid::createUuid(), aggregateID, operation, payload, 0, now, now};
}

void LocalStudioRepository::writeAttachment(const QString& sql, const Sql::Arguments& arguments,
                                            const QByteArray& payload, QUuid id, std::optional<OutboxOperation> queued)
{
    const std::optional<OutboxItem> item =
        queued ? std::optional<OutboxItem>(newOutboxItem(id, *queued, payload)) : std::nullopt;
    m_database->write([&](SQLite::Database& db) {
        Sql::execute(db, sql, arguments);
        if (item) insertOutbox(*item, db);
    });
}

void LocalStudioRepository::resaveSong(QUuid songID)
{
    auto song = m_database->read([&](SQLite::Database& db) -> std::optional<SongRecord> {
        auto row = Sql::prepare(db, QStringLiteral("SELECT payload FROM songs WHERE id = ?"), {songID});
        if (!row.executeStep()) return std::nullopt;
        // The attachment is stored already; a song row that cannot be read is replaced by the song's next
        // save, and until then it must not turn this save into a failure.
        try {
            return CataloguePayload::decode<SongRecord>(Sql::bytes(row.getColumn("payload")));
        } catch (const Json::DecodingError& error) {
            qWarning().noquote() << "Song" << Text::uuidText(songID) << "not saved again, its row is unreadable:"
                                 << error.message();
            return std::nullopt;
        }
    });
    if (!song) return;
    song->updatedAt = m_now();
    storeSong(*song, false);
}

namespace {

std::optional<OutboxOperation> queuedAs(bool queueForSync, OutboxOperation operation)
{
    return queueForSync ? std::optional<OutboxOperation>(operation) : std::nullopt;
}

}  // namespace

// ---- Takes ----

QFuture<QList<SongTake>> LocalStudioRepository::takes(QUuid songID)
{
    return fetchPayloads<SongTake>(
        "Take", QStringLiteral("SELECT id, payload FROM takes WHERE song_id = ? ORDER BY created_at DESC"), {songID});
}

QFuture<void> LocalStudioRepository::saveTake(const SongTake& take, bool queueForSync)
{
    return m_executor.run([this, take, queueForSync] {
        const QByteArray payload = CataloguePayload::encode(take);
        writeAttachment(QStringLiteral("INSERT INTO takes(id, song_id, created_at, upload_state, payload) VALUES (?, ?, "
                                       "?, ?, ?)\nON CONFLICT(id) DO UPDATE SET upload_state = excluded.upload_state, "
                                       "payload = excluded.payload"),
                        {take.id, take.songID, take.createdAt, rawValue(take.uploadState), payload}, payload, take.id,
                        queuedAs(queueForSync, OutboxOperation::uploadTake));
    });
}

QFuture<void> LocalStudioRepository::deleteTake(const SongTake& take, bool queueForSync)
{
    return m_executor.run([this, take, queueForSync] {
        const QByteArray payload = CataloguePayload::encode(take);
        const std::optional<OutboxItem> item = queueForSync
            ? std::optional<OutboxItem>(newOutboxItem(take.id, OutboxOperation::deleteTake, payload))
            : std::nullopt;
        m_database->write([&](SQLite::Database& db) {
            if (item) insertOutbox(*item, db);
            Sql::execute(db, QStringLiteral("DELETE FROM takes WHERE id = ?"), {take.id});
        });
    });
}

// ---- Versions ----

QFuture<QList<SongVersion>> LocalStudioRepository::versions(QUuid songID)
{
    return fetchPayloads<SongVersion>(
        "Song version", QStringLiteral("SELECT id, payload FROM versions WHERE song_id = ? ORDER BY created_at DESC"), {songID});
}

QFuture<void> LocalStudioRepository::saveVersion(const SongVersion& version, bool queueForSync)
{
    return m_executor.run([this, version, queueForSync] {
        const QByteArray payload = CataloguePayload::encode(version);
        writeAttachment(
            QStringLiteral("INSERT OR IGNORE INTO versions(id, song_id, created_at, payload) VALUES (?, ?, ?, ?)"),
            {version.id, version.songID, version.createdAt, payload}, payload, version.id,
            queuedAs(queueForSync, OutboxOperation::createVersion));
        resaveSong(version.songID);
    });
}

// ---- Contributors ----

QFuture<QList<Contributor>> LocalStudioRepository::contributors(QUuid songID)
{
    return fetchPayloads<Contributor>(
        "Contributor", QStringLiteral("SELECT id, payload FROM contributors WHERE song_id = ? ORDER BY display_name COLLATE NOCASE"),
        {songID});
}

QFuture<void> LocalStudioRepository::saveContributor(const Contributor& contributor, bool queueForSync)
{
    return m_executor.run([this, contributor, queueForSync] {
        const QByteArray payload = CataloguePayload::encode(contributor);
        writeAttachment(QStringLiteral("INSERT INTO contributors(id, song_id, display_name, payload) VALUES (?, ?, ?, "
                                       "?)\nON CONFLICT(id) DO UPDATE SET display_name = excluded.display_name, "
                                       "payload = excluded.payload"),
                        {contributor.id, contributor.songID, contributor.displayName, payload}, payload,
                        contributor.id, queuedAs(queueForSync, OutboxOperation::updateContributor));
        resaveSong(contributor.songID);
    });
}

QFuture<void> LocalStudioRepository::deleteContributor(QUuid id)
{
    return m_executor.run([this, id] {
        m_database->write([&](SQLite::Database& db) {
            Sql::execute(db, QStringLiteral("DELETE FROM contributors WHERE id = ?"), {id});
        });
    });
}

// ---- Members ----

QFuture<QList<StudioMember>> LocalStudioRepository::members(QUuid songID)
{
    return fetchPayloads<StudioMember>(
        "Member", QStringLiteral("SELECT user_id AS id, payload FROM song_members WHERE song_id = ? ORDER BY joined_at"), {songID});
}

QFuture<void> LocalStudioRepository::saveMember(const StudioMember& member)
{
    return m_executor.run([this, member] {
        const QByteArray payload = CataloguePayload::encode(member);
        writeAttachment(QStringLiteral("INSERT INTO song_members(song_id, user_id, role, joined_at, payload)\nVALUES "
                                       "(?, ?, ?, ?, ?)\nON CONFLICT(song_id, user_id) DO UPDATE SET role = "
                                       "excluded.role, payload = excluded.payload"),
                        {member.songID, member.userID, rawValue(member.role), member.joinedAt, payload}, payload,
                        member.userID, std::nullopt);
    });
}

QFuture<void> LocalStudioRepository::deleteMember(QUuid songID, QUuid userID)
{
    return m_executor.run([this, songID, userID] {
        m_database->write([&](SQLite::Database& db) {
            Sql::execute(db, QStringLiteral("DELETE FROM song_members WHERE song_id = ? AND user_id = ?"),
                         {songID, userID});
        });
    });
}

// ---- Split proposals ----

QFuture<QList<SplitProposal>> LocalStudioRepository::splitProposals(QUuid songID)
{
    return fetchPayloads<SplitProposal>(
        "Split proposal", QStringLiteral("SELECT id, payload FROM split_proposals WHERE song_id = ? ORDER BY created_at DESC"), {songID});
}

QFuture<void> LocalStudioRepository::saveSplitProposal(const SplitProposal& proposal, bool queueForSync)
{
    return m_executor.run([this, proposal, queueForSync] {
        const QByteArray payload = CataloguePayload::encode(proposal);
        const QDateTime now = m_now();
        const std::optional<OutboxItem> item = queueForSync
            ? std::optional<OutboxItem>(newOutboxItem(proposal.id,
                                                   proposal.approvals.isEmpty() ? OutboxOperation::publishSplitProposal
                                                                                : OutboxOperation::decideSplitProposal,
                                                   payload))
            : std::nullopt;
        m_database->write([&](SQLite::Database& db) {
            // Only one proposal of a song may be active: an active one being saved retires the others first,
            // all at the same time, written alike into the column and the payload.
            if (!proposal.supersededAt) {
                auto rows = Sql::prepare(db,
                                         QStringLiteral("SELECT id, payload FROM split_proposals WHERE song_id = ? AND "
                                                        "superseded_at IS NULL AND id <> ?"),
                                         {proposal.songID, proposal.id});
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
            Sql::execute(db,
                         QStringLiteral("INSERT INTO split_proposals(id, song_id, created_at, superseded_at, "
                                        "proposal_hash, payload)\nVALUES (?, ?, ?, ?, ?, ?)\nON CONFLICT(id) DO UPDATE "
                                        "SET superseded_at = excluded.superseded_at, payload = excluded.payload"),
                         {proposal.id, proposal.songID, proposal.createdAt, proposal.supersededAt,
                          proposal.proposalHash, payload});
            if (item) insertOutbox(*item, db);
        });
    });
}

// ---- Review links and feedback ----

QFuture<QList<ReviewLink>> LocalStudioRepository::reviewLinks(QUuid songID)
{
    return fetchPayloads<ReviewLink>(
        "Review link", QStringLiteral("SELECT id, payload FROM review_links WHERE song_id = ? ORDER BY created_at DESC"), {songID});
}

QFuture<void> LocalStudioRepository::saveReviewLink(const ReviewLink& link)
{
    return m_executor.run([this, link] {
        const QByteArray payload = CataloguePayload::encode(link);
        writeAttachment(QStringLiteral("INSERT INTO review_links(id, song_id, version_id, expires_at, revoked_at, "
                                       "created_at, payload)\nVALUES (?, ?, ?, ?, ?, ?, ?)\nON CONFLICT(id) DO UPDATE "
                                       "SET revoked_at = excluded.revoked_at, payload = excluded.payload"),
                        {link.id, link.songID, link.versionID, link.expiresAt, link.revokedAt, link.createdAt, payload},
                        payload, link.id, std::nullopt);
    });
}

QFuture<QList<ReviewFeedback>> LocalStudioRepository::feedback(QUuid songID)
{
    return fetchPayloads<ReviewFeedback>(
        "Feedback", QStringLiteral("SELECT id, payload FROM feedback WHERE song_id = ? ORDER BY created_at DESC"), {songID});
}

QFuture<void> LocalStudioRepository::saveFeedback(const ReviewFeedback& feedback)
{
    return m_executor.run([this, feedback] {
        const QByteArray payload = CataloguePayload::encode(feedback);
        m_database->write([&](SQLite::Database& db) {
            // The row keeps its first song while the payload would take the new one: the comment would
            // vanish from the song it was written for and show under the other only through its payload.
            auto stored = Sql::prepare(db, QStringLiteral("SELECT song_id FROM feedback WHERE id = ?"), {feedback.id});
            if (stored.executeStep() && Sql::text(stored.getColumn(0)) != Text::uuidText(feedback.songID))
                throw CatalogueRecordError(CatalogueRecordError::Kind::feedbackOfAnotherSong);
            Sql::execute(db,
                         QStringLiteral("INSERT INTO feedback(id, song_id, version_id, resolved_at, created_at, "
                                        "payload)\nVALUES (?, ?, ?, ?, ?, ?)\nON CONFLICT(id) DO UPDATE SET resolved_at "
                                        "= excluded.resolved_at, payload = excluded.payload"),
                         {feedback.id, feedback.songID, feedback.versionID, feedback.resolvedAt, feedback.createdAt,
                          payload});
        });
    });
}

// ---- Conflict drafts ----

QFuture<QList<ConflictDraft>> LocalStudioRepository::conflicts(QUuid songID)
{
    return fetchPayloads<ConflictDraft>(
        "Conflict draft", QStringLiteral("SELECT id, payload FROM conflicts WHERE song_id = ? ORDER BY created_at DESC"), {songID});
}

QFuture<void> LocalStudioRepository::saveConflict(const ConflictDraft& draft)
{
    return m_executor.run([this, draft] {
        const QByteArray payload = CataloguePayload::encode(draft);
        writeAttachment(
            QStringLiteral("INSERT OR REPLACE INTO conflicts(id, song_id, created_at, payload) VALUES (?, ?, ?, ?)"),
            {draft.id, draft.songID, draft.createdAt, payload}, payload, draft.id, std::nullopt);
    });
}

QFuture<void> LocalStudioRepository::resolveConflict(QUuid id)
{
    return m_executor.run([this, id] {
        m_database->write(
            [&](SQLite::Database& db) { Sql::execute(db, QStringLiteral("DELETE FROM conflicts WHERE id = ?"), {id}); });
    });
}

}  // namespace zoduze
