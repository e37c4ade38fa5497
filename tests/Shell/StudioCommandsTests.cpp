#include "DesignSystem/StudioAppearance.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/StudioCommands.h"
#include "Shell/ZazaduVodoroApp.h"
#include "common/MemoryNavigationStore.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// What one menu item shows and posts; a divider is "-". Items that post nothing have no name.
struct Item {
    const char* title;
    const char* shortcut = "";
    const char* posts = nullptr;
    const char* object = nullptr;
};

const QList<QPair<QString, QList<Item>>> menuTable{
    {QStringLiteral("&File"),
     {
         {"New Song", "Ctrl+N", NotificationName::studioNewSong},
         {"Quick Capture…", "Ctrl+Shift+R", NotificationName::studioQuickCapture},
         {"-"},
         {"Open Project…", "Ctrl+O", NotificationName::studioOpenProject},
         {"Import Song…", "Ctrl+Shift+O", NotificationName::studioImportSong},
         {"-"},
         {"Import Capture Idea…", "", NotificationName::studioImportCaptureIdea},
         {"Import Archive…", "", NotificationName::studioImportArchive},
         {"-"},
         {"Close Window", "Ctrl+W"},
         {"Quit", "Ctrl+Q"},
     }},
    {QStringLiteral("&Edit"),
     {
         {"Undo", "Ctrl+Z"},
         {"Redo", "Ctrl+Shift+Z"},
         {"-"},
         {"Cut", "Ctrl+X"},
         {"Copy", "Ctrl+C"},
         {"Paste", "Ctrl+V"},
         {"Select All", "Ctrl+A"},
         {"-"},
         {"Find in Song…", "Ctrl+F", NotificationName::studioFindInSong},
         {"-"},
         {"Settings…", "Ctrl+,"},
     }},
    {QStringLiteral("&Song"),
     {
         {"Write", "Ctrl+1", NotificationName::studioSelectWorkspace, "write"},
         {"Takes", "Ctrl+2", NotificationName::studioSelectWorkspace, "takes"},
         {"Versions", "Ctrl+3", NotificationName::studioSelectWorkspace, "versions"},
         {"Review", "Ctrl+4", NotificationName::studioSelectWorkspace, "review"},
         {"Credits", "Ctrl+5", NotificationName::studioSelectWorkspace, "credits"},
         {"Handoff", "Ctrl+6", NotificationName::studioSelectWorkspace, "handoff"},
         {"-"},
         {"Toggle Focus Mode", "Ctrl+Shift+F", NotificationName::studioToggleFocus},
         {"Back to Library", "Ctrl+[", NotificationName::studioBackToLibrary},
         {"-"},
         {"Move Section Earlier", "Alt+Shift+Up", NotificationName::studioMoveSectionEarlier},
         {"Move Section Later", "Alt+Shift+Down", NotificationName::studioMoveSectionLater},
         {"Duplicate Section", "Ctrl+Alt+D", NotificationName::studioDuplicateSection},
         {"Preserve Focused Line as Alternate", "Ctrl+Alt+A", NotificationName::studioPreserveLineAlternate},
         {"-"},
         {"Professional Session…", "", NotificationName::studioProfessionalSession},
     }},
    {QStringLiteral("&Window"),
     {
         {"-"},
         {"Project Library", "Ctrl+Shift+L"},
     }},
    {QStringLiteral("&Help"),
     {
         {"Send Beta Feedback…", "", NotificationName::studioBetaFeedback},
     }},
};

QString describe(const QAction* action)
{
    if (action->isSeparator()) return QStringLiteral("-");
    return action->text() + u'|' + action->shortcut().toString(QKeySequence::PortableText) + u'|'
        + (action->isEnabled() && action->isVisible() ? u'+' : u'!');
}

// Each menu of the window's bar, as "title|shortcut|enabled" per item.
QList<QPair<QString, QStringList>> menusOf(QMainWindow& window)
{
    QList<QPair<QString, QStringList>> menus;
    for (QAction* entry : window.menuBar()->actions()) {
        QStringList items;
        for (QAction* action : entry->menu()->actions()) items.append(describe(action));
        menus.append({entry->text(), items});
    }
    return menus;
}

QAction* command(QWidget& window, const char* objectName)
{
    auto* action = window.findChild<QAction*>(QString::fromLatin1(objectName));
    EXPECT_NE(action, nullptr) << objectName;
    return action;
}

TEST(StudioCommands, EachItemHasItsTitlePlaceShortcutAndNotification)
{
    QMainWindow window;
    StudioCommands::install(window, {});
    QList<QPair<QString, QVariant>> posted;
    QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, &window,
                     [&](const QString& name, const QVariant& object) {
                         posted.append({name, object});
                     });

    const QList<QAction*> bar = window.menuBar()->actions();
    ASSERT_EQ(bar.size(), menuTable.size());
    for (qsizetype menuIndex = 0; menuIndex < bar.size(); ++menuIndex) {
        const auto& [menuTitle, items] = menuTable.at(menuIndex);
        SCOPED_TRACE(menuTitle.toStdString());
        EXPECT_EQ(bar.at(menuIndex)->text(), menuTitle);
        const QList<QAction*> actions = bar.at(menuIndex)->menu()->actions();
        ASSERT_EQ(actions.size(), items.size());
        for (qsizetype index = 0; index < actions.size(); ++index) {
            const Item& item = items.at(index);
            QAction* action = actions.at(index);
            SCOPED_TRACE(item.title);
            if (QString::fromUtf8(item.title) == u"-") {
                EXPECT_TRUE(action->isSeparator());
                continue;
            }
            EXPECT_EQ(action->text(), QString::fromUtf8(item.title));
            EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(item.shortcut));
            EXPECT_TRUE(action->isEnabled() && action->isVisible());
            if (!item.posts) continue;
            posted.clear();
            action->trigger();
            ASSERT_EQ(posted.size(), 1);
            EXPECT_EQ(posted.first().first, QString::fromLatin1(item.posts));
            EXPECT_EQ(posted.first().second, item.object ? QVariant(QString::fromLatin1(item.object)) : QVariant());
        }
    }
}

