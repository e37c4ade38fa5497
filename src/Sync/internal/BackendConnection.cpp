/*
 * Holds one session and sends everything that needs it from a thread of its own: sign-in, token
 * refresh, procedures, storage and realtime. Request builders feed transmit, which sends once;
 * authorised adds the current token and one retry after a 401; checked turns an error status into
 * an exception. The coroutines share the session, the web sign-in and the load and refresh
 * promises without locks, so they must run on that thread, and shared state may have changed after
 * a co_await. Sessions gained or ended go through adopt, which updates memory, timer, realtime and
 * keychain together.
 */
#include "Sync/internal/BackendConnection.h"

#include "Foundation/LateLibrary.h"
#include "Foundation/SerialExecutor.h"
#include "Foundation/Sha256.h"
#include "Sync/StudioCloudError.h"
#include "Sync/internal/NetworkModule.h"
#include "Sync/internal/RealtimeConnection.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <array>
#include <coroutine>
#include <limits>

namespace zoduze::internal {

namespace {

// Keychain items of the session holder.
const QString vaultService = QStringLiteral("com.zoduze.studio.cloud");
const QString sessionAccount = QStringLiteral("session");
// Kept apart from the session item, so signing out, which removes only the session, leaves a
// sign-up that still waits for its link able to finish.
const QString signUpVerifierAccount = QStringLiteral("sign-up-code-verifier");
// What a sign-in link may not carry.
const QStringList tokenKeys{QStringLiteral("access_token"), QStringLiteral("refresh_token"),
                            QStringLiteral("provider_token")};

// A refresh starts this long before the access token runs out, and a token this close to its end counts
// as expired already.
constexpr qint64 refreshLeadSeconds = 60;
// Smaller than the lead, so the timer normally refreshes first. The margin catches a token the
// timer has not reached, such as one loaded from the keychain near its end.
constexpr qint64 expiryMarginSeconds = 10;
// However short the service makes a token's life, the timer does not refresh more often than this.
constexpr qint64 shortestRefreshDelayMs = 5'000;
// One minute, set on every request that transmit sends, uploads included.
constexpr int transferTimeoutMs = 60'000;

QByteArray compact(const Json::Value& value)
{
    return Json::write(value, {.sortedKeys = false, .indented = false});
}

Json::Value object(std::initializer_list<std::pair<const char*, Json::Value>> members)
{
    Json::Object result;
    for (const auto& [key, value] : members) result.set(QString::fromLatin1(key), value);
    return result;
}

// The URL alphabet without padding can stand in a query unescaped. Every 3 bytes become 4
// characters, so 32 bytes give 43.
QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A PKCE code verifier: 64 bytes from the system's random source, 86 characters of base64url.
QString newCodeVerifier()
{
    std::array<quint32, 16> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return base64Url(QByteArray(reinterpret_cast<const char*>(words.data()), qsizetype(sizeof(words))));
}

// The S256 challenge of a verifier: the base64url SHA-256 of its text.
QString codeChallenge(const QString& verifier)
{
    return base64Url(sha256(verifier.toUtf8()));
}

// Reads a member as text and accepts a number too, since an error code can arrive in either form.
// A missing member or one of another type gives an empty string, which callers take as absent.
QString textAt(const Json::Value& value, QStringView key)
{
    const Json::Value* found = value.find(key);
    if (!found) return {};
    if (found->isString()) return found->asString();
    if (found->isNumber()) return found->numberText();
    return {};
}

// Tells a code that belongs to another verifier from all other failures: exchangeCallback tries
// its next candidate after this one and stops after the rest.
bool isVerifierMismatch(const BackendError& error)
{
    return error.kind() == BackendError::Kind::refused && error.code() == u"bad_code_verifier";
}

// One exchange through the network module's HTTP client, awaited on the client's thread. Like a reply's end
// awaited as a signal, an exchange whose client is deleted first never resumes its coroutine.
struct HttpExchange {
    HttpExchange(QObject& client, const HttpCall& call)
        : client(client)
        , call(call)
    {
    }

