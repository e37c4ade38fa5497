/*
 * Turns each catalogue operation into a parameter struct, encodes it as JSON and calls the
 * procedure of that name through the client. The inputs are captured by value, because the work
 * runs on the executor when the caller's references may be gone. Inside the executor an operation
 * blocks until its answer is in, which keeps its steps in order. A step that throws ends the
 * operation, and the failure reaches the caller through the returned future.
 */
#include "Sync/SupabaseStudioRemoteAPI.h"

#include "Sync/StudioCloudError.h"
#include "Sync/internal/RemoteProcedurePayloads.h"

#include <QFileInfo>

namespace zoduze {

using namespace internal;

namespace {

// The unqualified toJson is picked by the type of the struct, so a new parameter struct needs an
// overload of its own. The client's date format applies to whatever dates the struct holds.
Json::Value parameters(const auto& value)
{
    return toJson(value, BackendClient::dates);
}

}  // namespace

SupabaseStudioRemoteAPI::SupabaseStudioRemoteAPI(std::shared_ptr<BackendClient> client)
    : m_client(std::move(client))
{
}

QFuture<QList<RemoteSongEnvelope>> SupabaseStudioRemoteAPI::fetchSongs(std::optional<QDateTime> changedAfter)
{
    return m_executor.run([this, changedAfter] {
        PullParameters pull;
        // Set only when a time is given; otherwise the parameter keeps its initial value.
        if (changedAfter) pull.changedAfter = parameterDate(*changedAfter);
        return m_client->rpc<QList<RemoteSongEnvelope>>(QStringLiteral("pull_studio_changes"), parameters(pull))
            .result();
    });
}

QFuture<RemoteSaveResult> SupabaseStudioRemoteAPI::saveSong(const SongRecord& song, long long expectedRevision,
                                                            QUuid idempotencyKey)
{
    return m_executor.run([this, song, expectedRevision, idempotencyKey] {
        const SaveParameters save{song.id, expectedRevision, idempotencyKey, song};
        const auto response =
            m_client->rpc<SaveResponse>(QStringLiteral("save_studio_song"), parameters(save)).result();
        // Any status other than saved counts as a conflict, an unknown one included. Both results
        // carry the envelope the service sent back.
        return response.status == u"saved" ? RemoteSaveResult::saved(response.envelope)
                                           : RemoteSaveResult::conflict(response.envelope);
    });
}

QFuture<SongTake> SupabaseStudioRemoteAPI::uploadTake(const SongTake& take, const QString& from, QUuid idempotencyKey)
{
    return m_executor.run([this, take, from, idempotencyKey] {
        if (!QFileInfo(from).isFile()) throw StudioCloudError::missingLocalAudio();
        const QString path = takeObjectPath(take);
        StorageUploadOptions options;
        options.contentType = take.mimeType;
        options.upsert = true;
        // Waiting also rethrows a failed upload, so the take is not recorded before its audio is
        // stored. If the procedure below fails, the object stays at its path and a later upload
        // replaces it.
        m_client->upload(audioBucket, path, from, options).waitForFinished();

        // The caller's take stays as it was. The path and state are set on a copy, and the future
        // yields the record the service returns, not this copy.
        SongTake uploaded = take;
        uploaded.remotePath = path;
        uploaded.uploadState = TakeUploadState::synced;
        const TakeParameters record{uploaded, idempotencyKey};
        return m_client->rpc<SongTake>(QStringLiteral("save_studio_take"), parameters(record)).result();
    });
}

QFuture<void> SupabaseStudioRemoteAPI::deleteTake(const SongTake& take, QUuid idempotencyKey)
{
    return m_executor.run([this, take, idempotencyKey] {
        const DeleteTakeParameters deletion{take.id, idempotencyKey};
        // The procedure comes first, because its answer names the object to remove. When the
        // removal fails, the whole operation fails although the procedure has already gone
        // through.
        const auto response =
            m_client->rpc<DeletedTakeResponse>(QStringLiteral("delete_studio_take"), parameters(deletion)).result();
        // Only the path the service names is removed: the take's own may be stale or someone else's.
        if (response.remotePath && !response.remotePath->isEmpty())
            m_client->remove(audioBucket, {*response.remotePath}).waitForFinished();
    });
}

QFuture<SongVersion> SupabaseStudioRemoteAPI::createVersion(const SongVersion& version, QUuid idempotencyKey)
{
    return m_executor.run([this, version, idempotencyKey] {
        const VersionParameters record{version, idempotencyKey};
        return m_client->rpc<SongVersion>(QStringLiteral("create_studio_version"), parameters(record)).result();
    });
}

QFuture<Contributor> SupabaseStudioRemoteAPI::saveContributor(const Contributor& contributor, QUuid idempotencyKey)
{
    return m_executor.run([this, contributor, idempotencyKey] {
        const ContributorParameters record{contributor, idempotencyKey};
        return m_client->rpc<Contributor>(QStringLiteral("save_studio_contributor"), parameters(record)).result();
    });
}

QFuture<SplitProposal> SupabaseStudioRemoteAPI::publishSplitProposal(const SplitProposal& proposal,
                                                                     QUuid idempotencyKey)
{
    return m_executor.run([this, proposal, idempotencyKey] {
        // Only these fields go out; the approvals held in the proposal are not part of a
        // publication.
        const ProposalParameters record{proposal.id, proposal.songID, proposal.entries, proposal.proposalHash,
                                        idempotencyKey};
        return m_client->rpc<SplitProposal>(QStringLiteral("publish_studio_split_proposal"), parameters(record))
            .result();
    });
}

QFuture<SplitProposal> SupabaseStudioRemoteAPI::decideSplitProposal(const SplitProposal& proposal, QUuid idempotencyKey)
{
    return m_executor.run([this, proposal, idempotencyKey] {
        const auto session = m_client->currentSession().result();
        if (!session) throw BackendError::notSignedIn();
        // The newest of the writer's own approvals; of equally new ones, the first in the list.
        const SplitApproval* newest = nullptr;
        // The pointer stays valid because it points into the captured copy of the proposal. With
        // own approvals at 10:00, 12:00 and 12:00 the second is kept, since the comparison is
        // strict.
        for (const SplitApproval& approval : proposal.approvals) {
            if (approval.userID != session->userID) continue;
            if (!newest || newest->decidedAt < approval.decidedAt) newest = &approval;
        }
        if (!newest) throw StudioCloudError::malformedResponse();
        const ProposalDecisionParameters decision{proposal.id, rawValue(newest->decision), idempotencyKey,
                                                  newest->note};
        return m_client->rpc<SplitProposal>(QStringLiteral("decide_studio_split_proposal"), parameters(decision))
            .result();
    });
}

QFuture<ReviewLink> SupabaseStudioRemoteAPI::createReviewLink(QUuid songID, QUuid versionID, QDateTime expiresAt,
                                                              bool allowDownload)
{
    return m_executor.run([this, songID, versionID, expiresAt, allowDownload] {
        // Unlike the other writing calls, this one carries no idempotency key, so nothing in the
        // request marks a repeat as the same link.
        const ReviewParameters link{songID, versionID, parameterDate(expiresAt), allowDownload};
        return m_client->rpc<ReviewLink>(QStringLiteral("create_studio_review_link"), parameters(link)).result();
    });
}

}  // namespace zoduze
