#include "Exports/LocalReviewPack.h"
#include "Foundation/AppInfo.h"
#include "Models/StudioContentTypes.h"
#include "Navigation/AppNavigationModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Shell/AppShellView.h"
#include "Shell/RealProgram.h"
#include "Shell/ShellController.h"
#include "Shell/SingleInstance.h"
#include "Shell/ZazaduVodoroApp.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"

#include <QCoreApplication>
#include <QDataStream>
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
#include <QtEndian>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <future>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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

    // After "--" every argument is a file: one that starts with a dash, "--" itself, one that reads as a URL.
    EXPECT_EQ(LaunchArguments::openedURLs({QStringLiteral("ZazaduVodoro"), QStringLiteral("-x.cho"),
                                           QStringLiteral("--"), QStringLiteral("-dash.cho"), QStringLiteral("--"),
                                           QStringLiteral("--help"), QStringLiteral("a:b.cho")},
                                          folder),
              (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/writer/Songs/-dash.cho")),
                           QUrl::fromLocalFile(QStringLiteral("/home/writer/Songs/--")),
                           QUrl::fromLocalFile(QStringLiteral("/home/writer/Songs/--help")),
                           QUrl::fromLocalFile(QStringLiteral("/home/writer/Songs/a:b.cho"))}));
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
    const bool ended = program.waitForFinished(programWaitMilliseconds) && program.exitStatus() == QProcess::NormalExit;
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
    TestAccess::projectStore(model)
        ->write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song, {}, {}),
                TestAccess::audioStore(model)->rootPath(), package)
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
    ASSERT_TRUE(
        StudioTestFixture::waitFor([&] { return second.state() == QProcess::NotRunning; }, programWaitMilliseconds))
        << programReport(second);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << programReport(second);

    ASSERT_EQ(received, (QList<QList<QUrl>>{{QUrl::fromLocalFile(package)}}));
    // Nothing of the second launch touched a store.
    EXPECT_TRUE(QDir(data.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    const AppNavigationModel& navigation = app.primaryWindow().shell().navigation();
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return navigation.route().isProject(); }));
    EXPECT_EQ(navigation.route().songID, song.id);
}

// A launch's message as it travels: the size of what follows, then the texts of its URLs.
QByteArray instanceMessage(const QList<QUrl>& urls)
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

sockaddr_un instanceSocketAddress(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
    return address;
}

// A local socket at `path`: connected to it, or bound and listening there.
int localSocketAt(const QString& path, bool listening)
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = instanceSocketAddress(path);
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    const bool made = listening ? ::bind(socket, raw, sizeof(address)) == 0 && ::listen(socket, 4) == 0
                                : ::connect(socket, raw, sizeof(address)) == 0;
    if (made) return socket;
    ::close(socket);
    return -1;
}

// What came back on `socket` until the other end closed it or two seconds passed.
QByteArray answerOn(int socket)
{
    QByteArray answer;
    char byte = 0;
    pollfd watched{socket, POLLIN, 0};
    while (::poll(&watched, 1, 2000) > 0 && ::recv(socket, &byte, 1, 0) == 1) answer.append(byte);
    return answer;
}

