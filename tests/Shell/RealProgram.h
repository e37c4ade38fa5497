#pragma once

// The real program run by a test: on the offscreen platform, or on a private X server where the test works its
// windows as a person would, through xdotool. Each run has its own runtime, data, settings and home folders.
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/StudioTestFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace zoduze::testing {

// The environment of a real program started by a test: its own runtime folder (where it listens for later
// launches) and its own data, settings and home in `data`, on the offscreen platform.
inline QProcessEnvironment programEnvironment(const QTemporaryDir& runtime, const QTemporaryDir& data)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), data.path());
    environment.insert(QStringLiteral("HOME"), data.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// How long a test waits for the real program to do what it waits for: a window to show, typed text to reach
// the disk. It is far more than the program takes under the sanitizers on a two-core machine that builds and
// tests beside it: the bound is only there to catch a program that hangs; one that ends is caught at once.
constexpr int programWaitMilliseconds = 180000;

// Whether the process `pid` still runs. One that ended stays a zombie until its QProcess reaps it.
inline bool processRuns(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    // "<pid> (<name>) <state> ...": the name may hold spaces and parentheses of its own.
    const QByteArray line = status.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd >= 0 && line.size() > nameEnd + 2 && line.at(nameEnd + 2) != 'Z';
}

// A private X server for a test that works the real program's windows as a person would, through xdotool:
// keystrokes go to the window that has the input focus. No window manager runs, so windows are focused
// directly.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (server.isEmpty() || m_xdotool.isEmpty()) return;
        // The server picks a free display and writes its number to its standard output. It is told not to
        // reset when its last client leaves: xdotool comes and goes while the program starts, and a program that
        // connects during a reset is refused and ends.
        m_server.start(server,
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_server.waitForStarted()) return;
        while (!m_server.canReadLine() && m_server.waitForReadyRead(programWaitMilliseconds)) {
        }
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty()) m_name = u':' + QString::fromLatin1(number);
    }
    ~PrivateDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }

    bool isRunning() const { return !m_name.isEmpty(); }
    const QString& name() const { return m_name; }

    // What xdotool prints, trimmed.
    QString xdotool(const QStringList& arguments) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_name);
        tool.setProcessEnvironment(environment);
        tool.start(m_xdotool, arguments);
        tool.waitForFinished(30000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // Starts the real program with `arguments` on this display, as a writer past the first start: no profile
    // sheet stands in front of the library. `extra` adds to or replaces the program's environment.
    void startProgram(QProcess& program, const QTemporaryDir& runtime, const QTemporaryDir& data,
                      const QStringList& arguments, const QProcessEnvironment& extra = {}) const
    {
        {
            QSettings defaults(data.filePath(QStringLiteral("Zazadu Vodoro.conf")), QSettings::IniFormat);
            defaults.setValue(QStringLiteral("com.zoduze.studio.local-profile-onboarding-seen-v1"), true);
        }
        QProcessEnvironment environment = programEnvironment(runtime, data);
        environment.insert(QStringLiteral("DISPLAY"), m_name);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
        for (const QString& name : extra.keys()) environment.insert(name, extra.value(name));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ZV_PROGRAM_PATH), arguments);
    }

    // Types `text` as a writer does, a key every 20 ms.
    void type(const QString& text) const
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }

    // Gives the keyboard to the program's visible window whose title matches `pattern`, once it shows; false
    // when none does within `milliseconds`, or when the program ends first.
    bool focusWindow(qint64 pid, const QString& pattern, int milliseconds = programWaitMilliseconds) const
    {
        QElapsedTimer waited;
        waited.start();
        do {
            const QStringList found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                               pattern})
                                          .split(u'\n', Qt::SkipEmptyParts);
            if (!found.isEmpty()) {
                xdotool({QStringLiteral("windowfocus"), found.last()});
                QThread::msleep(200);  // the server hands the focus over
                return true;
            }
            if (!processRuns(pid)) return false;
            QThread::msleep(100);
        } while (waited.elapsed() < milliseconds);
        return false;
    }

private:
    QProcess m_server;
    QString m_xdotool;
    QString m_name;
};

// The files under `folder` whose bytes hold `text`.
inline QStringList filesHolding(const QString& folder, const QByteArray& text)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) holding.append(file.fileName());
    }
    return holding;
}

// What a test tells of a program that did not do what it waited for: how it ended, when it has, and what it
// printed.
inline std::string programReport(QProcess& program)
{
    if (!processRuns(program.processId())) program.waitForFinished(5000);
    QString report;
    if (program.state() == QProcess::NotRunning) {
        report = program.exitStatus() == QProcess::CrashExit
            ? QStringLiteral("the program crashed\n")
            : QStringLiteral("the program ended with %1\n").arg(program.exitCode());
    }
    return (report + QString::fromUtf8(program.readAllStandardError())).toStdString();
}

