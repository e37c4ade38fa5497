#pragma once

#include "Domain/Contracts/StudioRemoteAPI.h"
#include "Foundation/SerialExecutor.h"
#include "Sync/BackendClient.h"

#include <memory>

namespace zoduze {

// The catalogue's changes pushed to the cloud service and the changed songs pulled from it, as the
// signed-in writer of `client`. Every operation is one remote procedure call, plus one storage step for a
// take's upload and removal; nothing is retried or kept here. An actor: the operations run on its own
// executor.
class SupabaseStudioRemoteAPI final : public StudioRemoteAPI {
public:
    explicit SupabaseStudioRemoteAPI(std::shared_ptr<BackendClient> client);

    QFuture<QList<RemoteSongEnvelope>> fetchSongs(std::optional<QDateTime> changedAfter) override;
    QFuture<RemoteSaveResult> saveSong(const SongRecord& song, long long expectedRevision,
                                       QUuid idempotencyKey) override;
    // Fails with `StudioCloudError::missingLocalAudio()` before anything is sent when `from` is no file.
    // The object goes to the take's path with upsert on, so a repeated upload replaces it.
    QFuture<SongTake> uploadTake(const SongTake& take, const QString& from, QUuid idempotencyKey) override;
    // Removes the audio at the path the service names for the deleted take, if it names one.
    QFuture<void> deleteTake(const SongTake& take, QUuid idempotencyKey) override;
    QFuture<SongVersion> createVersion(const SongVersion& version, QUuid idempotencyKey) override;
    QFuture<Contributor> saveContributor(const Contributor& contributor, QUuid idempotencyKey) override;
    QFuture<SplitProposal> publishSplitProposal(const SplitProposal& proposal, QUuid idempotencyKey) override;
    // Sends the signed-in writer's own newest decision: the service records whatever it receives as the
    // caller's, so another writer's approval must never go out under this account. Fails with
    // `StudioCloudError::malformedResponse()`, sending nothing, when the proposal holds none of theirs.
    QFuture<SplitProposal> decideSplitProposal(const SplitProposal& proposal, QUuid idempotencyKey) override;
    QFuture<ReviewLink> createReviewLink(QUuid songID, QUuid versionID, QDateTime expiresAt,
                                         bool allowDownload) override;

private:
    std::shared_ptr<BackendClient> m_client;
    SerialExecutor m_executor{QStringLiteral("remote API")};
};

}  // namespace zoduze
