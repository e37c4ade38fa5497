#pragma once

#include "Sync/BackendClient.h"
#include "Sync/SessionVault.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPromise>
#include <QThread>
#include <QUrlQuery>

#include <memory>
#include <optional>

class QTimer;

namespace zoduze::internal {

class RealtimeConnection;

// The session holder behind every client of one configuration and keychain: it lives on a thread of its
// own with an event loop, and every member below runs there, as a coroutine, so the session is only ever
// touched from that thread and one refresh at a time is easy to keep.
class BackendConnection final : public QObject {
public:
    BackendConnection(StudioCloudConfiguration configuration, BackendEnvironment environment);
    // From any thread but its own: stops the thread after failing a sign-in that still waits.
    ~BackendConnection() override;

    // The holder of this configuration and keychain, made when none is alive.
    static std::shared_ptr<BackendConnection> shared(const StudioCloudConfiguration& configuration,
                                                     const BackendEnvironment& environment);

    // Runs `work()`, a coroutine, on the holder's thread; its outcome becomes the future's.
    template <typename T, typename Work>
    QFuture<T> start(Work work)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        QMetaObject::invokeMethod(this, [promise, work = std::move(work)]() mutable { fulfil(promise, work); });
        return future;
    }

    QCoro::Task<std::optional<BackendSession>> currentSession();
    QCoro::Task<BackendSession> signInWithPassword(QString email, QString password);
    QCoro::Task<std::optional<BackendSession>> signUp(QString email, QString password);
    // `owner` is the client that starts the flow; only it may abandon it.
    QCoro::Task<BackendSession> signInWithOAuth(QString provider, const void* owner);
    // Ends the web sign-in that `owner` started, if it still waits: its client is going away. From any
    // thread but the holder's own.
    void abandonOAuth(const void* owner);
    QCoro::Task<BackendSession> exchangeCallback(QUrl url);
    QCoro::Task<> signOut();
    QCoro::Task<Json::Value> rpc(QString name, Json::Value parameters);
    QCoro::Task<> upload(QString bucket, QString path, QString localFile, StorageUploadOptions options);
    QCoro::Task<> remove(QString bucket, QStringList paths);

    // Runs `work` on the holder's thread, after everything posted before it.
    template <typename Work>
    void post(Work work)
    {
        QMetaObject::invokeMethod(this, std::move(work));
    }
    // The realtime socket and its channels, made on first use. On the holder's thread only.
    RealtimeConnection& realtime();

private:
    template <typename T, typename Work>
    static QCoro::Task<> fulfil(std::shared_ptr<QPromise<T>> promise, Work work)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await work();
            } else {
                promise->addResult(co_await work());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    }

    // One HTTP request; the body is bytes, or the file at `filePath`, streamed from the disk.
    struct Request {
        QByteArray method;
        QString path;  // under the service's address, not yet encoded
        QUrlQuery query;
        QByteArray body;
        QString filePath;
        QList<std::pair<QByteArray, QByteArray>> headers;
    };
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    // A POST under the service's address with a JSON body (none when null).
    static Request post(QString path, QUrlQuery query, Json::Value body);
    // A request of the token endpoint for `grant`.
    static Request tokenRequest(const QString& grant, Json::Value body);
    static Request uploadRequest(const QString& bucket, const QString& path, const QString& localFile,
                                 const StorageUploadOptions& options);
    static Request removalRequest(const QString& bucket, const QStringList& paths);
    // Sends once, with `bearer` as the token.
    QCoro::Task<Answer> transmit(Request request, QString bearer);
    // Sends as the signed-in writer (or with the publishable key when nobody is): an expired session is
    // refreshed first, and a refusal of the token is followed by one refresh and one more try.
    QCoro::Task<Answer> authorised(Request request);
    // The answer of a call that must have worked; the service's refusal as a BackendError otherwise.
    static Answer checked(Answer answer);
    BackendSession sessionFrom(const Answer& answer) const;

    QCoro::Task<> ensureLoaded();
    // True when the access token runs out within the margin (or has already).
    bool sessionExpired() const;
    // Replaces the access token that the service refused, unless another refresh already did.
    QCoro::Task<> refresh(QString rejectedAccessToken);
    QCoro::Task<> runRefresh();
    // Keeps the new session and stores it; nothing removes the stored session but a sign-out or a refresh
    // that the service refuses.
    QCoro::Task<> adopt(std::optional<BackendSession> session);
    void scheduleRefresh();
    void endOAuth(const std::exception_ptr& failure);
    void shutdown();

    // The HTTP client of the network module, made on first use; throws BackendError when the module is missing.
    QObject& network();
    QUrl address(const QString& path, const QUrlQuery& query) const;

    const StudioCloudConfiguration m_configuration;
    const BackendEnvironment m_environment;
    SessionVault m_vault;
    QThread m_thread;

    // Everything below is touched on m_thread only.
    QObject* m_network = nullptr;  // the network module's HTTP client
    QTimer* m_refreshTimer = nullptr;
    RealtimeConnection* m_realtime = nullptr;
    bool m_closing = false;
    bool m_loaded = false;
    std::optional<BackendSession> m_session;
    std::shared_ptr<QPromise<void>> m_loading;     // while the stored session is being read
    std::shared_ptr<QPromise<void>> m_refreshing;  // while a refresh runs
    struct OAuthFlow {
        QString verifier;
        std::shared_ptr<QPromise<BackendSession>> done;
        const void* owner = nullptr;
    };
    std::optional<OAuthFlow> m_oauth;  // the sign-in whose callback is awaited
};

}  // namespace zoduze::internal
