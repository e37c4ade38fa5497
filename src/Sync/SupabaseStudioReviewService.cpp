/*
 * Puts an id, and for comments a time, into a small parameter struct, turns it into JSON and calls
 * the matching procedure on the client it owns. Each operation blocks its executor until the
 * answer is in, and a failure leaves through the returned future.
 */
#include "Sync/SupabaseStudioReviewService.h"

namespace zoduze {

namespace {

struct SongParameters {
    QUuid targetSongID;
};

struct LinkParameters {
    QUuid targetReviewLinkID;
};

struct FeedbackParameters {
    QUuid targetFeedbackID;
    std::optional<QString> resolvedAt;  // left out when absent: a null would not reopen the comment
};

// The keys are the procedure's argument names, so they have to match the service's spelling
// exactly.
Json::Value toJson(const SongParameters& p)
{
    return ObjectWriter(BackendClient::dates).field("target_song_id", p.targetSongID).done();
}

Json::Value toJson(const LinkParameters& p)
{
    return ObjectWriter(BackendClient::dates).field("target_review_link_id", p.targetReviewLinkID).done();
}

Json::Value toJson(const FeedbackParameters& p)
{
    return ObjectWriter(BackendClient::dates)
        .field("target_feedback_id", p.targetFeedbackID)
        .field("resolved_at", p.resolvedAt)
        .done();
}

}  // namespace

SupabaseStudioReviewService::SupabaseStudioReviewService(const StudioCloudConfiguration& configuration,
                                                         const BackendEnvironment& environment)
    : m_client(configuration, environment)
{
}

QFuture<QList<ReviewFeedback>> SupabaseStudioReviewService::feedback(QUuid songID)
{
    return m_executor.run([this, songID] {
        // Encoded before the call, with the overload chosen by the struct's type.
        const Json::Value parameters = toJson(SongParameters{songID});
        return m_client.rpc<QList<ReviewFeedback>>(QStringLiteral("list_studio_review_feedback"), parameters).result();
    });
}

QFuture<void> SupabaseStudioReviewService::revoke(QUuid linkID)
{
    return m_executor.run([this, linkID] {
        const Json::Value parameters = toJson(LinkParameters{linkID});
        // The answer's content is dropped, but waiting still matters: it rethrows a failure, and
        // without it the future would finish before the link is revoked.
        m_client.rpc(QStringLiteral("revoke_studio_review_link"), parameters).waitForFinished();
    });
}

QFuture<void> SupabaseStudioReviewService::setFeedbackResolved(QUuid id, std::optional<QDateTime> resolvedAt)
{
    return m_executor.run([this, id, resolvedAt] {
        std::optional<QString> text;
        if (resolvedAt) text = Json::formatIso8601(*resolvedAt, false);
        const Json::Value parameters = toJson(FeedbackParameters{id, text});
        m_client.rpc(QStringLiteral("set_studio_feedback_resolved"), parameters).waitForFinished();
    });
}

}  // namespace zoduze
