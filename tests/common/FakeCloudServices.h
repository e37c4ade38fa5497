/*
 * Plays the cloud for a workspace without a network. The factory holds the shared state, and the
 * review and collaboration services it makes keep a reference back to it and write into its lists,
 * so a test reads the factory to learn what was asked. Signing in is refused and no session is
 * restored. A ready-made configuration and a counter for account requests complete the set a
 * workspace test needs.
 */
#pragma once

#include "Sync/StudioCloudError.h"
#include "Sync/StudioCloudServices.h"

#include "common/InMemoryStudioRemoteAPI.h"
#include "common/ReadyFuture.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace zoduze::testing {

// The cloud as a workspace sees it, held in plain lists: every service the workspace makes records what it
// was asked, and every call completes before it returns. A service call fails with `failure` when one is set.
// The change listener is refused, so a workspace works on without one.
class FakeCloudServices final : public StudioCloudServiceFactory {
public:
    struct Invitation {
        QUuid songID;
        QString email;
        SongRole role;
    };
    struct Resolution {
        QUuid id;
        std::optional<QDateTime> resolvedAt;
    };

    // Every service made, of any kind.
    int servicesMade = 0;
    // One store serves every remote API handed out, so its content survives a second
    // makeRemoteAPI, and a test can fill it beforehand.
    std::shared_ptr<InMemoryStudioRemoteAPI> remote = std::make_shared<InMemoryStudioRemoteAPI>();
    QList<Invitation> invitations;
    QList<std::pair<QUuid, QUuid>> removals;  // song id, user id
    QList<QUuid> revokedLinks;
    QList<Resolution> resolutions;
    // The recording calls read this anew each time, so setting or clearing it in mid-test also
    // affects services that were made earlier. The remote API sees it only at the moment it is
    // made.
    std::exception_ptr failure;

    std::shared_ptr<StudioAuthService> makeAuthService(const StudioCloudConfiguration&) override
    {
        ++servicesMade;
        return std::make_shared<Account>();
    }
    std::shared_ptr<StudioRemoteAPI> makeRemoteAPI(StudioAuthService&) override
    {
        ++servicesMade;
        // failNextCall is used up by one call, so the first call on the remote fails and later
        // ones go through.
        if (failure) remote->failNextCall(failure);
        return remote;
    }
    std::shared_ptr<StudioReviewService> makeReviewService(const StudioCloudConfiguration&) override
    {
        ++servicesMade;
        return std::make_shared<Reviews>(*this);
    }
    std::shared_ptr<StudioCollaborationService> makeCollaborationService(const StudioCloudConfiguration&) override
    {
        ++servicesMade;
        return std::make_shared<Collaboration>(*this);
    }
    std::shared_ptr<StudioInvalidationService> makeInvalidationService(const StudioCloudConfiguration&) override
    {
        // Thrown straight from the factory instead of through a future, and before any counting,
        // so a refused listener does not show in `servicesMade`.
        throw StudioCloudError::notConfigured();
    }

private:
    class Account final : public StudioAuthService {
    public:
        QFuture<std::optional<StudioSession>> restoredSession() override
        {
            // Having no stored session is an ordinary answer, so this succeeds with an empty
            // optional instead of failing.
            return finishedFuture([] { return std::optional<StudioSession>(); });
        }
        QFuture<void> signUp(QString, QString) override { return refused<void>(); }
        QFuture<StudioSession> signIn(QString, QString) override { return refused<StudioSession>(); }
        QFuture<StudioSession> signInWithGoogle() override { return refused<StudioSession>(); }
        QFuture<StudioSession> consumeCallback(QUrl) override { return refused<StudioSession>(); }
        QFuture<void> signOut() override { return refused<void>(); }

    private:
        template <typename T>
        static QFuture<T> refused()
        {
            // The body only throws, so the return type has to be spelled out for the future to get
            // its T.
            return finishedFuture([]() -> T { throw StudioCloudError::notConfigured(); });
        }
    };

    class Reviews final : public StudioReviewService {
    public:
        explicit Reviews(FakeCloudServices& cloud)
            : m_cloud(cloud)
        {
        }
        QFuture<QList<ReviewFeedback>> feedback(QUuid) override
        {
            return finishedFuture([] { return QList<ReviewFeedback>(); });
        }
        QFuture<void> revoke(QUuid linkID) override
        {
            return finishedFuture([this, linkID] { m_cloud.revokedLinks.append(linkID); }, m_cloud.failure);
        }
        QFuture<void> setFeedbackResolved(QUuid id, std::optional<QDateTime> resolvedAt) override
        {
            return finishedFuture(
                [this, id, resolvedAt] {
                    m_cloud.resolutions.append({id, resolvedAt});
                },
                m_cloud.failure);
        }

    private:
        // The service writes through this reference, so the factory must outlive the services it
        // made.
        FakeCloudServices& m_cloud;
    };

    class Collaboration final : public StudioCollaborationService {
    public:
        explicit Collaboration(FakeCloudServices& cloud)
            : m_cloud(cloud)
        {
        }
        QFuture<StudioMember> invite(QUuid songID, QString email, SongRole role) override
        {
            return finishedFuture(
                [this, songID, email, role] {
                    m_cloud.invitations.append({songID, email, role});
                    return StudioMember{songID,
                                        QUuid::createUuid(),
                                        email.section(QLatin1Char('@'), 0, 0),
                                        email,
                                        role,
                                        QDateTime::currentDateTimeUtc()};
                },
                m_cloud.failure);
        }
        QFuture<void> remove(QUuid songID, QUuid userID) override
        {
            return finishedFuture(
                [this, songID, userID] {
                    m_cloud.removals.append({songID, userID});
                },
                m_cloud.failure);
        }

    private:
        FakeCloudServices& m_cloud;
    };
};

inline StudioCloudConfiguration fakeCloudConfiguration()
{
    return {QUrl(QStringLiteral("https://backend.example.com")), QStringLiteral("publishable-key"),
            StudioCloudConfiguration::signInRedirectURL(), QUrl(QStringLiteral("https://review.example.com/review"))};
}

// Counts the requests for a cloud account that `source` (a workspace model or a view) makes while it lives.
struct CloudAccountRequests {
    // The receiver of the connection. Qt cuts the connection when this object is destroyed, so a
    // source that outlives the counter no longer calls into it.
    QObject context;
    int count = 0;

    template <typename Source>
    explicit CloudAccountRequests(Source* source)
    {
        QObject::connect(source, &Source::cloudAccountRequested, &context, [this] { ++count; });
    }
};

}  // namespace zoduze::testing
