// The real program under a private X server, given keys through the X server as a writer gives them: a paste with
// nothing on the clipboard, and Return held down faster than the window takes it when the session ends.
#include "Shell/RealProgram.h"

namespace zoduze::testing {
namespace {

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

}  // namespace
}  // namespace zoduze::testing