// The running program's socket is its user's alone, and one left behind by a program that was killed is taken
// over: a later launch hands its URLs to the new one, and the socket goes with the program that made it.
TEST(SingleInstance, TheSocketIsTheUsersAloneAndALeftOverOneIsTakenOver)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString path = runtime.filePath(QStringLiteral("zazadu-vodoro-instance"));
    const int killed = localSocketAt(path, true);
    ASSERT_GE(killed, 0);
    ::close(killed);  // the file stays, with nobody listening
    EXPECT_FALSE(SingleInstance(path).handOff({}, 1000));

    QList<QList<QUrl>> received;
    {
        SingleInstance first(path);
        ASSERT_TRUE(first.listen());
        QObject::connect(&first, &SingleInstance::urlsReceived,
                         [&](const QList<QUrl>& urls) { received.append(urls); });
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_TRUE(S_ISSOCK(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("zazadu-vodoro-instance")});

        const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/Song.vtr")),
                               QUrl(QStringLiteral("zoduze-studio://auth/callback?code=1"))};
        auto second = std::async(std::launch::async, [&] { return SingleInstance(path).handOff(urls); });
        ASSERT_TRUE(StudioTestFixture::waitFor(
            [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_TRUE(second.get());
        EXPECT_EQ(received, QList<QList<QUrl>>{urls});
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A launch's message is taken whatever pieces it comes in and answered once; one too large, one that does not
// read as URLs, or one cut off by its sender, is answered with nothing but the end of the connection.
TEST(SingleInstance, AMessageIsTakenInPiecesAndABadOneIsDropped)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString path = runtime.filePath(QStringLiteral("zazadu-vodoro-instance"));
    SingleInstance instance(path);
    ASSERT_TRUE(instance.listen());
    QList<QList<QUrl>> received;
    QObject::connect(&instance, &SingleInstance::urlsReceived, [&](const QList<QUrl>& urls) { received.append(urls); });

    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/Hook.zoduzeidea"))};
    QByteArray tooLarge(4, '\0');
    qToBigEndian<quint32>(quint32(SingleInstance::maximumMessageBytes + 1), tooLarge.data());
    struct Row {
        const char* name;
        QByteArray bytes;
        qsizetype piece;  // sent this many bytes at a time, with a pause between
        bool shutsItsEnd;
        bool taken;
    };
    const Row rows[] = {
        {"byte by byte", instanceMessage(urls), 1, false, true},
        {"whole", instanceMessage(urls), 1 << 20, false, true},
        {"too large", tooLarge + QByteArray(64, 'x'), 1 << 20, false, false},
        {"not URLs", QByteArray::fromHex("000000047fffffff"), 1 << 20, false, false},
        {"cut off", instanceMessage(urls).chopped(3), 5, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        received.clear();
        auto sender = std::async(std::launch::async, [&] {
            const int socket = localSocketAt(path, false);
            if (socket < 0) return QByteArray("no connection");
            for (qsizetype at = 0; at < row.bytes.size(); at += row.piece) {
                const QByteArray piece = row.bytes.mid(at, row.piece);
                ::send(socket, piece.constData(), std::size_t(piece.size()), MSG_NOSIGNAL);
                ::usleep(2000);
            }
            if (row.shutsItsEnd) ::shutdown(socket, SHUT_WR);
            const QByteArray answer = answerOn(socket);
            ::close(socket);
            return answer;
        });
        ASSERT_TRUE(StudioTestFixture::waitFor(
            [&] { return sender.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_EQ(sender.get(), row.taken ? QByteArray("\x06") : QByteArray());
        EXPECT_EQ(received, row.taken ? QList<QList<QUrl>>{urls} : QList<QList<QUrl>>{});
    }
}

// Starts `work` in a child process as another user. The child only makes system calls: whatever it needs is
// made before.
pid_t startAsAnotherUser(const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) _exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? work() : 99);
    return child;
}

int exitStatusOf(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether anything came back on `socket` before the other end closed it or two seconds passed.
bool anythingCameBack(int socket)
{
    char byte = 0;
    pollfd watched{socket, POLLIN, 0};
    return ::poll(&watched, 1, 2000) > 0 && ::recv(socket, &byte, 1, 0) == 1;
}

// Another user's program is neither listened to nor handed anything, even where the socket's rights would let it
// through: the running program drops that user's launch, and a launch does not give its URLs to a socket another
// user made at the program's place.
TEST(SingleInstance, NobodyElsesPeerIsTrusted)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs to run as root to act as another user";
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0777), 0);
    const QString path = runtime.filePath(QStringLiteral("zazadu-vodoro-instance"));
    const sockaddr_un address = instanceSocketAddress(path);
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    const QByteArray message = instanceMessage({QUrl::fromLocalFile(QStringLiteral("/tmp/Song.vtr"))});
    {
        SingleInstance instance(path);
        ASSERT_TRUE(instance.listen());
        int heard = 0;
        QObject::connect(&instance, &SingleInstance::urlsReceived, [&] { ++heard; });
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        // 0: the connection ended unanswered; 1: answered; 2: no connection.
        const pid_t launch = startAsAnotherUser([&] {
            const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(socket, raw, sizeof(address)) != 0) return 2;
            ::send(socket, message.constData(), std::size_t(message.size()), MSG_NOSIGNAL);
            return anythingCameBack(socket) ? 1 : 0;
        });
        int outcome = -1;
        ASSERT_TRUE(StudioTestFixture::waitFor([&] {
            int status = 0;
            if (::waitpid(launch, &status, WNOHANG) != launch) return false;
            outcome = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }));
        EXPECT_EQ(outcome, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(heard, 0);
    }

    // The other user's socket takes one connection. 3: nothing came over it; 1: something did.
    const pid_t other = startAsAnotherUser([&] {
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(server, raw, sizeof(address)) != 0 || ::listen(server, 4) != 0) return 2;
        pollfd watched{server, POLLIN, 0};
        if (::poll(&watched, 1, 10000) <= 0) return 4;
        return anythingCameBack(::accept(server, nullptr, nullptr)) ? 1 : 3;
    });
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return QFileInfo::exists(path); }, 10000));
    EXPECT_FALSE(SingleInstance(path).handOff({QUrl::fromLocalFile(QStringLiteral("/tmp/Song.vtr"))}, 2000));
    EXPECT_EQ(exitStatusOf(other), 3);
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
        ASSERT_TRUE(
            StudioTestFixture::waitFor([&] { return QFileInfo::exists(instanceSocket); }, programWaitMilliseconds))
            << programReport(program);

        ASSERT_EQ(::kill(pid_t(program.processId()), number), 0);
        ASSERT_TRUE(program.waitForFinished(programWaitMilliseconds)) << programReport(program);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << programReport(program);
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
    ASSERT_TRUE(display.focusWindow(program.processId(), QStringLiteral("^Quick Capture"))) << programReport(program);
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
    ASSERT_TRUE(setup.display.focusWindow(program.processId(), QStringLiteral("^Zazadu Vodoro$")))
        << programReport(program);
    setup.display.type(QStringLiteral("the tide came in"));
    EXPECT_TRUE(StudioTestFixture::waitFor(
        [&] { return packageHolds(setup.package, QStringLiteral("the tide came in")); }, programWaitMilliseconds));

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
    ASSERT_TRUE(StudioTestFixture::waitFor(
        [&] { return packageHolds(setup.package, QStringLiteral("this machine's line")); }, programWaitMilliseconds))
        << "the typed line was not saved";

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
    ASSERT_TRUE(second.waitForFinished(programWaitMilliseconds)) << programReport(second);
    EXPECT_EQ(second.exitCode(), 0) << programReport(second);
    // The running program reads the package and saves what the merge gave.
    EXPECT_TRUE(StudioTestFixture::waitFor(
        [&] {
            try {
                return setup.store.read(setup.package).result().song.revision >= 10;
            } catch (const StudioError&) {
                return false;  // being replaced at this moment
            }
        },
        programWaitMilliseconds));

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
        << "the next start offers nothing back\n"
        << programReport(next);
    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(next));
}