TEST(StudioCommands, CloseWindowFollowsTheWindowAndEditingActsOnTheFocusedField)
{
    QMainWindow window;
    bool canClose = false;
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    StudioCommands::install(window,
                            {.showPrimaryWindow = {}, .showSettings = {}, .canClose = [&] { return canClose; }});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));

    QTest::keyClicks(field, QStringLiteral("draft"));
    command(window, "command-select-all")->trigger();
    command(window, "command-cut")->trigger();
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), u"draft");
    command(window, "command-paste")->trigger();
    command(window, "command-paste")->trigger();
    EXPECT_EQ(field->text(), u"draftdraft");
    command(window, "command-undo")->trigger();
    EXPECT_EQ(field->text(), u"draft");
    command(window, "command-redo")->trigger();
    EXPECT_EQ(field->text(), u"draftdraft");

    QMenu* file = window.findChild<QMenu*>(QStringLiteral("menu-file"));
    QAction* close = command(window, "command-close-window");
    emit file->aboutToShow();
    EXPECT_FALSE(close->isEnabled());
    canClose = true;
    emit file->aboutToShow();
    EXPECT_TRUE(close->isEnabled());
    close->trigger();
    EXPECT_FALSE(window.isVisible());
}

class StudioCommandsAppTest : public ::testing::Test {
protected:
    // The program's look, so that the screenshots show the menus as they are.
    // A returning writer's program: the profile onboarding is not due, so no sheet holds the primary window.
    void SetUp() override
    {
        StudioAppearance::applyDark();
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
    }
    void TearDown() override { QApplication::setPalette(StudioAppearance::systemPalette()); }

    ZazaduVodoroApp& makeApp()
    {
        app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), QVariantMap{}, store);
        return *app;
    }

    StudioTestFixture fixture;
    std::shared_ptr<MemoryNavigationStore> store = std::make_shared<MemoryNavigationStore>();
    std::unique_ptr<ZazaduVodoroApp> app;
};

TEST_F(StudioCommandsAppTest, EverySongWindowHasTheMenusAndProjectLibraryBringsBackThePrimaryWindow)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Copper Wire"));
    makeApp();
    QMainWindow* songWindow = app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
    QMainWindow* unavailable = app->openSongWindow(std::nullopt);
    const auto primaryMenus = menusOf(app->primaryWindow());
    ASSERT_EQ(primaryMenus.size(), 5);
    EXPECT_EQ(menusOf(*songWindow), primaryMenus);
    EXPECT_EQ(menusOf(*unavailable), primaryMenus);
    QMenu* songMenu = songWindow->findChild<QMenu*>(QStringLiteral("menu-song"));
    songMenu->popup(songWindow->mapToGlobal(QPoint(40, 30)));
    saveScreenshot(songMenu, "song-menu");
    songMenu->hide();

    // The window list names every open window and checks the one in front.
    songWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(songWindow));
    QMenu* windows = songWindow->findChild<QMenu*>(QStringLiteral("menu-window"));
    emit windows->aboutToShow();
    QStringList listed;
    for (QAction* action : windows->actions()) {
        if (action->objectName() == u"command-window-entry")
            listed.append(action->text() + (action->isChecked() ? QStringLiteral("*") : QString()));
    }
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Song"), QStringLiteral("Song*"), QStringLiteral("Zazadu Vodoro")}));

    app->primaryWindow().close();
    ASSERT_FALSE(app->primaryWindow().isVisible());
    command(*songWindow, "command-project-library")->trigger();
    EXPECT_TRUE(app->primaryWindow().isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &app->primaryWindow(); }));

    // Open and behind another window: it comes to the front.
    songWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(songWindow));
    command(*songWindow, "command-project-library")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &app->primaryWindow(); }));
}

TEST_F(StudioCommandsAppTest, AModeChosenInASongWindowLeavesThePrimaryWindowsSongAlone)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeApp();
    AppShellView& shell = app->primaryWindow().shell();
    shell.setWorkspaceModel(fixture.workspaceModel(song.id));
    shell.navigation().completeOpeningProject(song.id);
    const std::optional<QByteArray> stored = store->data;

    QMainWindow* songWindow = app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
    songWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(songWindow));
    QTest::keyClick(songWindow, Qt::Key_2, Qt::ControlModifier);
    QTest::qWait(20);
    EXPECT_EQ(shell.navigation().route(), AppRoute::project(song.id, ProjectRoute::write));
    EXPECT_EQ(shell.navigation().lastProjectRoute(song.id), ProjectRoute::write);
    EXPECT_EQ(store->data, stored);

    // In front, the primary window takes the same keys for its song.
    app->showPrimaryWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app->primaryWindow()));
    QTest::keyClick(&app->primaryWindow(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.navigation().activeProjectRoute() == ProjectRoute::takes; }));
}

}  // namespace
}  // namespace zoduze::testing
