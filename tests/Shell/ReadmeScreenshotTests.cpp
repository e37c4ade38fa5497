/*
 * Shows one fixture song in the app's main window, waits until a text editor holds the keyboard
 * focus, and saves a picture of the window. The picture is then either written to the path in
 * ZV_README_SCREENSHOT or measured against the one kept in docs. On a display with a pixel ratio
 * of 2 the run ends after the first save, with neither done.
 */
#include "ReturningWriterAppTest.h"

#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ZazaduVodoroApp.h"
#include "common/MemoryNavigationStore.h"
#include "common/Screenshot.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace zoduze::testing {
namespace {

// The song window the README shows on its first screen. The picture kept beside the README is this test's: run
//   ZV_README_SCREENSHOT=docs/song-window.png build/ci/tests/ShellTests --gtest_filter='ReadmeScreenshot*'
// from the source tree to make it again after the window changed.
class ReadmeScreenshotTest : public ReturningWriterAppTest {};

TEST_F(ReadmeScreenshotTest, TheSongWindowWithAVerseAndAChorus)
{
    const SongRecord song = fixture.addChordProSong(
        QStringLiteral("Harbor Lights"),
        QStringLiteral("{key: G}\n{tempo: 92}\n"
                       "{start_of_verse: Verse 1}\n"
                       "[G]Salt on the window, [D]tide in the hall\n"
                       "[Em]Every lamp in the harbor [C]burning for us all\n"
                       "[G]Ropes on the railing, [D]paint on the door\n"
                       "[Em]I can hear the water [C]calling me to shore\n"
                       "{end_of_verse}\n"
                       "{start_of_chorus: Chorus}\n"
                       "[C]Harbor lights, [G]carry me home\n"
                       "[Em]Over the water, [D]I'm not alone\n"
                       "[C]Harbor lights, [G]burn through the night\n"
                       "[D]Bring me back to the [G]harbor lights\n"
                       "{end_of_chorus}\n"));
    app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), QVariantMap{},
                                            std::make_shared<MemoryNavigationStore>());
    PrimaryWindow& primary = app->primaryWindow();
    // The size is in device-independent pixels. The kept picture's size follows from it, so other
    // numbers here call for a new picture.
    primary.resize(1280, 800);
    primary.activateWindow();
    // Qt reports no focus widget while none of the app's windows is active, so the focus wait
    // below depends on this one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&primary));
    AppShellView& shell = primary.shell();
    shell.setWorkspaceModel(fixture.workspaceModel(song.id));
    shell.navigation().completeOpeningProject(song.id);
    // The cast gives null both for no focus and for another kind of widget, so either keeps the
    // wait going.
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QTextEdit*>(QApplication::focusWidget()) != nullptr; }));
    // Unlike a plain sleep, this runs the event loop, so pending layout and paint events are
    // handled before the picture is taken.
    QTest::qWait(50);

    const QString made = saveScreenshot(&primary, QStringLiteral("song-window"));
    if (qFuzzyCompare(primary.devicePixelRatioF(), 2.0)) return;
    const QImage picture(made);
    ASSERT_FALSE(picture.isNull());
    // Unset and empty both lead to the comparison. A relative path is resolved against the working
    // directory, while the comparison reads from ZV_SOURCE_DIR.
    if (const QByteArray kept = qgetenv("ZV_README_SCREENSHOT"); !kept.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(kept));
        ASSERT_TRUE(picture.save(QString::fromLocal8Bit(kept))) << kept.constData();
        return;
    }
    // The README's picture is still of this window: the same size, made again when the window changes.
    const QImage shown(QStringLiteral(ZV_SOURCE_DIR "/docs/song-window.png"));
    ASSERT_FALSE(shown.isNull()) << "docs/song-window.png is missing";
    // Width and height alone are compared, so differing pixels, such as another font's, do not
    // fail the test.
    EXPECT_EQ(shown.size(), picture.size());
}

}  // namespace
}  // namespace zoduze::testing
