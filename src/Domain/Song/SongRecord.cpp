/*
 * Builds, compares and queries song records and their decision notes, and turns both to and from
 * JSON. New records are meant to come through make, which turns empty lists into absent ones;
 * fromJson fills the fields directly and keeps what it reads. The two lookups therefore cope with
 * a list that is absent and with one that is empty.
 */
#include "Domain/Song/SongRecord.h"

namespace zoduze {

namespace {

// An absent list and an empty one are unequal as optionals, so folding the second into the first
// keeps two records without notes from comparing as different.
template <typename T>
std::optional<QList<T>> absentWhenEmpty(std::optional<QList<T>> list)
{
    if (list && list->isEmpty()) return std::nullopt;
    return list;
}

}  // namespace

QString displayName(SongStatus status)
{
    QString name = rawValue(status);
    // Relies on the raw value having at least one character, which holds for all the names listed
    // for SongStatus; `idea` becomes `Idea`.
    name[0] = name[0].toUpper();
    return name;
}

bool operator==(const SongDecisionNote& a, const SongDecisionNote& b)
{
    // The optional ids must agree in presence as well as value: a note on a section differs from
    // the same note on none.
    return a.id == b.id && Same::value(a.body, b.body) && a.createdAt == b.createdAt && a.createdBy == b.createdBy
        && a.sectionID == b.sectionID && a.lineID == b.lineID;
}

bool operator==(const SongRecord& a, const SongRecord& b)
{
    // Every field counts, including revision and lastOpenedAt, so a record that was merely opened
    // again is unequal to its earlier copy. Ids come first and settle most comparisons of
    // different songs before the document is reached.
    return a.id == b.id && a.ownerID == b.ownerID && Same::value(a.title, b.title) && a.status == b.status
        && Same::value(a.tags, b.tags) && a.currentRole == b.currentRole && a.createdAt == b.createdAt
        && a.updatedAt == b.updatedAt && a.lastOpenedAt == b.lastOpenedAt && a.document == b.document
        && a.revision == b.revision && a.provenance == b.provenance && a.decisionNotes == b.decisionNotes
        && a.attachedIdeas == b.attachedIdeas && a.songwritingSessions == b.songwritingSessions;
}

SongRecord SongRecord::make(QUuid id, QUuid ownerID, QString title, SongStatus status, QStringList tags,
                            SongRole currentRole, QDateTime createdAt, QDateTime updatedAt, QDateTime lastOpenedAt,
                            ZoduzeSongDocumentV1 document, long long revision, std::optional<SongProvenance> provenance,
                            std::optional<QList<SongDecisionNote>> decisionNotes,
                            std::optional<QList<SongIdeaReference>> attachedIdeas,
                            std::optional<QList<SongwritingSession>> songwritingSessions)
{
    // Starts from a default record and names each field, so the order of the parameters does not
    // depend on the order of the declaration.
    SongRecord record;
    record.id = id;
    record.ownerID = ownerID;
    record.title = std::move(title);
    record.status = status;
    record.tags = std::move(tags);
    record.currentRole = currentRole;
    record.createdAt = std::move(createdAt);
    record.updatedAt = std::move(updatedAt);
    record.lastOpenedAt = std::move(lastOpenedAt);
    record.document = std::move(document);
    record.revision = revision;
    record.provenance = std::move(provenance);
    // Only the three lists are normalised; title, tags, dates and document are stored as given.
    record.decisionNotes = absentWhenEmpty(std::move(decisionNotes));
    record.attachedIdeas = absentWhenEmpty(std::move(attachedIdeas));
    record.songwritingSessions = absentWhenEmpty(std::move(songwritingSessions));
    return record;
}

std::optional<SongDecisionNote> SongRecord::latestDecisionNote() const
{
    // Guards first() below, which must not be called on an empty list; a decoded record can hold
    // one.
    if (!decisionNotes || decisionNotes->isEmpty()) return std::nullopt;
    const SongDecisionNote* latest = &decisionNotes->first();
    for (const SongDecisionNote& note : *decisionNotes) {
        // The strict comparison keeps the earlier entry on a tie: with notes made at 3, 5 and 5,
        // the second is returned.
        if (note.createdAt > latest->createdAt) latest = &note;
    }
    return *latest;
}

std::optional<SongwritingSession> SongRecord::activeSongwritingSession() const
{
    if (!songwritingSessions) return std::nullopt;
    // Searches from the end, so if several sessions are still open the one furthest back in the
    // list wins, whatever their start times.
    for (auto it = songwritingSessions->crbegin(); it != songwritingSessions->crend(); ++it) {
        if (!it->endedAt) return *it;
    }
    return std::nullopt;
}

Json::Value toJson(const SongDecisionNote& n, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", n.id)
        .field("body", n.body)
        .field("createdAt", n.createdAt)
        .field("createdBy", n.createdBy)
        .field("sectionID", n.sectionID)
        .field("lineID", n.lineID)
        .done();
}

void fromJson(const Json::Value& json, SongDecisionNote& n, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    // The id, body and date are required; author, section and line may be missing, as a note can
    // concern the song as a whole.
    n.id = r.required<QUuid>("id");
    n.body = r.required<QString>("body");
    n.createdAt = r.required<QDateTime>("createdAt");
    n.createdBy = r.optional<QUuid>("createdBy");
    n.sectionID = r.optional<QUuid>("sectionID");
    n.lineID = r.optional<QUuid>("lineID");
}

Json::Value toJson(const SongRecord& s, const Json::DateCoding& dates)
{
    // The keys are the stored form of the record: renaming one here without its twin in fromJson
    // breaks reading back.
    return ObjectWriter(dates)
        .field("id", s.id)
        .field("ownerID", s.ownerID)
        .field("title", s.title)
        .field("status", s.status)
        .field("tags", s.tags)
        .field("currentRole", s.currentRole)
        .field("createdAt", s.createdAt)
        .field("updatedAt", s.updatedAt)
        .field("lastOpenedAt", s.lastOpenedAt)
        .field("document", s.document)
        .field("revision", s.revision)
        .field("provenance", s.provenance)
        .field("decisionNotes", s.decisionNotes)
        .field("attachedIdeas", s.attachedIdeas)
        .field("songwritingSessions", s.songwritingSessions)
        .done();
}

void fromJson(const Json::Value& json, SongRecord& s, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    s.id = r.required<QUuid>("id");
    s.ownerID = r.required<QUuid>("ownerID");
    s.title = r.required<QString>("title");
    s.status = r.required<SongStatus>("status");
    s.tags = r.required<QList<QString>>("tags");
    s.currentRole = r.required<SongRole>("currentRole");
    s.createdAt = r.required<QDateTime>("createdAt");
    s.updatedAt = r.required<QDateTime>("updatedAt");
    s.lastOpenedAt = r.required<QDateTime>("lastOpenedAt");
    s.document = r.required<ZoduzeSongDocumentV1>("document");
    s.revision = r.required<long long>("revision");
    s.provenance = r.optional<SongProvenance>("provenance");
    // An empty list is kept as read and not folded into an absent one, so a decoded record can
    // differ from one built by make out of the same values.
    s.decisionNotes = r.optional<QList<SongDecisionNote>>("decisionNotes");
    s.attachedIdeas = r.optional<QList<SongIdeaReference>>("attachedIdeas");
    s.songwritingSessions = r.optional<QList<SongwritingSession>>("songwritingSessions");
}

}  // namespace zoduze
