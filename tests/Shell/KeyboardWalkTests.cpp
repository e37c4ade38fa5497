#include "DesignSystem/StudioAppearance.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Common/StudioSegmentedControl.h"
#include "common/MemoryNavigationStore.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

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

// Presses Tab from the window's first stop until the focus comes round again, and checks every stop on the
// way: it has a name for assistive technology and looks different while it holds the focus.
void walkWithTab(QWidget& window)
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
    for (int press = 0; press < 100; ++press) {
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

class KeyboardWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StudioAppearance::applyDark();
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
    }
    void TearDown() override
    {
        app.reset();
        QApplication::setPalette(StudioAppearance::systemPalette());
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

}  // namespace
}  // namespace zoduze::testing
