/*
 * Compares the two song payloads of the sync exchange and turns them into JSON objects and back.
 * Writer and reader name the same keys, so a key changed on one side only would leave stored
 * payloads unreadable on the other. The caller's date coding goes into both directions and has to
 * match between them.
 */
#include "Domain/Contracts/SyncExchange.h"

namespace zoduze {

bool operator==(const RemoteSongEnvelope& a, const RemoteSongEnvelope& b)
{
    return a.song == b.song && a.serverRevision == b.serverRevision && a.updatedAt == b.updatedAt;
}

bool operator==(const PendingSongSave& a, const PendingSongSave& b)
{
    // Two saves of the same song still differ when they started from another base document or
    // revision.
    return a.song == b.song && a.baseDocument == b.baseDocument && a.expectedRevision == b.expectedRevision;
}

Json::Value toJson(const RemoteSongEnvelope& envelope, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("song", envelope.song)
        .field("serverRevision", envelope.serverRevision)
        .field("updatedAt", envelope.updatedAt)
        .done();
}

Json::Value toJson(const PendingSongSave& save, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("song", save.song)
        .field("baseDocument", save.baseDocument)
        .field("expectedRevision", save.expectedRevision)
        .done();
}

void fromJson(const Json::Value& json, RemoteSongEnvelope& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    RemoteSongEnvelope envelope;
    envelope.song = reader.required<SongRecord>("song");
    envelope.serverRevision = reader.required<long long>("serverRevision");
    envelope.updatedAt = reader.required<QDateTime>("updatedAt");
    // `out` is assigned only after the last field is read, so an exception thrown part way leaves
    // the caller's value untouched.
    out = std::move(envelope);
}

void fromJson(const Json::Value& json, PendingSongSave& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    PendingSongSave save;
    save.song = reader.required<SongRecord>("song");
    save.baseDocument = reader.required<ZoduzeSongDocumentV1>("baseDocument");
    save.expectedRevision = reader.required<long long>("expectedRevision");
    out = std::move(save);
}

}  // namespace zoduze
