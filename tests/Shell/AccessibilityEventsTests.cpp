#include "Domain/Song/ChordPro.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Shell/RealProgram.h"
#include "common/StudioTestFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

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

// A song that runs past the window: a first verse, many more, and a last section of its own.
QString longSong()
{
    QString text = QStringLiteral("{start_of_verse: Verse 1}\nsalt\ntide\nharbour\n{end_of_verse}\n");
    for (int verse = 2; verse <= 12; ++verse) {
        text += QStringLiteral("{start_of_verse: Verse %1}\n").arg(verse);
        for (int line = 1; line <= 6; ++line) text += QStringLiteral("line %1 of verse %2\n").arg(line).arg(verse);
        text += QStringLiteral("{end_of_verse}\n");
    }
    return text + QStringLiteral("{start_of_verse: Outro}\nlast but one\nthe last\n{end_of_verse}\n");
}

// The real program under an X server, on a live accessibility bus with a screen reader's client listening: each
// lyric line that comes or goes is announced once, as the child of its section that came or went at its place, in
// a form the client receives, and nothing else of the page is; and after each line that goes the keys typed next
// land in the line nearest it.
TEST(AccessibilityEvents, AScreenReaderHearsEachLyricLineComeAndGoAtItsPlaceAndTheKeysStayInTheSong)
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
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    song.document = ChordPro::parse(longSong()).document;
    ZoduzeProjectPackageStore()
        .write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song), std::nullopt, package)
        .waitForFinished();

    QProcess program;
    display.startProgram(program, runtime, data, {package}, bus.environment());
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(display.focusWindow(program.processId(), QStringLiteral("^Zazadu Vodoro$"))) << programReport(program);
    // The song opens with the caret in its first line; what opening it told the reader is not counted.
    ASSERT_NO_FATAL_FAILURE(waitForSongShown(data, song.id));
    QThread::msleep(1000);
    bus.heard();

    // What the reader heard of the manuscript's lines after `keys`, once it has been quiet for a while: each as
    // "<add or remove> <index> <child's role> in <section>".
    const auto heardAfter = [&](const QStringList& keys) {
        for (const QString& key : keys) {
            display.xdotool({QStringLiteral("key"), key});
            QThread::msleep(300);
        }
        QStringList heard;
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 2500) {
            const QStringList more = bus.heard();
            if (!more.isEmpty()) quiet.restart();
            heard += more;
        }
        QStringList lines;
        for (const QString& event : std::as_const(heard)) {
            const QStringList parts = event.split(u'|');
            if (parts.size() < 7 || !parts.at(6).contains(QStringLiteral("Manuscript/"))) continue;
            lines.append(QStringLiteral("%1 %2 %3 in %4")
                             .arg(parts.at(0), parts.at(1), parts.at(2), parts.at(6).section(u'/', 0, 0)));
        }
        return lines.join(QStringLiteral(", ")).toStdString();
    };
    const auto typed = [&](const QString& text) {
        display.type(text);
        return StudioTestFixture::waitFor([&] { return packageHolds(package, text); }, programWaitMilliseconds);
    };

    // Return after "salt": a line comes second in the first verse.
    EXPECT_EQ(heardAfter({QStringLiteral("End"), QStringLiteral("Return")}), "add 1 filler in Verse 1");
    EXPECT_TRUE(typed(QStringLiteral("spray"))) << "the keys typed into the new line";
    // Delete Line from its menu: the keyboard goes to the line after it.
    EXPECT_EQ(heardAfter({QStringLiteral("shift+F10"), QStringLiteral("Up"), QStringLiteral("Return")}),
              "remove 1 filler in Verse 1");
    EXPECT_TRUE(typed(QStringLiteral("sea "))) << "the keys after Delete Line went nowhere";
    EXPECT_TRUE(packageHolds(package, QStringLiteral("sea tide")));
    // Backspace at a line's start joins it to the line before.
    EXPECT_EQ(heardAfter({QStringLiteral("Home"), QStringLiteral("BackSpace")}), "remove 1 filler in Verse 1");
    // The song's very last line, from its menu: the keyboard goes to the end of the line before it.
    EXPECT_EQ(heardAfter({QStringLiteral("ctrl+End"), QStringLiteral("shift+F10"), QStringLiteral("Up"),
                          QStringLiteral("Return")}),
              "remove 1 filler in Outro");
    EXPECT_TRUE(typed(QStringLiteral(" again"))) << "the keys after the last line went nowhere";
    EXPECT_TRUE(packageHolds(package, QStringLiteral("last but one again")));
    // Undo from the song's end: the words, the last line back at its place, then the join and the line in the
    // first verse, back at the top of the song; the sections the page passes are only shown, and said nothing of.
    EXPECT_EQ(heardAfter({QStringLiteral("ctrl+z")}), "");
    EXPECT_EQ(heardAfter({QStringLiteral("ctrl+z")}), "add 1 filler in Outro");
    EXPECT_EQ(heardAfter({QStringLiteral("ctrl+z")}), "add 1 filler in Verse 1");
    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(program));
}

}  // namespace
}  // namespace zoduze::testing
