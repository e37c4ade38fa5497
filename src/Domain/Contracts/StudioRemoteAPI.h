#pragma once

#include "Domain/Contracts/SyncExchange.h"
#include "Domain/Review/Credits.h"
#include "Domain/Review/ReviewRecords.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// The cloud service. `idempotencyKey` names one queued change (the outbox item's id): a change pushed
// again after a failure arrives under the same key, and the service must not apply it twice.
class StudioRemoteAPI {
public:
    virtual ~StudioRemoteAPI() = default;

    // The songs changed after the given time; every song when it is absent.
    virtual QFuture<QList<RemoteSongEnvelope>> fetchSongs(std::optional<QDateTime> changedAfter) = 0;
    // A save refused because the service's copy has moved past `expectedRevision` is a `conflict` result
    // carrying that copy, not a failure.
    virtual QFuture<RemoteSaveResult> saveSong(const SongRecord& song, long long expectedRevision,
                                               QUuid idempotencyKey) = 0;
    // Uploads the take's audio from the local file `from` and records the take.
    virtual QFuture<SongTake> uploadTake(const SongTake& take, const QString& from, QUuid idempotencyKey) = 0;
    // Removes the take and its uploaded audio.
    virtual QFuture<void> deleteTake(const SongTake& take, QUuid idempotencyKey) = 0;
    virtual QFuture<SongVersion> createVersion(const SongVersion& version, QUuid idempotencyKey) = 0;
    virtual QFuture<Contributor> saveContributor(const Contributor& contributor, QUuid idempotencyKey) = 0;
    virtual QFuture<SplitProposal> publishSplitProposal(const SplitProposal& proposal, QUuid idempotencyKey) = 0;
    // Records the decision of the proposal's newest approval.
    virtual QFuture<SplitProposal> decideSplitProposal(const SplitProposal& proposal, QUuid idempotencyKey) = 0;
    virtual QFuture<ReviewLink> createReviewLink(QUuid songID, QUuid versionID, QDateTime expiresAt,
                                                 bool allowDownload) = 0;
};

}  // namespace zoduze
