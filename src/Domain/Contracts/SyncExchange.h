#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/ZoduzeSongDocument.h"

#include <QDateTime>

namespace zoduze {

// A song as the cloud service holds it.
struct RemoteSongEnvelope {
    SongRecord song;
    long long serverRevision = 0;
    QDateTime updatedAt;

    friend bool operator==(const RemoteSongEnvelope&, const RemoteSongEnvelope&);
};

// The payload of a queued song save: the song as saved, and the document and revision the catalogue held
// before, which are the common base when the service refuses the save and the two copies must be merged.
struct PendingSongSave {
    SongRecord song;
    ZoduzeSongDocumentV1 baseDocument;
    long long expectedRevision = 0;

    friend bool operator==(const PendingSongSave&, const PendingSongSave&);
};

// What pushing one song gave: the copy now held, or the service's newer copy that the push did not replace.
struct RemoteSaveResult {
    enum class Kind { saved, conflict };

    Kind kind = Kind::saved;
    RemoteSongEnvelope envelope;

    static RemoteSaveResult saved(RemoteSongEnvelope envelope) { return {Kind::saved, std::move(envelope)}; }
    static RemoteSaveResult conflict(RemoteSongEnvelope envelope) { return {Kind::conflict, std::move(envelope)}; }

    friend bool operator==(const RemoteSaveResult&, const RemoteSaveResult&) = default;
};

// The counts of one sync pass.
struct SyncReport {
    long long uploaded = 0;
    long long downloaded = 0;
    long long conflicts = 0;
    long long failed = 0;

    friend bool operator==(const SyncReport&, const SyncReport&) = default;
};

Json::Value toJson(const RemoteSongEnvelope&, const Json::DateCoding& = {});
Json::Value toJson(const PendingSongSave&, const Json::DateCoding& = {});

void fromJson(const Json::Value&, RemoteSongEnvelope&, const Json::DateCoding&);
void fromJson(const Json::Value&, PendingSongSave&, const Json::DateCoding&);

}  // namespace zoduze
