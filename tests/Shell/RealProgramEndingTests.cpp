// The real program under a private X server, typed into through xdotool as a writer would, while what holds the
// writer's text goes wrong: the package turns unreadable in its place, a sync deletes it while it is saved, a store
// stops answering, or Quick Capture holds the keyboard when the writer quits. No typed word is lost, and the program
// always ends normally within a few seconds.
#include "Domain/Coding/Json.h"
#include "ProjectFiles/ZoduzeProjectManifest.h"
#include "ProjectFiles/internal/PackageFolder.h"
#include "Shell/RealProgram.h"

#include <QElapsedTimer>

#include <SQLiteCpp/Database.h>

#include <sys/ptrace.h>
#include <sys/wait.h>

#include <atomic>
#include <optional>
#include <thread>

namespace zoduze::testing {
namespace {

// How long ending may take once asked, the saves and the keeping of what they could not write included: ending
// takes a few seconds, but a two-core machine that builds and tests beside the program can take several times
// that; an ending that waits on something that never comes still runs past it.
constexpr int promptEndMilliseconds = 60000;

// The program's windows on show, by their X ids.
QStringList shownWindows(const PrivateDisplay& display, const QProcess& program)
{
    return display
        .xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(program.processId()), QStringLiteral("--name"), QStringLiteral(".")})
        .split(u'\n', Qt::SkipEmptyParts);
}

// Asks the program to end as `how` says ("ctrl+q" typed into the focused window, else the signal), and expects
// it to end normally within `bound`. With `answer`, the keys typed into the window that shows meanwhile: the
// question the ending asks.
void endPromptly(const PrivateDisplay& display, QProcess& program, const QString& how,
                 int bound = promptEndMilliseconds, const QString& answer = {})
{
    QElapsedTimer asked;
    asked.start();
    const QStringList before = shownWindows(display, program);
    if (how == u"ctrl+q") display.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    else ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    if (!answer.isEmpty()) {
        QStringList question;
        ASSERT_TRUE(StudioTestFixture::waitFor(
            [&] {
                question = shownWindows(display, program);
                for (const QString& window : before) question.removeAll(window);
                return !question.isEmpty();
            },
            bound))
            << "nothing was asked\n"
            << programReport(program);
        display.xdotool({QStringLiteral("windowfocus"), question.first()});
        QThread::msleep(200);  // the server hands the focus over
        display.xdotool({QStringLiteral("key"), answer});
    }
    ASSERT_TRUE(program.waitForFinished(bound))
        << "still running " << bound << " ms after " << how.toStdString() << "\n"
        << programReport(program);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << programReport(program);
    EXPECT_LT(asked.elapsed(), bound);
}

// The program with the song open and "saved words" typed into it and saved.
struct ProgramWithWordsSaved : ProgramWithASong {
    QProcess program;

    // Starts it and types the words, until the package holds them. Skips the test where no private X server can be
    // had.
    void start()
    {
        if (!display.isRunning()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs both)";
        ASSERT_TRUE(foldersMade());
        ASSERT_NO_FATAL_FAILURE(startWithSongOpen(program));
        display.type(QStringLiteral("saved words"));
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return packageHolds(package, QStringLiteral("saved words")); },
                                               programWaitMilliseconds))
            << "the typed words were not saved";
    }
};

// Writes the package's checksum record for the files it holds now, as a tool that rewrites a package does.
void resealAsItIs(const QString& package)
{
    PackageFolder::writeRecord(package + QStringLiteral("/checksums.json"),
                               ZoduzeProjectChecksumsV1::make(PackageFolder::checksumInventory(package, nullptr)));
}

