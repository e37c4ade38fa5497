#include "Shell/SingleInstance.h"

#include "Foundation/AppInfo.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>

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

}  // namespace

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
    if (m_server) m_server->close();
}

bool SingleInstance::handOff(const QList<QUrl>& urls, int timeoutMilliseconds)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMilliseconds)) return false;
    socket.write(encode(urls));
    if (!socket.waitForBytesWritten(timeoutMilliseconds)) return false;
    // The running program answers once it has the URLs: until then it might still be going away.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMilliseconds)) return false;
    }
    return socket.read(1) == QByteArray(1, acknowledgement);
}

bool SingleInstance::listen()
{
    if (m_server) return m_server->isListening();
    m_server = new QLocalServer(this);
    // Only this user may hand the program files and URLs.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (m_server->listen(m_serverName)) return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError) return false;
    // Nobody answered handOff(), so the socket is a left-over of a program that ended without removing it.
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < qint64(sizeof(quint32))) return;
    QDataStream framing(socket->peek(sizeof(quint32)));
    framing.setVersion(QDataStream::Qt_6_4);
    quint32 size = 0;
    framing >> size;
    if (size > maximumMessageBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32)) + size) return;
    socket->read(sizeof(quint32));
    const std::optional<QList<QUrl>> urls = decode(socket->read(size));
    if (!urls) {
        socket->abort();
        return;
    }
    socket->write(QByteArray(1, acknowledgement));
    socket->flush();
    socket->disconnectFromServer();
    emit urlsReceived(*urls);
}

}  // namespace zoduze
