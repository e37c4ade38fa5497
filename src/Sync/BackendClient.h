#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Foundation/KindedError.h"
#include "Sync/Keychain.h"
#include "Sync/RealtimeChannel.h"
#include "Sync/StudioCloudConfiguration.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace zoduze {

namespace internal {
class BackendConnection;
}

// The tokens of a signed-in writer as the service issued them. `expiresAt` is the access token's end on
// this machine's clock.
struct BackendSession {
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;
    QUuid userID;
};
Json::Value toJson(const BackendSession&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, BackendSession&, const Json::DateCoding&);

// A failure of the cloud service or of the way to it. A refusal of the service carries the service's own
// sentence.
class BackendError : public KindedError<BackendError> {
public:
    enum class Kind {
        unreachable,       // no answer: offline, refused connection, time-out
        refused,           // the service answered with an error
        unreadable,        // an answer that is not what the call expects
        notSignedIn,       // the call needs a session and there is none
        invalidCallback,   // a sign-in link that this client does not accept
        signInReplaced,    // a newer sign-in took the place of this one
        cannotOpenSignIn,  // the sign-in page could not be shown
    };

    static BackendError unreachable(QString detail) { return {Kind::unreachable, std::move(detail)}; }
    static BackendError refused(int status, QString code, QString message)
    {
        BackendError error(Kind::refused, std::move(message));
        error.m_status = status;
        error.m_code = std::move(code);
        return error;
    }
    static BackendError unreadable(QString detail) { return {Kind::unreadable, std::move(detail)}; }
    static BackendError notSignedIn() { return {Kind::notSignedIn, {}}; }
    static BackendError invalidCallback(QString reason) { return {Kind::invalidCallback, std::move(reason)}; }
    static BackendError signInReplaced() { return {Kind::signInReplaced, {}}; }
    static BackendError cannotOpenSignIn() { return {Kind::cannotOpenSignIn, {}}; }

    QString message() const override;
    // The HTTP status and the service's error code of a refusal; 0 and empty otherwise.
    int status() const { return m_status; }
    const QString& code() const { return m_code; }

private:
    BackendError(Kind kind, QString text)
        : KindedError(kind)
        , m_text(std::move(text))
    {
    }

    QString m_text;
    int m_status = 0;
    QString m_code;
};

// What a client needs from its surroundings: where the session is kept and how the sign-in page is shown.
struct BackendEnvironment {
    BackendEnvironment(std::shared_ptr<KeychainStore> keychain, std::function<bool(const QUrl&)> openURL,
                       RealtimeSettings realtime = {})
        : keychain(std::move(keychain))
        , openURL(std::move(openURL))
        , realtime(realtime)
    {
    }

    std::shared_ptr<KeychainStore> keychain;
    // Shows the web sign-in page; called on the application's main thread. False when it could not.
    std::function<bool(const QUrl&)> openURL;
    // Every client of one session holder shares the settings of the one that made it.
    RealtimeSettings realtime;

    // The desktop's keychain and `openURL`.
    static BackendEnvironment system(std::function<bool(const QUrl&)> openURL);
};

// How an uploaded file is kept in storage.
struct StorageUploadOptions {
    QString cacheControl = QStringLiteral("3600");  // seconds
    QString contentType;
    bool upsert = false;
};

// The client of the cloud service over HTTPS and JSON. Every client made for the same configuration and
// keychain in a process shares one session holder: one thread with its own event loop that does the
// network work, keeps the session (refreshing it a minute before it runs out, and once more after a
// refusal for an expired token) and stores it in the keychain. Refreshes happen one at a time, so a
// refresh token, which the service spends on use, is never sent twice. Nothing of a token, password or
// code is ever logged.
class BackendClient {
public:
    BackendClient(const StudioCloudConfiguration& configuration, const BackendEnvironment& environment);
    ~BackendClient();

    BackendClient(const BackendClient&) = delete;
    BackendClient& operator=(const BackendClient&) = delete;

    const StudioCloudConfiguration& configuration() const { return m_configuration; }

    // The stored session, refreshed first when it has expired; nothing when there is none. Fails when
    // it cannot be refreshed.
    QFuture<std::optional<BackendSession>> currentSession();
    QFuture<BackendSession> signInWithPassword(QString email, QString password);
    // Asks for an account; the confirmation mail links back to the configuration's redirect address. The
    // proof for that link's code is kept in the keychain until it is used, so the link still works after a
    // restart. A session comes back when the service signs the account in at once.
    QFuture<std::optional<BackendSession>> signUp(QString email, QString password);
    // Opens the provider's sign-in page and completes when `exchangeCallback` has turned the code of this
    // flow into a session. A newer sign-in replaces this one, which then fails.
    QFuture<BackendSession> signInWithOAuth(QString provider);
    // Accepts only a link to the redirect address with "?code=" of a flow this client started and still
    // holds. A link that carries tokens, no code, or a code while no flow waits is refused without asking
    // the service; "?error=…&error_description=…" fails with that description.
    QFuture<BackendSession> exchangeCallback(QUrl url);
    // Ends every session of the account on the service. The stored session is removed in every case;
    // the service's failure is reported afterwards.
    QFuture<void> signOut();

    // Calls a remote procedure with a JSON parameter object; the answer as JSON (null when empty).
    QFuture<Json::Value> rpc(QString name, Json::Value parameters = Json::Object());
    // The same, with the answer decoded by the cloud's date rules; keys that T does not name are ignored.
    template <typename T>
    QFuture<T> rpc(QString name, Json::Value parameters = Json::Object())
    {
        return rpc(std::move(name), std::move(parameters)).then([](const Json::Value& answer) {
            return Json::decode<T>(answer, dates);  // a Json::DecodingError when it does not fit
        });
    }

    // Streams the local file to `path` in the bucket.
    QFuture<void> upload(QString bucket, QString path, QString localFile, StorageUploadOptions options);
    QFuture<void> remove(QString bucket, QStringList paths);

    // Opens the realtime socket now rather than at the first subscription; a failure to reach the service
    // shows in the subscriptions.
    QFuture<void> connectRealtime();
    // A new channel of that name on the realtime socket.
    std::unique_ptr<RealtimeChannel> channel(const QString& name);

    // The cloud's record dates: written in UTC with milliseconds and no zone designator, read with or
    // without a fraction.
    static constexpr Json::DateCoding dates{Json::DateForm::Iso8601FractionalZoneless, false, true};

private:
    StudioCloudConfiguration m_configuration;
    std::shared_ptr<internal::BackendConnection> m_connection;
};

}  // namespace zoduze
