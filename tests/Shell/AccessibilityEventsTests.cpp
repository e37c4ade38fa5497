#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Shell/RealProgram.h"
#include "common/StudioTestFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// A private session bus on which the desktop's accessibility bus is launched, as in a screen reader's session,
// and a libatspi client on it that turns the screen reader on and reports every children-changed event it
// receives (tests/Shell/atspi-children-changed).
class AccessibilityBus {
public:
    explicit AccessibilityBus(const PrivateDisplay& display)
    {
        const QString python = QStringLiteral("/usr/bin/python3");
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (!QFileInfo(python).isExecutable() || daemon.isEmpty()
            || QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0)
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        m_bus.setProcessEnvironment(environment);
        m_bus.start(daemon,
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted()) return;
        while (!m_bus.canReadLine() && m_bus.waitForReadyRead(programWaitMilliseconds)) {
        }
        m_address = QString::fromUtf8(m_bus.readLine().trimmed());
        if (m_address.isEmpty()) return;
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_listener.setProcessEnvironment(environment);
        m_listener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_listener.start(python, {QStringLiteral(ZV_ATSPI_LISTENER)});
        m_listening = m_listener.waitForStarted()
            && StudioTestFixture::waitFor(
                          [this] {
                              m_listener.waitForReadyRead(100);
                              return m_listener.canReadLine() && m_listener.readLine().trimmed() == "ready";
                          },
                          programWaitMilliseconds);
    }
    ~AccessibilityBus()
    {
        for (QProcess* process : {&m_listener, &m_bus}) {
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
            process->waitForFinished();
        }
    }

    bool isListening() const { return m_listening; }
    // What a program on this bus needs in its environment.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return environment;
    }

    // The events heard since the last call, one "<add or remove>|<parent's role>|<parent's name>|<its parent's
    // name>" each.
    QStringList heard()
    {
        m_listener.waitForReadyRead(100);
        QStringList lines;
        while (m_listener.canReadLine()) lines.append(QString::fromUtf8(m_listener.readLine().trimmed()));
        return lines;
    }

private:
    QProcess m_bus;
    QProcess m_listener;
    QString m_address;
    bool m_listening = false;
};

// The real program under an X server, on a live accessibility bus with a screen reader's client listening: each
// lyric line that Return, a join and their undoing make or take away is announced once, as the line of its
// section that came or went, in a form the client receives.
TEST(AccessibilityEvents, AScreenReaderHearsEachLyricLineComeAndGo)
{
    PrivateDisplay display;
    if (!display.isRunning()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs both)";
    AccessibilityBus bus(display);
    if (!bus.isListening())
        GTEST_SKIP() << "needs dbus-daemon, at-spi2-core and python3-pyatspi (scripts/install-deps installs them)";
    QTemporaryDir runtime;  // readable by its owner only, as a runtime folder must be
    QTemporaryDir data;
    QTemporaryDir songs;
    ASSERT_TRUE(runtime.isValid() && data.isValid() && songs.isValid());
    const QString package = songs.filePath(QStringLiteral("Harbour.vtr"));
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    // The caret starts in the first line of the first section.
    const QString section = song.document.sections().first().label;
    ZoduzeProjectPackageStore()
        .write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song), std::nullopt, package)
        .waitForFinished();

    QProcess program;
    display.startProgram(program, runtime, data, {package}, bus.environment());
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(display.focusWindow(program.processId(), QStringLiteral("^Zazadu Vodoro$"))) << programReport(program);
    // The song opens with the caret in its line; what opening it told the reader is not counted.
    ASSERT_NO_FATAL_FAILURE(waitForSongShown(data, song.id));
    display.type(QStringLiteral("salt on the window"));
    QThread::msleep(1000);
    bus.heard();

    // The lines of the section that came and went after `keys`, once the first of them is heard.
    const auto linesAfter = [&](const char* keys) {
        display.xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
        const QString lines = QStringLiteral("|") + section;
        QStringList heard;
        StudioTestFixture::waitFor(
            [&] {
                heard += bus.heard();
                return std::any_of(heard.cbegin(), heard.cend(),
                                   [&](const QString& event) { return event.endsWith(lines); });
            },
            programWaitMilliseconds);
        QThread::msleep(500);  // anything else the key made
        heard += bus.heard();
        QStringList changes;
        for (const QString& event : std::as_const(heard))
            if (event.endsWith(lines)) changes.append(event.section(u'|', 0, 0));
        return changes;
    };
    EXPECT_EQ(linesAfter("Return"), QStringList{QStringLiteral("add")});
    EXPECT_EQ(linesAfter("BackSpace"), QStringList{QStringLiteral("remove")});
    EXPECT_EQ(linesAfter("ctrl+z"), QStringList{QStringLiteral("add")});
    EXPECT_EQ(linesAfter("ctrl+z"), QStringList{QStringLiteral("remove")});
    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(program));
}

}  // namespace
}  // namespace zoduze::testing
