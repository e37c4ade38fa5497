#include "Shell/SingleInstance.h"

#include "Foundation/AppInfo.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zoduze {

namespace {

constexpr char acknowledgement = '\x06';

QByteArray encode(const QList<QUrl>& urls)
{
    QStringList texts;
    for (const QUrl& url : urls) texts.append(url.toString(QUrl::FullyEncoded));
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << texts;
    QByteArray message;
    QDataStream framing(&message, QIODevice::WriteOnly);
    framing.setVersion(QDataStream::Qt_6_4);
    framing << quint32(payload.size());
    return message + payload;
}

std::optional<QList<QUrl>> decode(const QByteArray& payload)
{
    // Each text takes at least the four bytes of its size: a list that claims more texts than that would only
    // have room reserved for them, far beyond what the message holds.
    if (payload.size() < qsizetype(sizeof(quint32))
        || qFromBigEndian<quint32>(payload.constData()) > quint32(payload.size() / sizeof(quint32)))
        return std::nullopt;
    QDataStream stream(payload);
    stream.setVersion(QDataStream::Qt_6_4);
    QStringList texts;
    stream >> texts;
    if (stream.status() != QDataStream::Ok) return std::nullopt;
    QList<QUrl> urls;
    for (const QString& text : std::as_const(texts)) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid()) urls.append(url);
    }
    return urls;
}

// The address of the local stream socket at `path`; nothing when the path is too long for one.
std::optional<sockaddr_un> instanceAddress(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return address;
}

// Whether the process at the other end of `socket` runs as this user: a socket in the runtime folder is
// meant to be reachable by nobody else, and a peer that is somebody else is not listened to nor answered.
bool peerIsThisUser(int socket)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof(credentials)
        && credentials.uid == ::geteuid();
}

// Waits until `socket` is ready for `events`; false when the time ran out or the socket failed.
bool instanceSocketReady(int socket, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd watched{socket, events, 0};
        const int ready = ::poll(&watched, 1, int(std::min<qint64>(deadline.remainingTime(), 1 << 30)));
        if (ready > 0) return (watched.revents & (events | POLLHUP)) != 0;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// Connects `socket` to `address`, waiting while the listener's queue is full.
bool connectInstance(int socket, const sockaddr_un& address, const QDeadlineTimer& deadline)
{
    for (;;) {
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN || deadline.hasExpired()) return false;
        ::usleep(5000);
    }
}

bool sendAll(int socket, const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::send(socket, bytes.constData() + sent, std::size_t(bytes.size() - sent),
                                       MSG_NOSIGNAL);
        if (written > 0) {
            sent += written;
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN && instanceSocketReady(socket, POLLOUT, deadline)) continue;
        return false;
    }
    return true;
}

}  // namespace

// A later launch's connection while its message comes in.
class SingleInstance::Connection final : public QObject {
public:
    Connection(int socket, SingleInstance* owner)
        : QObject(owner)
        , socket(socket)
        , m_notifier(new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this))
    {
        connect(m_notifier, &QSocketNotifier::activated, owner, [owner, this] { owner->read(this); });
    }
    ~Connection() override
    {
        delete m_notifier;
        ::close(socket);
    }

    // Takes in what has arrived, no more than a message's most; false once the peer has gone or the socket
    // failed.
    bool receive()
    {
        char chunk[16384];
        while (bytes.size() <= qsizetype(sizeof(quint32) + maximumMessageBytes)) {
            const ssize_t size = ::recv(socket, chunk, sizeof(chunk), 0);
            if (size > 0) {
                bytes.append(chunk, size);
                continue;
            }
            if (size < 0 && errno == EINTR) continue;
            return size < 0 && errno == EAGAIN;
        }
        return true;
    }
    // Hears nothing more from the peer and goes once control is back in the event loop.
    void end()
    {
        m_notifier->setEnabled(false);
        deleteLater();
    }

    const int socket;
    QByteArray bytes;

private:
    QSocketNotifier* m_notifier;
};

QList<QUrl> LaunchArguments::openedURLs(const QStringList& arguments, const QString& workingDirectory)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    const QDir directory(workingDirectory);
    QList<QUrl> urls;
    bool options = true;  // "--" ends the options: every argument after it is a file, whatever it starts with
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (options && argument == u"--") {
            options = false;
            continue;
        }
        if (argument.isEmpty() || (options && argument.startsWith(u'-'))) continue;
        if (!options || QFileInfo::exists(directory.absoluteFilePath(argument)) || !scheme.match(argument).hasMatch()) {
            urls.append(QUrl::fromLocalFile(QDir::cleanPath(directory.absoluteFilePath(argument))));
            continue;
        }
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid()) urls.append(url);
    }
    return urls;
}