// Every text the catalogue in the home `data` holds of a song for the writer: its song and both sides of each
// conflict draft, read once that home's program has ended.
QString catalogueTexts(const QTemporaryDir& data, const QUuid& songID)
{
    LocalStudioRepository catalogue(data.filePath(QStringLiteral("Zazadu Vodoro/studio.sqlite")));
    QStringList texts;
    const auto add = [&](const ZoduzeSongDocumentV1& document) {
        for (const SongSection& section : document.sections()) {
            for (const SongLine& line : section.lines) texts.append(line.inlineChordText());
        }
    };
    if (const std::optional<SongRecord> song = catalogue.song(songID).result()) add(song->document);
    for (const ConflictDraft& draft : catalogue.conflicts(songID).result()) {
        add(draft.localDocument);
        add(draft.remoteDocument);
    }
    return texts.join(u'\n');
}

// Whether the words are all in the song the catalogue in the home `data` holds, or in one of its conflict drafts, as
// a reader beside the running program finds them.
bool catalogueHoldsAll(const QTemporaryDir& data, const QStringList& words)
{
    try {
        SQLite::Database db(data.filePath(QStringLiteral("Zazadu Vodoro/studio.sqlite")).toStdString(),
                            SQLite::OPEN_READONLY);
        SQLite::Statement rows(db,
                               "SELECT CAST(payload AS TEXT) FROM songs UNION ALL "
                               "SELECT CAST(payload AS TEXT) FROM conflicts");
        QString texts;
        while (rows.executeStep()) texts += QString::fromStdString(rows.getColumn(0).getString());
        return std::all_of(words.cbegin(), words.cend(), [&](const QString& word) { return texts.contains(word); });
    } catch (const SQLite::Exception&) {
        return false;  // not made yet, or busy for a moment
    }
}

