#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Review/Credits.h"
#include "Domain/Review/ReviewRecords.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"
#include "Domain/Sync/SyncRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One song project in memory: the song and everything that belongs to it. The record interprets
// nothing and validates nothing; package files store its parts separately and rebuild it.
namespace zoduze {

inline constexpr long long zoduzeProjectSchemaVersion = 1;

// A further file attached to a project; no part of the program resolves or re-checks it.
struct ZoduzeProjectAttachment {
    QUuid id;
    QString displayName;
    QString relativePath;
    QString mediaType;
    long long byteCount = 0;
    QString sha256;
    QDateTime createdAt;

    friend bool operator==(const ZoduzeProjectAttachment&, const ZoduzeProjectAttachment&);
};

// Cloud-sync bookkeeping; only decoded, compared, stored with a package and dropped by duplication.
struct ZoduzeProjectSyncMetadata {
    std::optional<QUuid> remoteProjectID;
    long long localRevision = 0;
    std::optional<long long> lastSyncedRevision;
    std::optional<QString> lastSyncedManifestHash;
    std::optional<QDateTime> lastSyncedAt;

    friend bool operator==(const ZoduzeProjectSyncMetadata&, const ZoduzeProjectSyncMetadata&);
};

struct ZoduzeProjectV1 {
    long long schemaVersion = zoduzeProjectSchemaVersion;
    QUuid projectID;
    SongRecord song;
    QList<SongVersion> versions;
    QList<SongTake> takes;
    QList<Contributor> contributors;
    QList<SplitProposal> splitProposals;
    QList<ReviewFeedback> feedback;
    QList<ZoduzeProjectAttachment> attachments;
    std::optional<ZoduzeProjectSyncMetadata> syncMetadata;
    // The song's conflict drafts, so that another machine shows the same ones; written only when there are any.
    SongConflicts conflicts;

    // Every field as given, except that an absent project id becomes the song's id. A given id is kept
    // even when it differs from the song's.
    static ZoduzeProjectV1 make(long long schemaVersion, std::optional<QUuid> projectID, SongRecord song,
                                QList<SongVersion> versions = {}, QList<SongTake> takes = {},
                                QList<Contributor> contributors = {}, QList<SplitProposal> splitProposals = {},
                                QList<ReviewFeedback> feedback = {}, QList<ZoduzeProjectAttachment> attachments = {},
                                std::optional<ZoduzeProjectSyncMetadata> syncMetadata = std::nullopt,
                                SongConflicts conflicts = {});

    // The project's identity in lists: its project id, read on every access.
    QUuid id() const { return projectID; }

    friend bool operator==(const ZoduzeProjectV1&, const ZoduzeProjectV1&);
};

Json::Value toJson(const ZoduzeProjectAttachment&, const Json::DateCoding& = {});
Json::Value toJson(const ZoduzeProjectSyncMetadata&, const Json::DateCoding& = {});
Json::Value toJson(const ZoduzeProjectV1&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, ZoduzeProjectAttachment&, const Json::DateCoding&);
void fromJson(const Json::Value&, ZoduzeProjectSyncMetadata&, const Json::DateCoding&);
// The schema version is read as stored and not compared with the current one; no key has a default.
void fromJson(const Json::Value&, ZoduzeProjectV1&, const Json::DateCoding&);

}  // namespace zoduze
