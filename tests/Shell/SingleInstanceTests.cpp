#include "Exports/LocalReviewPack.h"
#include "Foundation/AppInfo.h"
#include "Models/StudioContentTypes.h"
#include "Navigation/AppNavigationModel.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "RealProgram.h"
#include "Shell/AppShellView.h"
#include "Shell/ShellController.h"
#include "Shell/SingleInstance.h"
#include "Shell/ZazaduVodoroApp.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace zoduze::testing {
namespace {

TEST(LaunchArguments, PathsAndURLsBecomeTheURLsToOpen)
{
    const QString folder = QStringLiteral("/home/writer/Songs");
    const QList<QUrl> urls = LaunchArguments::openedURLs(
        {QStringLiteral("ZazaduVodoro"), QStringLiteral("--open-seed-song"), QStringLiteral("Song.vtr"),
         QStringLiteral("../Ideas/Hook.zoduzeidea"), QStringLiteral("/tmp/Notes.zuvezidozirari"),
         QStringLiteral("file:///tmp/Old%20Song.zoduze"), QStringLiteral("zoduze-studio://auth/callback?code=1"),
         QString()},
        folder);
    EXPECT_EQ(urls,
              (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/writer/Songs/Song.vtr")),
                           QUrl::fromLocalFile(QStringLiteral("/home/writer/Ideas/Hook.zoduzeidea")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/Notes.zuvezidozirari")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/Old Song.zoduze")),
                           QUrl(QStringLiteral("zoduze-studio://auth/callback?code=1"))}));
}

TEST(LaunchArguments, HelpAndVersionAreAnsweredAndNothingElseIs)
{
    const auto reply = [](QStringList arguments) {
        return LaunchArguments::informationReply(QStringList{QStringLiteral("ZazaduVodoro")} + arguments);
    };
    EXPECT_EQ(reply({QStringLiteral("--version")}), QStringLiteral("Zazadu Vodoro ") + AppInfo::version() + u'\n');
    for (const QStringList& help : {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("-h")},
                                    QStringList{QStringLiteral("Song.vtr"), QStringLiteral("--help")}}) {
        const std::optional<QString> text = reply(help);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->startsWith(u"Usage: ZazaduVodoro [FILE or URL...]\n")) << text->toStdString();
        EXPECT_TRUE(text->contains(u"--version"));
    }
    // Every kind of file the program opens from the command line is named in the help.
    const std::optional<QString> help = reply({QStringLiteral("--help")});
    QStringList opened = ZoduzeProjectPackageStore::supportedFileExtensions()
        + StudioContentTypes::chordProExtensions();
    opened << ZoduzeIdeaPackageStore::fileExtension << LocalReviewPack::feedbackFileExtension
           << StudioContentTypes::songPackageExtension();
    for (const QString& extension : opened) {
        SCOPED_TRACE(extension.toStdString());
        ASSERT_NE(ShellController::openedURLKind(QUrl::fromLocalFile(QStringLiteral("/tmp/a.") + extension)),
                  ShellController::OpenedURLKind::ignored);
        EXPECT_TRUE(help->contains(QRegularExpression(QStringLiteral("\\.") + extension + QStringLiteral("\\b"))));
    }
    for (const QStringList& none :
         {QStringList{}, QStringList{QStringLiteral("Song.vtr")},
          QStringList{QStringLiteral("--"), QStringLiteral("--help")}, QStringList{QStringLiteral("--helpful")}}) {
        EXPECT_EQ(reply(none), std::nullopt) << none.join(u' ').toStdString();
    }
}

// How a run of the real program ended, and what it printed.
struct ProgramEnd {
    int status = -1;
    QString printed;
    QString errors;
};

// Runs the real program with `arguments` and no display to open a window on.
ProgramEnd runProgramWithoutDisplay(const QStringList& arguments)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ZV_PROGRAM_PATH), arguments);
    const bool ended = program.waitForFinished(30000) && program.exitStatus() == QProcess::NormalExit;
    EXPECT_TRUE(ended);
    return {ended ? program.exitCode() : -1, QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
}

// The real program prints and ends: no display is needed, no window opens and no store is touched.
TEST(LaunchArguments, TheProgramPrintsHelpAndVersionAndEnds)
{
    for (const char* option : {"--version", "--help"}) {
        SCOPED_TRACE(option);
        const ProgramEnd end = runProgramWithoutDisplay({QString::fromLatin1(option)});
        EXPECT_EQ(end.status, 0);
        EXPECT_TRUE(end.printed.contains(u"Zazadu Vodoro")) << end.printed.toStdString();
    }
}