    QObject& client;
    // Held by reference, so it must outlive the exchange. In transmit the call lies in the frame
    // of the coroutine that waits.
    const HttpCall& call;
    std::optional<HttpAnswer> answer;
    // Null until the coroutine is about to suspend, which is how the callback tells an early
    // answer from a late one.
    std::coroutine_handle<> waiting;
    bool failed = false;

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle)
    {
        // When the request cannot start, or its answer is already there, the function returns
        // false and the coroutine runs straight on. Otherwise the handle is stored and the
        // callback resumes it. The callback clears the handle before resuming, because the resumed
        // coroutine destroys this exchange; nothing may touch it afterwards.
        failed = !internal::network().sendHttp(&client, call, this, [](void* closure, const HttpAnswer& given) {
            auto* exchange = static_cast<HttpExchange*>(closure);
            exchange->answer = given;
            // An answer given while the exchange starts is taken without suspending.
            if (exchange->waiting) std::exchange(exchange->waiting, nullptr).resume();
        });
        if (failed || answer) return false;
        waiting = handle;
        return true;
    }
    // A request that could not start is given status 0, the value transmit reads as no HTTP
    // answer, so both cases end as the same kind of error.
    HttpAnswer await_resume()
    {
        if (failed) return {0, {}, QStringLiteral("the request could not be started")};
        return std::move(*answer);
    }
};

}  // namespace

// The base of the other builders, which adjust its result. A null body leaves the request without
// one, as signing out does.
BackendConnection::Request BackendConnection::post(QString path, QUrlQuery query, Json::Value body)
{
    Request request;
    request.method = QByteArrayLiteral("POST");
    request.path = std::move(path);
    request.query = std::move(query);
    if (!body.isNull()) request.body = compact(body);
    return request;
}

BackendConnection::Request BackendConnection::tokenRequest(const QString& grant, Json::Value body)
{
    return post(QStringLiteral("/auth/v1/token"), QUrlQuery({{QStringLiteral("grant_type"), grant}}), std::move(body));
}

BackendConnection::Request BackendConnection::uploadRequest(const QString& bucket, const QString& path,
                                                            const QString& localFile,
                                                            const StorageUploadOptions& options)
{
    // Both values go into a single arg call, which replaces in one pass; chained calls would also
    // replace a %1 or %2 that happens to be part of a name.
    Request request = post(QStringLiteral("/storage/v1/object/%1/%2").arg(bucket, path), {}, {});
    request.filePath = localFile;
    request.headers.append({QByteArrayLiteral("Cache-Control"), "max-age=" + options.cacheControl.toUtf8()});
    // The upload's only content type: transmit adds its JSON type just to requests without a file.
    request.headers.append({QByteArrayLiteral("Content-Type"), options.contentType.toUtf8()});
    request.headers.append(
        {QByteArrayLiteral("x-upsert"), options.upsert ? QByteArrayLiteral("true") : QByteArrayLiteral("false")});
    return request;
}

BackendConnection::Request BackendConnection::removalRequest(const QString& bucket, const QStringList& paths)
{
    Json::Array prefixes;
    for (const QString& path : paths) prefixes.push_back(path);
    // Built as a POST and then changed to a DELETE that keeps its body. Removing a.m4a sends
    // {"prefixes":["a.m4a"]}.
    Request request = post(QStringLiteral("/storage/v1/object/%1").arg(bucket), {}, object({{"prefixes", prefixes}}));
    request.method = QByteArrayLiteral("DELETE");
    return request;
}

// The vault takes the keychain from the member, because the parameter has been moved from by then;
// the environment must therefore be declared before the vault. The object then moves itself to its
// own thread, so queued calls and timers run there once the thread has started.
BackendConnection::BackendConnection(StudioCloudConfiguration configuration, BackendEnvironment environment)
    : m_configuration(std::move(configuration))
    , m_environment(std::move(environment))
    , m_vault(vaultService, m_environment.keychain)
{
    m_thread.setObjectName(QStringLiteral("cloud client"));
    moveToThread(&m_thread);
    m_thread.start();
}

