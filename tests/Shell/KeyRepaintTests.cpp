#include "Foundation/UserDefaults.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Inspector/SectionRhymePatternView.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/DarkAppearance.h"
#include "common/HarbourSong.h"
#include "common/MemoryNavigationStore.h"
#include "common/ModelIdle.h"
#include "common/PaintCounter.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

class KeyRepaintTest : public DarkAppearanceTest {
protected:
    void SetUp() override
    {
        DarkAppearanceTest::SetUp();
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
    }

    StudioTestFixture fixture;
    std::unique_ptr<ZazaduVodoroApp> app;
};

// A letter typed into the middle of a long song and taken back, with the saves they schedule: what shows the line
// and the save state repaints, nothing else and nothing behind them.
TEST_F(KeyRepaintTest, ATypedKeyRepaintsOnlyWhatItChanged)
{
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
    song.document = harbourDocument(400);
    fixture.writeSongPackage(song);
    StudioTestFixture::run(fixture.loadedAppModel().refreshLibrary());
    app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), QVariantMap{},
                                            std::make_shared<MemoryNavigationStore>());
    PrimaryWindow& window = app->primaryWindow();
    window.resize(1440, 900);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    StudioTestFixture::run(window.shell().openIndexedSong(song.id));
    SongWorkspaceView* workspace = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        workspace = window.findChild<SongWorkspaceView*>();
        return workspace && workspace->model().song() && !workspace->model().isLoading();
    }));
    const SongSection section = workspace->model().song()->document.sections().at(20);
    ASSERT_TRUE(workspace->editingSession().focus(section.lines.first().id, LyricTextSelection{10, 0}));
    QWidget* line = QApplication::focusWidget();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(qobject_cast<LyricLineTextView*>(line->parentWidget()), nullptr);
    // The page settles: the caret's line shown, the song saved, every frame drawn.
    ASSERT_TRUE(waitForIdle(workspace->model()));
    QTest::qWait(100);

    PaintCounter paints;
    for (int key = 0; key < 2; ++key) {
        QTest::keyClick(window.windowHandle(), key == 0 ? Qt::Key_A : Qt::Key_Backspace);
        ASSERT_TRUE(waitForIdle(workspace->model()));
        QTest::qWait(100);
    }
    // What these keys really change: the line's text and caret, the save state (edited, saving, saved), and in
    // the inspector the focused line's lyric and its row of the section's pattern. Nothing behind them.
    QWidget* lineView = line->parentWidget();
    auto* saveState = window.findChild<QWidget*>(QStringLiteral("save-state-label"));
    ASSERT_NE(saveState, nullptr);
    const auto changed = [&](QWidget* widget) {
        if (lineView->isAncestorOf(widget) || widget == saveState || saveState->isAncestorOf(widget)) return true;
        if (widget->objectName() == u"focused-line-lyric") return true;
        auto* row = qobject_cast<RhymePatternRow*>(widget);
        return row && row->isFocusedLine();
    };
    QStringList unexpected;
    bool linePainted = false;
    for (const PaintCounter::Painted& each : paints.painted()) {
        if (!each.widget) continue;
        linePainted = linePainted || lineView->isAncestorOf(each.widget);
        if (!changed(each.widget))
            unexpected.append(PaintCounter::nameOf(*each.widget)
                              + QStringLiteral(" x%1 (%2 px)").arg(each.events).arg(each.pixels));
    }
    unexpected.sort();
    EXPECT_TRUE(unexpected.isEmpty()) << paints.events() << " paints, " << paints.pixels() << " px; unexpected:\n"
                                      << unexpected.join(u'\n').toStdString();
    EXPECT_TRUE(linePainted);
    app.reset();
}

}  // namespace
}  // namespace zoduze::testing
