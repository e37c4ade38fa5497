/*
 * Runs a local HTTP server on a thread of its own and lets a test set it up and inspect it from
 * the test's thread. Each setter and getter passes a small function to onServer, which runs it on
 * the server's thread and waits, so the server's state is touched without locks. Getters return
 * copies. The constructor returns once the server has been asked to listen and its port is known,
 * and the destructor shuts it down before the thread ends.
 */
#include "common/BackendStandIn/BackendStandIn.h"

#include "common/BackendStandIn/StandInServer.h"

#include <QThread>

namespace zoduze::testing {

// Names compare without regard to case, as HTTP requires, and the first match wins. A missing
// header and one with an empty value both give an empty result.
QByteArray StandInRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

// Wraps the code and message in the database's error body, written as compact JSON, so the caller
// need not build it.
StandInFault StandInFault::error(int status, const QString& code, const QString& message)
{
    return {Kind::answer, status, Json::write(databaseErrorBody(code, message), {.indented = false}), 1};
}

StandInFault StandInFault::answer(QByteArray body, int status)
{
    return {Kind::answer, status, std::move(body), 1};
}

// Carries status 0 and no body, since this kind describes a dropped connection and not an answer.
StandInFault StandInFault::dropAfterWork()
{
    return {Kind::dropAfterWork, 0, {}, 1};
}

BackendStandIn::BackendStandIn(QUrl reviewBase, QObject* parent)
    : QObject(parent)
    , m_thread(new QThread(this))
    , m_server(new StandInServer(std::move(reviewBase)))
{
    m_server->moveToThread(m_thread);
    // The signals are emitted on the server's thread and queued to this object's thread, so a test
    // receives them only while its event loop runs. They are connected before the server listens,
    // so no early request goes unannounced.
    connect(m_server, &StandInServer::requestHandled, this, &BackendStandIn::requestHandled);
    connect(m_server, &StandInServer::frameReceived, this, &BackendStandIn::frameReceived);
    m_thread->start();
    quint16 port = 0;
    // Blocks until listen has run, so the URL below holds the real port.
    onServer([&](StandInServer& server) { port = server.listen(); });
    m_url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// The order matters. Shutdown needs the server's event loop still running, because a blocking call
// to a stopped thread would never return. The server is deleted only after wait, when its thread
// can no longer run its code.
BackendStandIn::~BackendStandIn()
{
    QThread* here = thread();
    onServer([here](StandInServer& server) { server.shutdown(here); });
    m_thread->quit();
    m_thread->wait();
    delete m_server;
}

// The caller sleeps until the work is done, which is why the functions passed in may capture
// locals by reference. It must not be called from the server's own thread, for instance from a
// slot connected directly: the call would wait for itself.
void BackendStandIn::onServer(const std::function<void(StandInServer&)>& work) const
{
    StandInServer* server = m_server;
    QMetaObject::invokeMethod(
        server, [server, &work] { work(*server); }, Qt::BlockingQueuedConnection);
}

QString BackendStandIn::publishableKey()
{
    return QStringLiteral("stand-in-publishable-key");
}

QDateTime BackendStandIn::now() const
{
    QDateTime now;
    onServer([&](StandInServer& server) { now = server.now; });
    return now;
}

void BackendStandIn::setNow(const QDateTime& now)
{
    // Stored in UTC whatever time zone the caller's value has, so the moment stays the same.
    onServer([now](StandInServer& server) { server.now = now.toUTC(); });
}

void BackendStandIn::advance(qint64 milliseconds)
{
    // Reads and writes the clock in one step on the server's thread, so no request can be handled
    // in between. A negative value moves it back.
    onServer([milliseconds](StandInServer& server) { server.now = server.now.addMSecs(milliseconds); });
}

// The id is made here and returned, so a test can refer to the account at once. A second account
// with the same email replaces the first.
QUuid BackendStandIn::addAccount(const QString& email, const QString& password, const QString& displayName)
{
    const StandInAccount account{QUuid::createUuid(), email, password, displayName, true};
    onServer([&](StandInServer& server) { server.accountsByEmail[email] = account; });
    return account.id;
}

void BackendStandIn::setSignUpStartsSession(bool startsSession)
{
    onServer([startsSession](StandInServer& server) { server.signUpStartsSession = startsSession; });
}

std::optional<QUrl> BackendStandIn::confirmSignUp(const QString& email)
{
    std::optional<QUrl> link;
    onServer([&](StandInServer& server) { link = server.confirmSignUp(email); });
    return link;
}

// Passing no value clears the account set before.
void BackendStandIn::setGoogleAccount(std::optional<QUuid> userID)
{
    onServer([userID](StandInServer& server) { server.googleAccount = userID; });
}

void BackendStandIn::setAccessTokenLifetime(qint64 seconds)
{
    onServer([seconds](StandInServer& server) { server.accessTokenLifetime = seconds; });
}

void BackendStandIn::seedSong(const SongRecord& song, long long serverRevision, const QList<StandInMember>& members)
{
    onServer([&](StandInServer& server) { server.seedSong(song, serverRevision, members); });
}

void BackendStandIn::seedFeedback(const ReviewFeedback& feedback)
{
    onServer([&](StandInServer& server) { server.seedFeedback(feedback); });
}

// Copies all the data in one step between requests, so its parts agree with each other. Later
// changes do not show in the copy; call it again for them.
StandInState BackendStandIn::state() const
{
    StandInState state;
    onServer([&](StandInServer& server) { state = server.data; });
    return state;
}

void BackendStandIn::setPullPageSize(int size)
{
    onServer([size](StandInServer& server) { server.pullPageSize = size; });
}

void BackendStandIn::setFault(const QString& name, const StandInFault& fault)
{
    onServer([&](StandInServer& server) { server.faults.insert(name, fault); });
}

void BackendStandIn::clearFaults()
{
    onServer([](StandInServer& server) { server.faults.clear(); });
}

void BackendStandIn::setRefuseJoins(bool refuse)
{
    onServer([refuse](StandInServer& server) { server.refuseJoins = refuse; });
}

void BackendStandIn::setAnswerHeartbeats(bool answer)
{
    onServer([answer](StandInServer& server) { server.answerHeartbeats = answer; });
}

void BackendStandIn::dropRealtimeSockets()
{
    onServer([](StandInServer& server) { server.dropRealtimeSockets(); });
}

// The number holds for the moment of the call; a socket may open or close right after, so a test
// expecting a change has to ask repeatedly.
int BackendStandIn::openRealtimeSockets() const
{
    int open = 0;
    onServer([&](StandInServer& server) { open = server.openRealtimeSockets(); });
    return open;
}

// A copy of the log as it stands. Clearing the log first limits the list to the requests that
// follow.
QList<StandInRequest> BackendStandIn::requests() const
{
    QList<StandInRequest> requests;
    onServer([&](StandInServer& server) { requests = server.log; });
    return requests;
}

void BackendStandIn::clearRequests()
{
    onServer([](StandInServer& server) { server.log.clear(); });
}

// Copied on the server's thread, so frames that arrive during a test's checks do not alter the
// list it holds.
QList<Json::Value> BackendStandIn::receivedFrames() const
{
    QList<Json::Value> frames;
    onServer([&](StandInServer& server) { frames = server.frames; });
    return frames;
}

}  // namespace zoduze::testing