// The timer and the network objects belong to the client's thread and have to be deleted there, so
// shutdown runs on it while this thread waits. Called from the client's own thread, the blocking
// call would wait for itself forever, hence the assertion. Only then is the thread stopped and
// joined.
BackendConnection::~BackendConnection()
{
    Q_ASSERT(QThread::currentThread() != &m_thread);
    QMetaObject::invokeMethod(
        this, [this] { shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void BackendConnection::shutdown()
{
    // Set before anything is woken, so that a coroutine resumed by the next steps gets an error
    // from transmit and does not create a new network client.
    m_closing = true;
    endOAuth(std::make_exception_ptr(BackendError::signInReplaced()));
    // Lets the waiting sign-in hear of it before the thread stops.
    QCoreApplication::sendPostedEvents();
    delete m_realtime;
    m_realtime = nullptr;
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
    delete m_network;  // with its replies
    m_network = nullptr;
}

// Callers with the same address, publishable key and keychain object get the same holder, and with
// it one session and one refresh at a time. The rest of the environment is not part of the key:
// while a holder lives, a later caller's URL opener and realtime settings are ignored.
std::shared_ptr<BackendConnection> BackendConnection::shared(const StudioCloudConfiguration& configuration,
                                                             const BackendEnvironment& environment)
{
    // The registry is an actor of its own; it keeps no holder alive.
    static SerialExecutor registry(QStringLiteral("cloud clients"));
    static QMap<QString, std::weak_ptr<BackendConnection>> holders;
    const QString key = configuration.supabaseURL.toString() + u'\n' + configuration.publishableKey + u'\n'
        + QString::number(quintptr(environment.keychain.get()), 16);
    return registry
        .run([&]() -> std::shared_ptr<BackendConnection> {
            // The weak entry yields nothing once the last owner is gone; a new holder is then made
            // and takes the old entry's place. Look-up and insertion run as one task of the
            // registry, so two callers cannot both make one.
            if (auto alive = holders.value(key).lock()) return alive;
            auto made = std::make_shared<BackendConnection>(configuration, environment);
            holders.insert(key, made);
            return made;
        })
        .result();
}

// ---- HTTP ----

QObject& BackendConnection::network()
{
    // Made on first use, which is also when a missing network library shows up. A failure leaves
    // the member null, so the next request tries again.
    if (m_network) return *m_network;
    try {
        m_network = internal::network().newHttpClient(this);
    } catch (const LateLibraryError& error) {
        throw BackendError::unreachable(error.message());
    }
    if (!m_network) throw BackendError::unreachable(QStringLiteral("the network client could not be made"));
    return *m_network;
}

// Appends to whatever path the service address already has: with /base/ and /auth/v1/token the
// result is /base/auth/v1/token. The path counts as decoded text, so a percent sign or question
// mark in an object's name is escaped and not read as URL syntax.
QUrl BackendConnection::address(const QString& path, const QUrlQuery& query) const
{
    QUrl url = m_configuration.supabaseURL;
    QString base = url.path();
    while (base.endsWith(u'/')) base.chop(1);
    url.setPath(base + path, QUrl::DecodedMode);
    url.setQuery(query);
    url.setFragment({});
    return url;
}

// Sends once with the given token and returns whatever HTTP status comes back. Error statuses are
// not thrown here, because authorised must see a 401 and runRefresh judges a refusal itself.
QCoro::Task<BackendConnection::Answer> BackendConnection::transmit(Request request, QString bearer)
{
    if (m_closing) throw BackendError::unreachable(QStringLiteral("the client is closing"));
    HttpCall http;
    http.url = address(request.path, request.query);
    http.method = request.method;
    http.headers = {{QByteArrayLiteral("apikey"), m_configuration.publishableKey.toUtf8()},
                    {QByteArrayLiteral("Authorization"), "Bearer " + bearer.toUtf8()},
                    {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
    if (request.filePath.isEmpty())
        http.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    http.headers.append(request.headers);
    http.transferTimeoutMs = transferTimeoutMs;
    QObject& client = network();
    if (request.filePath.isEmpty()) {
        http.body = request.body;
    } else {
        // Streamed: the network layer reads the file as it sends, never all of it at once.
        auto file = std::make_unique<QFile>(request.filePath);
        // Opened anew for each transmission, so the retry after a 401 sends the file from its
        // beginning.
        if (!file->open(QIODevice::ReadOnly)) throw StudioCloudError::missingLocalAudio();
        http.headers.append({QByteArrayLiteral("Content-Length"), QByteArray::number(file->size())});
        http.upload = file.release();  // the exchange takes it
    }
    const HttpAnswer answer = co_await HttpExchange{client, http};
    if (answer.status == 0) throw BackendError::unreachable(answer.error);
    co_return Answer{answer.status, answer.body};
}

// For calls made as the writer. It loads the stored session, refreshes one that is about to end,
// and after a 401 refreshes and sends once more; a second 401 is returned as it is. A failed
// refresh is thrown and the request is not repeated. The request is copied into transmit, since it
// may be needed twice.
QCoro::Task<BackendConnection::Answer> BackendConnection::authorised(Request request)
{
    co_await ensureLoaded();
    if (sessionExpired()) co_await refresh(m_session->accessToken);
    // A copy, because the session can be replaced while the request is under way and refresh has
    // to know which token was rejected. Without a session the publishable key stands in.
    const QString token = m_session ? m_session->accessToken : m_configuration.publishableKey;
    Answer answer = co_await transmit(request, token);
    if (answer.status == 401 && m_session) {
        co_await refresh(token);
        answer = co_await transmit(request, m_session ? m_session->accessToken : m_configuration.publishableKey);
    }
    co_return answer;
}

// Passes statuses below 400 through and throws for the rest. The first non-empty text among the
// four message keys wins, in the order listed.
BackendConnection::Answer BackendConnection::checked(Answer answer)
{
    if (answer.status < 400) return answer;
    QString message;
    QString code;
    try {
        const Json::Value body = Json::parse(answer.body);
        for (const auto key : {u"msg", u"message", u"error_description", u"error"}) {
            message = textAt(body, key);
            if (!message.isEmpty()) break;
        }
        // Asked first because code may hold just the HTTP status. An answer with code 400 and
        // error_code bad_code_verifier must yield the latter, which isVerifierMismatch looks for.
        code = textAt(body, u"error_code");
        if (code.isEmpty()) code = textAt(body, u"code");
    } catch (const Json::DecodingError&) {
        // Not JSON: the status alone has to do.
    }
    if (message.isEmpty()) message = QStringLiteral("The Studio service answered with status %1.").arg(answer.status);
    throw BackendError::refused(answer.status, code, message);
}

// A missing token, lifetime or user id makes the whole answer unreadable, so no partial session
// gets out. A lifetime of 3600 read at 12:00 UTC ends at 13:00.
BackendSession BackendConnection::sessionFrom(const Answer& answer) const
{
    try {
        const Json::Value body = Json::parse(answer.body);
        const ObjectReader reader(body, BackendClient::dates);
        BackendSession session;
        session.accessToken = reader.required<QString>("access_token");
        session.refreshToken = reader.required<QString>("refresh_token");
        // The lifetime, not the service's end time, so that a clock that differs from the service's
        // does not matter.
        session.expiresAt = QDateTime::currentDateTimeUtc().addSecs(reader.required<long long>("expires_in"));
        const Json::Value* user = reader.find("user");
        if (!user) throw Json::DecodingError(QStringLiteral("missing key \"user\""));
        session.userID = ObjectReader(*user, BackendClient::dates).required<QUuid>("id");
        return session;
    } catch (const Json::DecodingError& error) {
        throw BackendError::unreadable(error.detail());
    }
}

// ---- Session ----

bool BackendConnection::sessionExpired() const
{
    // The difference is negative while the token lives. With an end at 12:00:00, 11:59:50 gives
    // -10 and still counts as valid, while 11:59:51 gives -9 and counts as expired. Without a
    // session the result is false, so callers may use the session after a true one.
    return m_session && m_session->expiresAt.secsTo(QDateTime::currentDateTimeUtc()) > -expiryMarginSeconds;
}

// Reads the keychain at most once at a time: the first caller loads, and those who come meanwhile
// wait for its promise and share its outcome. After a keychain failure the loaded flag stays
// false, so the next call tries again.
QCoro::Task<> BackendConnection::ensureLoaded()
{
    if (m_loaded) co_return;
    if (m_loading) {
        co_await m_loading->future();
        co_return;
    }
    auto loading = std::make_shared<QPromise<void>>();
    loading->start();
    m_loading = loading;
    try {
        std::optional<BackendSession> stored;
        try {
            stored = co_await m_vault.load<BackendSession>(sessionAccount);
        } catch (const Json::DecodingError&) {
            // An item this client cannot read is as good as none; the next sign-in replaces it.
        }
        // A sign-in or sign-out may have finished while the keychain was being read. Its result is
        // newer than the stored item and must not be overwritten.
        if (!m_loaded) {
            m_session = stored;
            m_loaded = true;
            scheduleRefresh();
        }
    } catch (...) {
        loading->setException(std::current_exception());
    }
    loading->finish();
    m_loading.reset();
    co_await loading->future();  // rethrows a failure of the keychain
}

// Takes the token the caller found unusable, so that one refresh serves all. If two calls fail
// with token A and the first brings B, the second finds B in the session and returns without
// spending the new refresh token. The loop checks again after each wait, as another waiter may
// have started a refresh by then.
QCoro::Task<> BackendConnection::refresh(QString rejectedAccessToken)
{
    while (m_refreshing) co_await m_refreshing->future();
    if (!m_session) throw BackendError::notSignedIn();
    if (m_session->accessToken != rejectedAccessToken) co_return;  // someone else refreshed meanwhile
    co_await runRefresh();
}

// Callers come through refresh, which makes sure that a session exists and no other refresh runs.
// The promise is set before the first suspension, so later callers find it and wait.
QCoro::Task<> BackendConnection::runRefresh()
{
    auto refreshing = std::make_shared<QPromise<void>>();
    refreshing->start();
    m_refreshing = refreshing;
    std::exception_ptr failure;
    bool sessionOver = false;
    try {
        const Request request = tokenRequest(QStringLiteral("refresh_token"),
                                             object({{"refresh_token", m_session->refreshToken}}));
        const Answer answer = co_await transmit(request, m_configuration.publishableKey);
        std::optional<BackendSession> session;
        try {
            session = sessionFrom(checked(answer));
        } catch (const BackendError& error) {
            // A refused refresh token is spent or revoked: the session is over.
            sessionOver = error.kind() == BackendError::Kind::refused && error.status() < 500;
            throw;
        }
        try {
            co_await adopt(session);
        } catch (const KeychainError&) {
            // The new tokens work in this process even when the keychain refuses them.
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Done here because a co_await is not allowed inside a catch block; the flag and the stored
    // exception carry the outcome out of it.
    if (sessionOver) {
        try {
            co_await adopt(std::nullopt);
        } catch (const KeychainError&) {
        }
    }
    if (failure) refreshing->setException(failure);
    refreshing->finish();
    m_refreshing.reset();
    if (failure) std::rethrow_exception(failure);
}

// The one place where a session is gained or given up. Memory, timer and realtime change before
// the keychain is touched, so when this throws a keychain error the new state already holds;
// runRefresh relies on that. Setting the loaded flag keeps a load still under way from bringing
// back the old item.
QCoro::Task<> BackendConnection::adopt(std::optional<BackendSession> session)
{
    m_session = session;
    m_loaded = true;
    scheduleRefresh();
    if (m_realtime) m_realtime->sessionChanged(session ? std::optional(session->accessToken) : std::nullopt);
    if (session) {
        co_await m_vault.save(*session, sessionAccount);
    } else {
        co_await m_vault.remove(sessionAccount);
    }
}

void BackendConnection::scheduleRefresh()
{
    if (!m_refreshTimer) {
        m_refreshTimer = new QTimer(this);
        m_refreshTimer->setSingleShot(true);
        connect(m_refreshTimer, &QTimer::timeout, this, [this] {
            if (!m_session) return;
            // The token and the pointer are parameters, not captures: a coroutine copies its
            // parameters into its frame, while captures would vanish with the temporary lambda at
            // the first suspension.
            [](BackendConnection* self, QString token) -> QCoro::Task<> {
                try {
                    co_await self->refresh(token);
                } catch (...) {
                    // The next call refreshes again, or reports why it cannot.
                }
            }(this, m_session->accessToken);
        });
    }
    m_refreshTimer->stop();
    if (!m_session) return;
    // A token good for 3600 seconds is refreshed after 3540. One good for 30 gives -30 seconds and
    // is raised to the 5-second minimum. The upper bound keeps the value within the int the timer
    // takes.
    const qint64 delay = QDateTime::currentDateTimeUtc().msecsTo(m_session->expiresAt) - refreshLeadSeconds * 1000;
    m_refreshTimer->start(int(std::clamp<qint64>(delay, shortestRefreshDelayMs, std::numeric_limits<int>::max())));
}

// Empty when nobody is signed in. An expiring session is refreshed first, and a failed refresh is
// thrown, so the caller never gets a token known to be running out.
QCoro::Task<std::optional<BackendSession>> BackendConnection::currentSession()
{
    co_await ensureLoaded();
    if (sessionExpired()) co_await refresh(m_session->accessToken);
    // A copy: the task would move a member it is handed out of the holder.
    std::optional<BackendSession> session = m_session;
    co_return session;
}

// ---- Signing in and out ----

QCoro::Task<BackendSession> BackendConnection::signInWithPassword(QString email, QString password)
{
    const Request request = tokenRequest(QStringLiteral("password"),
                                         object({{"email", email}, {"password", password}}));
    // Sent with the publishable key, as there is no token yet. A session already held is replaced
    // only after the service has accepted the password.
    const Answer answer = checked(co_await transmit(request, m_configuration.publishableKey));
    const BackendSession session = sessionFrom(answer);
    co_await adopt(session);
    co_return session;
}

QCoro::Task<std::optional<BackendSession>> BackendConnection::signUp(QString email, QString password)
{
    // Kept before asking, so that the confirmation link finds it even when this process ends meanwhile.
    const QString verifier = newCodeVerifier();
    co_await m_vault.save(verifier, signUpVerifierAccount);
    QUrlQuery query;
    // Encoded beforehand because QUrlQuery leaves a plus sign or an existing percent sequence as
    // it stands, which would change the address the service reads.
    query.addQueryItem(QStringLiteral("redirect_to"),
                       QString::fromLatin1(QUrl::toPercentEncoding(m_configuration.redirectURL.toString())));
    const Request request = post(QStringLiteral("/auth/v1/signup"), query,
                                 object({{"email", email},
                                         {"password", password},
                                         {"code_challenge", codeChallenge(verifier)},
                                         {"code_challenge_method", QStringLiteral("s256")}}));
    const Answer answer = checked(co_await transmit(request, m_configuration.publishableKey));
    // An answer without a token means that the address must be confirmed first. The verifier then
    // stays in the keychain for exchangeCallback; when a session comes at once it is removed
    // below.
    if (!Json::parse(answer.body).find(u"access_token")) co_return std::nullopt;
    const BackendSession session = sessionFrom(answer);
    co_await adopt(session);
    co_await m_vault.remove(signUpVerifierAccount);
    co_return session;
}

// Starts a web sign-in and waits for its promise, which exchangeCallback fulfils or endOAuth
// fails. Only one can be in progress, so an earlier one is ended first. The owner serves as an
// identity for abandonOAuth to compare.
QCoro::Task<BackendSession> BackendConnection::signInWithOAuth(QString provider, const void* owner)
{
    endOAuth(std::make_exception_ptr(BackendError::signInReplaced()));
    OAuthFlow flow{newCodeVerifier(), std::make_shared<QPromise<BackendSession>>(), owner};
    flow.done->start();
    m_oauth = flow;

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("provider"), provider);
    query.addQueryItem(QStringLiteral("redirect_to"),
                       QString::fromLatin1(QUrl::toPercentEncoding(m_configuration.redirectURL.toString())));
    query.addQueryItem(QStringLiteral("code_challenge"), codeChallenge(flow.verifier));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("s256"));
    const QUrl page = address(QStringLiteral("/auth/v1/authorize"), query);

    // The page is shown from the application's main thread, as the desktop's URL handler wants.
    const auto opener = m_environment.openURL;
    // Weak, so that a late failure to open the page can be matched to its own flow. If that flow
    // has ended or been replaced, the comparison fails and the newer sign-in goes on.
    const std::weak_ptr<QPromise<BackendSession>> done = flow.done;
    const QPointer<BackendConnection> self(this);
    const auto open = [opener, page, done, self] {
        if (opener && opener(page)) return;
        if (self) {
            // The opener runs on the application's thread, but the flow belongs to the client's,
            // so the failure is handed back there. A missing opener counts as a page that could
            // not be opened.
            QMetaObject::invokeMethod(self, [self, done] {
                if (self && self->m_oauth && self->m_oauth->done == done.lock())
                    self->endOAuth(std::make_exception_ptr(BackendError::cannotOpenSignIn()));
            });
        }
    };
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, open);
    } else {
        open();
    }
    co_return co_await flow.done->future();
}

void BackendConnection::abandonOAuth(const void* owner)
{
    // Blocking from the client's own thread would never return. The caller waits so that its
    // sign-in has ended by the time this returns; a flow of another owner is left alone.
    Q_ASSERT(QThread::currentThread() != &m_thread);
    QMetaObject::invokeMethod(
        this,
        [this, owner] {
            if (!m_oauth || m_oauth->owner != owner) return;
            endOAuth(std::make_exception_ptr(BackendError::signInReplaced()));
            QCoreApplication::sendPostedEvents();
        },
        Qt::BlockingQueuedConnection);
}

// The flow is cleared before its promise finishes, so whoever that wakes finds no sign-in in
// progress. The copied pointer keeps the promise alive meanwhile. Without a flow nothing happens.
void BackendConnection::endOAuth(const std::exception_ptr& failure)
{
    if (!m_oauth) return;
    const auto done = m_oauth->done;
    m_oauth.reset();
    done->setException(failure);
    done->finish();
}

// Finishes a sign-in from the link the browser hands back. The link must match the redirect
// address, carry no tokens and hold a code; the code is then tried with each verifier this client
// still knows. The resulting session goes to the caller and, for a web sign-in, to the coroutine
// waiting in signInWithOAuth.
QCoro::Task<BackendSession> BackendConnection::exchangeCallback(QUrl url)
{
    const QUrl& redirect = m_configuration.redirectURL;
    if (url.scheme() != redirect.scheme() || url.host() != redirect.host() || url.path() != redirect.path())
        throw BackendError::invalidCallback(QStringLiteral("This sign-in link is not addressed to Zazadu Vodoro."));
    const QUrlQuery query(url);
    const QUrlQuery fragment(url.fragment());
    for (const QString& key : tokenKeys) {
        // Tokens in a link could come from anyone; only a code of our own flow is proof enough.
        if (query.hasQueryItem(key) || fragment.hasQueryItem(key))
            throw BackendError::invalidCallback(
                QStringLiteral("This sign-in link carries tokens and cannot be used. Sign in from Zazadu Vodoro."));
    }
    if (query.hasQueryItem(QStringLiteral("error")) || query.hasQueryItem(QStringLiteral("error_description"))) {
        QString description = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
        // QUrlQuery does not read a plus sign as a space, so Access+denied would otherwise be
        // shown as it stands.
        description.replace(u'+', u' ');
        if (description.isEmpty()) description = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        const auto failure = std::make_exception_ptr(
            BackendError::refused(0, query.queryItemValue(QStringLiteral("error")), description));
        // Ends a waiting web sign-in with the same failure this caller gets. The status is 0
        // because the refusal came in a link, not in an HTTP answer.
        endOAuth(failure);
        std::rethrow_exception(failure);
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        throw BackendError::invalidCallback(QStringLiteral("This sign-in link carries no sign-in code."));

    // The flows this client still holds: a web sign-in in progress, and a sign-up awaiting its link.
    struct Candidate {
        QString verifier;
        bool isOAuth;
    };
    QList<Candidate> candidates;
    if (m_oauth) candidates.append({m_oauth->verifier, true});
    try {
        if (const auto stored = co_await m_vault.load<QString>(signUpVerifierAccount))
            candidates.append({*stored, false});
    } catch (const StudioError&) {
        // Without the keychain only a flow of this process can be finished.
    }
    if (candidates.isEmpty())
        throw BackendError::invalidCallback(
            QStringLiteral("This sign-in link does not belong to a sign-in started in Zazadu Vodoro."));

    std::exception_ptr failure;
    // Say both flows are open and the link belongs to the sign-up. The web verifier goes first and
    // is refused as a mismatch, the stored one then succeeds, and the web sign-in keeps waiting.
    // Any other backend failure stops the loop. The list is not empty, so a failure is set
    // whenever the loop runs out.
    for (const Candidate& candidate : candidates) {
        try {
            const Request request = tokenRequest(QStringLiteral("pkce"),
                                                 object({{"auth_code", code}, {"code_verifier", candidate.verifier}}));
            const Answer answer = checked(co_await transmit(request, m_configuration.publishableKey));
            const BackendSession session = sessionFrom(answer);
            co_await adopt(session);
            if (candidate.isOAuth) {
                // Compared again because another web sign-in may have replaced this one during the
                // exchange; its promise must not receive this session.
                if (m_oauth && m_oauth->verifier == candidate.verifier) {
                    const auto done = m_oauth->done;
                    m_oauth.reset();
                    done->addResult(session);
                    done->finish();
                }
            } else {
                co_await m_vault.remove(signUpVerifierAccount);
            }
            co_return session;
        } catch (const BackendError& error) {
            failure = std::current_exception();
            if (isVerifierMismatch(error)) continue;  // the code belongs to the other flow
            if (candidate.isOAuth && m_oauth && m_oauth->verifier == candidate.verifier) endOAuth(failure);
            break;
        }
    }
    std::rethrow_exception(failure);
}

// Asks the service to end the session, then clears it here in any case and reports the service's
// failure last. Without a session no request is sent, but the keychain item is still removed. The
// failure is stored because the clearing has to be awaited outside the catch block.
QCoro::Task<> BackendConnection::signOut()
{
    std::exception_ptr failure;
    try {
        co_await ensureLoaded();
        if (m_session) {
            const Request request = post(QStringLiteral("/auth/v1/logout"),
                                         QUrlQuery({{QStringLiteral("scope"), QStringLiteral("global")}}), {});
            checked(co_await authorised(request));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Signed out here whatever the service said: a session left behind would sign the writer back in.
    co_await adopt(std::nullopt);
    if (failure) std::rethrow_exception(failure);
}

// ---- Realtime ----

RealtimeConnection& BackendConnection::realtime()
{
    if (!m_realtime) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("apikey"),
                           QString::fromLatin1(QUrl::toPercentEncoding(m_configuration.publishableKey)));
        query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("2.0.0"));
        QUrl url = address(QStringLiteral("/realtime/v1/websocket"), query);
        // Only an https address gives an encrypted socket; any other scheme becomes ws.
        url.setScheme(url.scheme() == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
        // A join carries the signed-in writer's token, refreshed first when due; without a session, the
        // publishable key, which the service refuses for row changes.
        m_realtime = new RealtimeConnection(
            url, m_environment.realtime,
            [this]() -> QCoro::Task<QString> {
                // Asked for anew each time the function is called, so a join made after a refresh
                // carries the new token and not the one from when the connection was made.
                const std::optional<BackendSession> session = co_await currentSession();
                co_return session ? session->accessToken : m_configuration.publishableKey;
            },
            this);
    }
    return *m_realtime;
}

// ---- Procedures and storage ----

QCoro::Task<Json::Value> BackendConnection::rpc(QString name, Json::Value parameters)
{
    const Request request = post(QStringLiteral("/rest/v1/rpc/") + name, {}, parameters);
    const Answer answer = checked(co_await authorised(request));
    // A procedure that returns nothing answers with an empty body, which is no valid JSON; it
    // becomes a null value instead of a decoding error.
    if (answer.body.trimmed().isEmpty()) co_return Json::Value();
    try {
        co_return Json::parse(answer.body);
    } catch (const Json::DecodingError& error) {
        throw BackendError::unreadable(error.detail());
    }
}

QCoro::Task<> BackendConnection::upload(QString bucket, QString path, QString localFile, StorageUploadOptions options)
{
    // Holds only the file's path, so the request is cheap to copy for a retry; the file itself is
    // opened in transmit.
    const Request request = uploadRequest(bucket, path, localFile, options);
    checked(co_await authorised(request));
}

QCoro::Task<> BackendConnection::remove(QString bucket, QStringList paths)
{
    const Request request = removalRequest(bucket, paths);
    checked(co_await authorised(request));
}

}  // namespace zoduze::internal
