/*
 * Compares the sync records, codes them to and from JSON, and joins two sides' conflict records
 * into one. The coding nests: a song's conflicts hold drafts, and a draft holds two whole song
 * documents and its list of conflicts, with the same date coding handed down throughout. Fields
 * are listed by hand in the equality, the writer and the reader of a record, so a new field has to
 * be added to all three.
 */
#include "Domain/Sync/SyncRecords.h"

#include <QMap>
#include <QSet>

namespace zoduze {

// The payload is compared as bytes, so two encodings of the same content count as different items.
bool operator==(const OutboxItem& a, const OutboxItem& b)
{
    return a.id == b.id && a.aggregateID == b.aggregateID && a.operation == b.operation && a.payload == b.payload
        && a.attempts == b.attempts && a.nextAttemptAt == b.nextAttemptAt && a.createdAt == b.createdAt;
}

bool operator==(const MergeConflict& a, const MergeConflict& b)
{
    return a.id == b.id && a.kind == b.kind && a.sectionID == b.sectionID && a.lineID == b.lineID
        && Same::value(a.localText, b.localText) && Same::value(a.remoteText, b.remoteText);
}

// Equality covers the content, both documents included, whereas joined() takes two drafts with the
// same id for the same draft whatever they hold.
bool operator==(const ConflictDraft& a, const ConflictDraft& b)
{
    return a.id == b.id && a.songID == b.songID && a.baseRevision == b.baseRevision
        && a.localDocument == b.localDocument && a.remoteDocument == b.remoteDocument && a.conflicts == b.conflicts
        && a.createdAt == b.createdAt;
}

bool operator==(const SongConflicts& a, const SongConflicts& b)
{
    return a.open == b.open && a.resolved == b.resolved;
}

// Resolved wins over open: a draft settled on either side is dropped even if the other side still
// has it open. With ours open [A], resolved [B] and theirs open [A, B, C], resolved [], the result
// is resolved [B] and open A and C, with A in our version.
SongConflicts SongConflicts::joined(const SongConflicts& ours, const SongConflicts& theirs)
{
    SongConflicts joined;
    // Holds the resolved ids of both sides, including those the capped list has no room for, so
    // that the drafts of these are filtered out below as well.
    QSet<QUuid> resolved;
    // Ours goes first, so its ids have first claim on the room. Were resolvedLength 3, ours [P, Q]
    // and theirs [Q, R, S] would give the list [P, Q, R], while the set would also hold S.
    for (const QList<QUuid>* side : {&ours.resolved, &theirs.resolved}) {
        for (const QUuid& id : *side) {
            if (resolved.contains(id)) continue;
            resolved.insert(id);
            if (joined.resolved.size() < resolvedLength) joined.resolved.append(id);
        }
    }
    // Keyed by the id's text, so the open drafts come out sorted by it and their order does not
    // depend on which side held them or where.
    QMap<QString, ConflictDraft> open;
    // The reverse of the order above, on purpose: insert replaces an earlier entry, so going last
    // lets our draft win over theirs with the same id. This loop must follow the first, which has
    // to have gathered the resolved ids of both sides.
    for (const QList<ConflictDraft>* side : {&theirs.open, &ours.open}) {
        for (const ConflictDraft& draft : *side) {
            if (!resolved.contains(draft.id)) open.insert(Text::uuidText(draft.id), draft);
        }
    }
    joined.open = open.values();
    return joined;
}

bool operator==(const StudioSession& a, const StudioSession& b)
{
    return a.userID == b.userID && Same::value(a.email, b.email) && Same::value(a.displayName, b.displayName)
        && a.isLocalDevelopment == b.isLocalDevelopment;
}

Json::Value toJson(const OutboxItem& o, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", o.id)
        .field("aggregateID", o.aggregateID)
        .field("operation", o.operation)
        .field("payload", o.payload)
        .field("attempts", o.attempts)
        .field("nextAttemptAt", o.nextAttemptAt)
        .field("createdAt", o.createdAt)
        .done();
}

// Fills the caller's item field by field, so if a read throws midway, the fields before it have
// already changed.
void fromJson(const Json::Value& json, OutboxItem& o, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    o.id = r.required<QUuid>("id");
    o.aggregateID = r.required<QUuid>("aggregateID");
    o.operation = r.required<OutboxOperation>("operation");
    o.payload = r.required<QByteArray>("payload");
    o.attempts = r.required<long long>("attempts");
    o.nextAttemptAt = r.required<QDateTime>("nextAttemptAt");
    o.createdAt = r.required<QDateTime>("createdAt");
}

Json::Value toJson(const MergeConflict& c, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", c.id)
        .field("kind", c.kind)
        .field("sectionID", c.sectionID)
        .field("lineID", c.lineID)
        .field("localText", c.localText)
        .field("remoteText", c.remoteText)
        .done();
}

void fromJson(const Json::Value& json, MergeConflict& c, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    c.id = r.required<QUuid>("id");
    c.kind = r.required<MergeConflictKind>("kind");
    // Unlike the id and the kind, the section, the line and the two texts are read as optional, so
    // a conflict need not name all of them.
    c.sectionID = r.optional<QUuid>("sectionID");
    c.lineID = r.optional<QUuid>("lineID");
    c.localText = r.optional<QString>("localText");
    c.remoteText = r.optional<QString>("remoteText");
}

Json::Value toJson(const ConflictDraft& d, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", d.id)
        .field("songID", d.songID)
        .field("baseRevision", d.baseRevision)
        .field("localDocument", d.localDocument)
        .field("remoteDocument", d.remoteDocument)
        .field("conflicts", d.conflicts)
        .field("createdAt", d.createdAt)
        .done();
}

void fromJson(const Json::Value& json, ConflictDraft& d, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    d.id = r.required<QUuid>("id");
    d.songID = r.required<QUuid>("songID");
    d.baseRevision = r.required<long long>("baseRevision");
    d.localDocument = r.required<ZoduzeSongDocumentV1>("localDocument");
    d.remoteDocument = r.required<ZoduzeSongDocumentV1>("remoteDocument");
    d.conflicts = r.required<QList<MergeConflict>>("conflicts");
    d.createdAt = r.required<QDateTime>("createdAt");
}

Json::Value toJson(const SongConflicts& c, const Json::DateCoding& dates)
{
    return ObjectWriter(dates).field("open", c.open).field("resolved", c.resolved).done();
}

// Takes both lists as they stand: the cap, the removal of duplicates and the dropping of resolved
// drafts happen only in joined().
void fromJson(const Json::Value& json, SongConflicts& c, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    c.open = r.required<QList<ConflictDraft>>("open");
    c.resolved = r.required<QList<QUuid>>("resolved");
}

Json::Value toJson(const StudioSession& s, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("userID", s.userID)
        .field("email", s.email)
        .field("displayName", s.displayName)
        .field("isLocalDevelopment", s.isLocalDevelopment)
        .done();
}

// Each field is read as required, so a field added later in the same way would be asked of
// sessions written before it existed.
void fromJson(const Json::Value& json, StudioSession& s, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    s.userID = r.required<QUuid>("userID");
    s.email = r.required<QString>("email");
    s.displayName = r.required<QString>("displayName");
    s.isLocalDevelopment = r.required<bool>("isLocalDevelopment");
}

}  // namespace zoduze
