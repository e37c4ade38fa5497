/*
 * Compares a song's source idea and its attached ideas, and turns both to and from JSON. Each
 * toJson has a fromJson that reads the same keys, so a field added to one of the structs has to be
 * added to its comparison, its writer and its reader together.
 */
#include "Domain/Song/SongProvenance.h"

namespace zoduze {

bool operator==(const SongProvenance& a, const SongProvenance& b)
{
    // The text goes through Same::value, while the id and the dates use plain ==.
    return a.sourceIdeaID == b.sourceIdeaID && a.sourceIdeaCreatedAt == b.sourceIdeaCreatedAt
        && a.convertedAt == b.convertedAt && Same::value(a.originalText, b.originalText);
}

bool operator==(const SongIdeaReference& a, const SongIdeaReference& b)
{
    // The asset ids are compared as a list, so the same ids in another order make two references
    // unequal.
    return a.id == b.id && a.ideaID == b.ideaID && a.ideaCreatedAt == b.ideaCreatedAt && a.attachedAt == b.attachedAt
        && a.includedText == b.includedText && a.includedAudioAssetIDs == b.includedAudioAssetIDs;
}

Json::Value toJson(const SongProvenance& p, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("sourceIdeaID", p.sourceIdeaID)
        .field("sourceIdeaCreatedAt", p.sourceIdeaCreatedAt)
        .field("convertedAt", p.convertedAt)
        .field("originalText", p.originalText)
        .done();
}

void fromJson(const Json::Value& json, SongProvenance& p, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    // Fields are assigned straight into `p`, in order: should a read throw, the ones before it
    // have already been replaced.
    p.sourceIdeaID = r.required<QUuid>("sourceIdeaID");
    p.sourceIdeaCreatedAt = r.required<QDateTime>("sourceIdeaCreatedAt");
    p.convertedAt = r.required<QDateTime>("convertedAt");
    p.originalText = r.required<QString>("originalText");
}

Json::Value toJson(const SongIdeaReference& i, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", i.id)
        .field("ideaID", i.ideaID)
        .field("ideaCreatedAt", i.ideaCreatedAt)
        .field("attachedAt", i.attachedAt)
        .field("includedText", i.includedText)
        .field("includedAudioAssetIDs", i.includedAudioAssetIDs)
        .done();
}

void fromJson(const Json::Value& json, SongIdeaReference& i, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    i.id = r.required<QUuid>("id");
    i.ideaID = r.required<QUuid>("ideaID");
    i.ideaCreatedAt = r.required<QDateTime>("ideaCreatedAt");
    i.attachedAt = r.required<QDateTime>("attachedAt");
    i.includedText = r.required<bool>("includedText");
    // Read as required, so a reference without audio is expected to carry the key with an empty
    // list.
    i.includedAudioAssetIDs = r.required<QList<QUuid>>("includedAudioAssetIDs");
}

}  // namespace zoduze
