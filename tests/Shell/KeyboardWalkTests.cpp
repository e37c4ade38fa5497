#include "ReturningWriterAppTest.h"

#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioMeasures.h"
#include "Domain/Song/ChordPro.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Navigation/LibraryRoute.h"
#include "Shell/AppShellView.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Common/StudioSegmentedControl.h"
#include "Views/Library/LibraryHeader.h"
#include "Views/Library/LibraryRefinementPopover.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/MemoryNavigationStore.h"
#include "common/ModelIdle.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace zoduze::testing {
namespace {

// What a person should reach with Tab in `window`: every shown, enabled button, field, list, choice and
// segmented row, whatever its focus policy (a toolbar's buttons are made without a keyboard stop), and any
// other widget that takes Tab; but not the parts of another control (a field's clear button, a segment of a
// row) nor a widget that hands its focus to another. A toolbar's overflow button, which holds the buttons a
// narrow window has no room for, counts too.
QList<QWidget*> focusableControls(QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || !widget->isEnabled()) continue;
        if (widget->objectName() == u"qt_toolbar_ext_button") {
            controls.append(widget);
            continue;
        }
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)
            || qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QComboBox*>(widget)
            || qobject_cast<StudioSegmentedControl*>(widget);
        if (!(control || widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy()) continue;
        if (qobject_cast<QLineEdit*>(widget->parentWidget())) continue;
        if (qobject_cast<StudioSegmentedControl*>(widget->parentWidget())) continue;
        if (widget->objectName().startsWith(u"qt_")) continue;
        controls.append(widget);
    }
    return controls;
}

QString describe(const QWidget* widget)
{
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), widget->accessibleName());
}

// Where `widget` stands in the window's reading order: the toolbar, then the rest of the window (the library,
// or a song's conflict banner and session console) and, for a song, its form rail, its page, its inspector
// rail and the take transport under them.
int readingRank(const QWidget* widget)
{
    static const char* const regions[] = {"song-workspace-sidebar", "song-workspace-mode-area",
                                          "song-workspace-inspector-rail", "take-transport"};
    for (const QWidget* part = widget; part; part = part->parentWidget()) {
        if (qobject_cast<const QToolBar*>(part)) return 0;
        for (int index = 0; index < int(std::size(regions)); ++index)
            if (part->objectName() == QLatin1String(regions[index])) return index + 2;
    }
    return 1;
}

// Shows and activates `window` and presses Tab as a person does, on the window, from wherever the focus is,
// until the focus comes round again (at most `presses` times). Every stop has a name for assistive technology
// and looks different while it holds the focus; every control that takes Tab is reached, and the stops come in
// reading order: from where the first Tab in the window lands, the toolbar's first stop, no stop stands in
// a part of the window before that of the stop reached ahead of it, so each part's stops come as one block.
void walkWithTab(QWidget& window, int presses = 100)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Pages built while the song was read are laid out by posted requests: let them land first, as a person
    // pressing Tab would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QList<QPointer<QWidget>> expected;
    for (QWidget* control : focusableControls(window)) expected.append(control);
    // Where the reading starts: the first Tab in the window while nothing in it holds the focus.
    const QPointer<QWidget> holder = QApplication::focusWidget();
    if (holder) holder->clearFocus();
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    QWidget* const opening = QApplication::focusWidget();
    if (holder) holder->setFocus(Qt::OtherFocusReason);

    QList<QWidget*> reached;
    QWidget* previous = nullptr;
    QImage previousFocused;
    for (int press = 0; press < presses; ++press) {
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (previous && previous != focused) {
            EXPECT_NE(previous->grab().toImage(), previousFocused)
                << "no sign of focus on " << describe(previous).toStdString();
        }
        if (!focused || reached.contains(focused)) break;
        reached.append(focused);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focused);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
            << "unnamed stop " << describe(focused).toStdString();
        previous = focused;
        previousFocused = focused->grab().toImage();
    }
    // What the walk itself changed is not counted: a lyric line's painted face gives its place to the line's
    // editor as it takes the focus, and "Previous line" turns off once the caret stands on the first line.
    const QList<QWidget*> stillFocusable = focusableControls(window);
    for (const QPointer<QWidget>& control : std::as_const(expected)) {
        if (!control || !stillFocusable.contains(control)) continue;
        EXPECT_TRUE(reached.contains(control)) << "never reached " << describe(control).toStdString();
    }

    // A window without a toolbar (the settings) reads as its own focus chain goes.
    const QList<QToolBar*> toolbars = window.findChildren<QToolBar*>();
    if (std::none_of(toolbars.cbegin(), toolbars.cend(), [](const QToolBar* bar) { return bar->isVisible(); })) return;
    // The stops came round once: read from where the reading starts, they go from part to part in order, the
    // toolbar first.
    const qsizetype count = reached.size();
    const qsizetype start = reached.indexOf(opening);
    ASSERT_GE(start, 0) << "the first Tab lands on no stop of the walk";
    EXPECT_EQ(readingRank(opening), 0) << "the first Tab lands on " << describe(opening).toStdString();
    int rank = 0;
    for (qsizetype step = 0; step < count; ++step) {
        const QWidget* stop = reached[(start + step) % count];
        const int stopRank = readingRank(stop);
        EXPECT_GE(stopRank, rank) << describe(stop).toStdString() << " is reached after a later part of the window";
        rank = std::max(rank, stopRank);
    }
}

class KeyboardWalkTest : public ReturningWriterAppTest {};

