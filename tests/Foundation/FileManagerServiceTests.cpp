#include "Foundation/FileManagerService.h"
#include "Foundation/internal/FreedesktopFileManagerService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// A session bus of the test's own, so no file manager of the machine answers or is started: the
// configuration names no folder of activatable services.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        const QString configuration = m_folder.filePath(QStringLiteral("session.conf"));
        QFile file(configuration);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Plain literals: moc does not read raw strings.
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig>\n"
                                  "  <type>session</type>\n"
                                  "  <listen>unix:dir=%1</listen>\n"
                                  "  <auth>EXTERNAL</auth>\n"
                                  "  <policy context=\"default\">\n"
                                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                  "    <allow eavesdrop=\"true\"/>\n"
                                  "    <allow own=\"*\"/>\n"
                                  "  </policy>\n"
                                  "</busconfig>\n")
                       .arg(m_folder.path())
                       .toUtf8());
        // Flushes the configuration to disk before the daemon is started and reads it.
        file.close();
        // With --nofork the daemon stays the direct child of this process, so terminate() reaches
        // it. It prints its address to standard output, where the loop below waits for it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + configuration, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        EXPECT_TRUE(m_daemon.waitForStarted()) << "dbus-daemon did not start";
        while (m_daemon.state() == QProcess::Running && !m_daemon.canReadLine()) m_daemon.waitForReadyRead(100);
        // The loop also ends when the daemon exits early. The line is then empty, and the
        // expectation below reports it.
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        EXPECT_FALSE(address.isEmpty()) << "dbus-daemon printed no address";
    }
    ~PrivateSessionBus()
    {
        // QtDBus keeps named connections for the whole process, so they have to be dropped by name
        // before their daemon goes away.
        for (const QString& name : m_connections) QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    QDBusConnection connect(const QString& name)
    {
        // A name already in use would return the existing connection, perhaps to an earlier bus,
        // so callers must pass a new one each time.
        m_connections.append(name);
        return QDBusConnection::connectToBus(address, name);
    }

    QString address;

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QStringList m_connections;
};

// Stands in for the desktop's file manager: records what it is asked to show, or fails.
class StandInFileManager final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    bool fails = false;
    QList<QStringList> shown;
    QStringList startupIDs;

public slots:
    // Exported as a D-Bus method under its own name, so the name and the parameter types, a list
    // of strings and a string, have to stay as the interface defines them.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        shown.append(uris);
        startupIDs.append(startupId);
        // The request is recorded before the error is sent, so a failing row can expect both the
        // request and the opened folder.
        if (fails) sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show"));
    }
};

TEST(FileManagerService, AsksTheFileManagerOnTheBusAndOpensTheFolderWhenNoneAnswers)
{
    struct Row {
        const char* name;
        bool bus;
        bool fileManager;
        bool fails;
        bool expectShown;
        bool expectOpened;
    };
    const Row rows[] = {
        {"a file manager answers", true, true, false, true, false},
        {"the file manager fails", true, true, true, true, true},
        {"no file manager on the bus", true, false, false, false, true},
        {"no bus", false, false, false, false, true},
    };
    QTemporaryDir folder;
    // Neither the file nor its folder is created. The blank, the accented letter and the # each
    // need encoding in a URI; a bare # would start a fragment.
    const QString item = folder.filePath(QStringLiteral("Song Ideas/Zoë draft #2.vtr"));
    // Slashes are left alone and the rest is encoded as UTF-8 bytes, so "Zoë draft #2.vtr" becomes
    // "Zo%C3%AB%20draft%20%232.vtr".
    const QString expectedURI = QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(item, "/"));
    const QUrl expectedFolder = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Song Ideas")));
    // Counts on across the rows, which keeps every connection name unique within the process.
    int connection = 0;

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateSessionBus bus;
        StandInFileManager standIn;
        standIn.fails = row.fails;
        if (row.fileManager) {
            QDBusConnection service = bus.connect(QStringLiteral("stand-in-%1").arg(++connection));
            ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &standIn,
                                               QDBusConnection::ExportAllSlots));
            ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        }
        // A connection made from an unknown name is simply not connected, which stands for a
        // desktop without a session bus.
        const QDBusConnection client = row.bus ? bus.connect(QStringLiteral("client-%1").arg(++connection))
                                               : QDBusConnection(QStringLiteral("not connected"));
        ASSERT_EQ(client.isConnected(), row.bus);

        QList<QUrl> opened;
        internal::FreedesktopFileManagerService service(client, [&](const QUrl& url) { opened.append(url); });
        service.reveal(item);

        if (row.expectShown) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !standIn.shown.isEmpty(); }));
            EXPECT_EQ(standIn.shown, QList<QStringList>{{expectedURI}});
            EXPECT_EQ(standIn.startupIDs, QStringList{QString()});
        }
        if (row.expectOpened) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }));
            EXPECT_EQ(opened, QList<QUrl>{expectedFolder});
        } else {
            // The answer has come back by now; nothing may follow it.
            EXPECT_FALSE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 300));
        }
        if (!row.expectShown) {
            EXPECT_TRUE(standIn.shown.isEmpty());
        }
    }
}

}  // namespace
}  // namespace zoduze

#include "FileManagerServiceTests.moc"
