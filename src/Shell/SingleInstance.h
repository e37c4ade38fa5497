#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QSocketNotifier;

namespace zoduze {

namespace LaunchArguments {

// The files and URLs among the program's arguments: the program's own name and options ("--…") aside, an
// existing file or any text without a URL scheme is a path, made absolute against `workingDirectory`;
// anything else with a scheme is taken as that URL. After "--" every argument is a path ("-dash.cho").
QList<QUrl> openedURLs(const QStringList& arguments, const QString& workingDirectory);

// What "--help" ("-h") or "--version" asks the program to print before it ends without opening a window;
// nothing when the arguments ask for neither. The first such option counts; "--" ends the options.
std::optional<QString> informationReply(const QStringList& arguments);

}  // namespace LaunchArguments

// One running program per user. The first launch listens on a local socket in the user's runtime folder,
// reachable by that user only; a later launch hands its files and URLs to it and ends. Either side talks only
// to a peer running as the same user.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // The user's runtime folder and a name of the program's own.
    static QString defaultServerName();
    // The most a launch may hand over; more is refused unread.
    static constexpr qint64 maximumMessageBytes = 1024 * 1024;

    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Gives `urls` to the running program, which brings its primary window forward. False when no program
    // answered in time: this launch is the first.
    bool handOff(const QList<QUrl>& urls, int timeoutMilliseconds = 5000);
    // Starts taking later launches' URLs; a socket left by a program that ended without closing it is
    // replaced. False when the socket cannot be made.
    bool listen();

    const QString& serverName() const { return m_serverName; }

signals:
    // A later launch, with its files and URLs (possibly none).
    void urlsReceived(const QList<QUrl>& urls);

private:
    class Connection;

    // Binds and listens at the server name, replacing whatever socket lies there.
    bool bindSocket();
    void accept();
    void read(Connection* connection);

    QString m_serverName;
    int m_listener = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace zoduze