std::optional<QString> LaunchArguments::informationReply(const QStringList& arguments)
{
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (argument == u"--") break;
        if (argument == u"--version") {
            return QString::fromLatin1(AppInfo::displayName) + u' ' + AppInfo::version() + u'\n';
        }
        if (argument == u"--help" || argument == u"-h") {
            return QStringLiteral(
                       "Usage: %1 [FILE or URL...]\n"
                       "%2, a songwriting studio.\n"
                       "\n"
                       "Opens song projects (.vtr and .zoduze folders), idea packages (.zoduzeidea folders) and review\n"
                       "feedback (.zuvezidozirari), and imports song packages (.zoduzesong folders) and ChordPro songs\n"
                       "(.cho, .chopro, .chordpro, .crd, .pro) as new songs.\n"
                       "\n"
                       "Options:\n"
                       "  -h, --help     Show this help and exit.\n"
                       "  --version      Show the version and exit.\n")
                .arg(QFileInfo(arguments.constFirst()).fileName(), QString::fromLatin1(AppInfo::displayName));
        }
    }
    return std::nullopt;
}

QString SingleInstance::defaultServerName()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        + QStringLiteral("/zazadu-vodoro-instance");
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance()
{
    if (m_listener < 0) return;
    delete m_notifier;
    ::close(m_listener);
    ::unlink(QFile::encodeName(m_serverName).constData());
}

bool SingleInstance::handOff(const QList<QUrl>& urls, int timeoutMilliseconds)
{
    const std::optional<sockaddr_un> address = instanceAddress(QFile::encodeName(m_serverName));
    if (!address) return false;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return false;
    const auto closing = qScopeGuard([socket] { ::close(socket); });
    // A socket at the name that belongs to somebody else is not the running program: it gets nothing.
    if (!connectInstance(socket, *address, QDeadlineTimer(timeoutMilliseconds)) || !peerIsThisUser(socket))
        return false;
    if (!sendAll(socket, encode(urls), QDeadlineTimer(timeoutMilliseconds))) return false;
    // The running program answers once it has the URLs: until then it might still be going away.
    const QDeadlineTimer answering(timeoutMilliseconds);
    for (;;) {
        char answer = 0;
        const ssize_t size = ::recv(socket, &answer, 1, 0);
        if (size == 1) return answer == acknowledgement;
        if (size == 0) return false;
        if (errno == EINTR) continue;
        if (errno != EAGAIN || !instanceSocketReady(socket, POLLIN, answering)) return false;
    }
}

bool SingleInstance::listen()
{
    if (m_listener >= 0) return true;
    if (!bindSocket()) return false;
    m_notifier = new QSocketNotifier(qintptr(m_listener), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

bool SingleInstance::bindSocket()
{
    const QByteArray path = QFile::encodeName(m_serverName);
    if (!instanceAddress(path)) return false;
    // The socket is made in a private folder beside its place, given its rights there, and only then moved
    // into place: nobody else can reach it in between, and a socket left by a program that ended without
    // removing it (nobody answered handOff()) is replaced in one step.
    QByteArray folder = QFile::encodeName(QFileInfo(m_serverName).absolutePath()) + "/.zazadu-vodoro-XXXXXX";
    if (!::mkdtemp(folder.data())) return false;
    const QByteArray staged = folder + "/socket";
    const auto tidy = qScopeGuard([&] {
        ::unlink(staged.constData());
        ::rmdir(folder.constData());
    });
    const std::optional<sockaddr_un> address = instanceAddress(staged);
    if (!address) return false;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return false;
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0
        || ::chmod(staged.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(socket, SOMAXCONN) != 0
        || ::rename(staged.constData(), path.constData()) != 0) {
        ::close(socket);
        return false;
    }
    m_listener = socket;
    return true;
}

void SingleInstance::accept()
{
    for (;;) {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (!peerIsThisUser(socket)) {
            ::close(socket);
            continue;
        }
        read(new Connection(socket, this));
    }
}

void SingleInstance::read(Connection* connection)
{
    const bool open = connection->receive();
    const QByteArray& bytes = connection->bytes;
    if (bytes.size() >= qsizetype(sizeof(quint32))) {
        const quint32 size = qFromBigEndian<quint32>(bytes.constData());
        if (size > maximumMessageBytes) {
            connection->end();
            return;
        }
        if (bytes.size() >= qsizetype(sizeof(quint32) + size)) {
            const std::optional<QList<QUrl>> urls = decode(bytes.mid(sizeof(quint32), size));
            if (urls) ::send(connection->socket, &acknowledgement, 1, MSG_NOSIGNAL);
            connection->end();
            if (urls) emit urlsReceived(*urls);
            return;
        }
    }
    if (!open) connection->end();
}

}  // namespace zoduze
