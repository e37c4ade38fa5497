#pragma once

#include "Foundation/SerialExecutor.h"
#include "Sync/BackendClient.h"
#include "Sync/StudioCloudServices.h"

namespace zoduze {

// The writer's side of cloud review: lists the reviewers' comments on a song, revokes a review link and
// marks a comment resolved or open again, each with one remote procedure call. An actor over its own
// client; failures come back unchanged from the client, and nothing is retried.
class SupabaseStudioReviewService final : public StudioReviewService {
public:
    SupabaseStudioReviewService(const StudioCloudConfiguration& configuration, const BackendEnvironment& environment);

    BackendClient& client() { return m_client; }

    // In the service's order. One comment that does not decode fails the whole list.
    QFuture<QList<ReviewFeedback>> feedback(QUuid songID) override;
    QFuture<void> revoke(QUuid linkID) override;
    // The time goes out in UTC with whole seconds; without one the comment is open again.
    QFuture<void> setFeedbackResolved(QUuid id, std::optional<QDateTime> resolvedAt) override;

private:
    BackendClient m_client;
    SerialExecutor m_executor{QStringLiteral("review")};
};

}  // namespace zoduze