// An option the program does not know ends it with the usage text on the error stream and status 2, before
// any window could open; Qt's own options are not refused.
TEST(LaunchArguments, TheProgramRefusesAnUnknownOptionWithTheUsage)
{
    for (const QStringList& refused :
         {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("Song.vtr"), QStringLiteral("-x")},
          QStringList{QStringLiteral("--bogus"), QStringLiteral("--version")},
          QStringList{QStringLiteral("--helpful")}}) {
        SCOPED_TRACE(refused.join(u' ').toStdString());
        const ProgramEnd end = runProgramWithoutDisplay(refused);
        EXPECT_EQ(end.status, 2);
        EXPECT_EQ(end.printed, QString());
        EXPECT_TRUE(end.errors.startsWith(QStringLiteral("ZazaduVodoro: unknown option “")
                                          + refused.filter(QStringLiteral("-")).first()
                                          + QStringLiteral("”\nUsage: ZazaduVodoro [FILE or URL...]\n")))
            << end.errors.toStdString();
    }
    // Qt's options, with or without their values, pass on to the version's answer.
    const ProgramEnd end = runProgramWithoutDisplay({QStringLiteral("-style"), QStringLiteral("fusion"),
                                                     QStringLiteral("--platform=offscreen"), QStringLiteral("-reverse"),
                                                     QStringLiteral("--version")});
    EXPECT_EQ(end.status, 0) << end.errors.toStdString();
    EXPECT_TRUE(end.printed.startsWith(u"Zazadu Vodoro ")) << end.printed.toStdString();
}

// A second launch of the real program while this test hosts the running one.
TEST(SingleInstance, ASecondLaunchHandsItsProjectToTheRunningProgramAndEnds)
{
    StudioTestFixture fixture;
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Handed Over"));
    const QString package = fixture.home.filePath(QStringLiteral("Handed Over.vtr"));
    StudioAppModel& model = fixture.loadedAppModel();
    model.projectStore()
        ->write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song, {}, {}),
                model.audioStore()->rootPath(), package)
        .waitForFinished();

    QTemporaryDir runtime;  // made readable by its owner only, as a runtime folder must be
    QTemporaryDir data;
    ASSERT_TRUE(runtime.isValid() && data.isValid());
    ZazaduVodoroApp app(model, QVariantMap{}, std::make_shared<MemoryNavigationStore>());
    SingleInstance instance(runtime.path() + QStringLiteral("/zazadu-vodoro-instance"));
    ASSERT_TRUE(instance.listen());
    QList<QList<QUrl>> received;
    QObject::connect(&instance, &SingleInstance::urlsReceived, &app, [&](const QList<QUrl>& urls) {
        received.append(urls);
        app.openURLs(urls);
    });

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), data.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(fixture.home.path());
    second.start(QStringLiteral(ZV_PROGRAM_PATH), {QStringLiteral("Handed Over.vtr")});
    ASSERT_TRUE(second.waitForStarted());
    // The event loop must run for the channel to answer, so wait on it rather than on the process.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return second.state() == QProcess::NotRunning; }, 60000))
        << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    ASSERT_EQ(received, (QList<QList<QUrl>>{{QUrl::fromLocalFile(package)}}));
    // Nothing of the second launch touched a store.
    EXPECT_TRUE(QDir(data.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    const AppNavigationModel& navigation = app.primaryWindow().shell().navigation();
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return navigation.route().isProject(); }));
    EXPECT_EQ(navigation.route().songID, song.id);
}

// The real program, told to end by each of the signals a session or a terminal sends.
TEST(QuitSignals, TheProgramEndsNormallyOnEachSignalToEnd)
{
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(number);
        QTemporaryDir runtime;  // readable by its owner only, as a runtime folder must be
        QTemporaryDir data;
        ASSERT_TRUE(runtime.isValid() && data.isValid());
        QProcess program;
        program.setProcessEnvironment(programEnvironment(runtime, data));
        program.start(QStringLiteral(ZV_PROGRAM_PATH), {});
        ASSERT_TRUE(program.waitForStarted());
        // It takes the signals to end before it listens for later launches.
        const QString instanceSocket = runtime.path() + QStringLiteral("/zazadu-vodoro-instance");
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return QFileInfo::exists(instanceSocket); }, 60000))
            << program.readAllStandardError().toStdString();

        ASSERT_EQ(::kill(pid_t(program.processId()), number), 0);
        ASSERT_TRUE(program.waitForFinished(60000)) << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }
}

// The real program under an X server, told by the session to end while the writer has typed an idea into
// Quick Capture: the idea is saved before the program ends normally.
TEST(QuitSignals, TheProgramSavesTheIdeaTypedInQuickCaptureWhenTheSessionEnds)
{
    ProgramOnADisplay run;
    auto& [display, runtime, data] = run;
    if (!display.isRunning()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs both)";
    ASSERT_TRUE(run.foldersMade());
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(run.startWithQuickCapture(program));

    const QByteArray idea = "a hook hummed at logout";
    // A press still on its way would replace an untouched sheet: the one that stays is the one typed into.
    QThread::msleep(2000);
    ASSERT_TRUE(display.focusWindow(program.processId(), QStringLiteral("^Quick Capture")));
    display.type(QString::fromLatin1(idea));
    QThread::msleep(4000);  // the keystrokes reach the program's event loop, however busy the machine

    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(program));
    EXPECT_FALSE(filesHolding(data.path(), idea).isEmpty()) << "the typed idea was lost";
}

