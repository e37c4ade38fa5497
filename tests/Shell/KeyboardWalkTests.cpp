#include "DesignSystem/StudioAppearance.h"
#include "Domain/Song/ChordPro.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Navigation/LibraryRoute.h"
#include "Shell/AppShellView.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Common/StudioSegmentedControl.h"
#include "Views/Library/LibraryHeader.h"
#include "Views/Library/LibraryRefinementPopover.h"
#include "common/DarkAppearance.h"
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
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// What a person can act on in `window`: shown and enabled buttons, fields, lists and segmented rows, but not
// the parts of another control (a field's clear button, a segment of a row).
QList<QWidget*> interactiveControls(QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || !widget->isEnabled()) continue;
        if (qobject_cast<QLineEdit*>(widget->parentWidget())) continue;
        if (qobject_cast<StudioSegmentedControl*>(widget->parentWidget())) continue;
        if (widget->objectName().startsWith(u"qt_")) continue;
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)
            || qobject_cast<QAbstractItemView*>(widget) || qobject_cast<StudioSegmentedControl*>(widget))
            controls.append(widget);
    }
    return controls;
}

QString describe(const QWidget* widget)
{
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), widget->accessibleName());
}

// Presses Tab from the window's first stop until the focus comes round again, at most `presses` times, and
// checks every stop on the way: it has a name for assistive technology and looks different while it holds the
// focus.
void walkWithTab(QWidget& window, int presses = 100)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Pages built while the song was read are laid out by posted requests: let them land first, as a person
    // pressing Tab would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QList<QWidget*> expected = interactiveControls(window);

    QList<QWidget*> reached;
    QWidget* previous = nullptr;
    QImage previousFocused;
    for (int press = 0; press < presses; ++press) {
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(from, Qt::Key_Tab);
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
    for (QWidget* control : expected)
        EXPECT_TRUE(reached.contains(control)) << "never reached " << describe(control).toStdString();
}

class KeyboardWalkTest : public testing::DarkAppearanceTest {
protected:
    void SetUp() override
    {
        DarkAppearanceTest::SetUp();
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
    }
    void TearDown() override
    {
        app.reset();
        DarkAppearanceTest::TearDown();
    }

    StudioTestFixture fixture;
    std::unique_ptr<ZazaduVodoroApp> app;
};

TEST_F(KeyboardWalkTest, TabReachesEveryControlOfEachWindowWithANameAndAVisibleFocus)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), QVariantMap{},
                                            std::make_shared<MemoryNavigationStore>());
    PrimaryWindow& primary = app->primaryWindow();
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
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return shell.workspaceModel()->song().has_value(); }));
        walkWithTab(primary);
    }
    {
        SCOPED_TRACE("song window");
        walkWithTab(*app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id}));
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
    for (const WorkspaceMode mode : {WorkspaceMode::takes, WorkspaceMode::versions, WorkspaceMode::credits,
                                     WorkspaceMode::review, WorkspaceMode::handoff, WorkspaceMode::write}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        workspace.setMode(mode);
        walkWithTab(primary, 300);
        saveScreenshot(&primary, QStringLiteral("mode-") + rawValue(mode));
    }
    EXPECT_TRUE(waitForIdle(workspace));
}

}  // namespace
}  // namespace zoduze::testing