TEST_F(KeyboardWalkTest, TabReachesEveryControlOfEachWindowWithANameAndAVisibleFocus)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), QVariantMap{},
                                            std::make_shared<MemoryNavigationStore>());
    PrimaryWindow& primary = app->primaryWindow();
    // At the smallest a window gets, where the toolbar has no room for every button.
    const QSize smallest(StudioWindowSize::minimumWidth, StudioWindowSize::minimumHeight);
    primary.resize(smallest);
    {
        SCOPED_TRACE("library");
        walkWithTab(primary);
        saveScreenshot(&primary, QStringLiteral("library"));
    }
    {
        SCOPED_TRACE("song");
        AppShellView& shell = primary.shell();
        shell.setWorkspaceModel(fixture.workspaceModel(song.id));
        shell.navigation().completeOpeningProject(song.id);
        // The song opens with the caret in a line once its reading ends: the walk starts after that.
        ASSERT_TRUE(StudioTestFixture::waitFor(
            [&] { return shell.workspaceModel()->song().has_value() && !shell.workspaceModel()->isLoading(); }));
        walkWithTab(primary);
        // The buttons this window has no room for are pressed from the overflow button's menu.
        auto* overflow = primary.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_TRUE(overflow && overflow->isVisible());
        QStringList hidden;
        QTimer::singleShot(0, overflow, [&hidden] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (const QAction* item : menu->actions()) hidden.append(item->text());
            menu->close();
        });
        overflow->setFocus(Qt::TabFocusReason);
        QTest::keyClick(overflow, Qt::Key_Space);
        EXPECT_TRUE(hidden.contains(QStringLiteral("Toggle Focus Mode"))) << hidden.join(u", ").toStdString();
    }
    {
        SCOPED_TRACE("song window");
        QMainWindow* songWindow = app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
        songWindow->resize(smallest);
        walkWithTab(*songWindow);
    }
    {
        SCOPED_TRACE("settings window");
        QWidget& settings = app->showSettings();
        walkWithTab(settings);
        saveScreenshot(&settings, QStringLiteral("settings"));
    }
}

TEST_F(KeyboardWalkTest, TabReachesEveryControlOfEveryLibraryRouteAndEverySongMode)
{
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    song.document =
        ChordPro::parse(QStringLiteral("{start_of_verse}\n[C]Salt on the window\n{end_of_verse}\n")).document;
    const SongTake take = fixture.placeTake(song, QStringLiteral("Porch take"), TakeIntent::keeper);
    fixture.writeSongPackage(song, {take});
    SongRecord shelved = StudioTestFixture::makeSong(QStringLiteral("Old Harbour"));
    shelved.status = SongStatus::archived;
    fixture.writeSongPackage(shelved);
    fixture.addIdea(QStringLiteral("Ferry"), QStringLiteral("engines in the fog"));
    app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), QVariantMap{},
                                            std::make_shared<MemoryNavigationStore>());
    PrimaryWindow& primary = app->primaryWindow();
    AppShellView& shell = primary.shell();
    const std::pair<const char*, LibraryRoute> routes[] = {
        {"ideas", LibraryRoute::ideas()}, {"archive", LibraryRoute::archive()}, {"recent", LibraryRoute::recent()}};
    for (const auto& [name, route] : routes) {
        SCOPED_TRACE(name);
        shell.navigation().selectLibrary(route);
        ASSERT_TRUE(waitForIdle(fixture.loadedAppModel()));
        walkWithTab(primary);
        saveScreenshot(&primary, QStringLiteral("route-%1").arg(QLatin1String(name)));
    }
    {
        // The refinement panel opened from its button by the keyboard.
        SCOPED_TRACE("refinements");
        auto* refine = control<QToolButton>(&primary, QStringLiteral("library-refine"));
        refine->setFocus(Qt::TabFocusReason);
        QTest::keyClick(refine, Qt::Key_Space);
        auto* header = primary.findChild<LibraryHeader*>();
        ASSERT_TRUE(header && header->popover());
        QWidget* popover = header->popover();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        popover->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(popover));
        QWidget* first = popover->nextInFocusChain();
        while (first != popover && !(first->focusPolicy() & Qt::TabFocus && first->isVisible()))
            first = first->nextInFocusChain();
        expectFocusWalk(popover, first);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : popover, Qt::Key_Escape);
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !header->popover(); }));
    }

    shell.setWorkspaceModel(fixture.workspaceModel(song.id));
    shell.navigation().completeOpeningProject(song.id);
    SongWorkspaceModel& workspace = *shell.workspaceModel();
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return workspace.song().has_value() && !workspace.isLoading(); }));
    ASSERT_TRUE(StudioTestFixture::run(workspace.createVersion(QStringLiteral("First pass"), std::nullopt, {take.id})));
    // The same song in a window of its own follows the mode too.
    QWidget& songWindow = *app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
    SongWorkspaceModel& windowWorkspace = songWindow.findChild<SongWorkspaceView*>()->model();
    // Wide enough for the song form, the inspector and every toolbar button.
    for (QWidget* window : {static_cast<QWidget*>(&primary), &songWindow}) window->resize(1500, 900);
    for (const WorkspaceMode mode : {WorkspaceMode::takes, WorkspaceMode::versions, WorkspaceMode::credits,
                                     WorkspaceMode::review, WorkspaceMode::handoff, WorkspaceMode::write}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        workspace.setMode(mode);
        windowWorkspace.setMode(mode);
        {
            SCOPED_TRACE("primary window");
            walkWithTab(primary, 300);
            saveScreenshot(&primary, QStringLiteral("mode-") + rawValue(mode));
        }
        {
            SCOPED_TRACE("song window");
            walkWithTab(songWindow, 300);
        }
    }
    EXPECT_TRUE(waitForIdle(workspace));
}

}  // namespace
}  // namespace zoduze::testing
