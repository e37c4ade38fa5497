#include "Foundation/AppInfo.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/SingleInstance.h"
#include "Shell/ZazaduVodoroApp.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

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
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), data.path());
        environment.insert(QStringLiteral("HOME"), data.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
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

}  // namespace
}  // namespace zoduze::testing
