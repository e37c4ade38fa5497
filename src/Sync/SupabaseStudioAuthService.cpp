/*
 * Runs the account operations against a backend client, one after another on a serial executor.
 * Signing in by password, by callback link or through Google first establishes the client's
 * session and then fetches the account, whose answer becomes the `StudioSession` handed back.
 * Restoring takes the same second step, but only when the client already holds a session.
 */
#include "Sync/SupabaseStudioAuthService.h"

#include "Domain/Coding/Text.h"

namespace zoduze {

namespace {

// The answer of "current_studio_account"; keys it does not name are ignored.
struct AccountResponse {
    QUuid userID;
    QString email;
    QString displayName;
};

void fromJson(const Json::Value& json, AccountResponse& account, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    account.userID = r.required<QUuid>("user_id");
    account.email = r.required<QString>("email");
    account.displayName = r.required<QString>("display_name");
}

}  // namespace

// The client is built from the member because the parameter has been moved from by then. This
// relies on `m_configuration` being declared before `m_client`.
SupabaseStudioAuthService::SupabaseStudioAuthService(StudioCloudConfiguration configuration,
                                                     const BackendEnvironment& environment)
    : m_configuration(std::move(configuration))
    , m_client(m_configuration, environment)
{
}

// For example, "  Ana@Host " becomes "ana@host". Invitations use it too, so an address is spelled
// the same there as at sign-in.
QString SupabaseStudioAuthService::normalisedEmail(const QString& email)
{
    return Text::trimmedWhiteSpace(email).toLower();
}

// Blocks until the answer is in and throws if the call failed, so it belongs inside a task on the
// executor. It needs the client to be signed in already.
StudioSession SupabaseStudioAuthService::fetchAccount()
{
    const auto account = m_client.rpc<AccountResponse>(QStringLiteral("current_studio_account")).result();
    return {account.userID, account.email, account.displayName, false};
}

QFuture<std::optional<StudioSession>> SupabaseStudioAuthService::restoredSession()
{
    return m_executor.run([this]() -> std::optional<StudioSession> {
        try {
            if (!m_client.currentSession().result()) return std::nullopt;
            return fetchAccount();
        } catch (...) {
            // Whatever failed, the caller goes on with its local session; the stored one stays.
            return std::nullopt;
        }
    });
}

QFuture<StudioSession> SupabaseStudioAuthService::signIn(QString email, QString password)
{
    return m_executor.run([this, email, password] {
        m_client.signInWithPassword(normalisedEmail(email), password).result();
        return fetchAccount();
    });
}

QFuture<void> SupabaseStudioAuthService::signUp(QString email, QString password)
{
    // The service may sign the new account in at once; the account is still not fetched.
    return m_executor.run([this, email, password] { m_client.signUp(normalisedEmail(email), password).result(); });
}

QFuture<StudioSession> SupabaseStudioAuthService::signInWithGoogle()
{
    // The task returns the pending sign-in instead of waiting for it, which frees the executor at
    // once; waiting there would leave `consumeCallback` queued behind it. The continuation then
    // hops back to the executor, since it may run on whichever thread finished the sign-in. A
    // failed sign-in skips the fetch and reaches the caller through the last future.
    return m_executor.run([this] { return m_client.signInWithOAuth(QStringLiteral("google")); })
        .unwrap()
        .then([this](const BackendSession&) { return m_executor.run([this] { return fetchAccount(); }); })
        .unwrap();
}

QFuture<StudioSession> SupabaseStudioAuthService::consumeCallback(QUrl url)
{
    return m_executor.run([this, url] {
        m_client.exchangeCallback(url).result();
        return fetchAccount();
    });
}

QFuture<void> SupabaseStudioAuthService::signOut()
{
    return m_executor.run([this] { m_client.signOut().waitForFinished(); });
}

}  // namespace zoduze