// Two homes (two machines, each with its own catalogue) share one song through a folder sync, which copies the other
// machine's package over this machine's. The copy lands once while this machine's program is open and idle, then
// once while it is closed; each time this machine's next start takes it in. Every word either machine typed and saved
// is then in this machine's song or in a conflict draft beside it.
TEST(OpenSongSafety, TwoHomesSharingOnePackageKeepEveryWordEitherSaved)
{
    PrivateDisplay display;
    if (!display.isRunning()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs both)";
    QTemporaryDir songs, runtimeHere, dataHere, runtimeThere, dataThere;  // runtime folders: owner-readable only
    ASSERT_TRUE(songs.isValid() && runtimeHere.isValid() && dataHere.isValid() && runtimeThere.isValid()
                && dataThere.isValid());
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    const QString here = songs.filePath(QStringLiteral("Here/Harbour.vtr"));
    const QString there = songs.filePath(QStringLiteral("There/Harbour.vtr"));
    ZoduzeProjectPackageStore store;
    store.write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song), std::nullopt, here).waitForFinished();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(there).path()));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), here, there}), 0);
    // The folder sync: the other machine's package replaces this machine's whole.
    const auto syncThereToHere = [&] {
        const QString landing = songs.filePath(QStringLiteral("Landing.vtr"));
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), there, landing}), 0);
        ASSERT_TRUE(QDir(here).removeRecursively());
        ASSERT_TRUE(QDir().rename(landing, here));
    };
    // Starts a home's program, with the package open when one is given, and gives it the keyboard.
    const auto start = [&](QProcess& program, const QTemporaryDir& runtime, const QTemporaryDir& data,
                           const QStringList& arguments) {
        display.startProgram(program, runtime, data, arguments);
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(display.focusWindow(program.processId(), QStringLiteral("^Zazadu Vodoro$")))
            << programReport(program);
        ASSERT_NO_FATAL_FAILURE(waitForSongShown(data, song.id));
    };
    const auto typeAndSave = [&](QProcess& program, const QString& package, const QString& text, bool onANewLine) {
        ASSERT_TRUE(display.focusWindow(program.processId(), QStringLiteral("^Zazadu Vodoro$")))
            << programReport(program);
        if (onANewLine) display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        display.type(text);
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return packageHolds(package, text); }, programWaitMilliseconds))
            << "the typed text was not saved";
    };

    // This machine types into its first line and leaves the window idle; the other machine types into a line of its
    // own and closes; its copy lands in this machine's package while the window is idle.
    QProcess thisMachine;
    ASSERT_NO_FATAL_FAILURE(start(thisMachine, runtimeHere, dataHere, {here}));
    ASSERT_NO_FATAL_FAILURE(typeAndSave(thisMachine, here, QStringLiteral("alpha typed here"), false));
    QProcess otherMachine;
    ASSERT_NO_FATAL_FAILURE(start(otherMachine, runtimeThere, dataThere, {there}));
    ASSERT_NO_FATAL_FAILURE(typeAndSave(otherMachine, there, QStringLiteral("bravo typed there"), true));
    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(otherMachine));
    ASSERT_NO_FATAL_FAILURE(syncThereToHere());
    QThread::msleep(1000);  // idle, with the copy in place
    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(thisMachine));
    // The window saw nothing of the copy: it was idle.
    ASSERT_TRUE(packageHolds(here, QStringLiteral("bravo")));
    ASSERT_FALSE(packageHolds(here, QStringLiteral("alpha")));

    // This machine starts again and takes the copy in; it types once more. The other machine types again on its own
    // copy, and that lands while this machine's program is closed.
    QProcess again;
    ASSERT_NO_FATAL_FAILURE(start(again, runtimeHere, dataHere, {here}));
    ASSERT_NO_FATAL_FAILURE(typeAndSave(again, here, QStringLiteral("delta typed here"), true));
    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(again));
    QProcess otherAgain;
    ASSERT_NO_FATAL_FAILURE(start(otherAgain, runtimeThere, dataThere, {there}));
    ASSERT_NO_FATAL_FAILURE(typeAndSave(otherAgain, there, QStringLiteral("charlie typed there"), true));
    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(otherAgain));
    ASSERT_NO_FATAL_FAILURE(syncThereToHere());

    // The next start takes the copy in at start-up.
    const QStringList words{QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie"),
                            QStringLiteral("delta")};
    QProcess last;
    ASSERT_NO_FATAL_FAILURE(start(last, runtimeHere, dataHere, {}));
    EXPECT_TRUE(
        StudioTestFixture::waitFor([&] { return catalogueHoldsAll(dataHere, words); }, programWaitMilliseconds));
    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(last));

    const QString kept = catalogueTexts(dataHere, song.id);
    for (const QString& word : words)
        EXPECT_TRUE(kept.contains(word)) << word.toStdString() << " was lost:\n" << kept.toStdString();
}

}  // namespace
}  // namespace zoduze::testing
