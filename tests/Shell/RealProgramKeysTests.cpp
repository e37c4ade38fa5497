// The real program under a private X server, given keys through the X server as a writer gives them: a paste with
// nothing on the clipboard, and Return held down faster than the window takes it when the session ends.
#include "Domain/Song/ChordPro.h"
#include "Shell/RealProgram.h"
#include "Shell/ZazaduVodoroApp.h"

#include <QElapsedTimer>

#include <chrono>

namespace zoduze::testing {
namespace {

// The song's lines in the package as it was last written.
qsizetype linesInPackage(const QString& package)
{
    qsizetype lines = 0;
    for (const SongSection& section : ZoduzeProjectPackageStore().read(package).result().song.document.sections())
        lines += section.lines.size();
    return lines;
}

// A fresh X server's clipboard has no owner: it offers nothing in any form. Pasting it into a lyric line, by the
// key or by its other key, pastes nothing and the program goes on; what is typed next is saved.
TEST(RealProgramKeys, APasteWithNothingOnTheClipboardPastesNothingAndTheProgramGoesOn)
{
    ProgramWithASong setup;
    if (!setup.display.isRunning()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs both)";
    ASSERT_TRUE(setup.foldersMade());
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(setup.startWithSongOpen(program));
    setup.display.type(QStringLiteral("before"));
    for (const char* keys : {"ctrl+v", "shift+Insert"}) {
        setup.display.xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
        QThread::msleep(1000);  // the key reaches the program and is done with
        ASSERT_TRUE(processRuns(program.processId())) << keys << "\n" << programReport(program);
    }
    setup.display.type(QStringLiteral(" after"));
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return packageHolds(setup.package, QStringLiteral("before after")); },
                                           programWaitMilliseconds))
        << programReport(program);
    ASSERT_NO_FATAL_FAILURE(endAsTheSessionDoes(program));
}

// Return held down faster than the window takes it leaves keys queued in the program; the session's signal to end
// is heard in their midst, and the program ends within the bound of its quit, without working through them first.
TEST(RealProgramKeys, ASignalToEndDuringABacklogOfReturnsEndsTheProgramInBound)
{
    ProgramWithASong setup;
    if (!setup.display.isRunning()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs both)";
    ASSERT_TRUE(setup.foldersMade());
    // A long verse, where each line break has the most to do.
    QString verse = QStringLiteral("{start_of_verse: Verse}\n");
    for (int line = 1; line <= 400; ++line) verse += QStringLiteral("line %1 of the long verse\n").arg(line);
    setup.song.document = ChordPro::parse(verse + QStringLiteral("{end_of_verse}\n")).document;
    setup.store
        .write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, setup.song.id, setup.song), std::nullopt,
               setup.package)
        .waitForFinished();
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(setup.startWithSongOpen(program));
    const qsizetype linesBefore = linesInPackage(setup.package);
    // Return held down: far more keys than the program takes in the time they come in, coming on while it works and
    // while it ends.
    constexpr int returns = 5000;
    QProcess holding;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), setup.display.name());
    holding.setProcessEnvironment(environment);
    holding.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                  {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("1"), QStringLiteral("--repeat"),
                   QString::number(returns), QStringLiteral("Return")});
    ASSERT_TRUE(holding.waitForStarted());
    QThread::msleep(10000);  // held long enough for the program to fall far behind

    // What the program's quit may take: the saves, and the keeping of what they could not write, each in its bound,
    // and the program's own ending on a machine that builds and tests beside it.
    using namespace std::chrono;
    const milliseconds bound = ZazaduVodoroApp::quitSaveLimit + ZazaduVodoroApp::quitKeepLimit + seconds(12);
    QElapsedTimer asked;
    asked.start();
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    const bool ended = program.waitForFinished(int(bound.count()));
    const qint64 took = asked.elapsed();
    holding.kill();
    holding.waitForFinished();
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running " << took << " ms after the signal\n" << programReport(program);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << programReport(program);
    // The program took Returns, and ended with others still queued: it did not work through them first.
    const qsizetype linesAfter = linesInPackage(setup.package);
    EXPECT_GT(linesAfter, linesBefore) << "no Return reached the program";
    EXPECT_LT(linesAfter, linesBefore + returns);
}

}  // namespace
}  // namespace zoduze::testing
