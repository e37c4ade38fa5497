#include "Domain/Song/SongVersion.h"

namespace zoduze {

bool operator==(const SongVersion& a, const SongVersion& b)
{
    return a.id == b.id && a.songID == b.songID && Same::value(a.name, b.name)
        && Same::value(a.decisionNote, b.decisionNote) && a.sourceRevision == b.sourceRevision
        && a.document == b.document && a.selectedTakeIDs == b.selectedTakeIDs && a.createdBy == b.createdBy
        && a.createdAt == b.createdAt;
}

Json::Value toJson(const SongVersion& version, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", version.id)
        .field("songID", version.songID)
        .field("name", version.name)
        .field("decisionNote", version.decisionNote)
        .field("sourceRevision", version.sourceRevision)
        .field("document", version.document)
        .field("selectedTakeIDs", version.selectedTakeIDs)
        .field("createdBy", version.createdBy)
        .field("createdAt", version.createdAt)
        .done();
}

void fromJson(const Json::Value& json, SongVersion& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    SongVersion version;
    version.id = reader.required<QUuid>("id");
    version.songID = reader.required<QUuid>("songID");
    version.name = reader.required<QString>("name");
    version.decisionNote = reader.optional<QString>("decisionNote");
    version.sourceRevision = reader.required<long long>("sourceRevision");
    version.document = reader.required<ZoduzeSongDocumentV1>("document");
    version.selectedTakeIDs = reader.required<QList<QUuid>>("selectedTakeIDs");
    version.createdBy = reader.required<QUuid>("createdBy");
    version.createdAt = reader.required<QDateTime>("createdAt");
    out = std::move(version);
}

}  // namespace zoduze
