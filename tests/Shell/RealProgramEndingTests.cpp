// The real program under a private X server, typed into through xdotool as a writer would, while what holds the
// writer's text goes wrong: the package turns unreadable in its place, a sync deletes it while it is saved, or
// Quick Capture holds the keyboard when the writer quits. No typed word is lost, and the program always ends
// normally within a few seconds.
#include "Domain/Coding/Json.h"
#include "ProjectFiles/ZoduzeProjectManifest.h"
#include "ProjectFiles/internal/PackageFolder.h"
#include "Shell/RealProgram.h"

#include <QElapsedTimer>

#include <atomic>
#include <thread>

namespace zoduze::testing {
namespace {

// How long ending may take once asked, the saves and the keeping of what they could not write included: ending
// takes a few seconds, but a two-core machine that builds and tests beside the program can take several times
// that; an ending that waits on something that never comes still runs past it.
constexpr int promptEndMilliseconds = 60000;

// Asks the program to end as `how` says ("ctrl+q" typed into the focused window, else the signal), and expects
// it to end normally and promptly.
void endPromptly(const PrivateDisplay& display, QProcess& program, const QString& how)
{
    QElapsedTimer asked;
    asked.start();
    if (how == u"ctrl+q") display.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    else ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(promptEndMilliseconds))
        << "still running " << promptEndMilliseconds << " ms after " << how.toStdString() << "\n"
        << programReport(program);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << programReport(program);
    EXPECT_LT(asked.elapsed(), promptEndMilliseconds);
}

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
        ProgramWithASong setup;
        if (!setup.display.isRunning()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs both)";
        ASSERT_TRUE(setup.foldersMade());
        QProcess program;
        ASSERT_NO_FATAL_FAILURE(setup.startWithSongOpen(program));
        setup.display.type(QStringLiteral("saved words"));
        ASSERT_TRUE(StudioTestFixture::waitFor(
            [&] { return packageHolds(setup.package, QStringLiteral("saved words")); }, programWaitMilliseconds))
            << "the typed words were not saved";
        row.damage(setup.package);
        setup.display.type(QStringLiteral(" typed over the damage"));
        // The save that finds the package damaged keeps the text in the catalogue.
        EXPECT_TRUE(StudioTestFixture::waitFor(
            [&] { return !filesHolding(setup.data.path(), "saved words typed over the damage").isEmpty(); },
            programWaitMilliseconds));

        ASSERT_NO_FATAL_FAILURE(endPromptly(setup.display, program, QString::fromLatin1(row.ending)));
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
