#pragma once

#include "Foundation/SerialExecutor.h"
#include "Sync/BackendClient.h"
#include "Sync/StudioCloudServices.h"

namespace zoduze {

// The writer's cloud account: signs in with e-mail and password or with Google, finishes a sign-in from
// a callback link, asks for a new account, restores the stored sign-in and signs out. Every sign-in ends
// with the account fetch, which turns the service's account into the writer's session. An actor: its
// operations run on its own executor, except the wait for a web sign-in to come back, which must leave the
// executor free for the callback that ends it.
class SupabaseStudioAuthService final : public StudioAuthService {
public:
    SupabaseStudioAuthService(StudioCloudConfiguration configuration, const BackendEnvironment& environment);

    // The client through which the signed-in writer's further cloud work runs.
    BackendClient& client() { return m_client; }
    const StudioCloudConfiguration& configuration() const { return m_configuration; }

    QFuture<std::optional<StudioSession>> restoredSession() override;
    QFuture<StudioSession> signIn(QString email, QString password) override;
    QFuture<void> signUp(QString email, QString password) override;
    QFuture<StudioSession> signInWithGoogle() override;
    QFuture<StudioSession> consumeCallback(QUrl url) override;
    QFuture<void> signOut() override;

    // The e-mail as the service is asked with it: trimmed of white space and line breaks, lower-cased.
    static QString normalisedEmail(const QString& email);

private:
    // Asks the service for the signed-in writer's account.
    StudioSession fetchAccount();

    StudioCloudConfiguration m_configuration;
    BackendClient m_client;
    SerialExecutor m_executor{QStringLiteral("account")};
};

}  // namespace zoduze
