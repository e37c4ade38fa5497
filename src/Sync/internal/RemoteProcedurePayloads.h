#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Contracts/SyncExchange.h"
#include "Domain/Review/Credits.h"
#include "Domain/Review/ReviewRecords.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The parameter objects and answers of the service's remote procedures. A parameter object is only
// written and an answer only read; each holds exactly the keys named here (snake case, matched exactly),
// an absent optional leaves its key out, and records inside them are written with the client's record
// dates.
namespace zoduze::internal {

// The bucket that keeps the takes' audio.
inline const QString audioBucket = QStringLiteral("studio_audio");

// "<SONG>/<TAKE>-<file name>" in the audio bucket. The file name is the take's, except that "/", "\" and
// control characters become "-": a name must never move the object into another folder.
QString takeObjectPath(const SongTake& take);

// Dates that a service puts into a parameter itself: whole seconds in UTC with "Z".
QString parameterDate(const QDateTime& date);

struct PullParameters {
    std::optional<QString> changedAfter;
};

struct SaveParameters {
    QUuid targetSongID;
    long long expectedRevision = 0;
    QUuid idempotencyKey;
    SongRecord songPayload;
};

// Only the exact status "saved" is a save; any other text is a conflict.
struct SaveResponse {
    QString status;
    RemoteSongEnvelope envelope;
};

struct TakeParameters {
    SongTake takePayload;
    QUuid idempotencyKey;
};

struct DeleteTakeParameters {
    QUuid targetTakeID;
    QUuid idempotencyKey;
};

struct DeletedTakeResponse {
    std::optional<QString> remotePath;  // the one camel-case key of the service's answers
};

struct VersionParameters {
    SongVersion versionPayload;
    QUuid idempotencyKey;
};

struct ContributorParameters {
    Contributor contributorPayload;
    QUuid idempotencyKey;
};

struct ProposalParameters {
    QUuid targetProposalID;
    QUuid targetSongID;
    QList<SplitEntry> entriesPayload;
    QString expectedProposalHash;
    QUuid idempotencyKey;
};

struct ProposalDecisionParameters {
    QUuid targetProposalID;
    QString targetDecision;  // "approved" or "declined"
    QUuid idempotencyKey;
    std::optional<QString> decisionNote;
};

struct ReviewParameters {
    QUuid targetSongID;
    QUuid targetVersionID;
    QString expiresAt;
    bool allowDownload = false;
};

struct InviteParameters {
    QUuid targetSongID;
    QString inviteEmail;
    QString invitedRole;
};

struct RemoveParameters {
    QUuid targetSongID;
    QUuid targetUserID;
};

struct MemberResponse {
    QUuid songID;
    QUuid userID;
    QString displayName;
    QString email;
    SongRole role = SongRole::viewer;
    QDateTime joinedAt;
};

Json::Value toJson(const PullParameters&, const Json::DateCoding&);
Json::Value toJson(const SaveParameters&, const Json::DateCoding&);
Json::Value toJson(const TakeParameters&, const Json::DateCoding&);
Json::Value toJson(const DeleteTakeParameters&, const Json::DateCoding&);
Json::Value toJson(const VersionParameters&, const Json::DateCoding&);
Json::Value toJson(const ContributorParameters&, const Json::DateCoding&);
Json::Value toJson(const ProposalParameters&, const Json::DateCoding&);
Json::Value toJson(const ProposalDecisionParameters&, const Json::DateCoding&);
Json::Value toJson(const ReviewParameters&, const Json::DateCoding&);
Json::Value toJson(const InviteParameters&, const Json::DateCoding&);
Json::Value toJson(const RemoveParameters&, const Json::DateCoding&);

void fromJson(const Json::Value&, SaveResponse&, const Json::DateCoding&);
void fromJson(const Json::Value&, DeletedTakeResponse&, const Json::DateCoding&);
void fromJson(const Json::Value&, MemberResponse&, const Json::DateCoding&);

}  // namespace zoduze::internal
