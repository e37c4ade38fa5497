#pragma once

#include "Domain/Contracts/StudioRemoteAPI.h"
#include "Domain/Review/ReviewRecords.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Sync/SyncRecords.h"
#include "Sync/BackendClient.h"
#include "Sync/StudioCloudConfiguration.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace zoduze {

// The cloud account: signing up, in and out. Every call runs on the service's own executor.
class StudioAuthService {
public:
    virtual ~StudioAuthService() = default;

    // The session kept from an earlier sign-in, if any. Never fails.
    virtual QFuture<std::optional<StudioSession>> restoredSession() = 0;
    virtual QFuture<void> signUp(QString email, QString password) = 0;
    virtual QFuture<StudioSession> signIn(QString email, QString password) = 0;
    virtual QFuture<StudioSession> signInWithGoogle() = 0;
    // Finishes a sign-in from the URL the browser hands back to the application.
    virtual QFuture<StudioSession> consumeCallback(QUrl url) = 0;
    virtual QFuture<void> signOut() = 0;
};

// Review links and the feedback that reviewers leave on the service.
class StudioReviewService {
public:
    virtual ~StudioReviewService() = default;

    virtual QFuture<QList<ReviewFeedback>> feedback(QUuid songID) = 0;
    virtual QFuture<void> revoke(QUuid linkID) = 0;
    // Sets the resolution time, or clears it when absent.
    virtual QFuture<void> setFeedbackResolved(QUuid id, std::optional<QDateTime> resolvedAt) = 0;
};

// The members of a song on the service.
class StudioCollaborationService {
public:
    virtual ~StudioCollaborationService() = default;

    virtual QFuture<StudioMember> invite(QUuid songID, QString email, SongRole role) = 0;
    virtual QFuture<void> remove(QUuid songID, QUuid userID) = 0;
};

// Change notices of a song and of its review feedback.
class StudioInvalidationService {
public:
    virtual ~StudioInvalidationService() = default;

    // Runs `onInvalidation` for each change of the song until the returned future is cancelled; the future
    // fails when the subscription does.
    virtual QFuture<void> watch(QUuid songID, std::function<QFuture<void>()> onInvalidation) = 0;
};

// Where the models get their cloud services from, so that tests can hand them their own. The remote API is
// built over the account's connection to the service.
class StudioCloudServiceFactory {
public:
    virtual ~StudioCloudServiceFactory() = default;

    virtual std::shared_ptr<StudioAuthService> makeAuthService(const StudioCloudConfiguration& configuration) = 0;
    virtual std::shared_ptr<StudioRemoteAPI> makeRemoteAPI(StudioAuthService& account) = 0;
    virtual std::shared_ptr<StudioReviewService> makeReviewService(const StudioCloudConfiguration& configuration) = 0;
    virtual std::shared_ptr<StudioCollaborationService>
    makeCollaborationService(const StudioCloudConfiguration& configuration) = 0;
    virtual std::shared_ptr<StudioInvalidationService>
    makeInvalidationService(const StudioCloudConfiguration& configuration) = 0;
};

// The system's own factory: the services over the desktop's keychain, the account's web sign-in shown by
// `openURL` (on the main thread; without one that sign-in fails). The services this build has no client
// for yet are refused with `StudioCloudError::notConfigured()`.
std::shared_ptr<StudioCloudServiceFactory> makeSystemCloudServiceFactory(std::function<bool(const QUrl&)> openURL = {});
// The same services in the surroundings given, such as a keychain of the tests' own.
std::shared_ptr<StudioCloudServiceFactory> makeCloudServiceFactory(BackendEnvironment environment);

}  // namespace zoduze
