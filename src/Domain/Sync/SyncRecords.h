#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Song/ZoduzeSongDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// What a queued change asks the cloud to do.
enum class OutboxOperation {
    upsertSong,
    saveDocument,
    uploadTake,
    deleteTake,
    createVersion,
    updateContributor,
    publishSplitProposal,
    decideSplitProposal,
};

template <>
struct EnumTexts<OutboxOperation> {
    static constexpr std::array names{"upsertSong",           "saveDocument",       "uploadTake",
                                      "deleteTake",           "createVersion",      "updateContributor",
                                      "publishSplitProposal", "decideSplitProposal"};
};

// One change queued for the cloud. `id` doubles as the push's idempotency key, so a retry reaches the
// service under the same key.
struct OutboxItem {
    QUuid id;
    QUuid aggregateID;
    OutboxOperation operation = OutboxOperation::saveDocument;
    QByteArray payload;  // UTF-8 JSON of the record the operation concerns
    long long attempts = 0;
    QDateTime nextAttemptAt;
    QDateTime createdAt;

    friend bool operator==(const OutboxItem&, const OutboxItem&);
};

enum class MergeConflictKind { sameLine, sectionOrder, deletedAndEdited, metadata };

template <>
struct EnumTexts<MergeConflictKind> {
    static constexpr std::array names{"sameLine", "sectionOrder", "deletedAndEdited", "metadata"};
};

// One difference that the three-way merge could not settle.
struct MergeConflict {
    QUuid id;
    MergeConflictKind kind = MergeConflictKind::sameLine;
    std::optional<QUuid> sectionID;
    std::optional<QUuid> lineID;
    std::optional<QString> localText;
    std::optional<QString> remoteText;

    friend bool operator==(const MergeConflict&, const MergeConflict&);
};

// A refused song save kept with both documents until the writer picks a side.
struct ConflictDraft {
    QUuid id;
    QUuid songID;
    long long baseRevision = 0;
    ZoduzeSongDocumentV1 localDocument;
    ZoduzeSongDocumentV1 remoteDocument;
    QList<MergeConflict> conflicts;
    QDateTime createdAt;

    friend bool operator==(const ConflictDraft&, const ConflictDraft&);
};

// A song's conflict drafts as its package carries them from one machine to another: those still waiting for the
// writer, and the ids of those resolved lately, so that a draft resolved on either machine goes on the other too.
struct SongConflicts {
    // As many resolutions as a package carries: far more than a writer resolves between two deliveries of a sync.
    static constexpr qsizetype resolvedLength = 64;

    // In id order.
    QList<ConflictDraft> open;
    // Newest first.
    QList<QUuid> resolved;

    bool isEmpty() const { return open.isEmpty() && resolved.isEmpty(); }
    // What both sides hold as one: every draft either holds that neither resolved, and every resolution of either
    // (the newest `resolvedLength`), `ours` first.
    static SongConflicts joined(const SongConflicts& ours, const SongConflicts& theirs);

    friend bool operator==(const SongConflicts&, const SongConflicts&);
};

// The current writer: a signed-in account, or the local writer.
struct StudioSession {
    QUuid userID;
    QString email;
    QString displayName;
    bool isLocalDevelopment = false;

    friend bool operator==(const StudioSession&, const StudioSession&);
};

Json::Value toJson(const OutboxItem&, const Json::DateCoding& = {});
Json::Value toJson(const MergeConflict&, const Json::DateCoding& = {});
Json::Value toJson(const ConflictDraft&, const Json::DateCoding& = {});
Json::Value toJson(const SongConflicts&, const Json::DateCoding& = {});
Json::Value toJson(const StudioSession&, const Json::DateCoding& = {});

void fromJson(const Json::Value&, OutboxItem&, const Json::DateCoding&);
void fromJson(const Json::Value&, MergeConflict&, const Json::DateCoding&);
void fromJson(const Json::Value&, ConflictDraft&, const Json::DateCoding&);
void fromJson(const Json::Value&, SongConflicts&, const Json::DateCoding&);
void fromJson(const Json::Value&, StudioSession&, const Json::DateCoding&);

}  // namespace zoduze