// The real program under an X server with a song open, while a folder sync puts a collaborator's save of the
// song (one revision ahead, with their title) in the package's place and the writer types a lyric: the save
// that follows carries the typed lyric onto the collaborator's song instead of writing over it.
TEST(OpenSongSafety, TheProgramCarriesTypedTextOntoACopyPutInThePackagesPlace)
{
    ProgramWithASong setup;
    if (!setup.display.isRunning()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs both)";
    ASSERT_TRUE(setup.foldersMade());

    QProcess program;
    ASSERT_NO_FATAL_FAILURE(setup.startWithSongOpen(program));

    SongRecord theirs = setup.song;
    theirs.revision = 2;
    theirs.title = QStringLiteral("Harbour (studio)");
    setup.store.write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, theirs.id, theirs), std::nullopt, setup.package)
        .waitForFinished();
    ASSERT_TRUE(setup.display.focusWindow(program.processId(), QStringLiteral("^Zazadu Vodoro$")));
    setup.display.type(QStringLiteral("the tide came in"));
    QThread::msleep(2000);  // the keystrokes reach the program and their save runs

    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(program));
    const SongRecord written = setup.store.read(setup.package).result().song;
    EXPECT_EQ(written.title, QStringLiteral("Harbour (studio)")) << "the collaborator's title was written over";
    const QList<SongSection> sections = written.document.sections();
    ASSERT_FALSE(sections.isEmpty() || sections.first().lines.isEmpty());
    EXPECT_EQ(sections.first().lines.first().inlineChordText(), QStringLiteral("the tide came in"));
    EXPECT_GE(written.revision, 3);
}

// The real program under an X server with a song open and saved, while the song is also on another machine: that
// machine saves its own copy (from the state both had, at a higher revision) and a folder sync delivers it into the
// package's place; then the package is handed to the running program, as a file manager's double-click does. The
// line this machine saved stays in the song, with the other machine's title, instead of being replaced.
TEST(OpenSongSafety, TheProgramMergesACopyAnotherMachineSavedApartInsteadOfTakingItWhole)
{
    ProgramWithASong setup;
    if (!setup.display.isRunning()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs both)";
    ASSERT_TRUE(setup.foldersMade());
    const QString otherMachine = setup.songs.filePath(QStringLiteral("Other machine/Harbour.vtr"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(otherMachine).path()));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), setup.package, otherMachine}), 0);

    QProcess program;
    ASSERT_NO_FATAL_FAILURE(setup.startWithSongOpen(program));
    setup.display.type(QStringLiteral("this machine's line"));
    QThread::msleep(3000);  // the keystrokes reach the program and their save runs

    {
        ZoduzeProjectPackageStore elsewhere;
        ZoduzeMarkedProject theirs = elsewhere.readMarked(otherMachine, setup.song.id).result();
        theirs.project.song.revision = 9;
        theirs.project.song.title = QStringLiteral("Harbour (other machine)");
        elsewhere.writeMarked(theirs.project, std::nullopt, otherMachine, theirs.mark).waitForFinished();
    }
    ASSERT_TRUE(QDir(setup.package).removeRecursively());
    ASSERT_TRUE(QDir().rename(otherMachine, setup.package));

    QProcess second;
    setup.display.startProgram(second, setup.runtime, setup.data, {setup.package});
    ASSERT_TRUE(second.waitForFinished(60000)) << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    QThread::msleep(3000);  // the running program reads the package and saves what the merge gave

    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(program));
    const SongRecord written = setup.store.read(setup.package).result().song;
    EXPECT_EQ(written.title, QStringLiteral("Harbour (other machine)"));
    const QList<SongSection> sections = written.document.sections();
    ASSERT_FALSE(sections.isEmpty() || sections.first().lines.isEmpty());
    EXPECT_EQ(sections.first().lines.first().inlineChordText(), QStringLiteral("this machine's line"))
        << "the line this machine saved was replaced by the other machine's copy";
    EXPECT_GE(written.revision, 10);
}

// The real program under an X server, told by the session to end while Quick Capture holds only a title, which
// Ideas would refuse as an empty idea: the program ends normally, the title is kept on disk, and the next start
// offers it back in Quick Capture.
TEST(QuitSignals, TheProgramKeepsACaptureOfOnlyATitleForTheNextStart)
{
    ProgramOnADisplay run;
    auto& [display, runtime, data] = run;
    if (!display.isRunning()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs both)";
    ASSERT_TRUE(run.foldersMade());
    QProcess program;
    const QByteArray title = "Harbour at dusk";
    ASSERT_NO_FATAL_FAILURE(run.startWithACaptureTitle(program, QString::fromLatin1(title)));

    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(program));
    EXPECT_FALSE(filesHolding(data.path(), title).isEmpty()) << "the typed title was lost";

    QProcess next;
    display.startProgram(next, runtime, data, {});
    ASSERT_TRUE(next.waitForStarted());
    EXPECT_TRUE(display.focusWindow(next.processId(), QStringLiteral("^Quick Capture")))
        << "the next start offers nothing back";
    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(next));
}

}  // namespace
}  // namespace zoduze::testing
