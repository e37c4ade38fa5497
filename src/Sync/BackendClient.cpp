/*
 * Turns a session into JSON and back, words backend errors for the user, and forwards client
 * requests to the connection obtained from BackendConnection::shared. A request method passes that
 * connection's start a lambda holding the arguments by value, and returns the future that start
 * gives. The destructor and channel use the connection directly instead, one to give up a web
 * sign-in, the other to build a realtime channel.
 */
#include "Sync/BackendClient.h"

#include "Sync/SecretServiceKeychain.h"
#include "Sync/internal/BackendConnection.h"
#include "Sync/internal/RealtimeConnection.h"

namespace zoduze {

Json::Value toJson(const BackendSession& s, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("accessToken", s.accessToken)
        .field("refreshToken", s.refreshToken)
        .field("expiresAt", s.expiresAt)
        .field("userID", s.userID)
        .done();
}

// Reads the four keys toJson writes, all of them as required. A key renamed on one side only, or a
// different date coding, would keep a written session from being read back.
void fromJson(const Json::Value& json, BackendSession& s, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    s.accessToken = r.required<QString>("accessToken");
    s.refreshToken = r.required<QString>("refreshToken");
    s.expiresAt = r.required<QDateTime>("expiresAt");
    s.userID = r.required<QUuid>("userID");
}

// Only refused and invalidCallback carry their own text in m_text; the other kinds have fixed
// sentences. There is no default case, so a compiler that checks switches can point out a new kind
// without a sentence, which would otherwise end at the empty string below.
QString BackendError::message() const
{
    switch (kind()) {
    case Kind::unreachable:
        return QStringLiteral("The Studio service could not be reached. Check the connection and try again.");
    case Kind::refused: return m_text;
    case Kind::unreadable: return QStringLiteral("The Studio service returned an unexpected response.");
    case Kind::notSignedIn: return QStringLiteral("Sign in to use the Studio cloud.");
    case Kind::invalidCallback: return m_text;
    case Kind::signInReplaced: return QStringLiteral("This sign-in was replaced by a newer one.");
    case Kind::cannotOpenSignIn: return QStringLiteral("The sign-in page could not be opened.");
    }
    return {};
}

BackendEnvironment BackendEnvironment::system(std::function<bool(const QUrl&)> openURL)
{
    return {SecretServiceKeychain::shared(), std::move(openURL)};
}

BackendClient::BackendClient(const StudioCloudConfiguration& configuration, const BackendEnvironment& environment)
    : m_configuration(configuration)
    , m_connection(internal::BackendConnection::shared(configuration, environment))
{
}

BackendClient::~BackendClient()
{
    // Whoever waits for this client's web sign-in must not hear back after the client is gone.
    m_connection->abandonOAuth(this);
}

QFuture<std::optional<BackendSession>> BackendClient::currentSession()
{
    auto* c = m_connection.get();
    return c->start<std::optional<BackendSession>>([c] { return c->currentSession(); });
}

QFuture<BackendSession> BackendClient::signInWithPassword(QString email, QString password)
{
    auto* c = m_connection.get();
    return c->start<BackendSession>([c, email, password] { return c->signInWithPassword(email, password); });
}

// Unlike signInWithPassword, the result may hold no session, so a caller has to check the optional
// before using it.
QFuture<std::optional<BackendSession>> BackendClient::signUp(QString email, QString password)
{
    auto* c = m_connection.get();
    return c->start<std::optional<BackendSession>>([c, email, password] { return c->signUp(email, password); });
}

QFuture<BackendSession> BackendClient::signInWithOAuth(QString provider)
{
    auto* c = m_connection.get();
    // The client's own address marks the sign-in as its own. The destructor passes the same
    // pointer to abandonOAuth, so the two must stay alike.
    return c->start<BackendSession>([c, provider, owner = this] { return c->signInWithOAuth(provider, owner); });
}

QFuture<BackendSession> BackendClient::exchangeCallback(QUrl url)
{
    auto* c = m_connection.get();
    return c->start<BackendSession>([c, url] { return c->exchangeCallback(url); });
}

QFuture<void> BackendClient::signOut()
{
    auto* c = m_connection.get();
    return c->start<void>([c] { return c->signOut(); });
}

QFuture<Json::Value> BackendClient::rpc(QString name, Json::Value parameters)
{
    auto* c = m_connection.get();
    return c->start<Json::Value>([c, name, parameters] { return c->rpc(name, parameters); });
}

QFuture<void> BackendClient::upload(QString bucket, QString path, QString localFile, StorageUploadOptions options)
{
    auto* c = m_connection.get();
    return c->start<void>(
        [c, bucket, path, localFile, options] { return c->upload(bucket, path, localFile, options); });
}

QFuture<void> BackendClient::remove(QString bucket, QStringList paths)
{
    auto* c = m_connection.get();
    return c->start<void>([c, bucket, paths] { return c->remove(bucket, paths); });
}

QFuture<void> BackendClient::connectRealtime()
{
    auto* c = m_connection.get();
    // The return type is spelled out because a coroutine lambda cannot have it deduced. Nothing is
    // awaited inside: the task is done once open() has returned, which by itself does not tell the
    // caller that the realtime connection is up.
    return c->start<void>([c]() -> QCoro::Task<> {
        c->realtime().open();
        co_return;
    });
}

std::unique_ptr<RealtimeChannel> BackendClient::channel(const QString& name)
{
    // The caller owns the channel. It is built from m_connection itself, not from the bare pointer
    // that the request methods use.
    return std::make_unique<RealtimeChannel>(m_connection, name);
}

}  // namespace zoduze