// Whether the song of the package at `path` holds `text`, as a reader beside the running program finds it.
inline bool packageHolds(const QString& path, const QString& text)
{
    try {
        ZoduzeProjectPackageStore reader;
        const SongRecord song = reader.read(path).result().song;
        for (const SongSection& section : song.document.sections()) {
            for (const SongLine& line : section.lines) {
                if (line.inlineChordText().contains(text)) return true;
            }
        }
    } catch (const StudioError&) {
        // being replaced at this moment
    }
    return false;
}

// Whether the program whose settings are in `data` has its window on the song `songID`: the window's place is
// kept in the settings as soon as it changes.
inline bool windowIsOnSong(const QTemporaryDir& data, const QUuid& songID)
{
    const QByteArray place = QSettings(data.filePath(QStringLiteral("Zazadu Vodoro.conf")), QSettings::IniFormat)
                                 .value(QStringLiteral("com.zoduze.studio.primary-navigation-v1"))
                                 .toByteArray();
    return place.toUpper().contains(songID.toString(QUuid::WithoutBraces).toUpper().toLatin1());
}

// Waits for the program whose settings are in `data` to open the song `songID` in its window, then for the song
// to load and put the caret in its first line, which leaves no sign outside the program.
inline void waitForSongShown(const QTemporaryDir& data, const QUuid& songID)
{
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return windowIsOnSong(data, songID); }, programWaitMilliseconds))
        << "the window never went to the song";
    QThread::msleep(3000);
}

// Ends the program as a session does, and expects it to end normally.
inline void endAsTheSessionDoes(QProcess& program)
{
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(programWaitMilliseconds)) << programReport(program);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << programReport(program);
}

// A run of the real program under a private X server, with its own runtime and data folders.
struct ProgramOnADisplay {
    PrivateDisplay display;
    QTemporaryDir runtime;  // readable by its owner only, as a runtime folder must be
    QTemporaryDir data;

    bool foldersMade() const { return runtime.isValid() && data.isValid(); }

    // Starts the program with nothing open and opens Quick Capture by its shortcut. The shortcut waits for the
    // library to load, so it is pressed again until the sheet shows; a press while the sheet is on its way would
    // replace it with another, so each waits a while.
    void startWithQuickCapture(QProcess& program) const
    {
        display.startProgram(program, runtime, data, {});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(display.focusWindow(program.processId(), QStringLiteral("^Zazadu Vodoro$")))
            << programReport(program);
        bool opened = false;
        QElapsedTimer pressing;
        pressing.start();
        while (!opened && pressing.elapsed() < programWaitMilliseconds && processRuns(program.processId())) {
            display.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+r")});
            opened = display.focusWindow(program.processId(), QStringLiteral("^Quick Capture"), 5000);
        }
        ASSERT_TRUE(opened) << programReport(program);
    }

    // Starts the program with Quick Capture open and types `title` into the sheet's title, as a writer would.
    void startWithACaptureTitle(QProcess& program, const QString& title) const
    {
        ASSERT_NO_FATAL_FAILURE(startWithQuickCapture(program));
        // A press still on its way would replace an untouched sheet: the one that stays is the one typed into.
        QThread::msleep(2000);
        ASSERT_TRUE(display.focusWindow(program.processId(), QStringLiteral("^Quick Capture")))
            << programReport(program);
        // The sheet opens with the caret in the idea's text; the title stands before it.
        display.xdotool({QStringLiteral("key"), QStringLiteral("shift+Tab")});
        QThread::msleep(500);  // the key reaches the program before the title is typed
        display.type(title);
        QThread::msleep(4000);  // the keystrokes reach the program's event loop, however busy the machine
    }
};

// A run of the real program under a private X server, with one song's package for it to open.
struct ProgramWithASong : ProgramOnADisplay {
    QTemporaryDir songs;
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    QString package = songs.filePath(QStringLiteral("Harbour.vtr"));
    ZoduzeProjectPackageStore store;

    ProgramWithASong()
    {
        store.write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song), std::nullopt, package)
            .waitForFinished();
    }

    bool foldersMade() const { return ProgramOnADisplay::foldersMade() && songs.isValid(); }

    // Starts the program with the package open, and waits for the song to open with the caret in its first line.
    void startWithSongOpen(QProcess& program) const
    {
        display.startProgram(program, runtime, data, {package});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(display.focusWindow(program.processId(), QStringLiteral("^Zazadu Vodoro$")))
            << programReport(program);
        ASSERT_NO_FATAL_FAILURE(waitForSongShown(data, song.id));
    }
};

}  // namespace zoduze::testing