// The real program with a song open, typing into it while the package in its place turns unreadable, then told
// to end: by Ctrl+Q from the song, or by the session.
TEST(RealProgramEnding, TextTypedOverAnUnreadablePackageIsKeptAndTheProgramEnds)
{
    const struct {
        const char* name;
        std::function<void(const QString& package)> damage;
        const char* ending;
    } rows[] = {
        {"a save history of numbers, then Ctrl+Q",
         [](const QString& package) {
             const QString manifest = package + QStringLiteral("/manifest.json");
             Json::Value json = Json::parse(readRegularFile(manifest, PackageFolder::maximumManifestBytes));
             json.asObject().set(QStringLiteral("lineage"), Json::Value(Json::Array{Json::Value::integer(1)}));
             PackageFolder::writeJsonFile(manifest, json);
             resealAsItIs(package);
         },
         "ctrl+q"},
        {"emptied by a sync, then the session ends",
         [](const QString& package) {
             QDir(package).removeRecursively();
             QDir().mkpath(package);
         },
         "signal"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramWithWordsSaved setup;
        ASSERT_NO_FATAL_FAILURE(setup.start());
        if (IsSkipped()) return;
        row.damage(setup.package);
        setup.display.type(QStringLiteral(" typed over the damage"));
        // The save that finds the package damaged keeps the text in the catalogue.
        EXPECT_TRUE(StudioTestFixture::waitFor(
            [&] { return !filesHolding(setup.data.path(), "saved words typed over the damage").isEmpty(); },
            programWaitMilliseconds));

        ASSERT_NO_FATAL_FAILURE(endPromptly(setup.display, setup.program, QString::fromLatin1(row.ending)));
        EXPECT_FALSE(filesHolding(setup.data.path(), "saved words typed over the damage").isEmpty())
            << "the typed line is on no disk";
    }
}

// The real program with a song open, typing while a folder sync deletes the package again and again, at moments
// that meet the saves' exchanges: every typed word ends on disk, in the package or the catalogue, and the program
// ends normally.
TEST(RealProgramEnding, AFolderSyncDeletingThePackageDuringSavesLosesNoWord)
{
    ProgramWithASong setup;
    if (!setup.display.isRunning()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs both)";
    ASSERT_TRUE(setup.foldersMade());
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(setup.startWithSongOpen(program));

    std::atomic<bool> syncing = true;
    std::thread sync([&] {
        // Deletes what the package holds, as `rm -rf` does: file by file, then the folders, from the bottom up.
        while (syncing) {
            QDirIterator found(setup.package, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (found.hasNext()) QFile::remove(found.next());
            QDir(setup.package).removeRecursively();
            std::this_thread::sleep_for(std::chrono::milliseconds(37));
        }
    });
    const QStringList words = {QStringLiteral("w00"), QStringLiteral("w01"), QStringLiteral("w02"),
                               QStringLiteral("w03"), QStringLiteral("w04"), QStringLiteral("w05")};
    for (const QString& word : words) {
        setup.display.type(word + u' ');
        QThread::msleep(150);  // a save between the words
    }
    syncing = false;
    sync.join();
    const QByteArray line = words.join(u' ').toUtf8();
    const auto onDisk = [&] {
        return !filesHolding(setup.data.path(), line).isEmpty() || !filesHolding(setup.songs.path(), line).isEmpty();
    };
    // The keystrokes reach the program and the save after them runs.
    EXPECT_TRUE(StudioTestFixture::waitFor(onDisk, programWaitMilliseconds));

    ASSERT_NO_FATAL_FAILURE(endPromptly(setup.display, program, QStringLiteral("signal")));
    EXPECT_TRUE(onDisk()) << "the typed line is on no disk";
}

// Threads of the program stopped where they are, as a disk that stopped answering stops the threads that wait on it;
// they go on when this goes, if the program still runs. Where stopping another process's threads is not allowed,
// none is stopped.
class FrozenThreads {
public:
    // Every thread of the program named `name`, but its main thread.
    FrozenThreads(qint64 pid, const QByteArray& name)
    {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks + u'/' + task + QStringLiteral("/comm"));
            const pid_t tid = task.toInt();
            if (tid == pid || !comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name) continue;
            if (::ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) continue;
            ::ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr);
            m_tids.append(tid);
        }
        // What becomes of a stopped thread is told to whoever stopped it, and the program's end is not reported
        // until that is collected.
        m_collector = std::thread([this] {
            while (!m_done) {
                int status = 0;
                for (const pid_t tid : std::as_const(m_tids)) ::waitpid(tid, &status, __WALL | WNOHANG);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FrozenThreads()
    {
        for (const pid_t tid : std::as_const(m_tids)) ::ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
        m_done = true;
        m_collector.join();
    }
    FrozenThreads(const FrozenThreads&) = delete;
    FrozenThreads& operator=(const FrozenThreads&) = delete;

    bool isFrozen() const { return !m_tids.isEmpty(); }

private:
    QList<pid_t> m_tids;
    std::atomic<bool> m_done = false;
    std::thread m_collector;
};

// A store whose disk stops answering while the writer types (the catalogue held by another program, or a store's
// thread stopped for good), then the session ends or the writer quits, answering the question that the latest text
// cannot be written: the ending waits no longer than its bound, the program ends normally, and the typed words are
// on disk or kept in memory.
TEST(RealProgramEnding, AStuckStoreHoldsTheEndingNoLongerThanItsBound)
{
    // The ending's own bound is its saves' wait, the catalogue's and the taking apart: some twelve seconds. A
    // machine that builds beside the program adds to it, but an ending that waits for the store takes a minute at
    // least, or never ends.
    constexpr int boundMilliseconds = 30000;
    // Each stuck store: the catalogue held by another program (its lock is never let go, so each of the program's
    // writes waits for it, then fails), or the threads of stores stopped for good, by the names the program gives
    // them: the package store's, the catalogue's, and those of the stores it names after itself (audio, archive
    // intake), which the program's end takes apart.
    const struct {
        const char* name;
        const char* stoppedThreads;
        const char* ending;
    } rows[] = {
        {"the catalogue held, then Ctrl+Q", nullptr, "ctrl+q"},
        {"the package store stopped, then the session ends", "project package", "signal"},
        {"the catalogue stopped, then the session ends", "Zazadu Vodoro", "signal"},
        {"the audio and intake stores stopped, then the session ends", "ZazaduVodoro", "signal"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramWithWordsSaved setup;
        ASSERT_NO_FATAL_FAILURE(setup.start());
        if (IsSkipped()) return;

        const QString typed = QStringLiteral("saved words typed while it hangs");
        std::optional<SQLite::Database> other;
        std::optional<FrozenThreads> frozen;
        if (!row.stoppedThreads) {
            // Waits its turn, should the program be writing at that moment.
            other.emplace(setup.data.filePath(QStringLiteral("Zazadu Vodoro/studio.sqlite")).toStdString(),
                          SQLite::OPEN_READWRITE, programWaitMilliseconds);
            other->exec("BEGIN EXCLUSIVE");
            setup.display.type(typed.mid(11));
            // The package takes the words; the catalogue, after it, keeps the save waiting.
            ASSERT_TRUE(StudioTestFixture::waitFor([&] { return packageHolds(setup.package, typed); },
                                                   programWaitMilliseconds));
        } else {
            frozen.emplace(setup.program.processId(), QByteArray(row.stoppedThreads));
            if (!frozen->isFrozen()) GTEST_SKIP() << "this system does not let a test stop its program's thread";
            setup.display.type(typed.mid(11));
            QThread::msleep(3000);  // the keystrokes reach the program, and its save the stopped thread
        }

        const QString ending = QString::fromLatin1(row.ending);
        ASSERT_NO_FATAL_FAILURE(endPromptly(setup.display, setup.program, ending, boundMilliseconds,
                                            ending == u"ctrl+q" ? QStringLiteral("alt+q") : QString()));
        const QStringList kept = filesHolding(setup.data.path(), typed.toUtf8())
            + filesHolding(setup.runtime.path(), typed.toUtf8());
        EXPECT_TRUE(packageHolds(setup.package, typed) || !kept.isEmpty()) << "the typed words are on no disk";
        if (other) other->exec("ROLLBACK");
    }
}

// Ctrl+Q while Quick Capture has the keyboard ends the program and keeps what the sheet holds; the next start
// offers it back in the sheet, and Ctrl+Q from the main window behind the sheet ends that run promptly too, the
// draft kept again. A draft of one line of a mebibyte, as a long paste leaves it, neither stalls the start nor the
// ending: it goes to Ideas instead of the sheet.
TEST(RealProgramEnding, CtrlQFromQuickCaptureOrFromBehindItEndsAndKeepsTheDraft)
{
    ProgramOnADisplay run;
    auto& [display, runtime, data] = run;
    if (!display.isRunning()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs both)";
    ASSERT_TRUE(run.foldersMade());
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(run.startWithACaptureTitle(program, QStringLiteral("Harbour at dusk")));
    ASSERT_NO_FATAL_FAILURE(endPromptly(display, program, QStringLiteral("ctrl+q")));
    const QString settingsPath = data.filePath(QStringLiteral("Zazadu Vodoro.conf"));
    const QString draftKey = QStringLiteral("com.zoduze.studio.quick-capture-draft-v1");
    const auto keptDraft = [&] { return QSettings(settingsPath, QSettings::IniFormat).value(draftKey).toByteArray(); };
    ASSERT_TRUE(keptDraft().contains("Harbour at dusk")) << "the title was not kept";

    QProcess next;
    display.startProgram(next, runtime, data, {});
    ASSERT_TRUE(next.waitForStarted());
    ASSERT_TRUE(display.focusWindow(next.processId(), QStringLiteral("^Quick Capture")))
        << "the next start offers nothing back\n"
        << programReport(next);
    QThread::msleep(1000);
    ASSERT_TRUE(display.focusWindow(next.processId(), QStringLiteral("^Zazadu Vodoro$"))) << programReport(next);
    ASSERT_NO_FATAL_FAILURE(endPromptly(display, next, QStringLiteral("ctrl+q")));
    const QByteArray kept = keptDraft();
    ASSERT_TRUE(kept.contains("Harbour at dusk")) << "the draft shown was not kept";

    // The draft as a long paste would leave it: one line of a mebibyte in the idea's text.
    {
        Json::Value draft = Json::parse(kept);
        draft.asObject().set(QStringLiteral("text"), QString(1024 * 1024, u'a'));
        QSettings(settingsPath, QSettings::IniFormat).setValue(draftKey, Json::write(draft, {.indented = false}));
    }
    QProcess last;
    display.startProgram(last, runtime, data, {});
    ASSERT_TRUE(last.waitForStarted());
    ASSERT_TRUE(display.focusWindow(last.processId(), QStringLiteral("^Zazadu Vodoro$"))) << programReport(last);
    const QString ideas = data.filePath(QStringLiteral("Zazadu Vodoro/Ideas"));
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return keptDraft().isEmpty(); }, programWaitMilliseconds))
        << "the long draft stays kept";
    EXPECT_FALSE(filesHolding(ideas, "Harbour at dusk").isEmpty()) << "the long draft did not reach Ideas";
    ASSERT_NO_FATAL_FAILURE(endPromptly(display, last, QStringLiteral("signal")));
}

}  // namespace
}  // namespace zoduze::testing
