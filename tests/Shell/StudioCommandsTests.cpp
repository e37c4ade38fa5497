#include "DesignSystem/StudioAppearance.h"
#include "Foundation/UserDefaults.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/StudioCommands.h"
#include "Shell/ZazaduVodoroApp.h"
#include "StudioCommandsAppTest.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "common/DarkAppearance.h"
#include "common/MemoryNavigationStore.h"
#include "common/ModelIdle.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace zoduze::testing {
namespace {

// What one menu item shows and which command it is; a divider is "-". The window's own items (closing,
// quitting, editing) are handled by every window; the others wait for a view of the window to take them.
struct Item {
    const char* title;
    const char* shortcut = "";
    const char* command = nullptr;
    bool windowsOwn = false;
};

const QList<QPair<QString, QList<Item>>> menuTable{
    {QStringLiteral("&File"),
     {
         {"New Song", "Ctrl+N", "new-song"},
         {"Quick Capture…", "Ctrl+Shift+R", "quick-capture"},
         {"-"},
         {"Open Project…", "Ctrl+O", "open-project"},
         {"Open in New Window", "Ctrl+Shift+N", "open-in-new-window"},
         {"Import Song…", "Ctrl+Shift+O", "import-song"},
         {"-"},
         {"Import Capture Idea…", "", "import-capture-idea"},
         {"Import Archive…", "", "import-archive"},
         {"-"},
         {"Close Window", "Ctrl+W", "close-window", true},
         {"Quit", "Ctrl+Q", "quit", true},
     }},
    {QStringLiteral("&Edit"),
     {
         {"Undo", "Ctrl+Z", "undo", true},
         {"Redo", "Ctrl+Shift+Z", "redo", true},
         {"-"},
         {"Cut", "Ctrl+X", "cut", true},
         {"Copy", "Ctrl+C", "copy", true},
         {"Paste", "Ctrl+V", "paste", true},
         {"Select All", "Ctrl+A", "select-all", true},
         {"-"},
         {"Find in Song…", "Ctrl+F", "find-in-song"},
         {"-"},
         {"Settings…", "Ctrl+,", "settings"},
     }},
    {QStringLiteral("&Song"),
     {
         {"Write", "Ctrl+1", "mode-write"},
         {"Takes", "Ctrl+2", "mode-takes"},
         {"Versions", "Ctrl+3", "mode-versions"},
         {"Review", "Ctrl+4", "mode-review"},
         {"Credits", "Ctrl+5", "mode-credits"},
         {"Handoff", "Ctrl+6", "mode-handoff"},
         {"-"},
         {"Toggle Focus Mode", "Ctrl+Shift+F", "toggle-focus"},
         {"Back to Library", "Ctrl+[", "back-to-library"},
         {"-"},
         {"Move Section Earlier", "Ctrl+Shift+Up", "move-section-earlier"},
         {"Move Section Later", "Ctrl+Shift+Down", "move-section-later"},
         {"Duplicate Section", "Ctrl+Shift+D", "duplicate-section"},
         {"Preserve Focused Line as Alternate", "Ctrl+Alt+A", "preserve-line-alternate"},
         {"-"},
         {"Professional Session…", "", "professional-session"},
     }},
    {QStringLiteral("&Window"),
     {
         {"-"},
         {"Project Library", "Ctrl+Shift+L", "project-library"},
     }},
    {QStringLiteral("&Help"),
     {
         {"Send Beta Feedback…", "", "beta-feedback"},
     }},
};

QString describe(const QAction* action)
{
    if (action->isSeparator()) return QStringLiteral("-");
    return action->text() + u'|' + action->shortcut().toString(QKeySequence::PortableText) + u'|'
        + (action->isVisible() ? u'+' : u'!');
}

// Each menu of the window's bar, as "title|shortcut|shown" per item; which items are enabled is the window's.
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

// The Edit menu's enabled editing items, as the menu shows them when it opens, by name.
QString enabledEditingItems(QWidget& window)
{
    QMenu* edit = window.findChild<QMenu*>(QStringLiteral("menu-edit"));
    EXPECT_NE(edit, nullptr);
    if (!edit) return {};
    emit edit->aboutToShow();
    QStringList on;
    for (const char* item : {"undo", "redo", "cut", "copy", "paste", "select-all"})
        if (command(window, (std::string("command-") + item).c_str())->isEnabled()) on.append(QLatin1String(item));
    return on.join(u' ');
}

TEST(StudioCommands, EachItemIsItsCommandsActionDisabledUntilAHandlerOfTheWindowTakesIt)
{
    QMainWindow window;
    StudioCommands::install(window, {});
    CommandRegistry& commands = CommandRegistry::of(window);
    QStringList ran;

    const QList<QAction*> bar = window.menuBar()->actions();
    ASSERT_EQ(bar.size(), menuTable.size());
    qsizetype listed = 0;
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
            ++listed;
            const QString id = QString::fromLatin1(item.command);
            EXPECT_EQ(action, commands.action(id));
            EXPECT_EQ(action->objectName(), QStringLiteral("command-") + id);
            EXPECT_EQ(action->text(), QString::fromUtf8(item.title));
            EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(item.shortcut));
            EXPECT_TRUE(action->isVisible());
            // The editing items are the window's too, but wait for a focused field that can act.
            const bool editing = menuTitle == u"&Edit" && item.windowsOwn;
            EXPECT_EQ(action->isEnabled(), item.windowsOwn && !editing);
            if (item.windowsOwn) continue;
            // Without a handler a trigger does nothing at all; with one it runs it, once.
            action->trigger();
            bool runnable = false;
            commands.handle(
                id, &window, [&ran, id] { ran.append(id); }, [&runnable] { return runnable; });
            EXPECT_FALSE(action->isEnabled()) << "its handler cannot run yet";
            runnable = true;
            commands.refresh();
            EXPECT_TRUE(action->isEnabled());
            action->trigger();
            EXPECT_EQ(ran, QStringList{id});
            ran.clear();
        }
    }
    EXPECT_EQ(listed, StudioCommandTable::all().size()) << "every command sits in a menu";
}

TEST(StudioCommands, CloseWindowFollowsTheWindowAndEditingActsOnTheFocusedField)
{
    QMainWindow window;
    bool canClose = false;
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    StudioCommands::install(
        window, {.showPrimaryWindow = {}, .showSettings = {}, .canClose = [&] { return canClose; }, .quit = {}});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));

    QTest::keyClicks(field, QStringLiteral("draft"));
    QMenu* edit = window.findChild<QMenu*>(QStringLiteral("menu-edit"));
    // Each item chosen from the menu, opened anew each time as a person opens it.
    const auto choose = [&](const char* name) {
        emit edit->aboutToShow();
        command(window, name)->trigger();
    };
    choose("command-select-all");
    choose("command-cut");
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), u"draft");
    choose("command-paste");
    choose("command-paste");
    EXPECT_EQ(field->text(), u"draftdraft");
    choose("command-undo");
    EXPECT_EQ(field->text(), u"draft");
    choose("command-redo");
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

TEST(StudioCommands, EditingItemsAreEnabledOnlyWhenTheFocusedControlCanAct)
{
    QMainWindow window;
    auto* content = new QWidget(&window);
    auto* layout = new QVBoxLayout(content);
    auto* field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("field"));
    auto* button = new QPushButton(QStringLiteral("Export"), content);
    button->setObjectName(QStringLiteral("button"));
    auto* notes = new QPlainTextEdit(QStringLiteral("kept notes"), content);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setReadOnly(true);
    notes->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    layout->addWidget(field);
    layout->addWidget(button);
    layout->addWidget(notes);
    window.setCentralWidget(content);
    StudioCommands::install(window, {});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    const auto enabled = [&] { return enabledEditingItems(window); };

    struct Step {
        const char* what;
        std::function<void()> keys;
        const char* focused;
        const char* enabled;
    };
    const Step steps[] = {
        {"an empty field", [&] { field->setFocus(Qt::TabFocusReason); }, "field", "paste"},
        {"a typed word", [&] { QTest::keyClicks(field, QStringLiteral("draft")); }, "field", "undo paste select-all"},
        {"the word selected", [&] { QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier); }, "field",
         "undo cut copy paste select-all"},
        {"a button", [&] { QTest::keyClick(field, Qt::Key_Tab); }, "button", ""},
        {"read-only notes", [&] { QTest::keyClick(button, Qt::Key_Tab); }, "notes", "select-all"},
        {"read-only notes selected",
         [&] { QTest::keyClick(notes, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier); }, "notes",
         "copy select-all"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.keys();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(step.focused));
        EXPECT_EQ(enabled(), QLatin1String(step.enabled));
    }
    // Without opening the menu the items follow the focus from a field to a button.
    field->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(command(window, "command-paste")->isEnabled());
    button->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(command(window, "command-paste")->isEnabled());
    // Following the focus asks the clipboard nothing (on a window system that waits for another program): the
    // items keep the menu's last answer until the clipboard changes, and offer no Paste they do not know of.
    QApplication::clipboard()->clear();
    field->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(command(window, "command-paste")->isEnabled());
    // Nor does a refresh of every item (a route or a song that changed, the caret going to another section).
    CommandRegistry::of(window).refresh();
    EXPECT_FALSE(command(window, "command-paste")->isEnabled());
    EXPECT_FALSE(enabled().contains(u"paste"));
    // The menu asks as it opens: text copied since is offered, and the items keep that answer as the focus moves.
    QApplication::clipboard()->setText(QStringLiteral("clip again"));
    EXPECT_TRUE(enabled().contains(u"paste"));
    button->setFocus(Qt::TabFocusReason);
    field->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(command(window, "command-paste")->isEnabled());
}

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

    // The window list names every open window, a song's after its song, and checks the one in front.
    songWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(songWindow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return songWindow->windowTitle() == u"Copper Wire"; }));
    QMenu* windows = songWindow->findChild<QMenu*>(QStringLiteral("menu-window"));
    emit windows->aboutToShow();
    QStringList listed;
    for (QAction* action : windows->actions()) {
        if (action->objectName() == u"command-window-entry")
            listed.append(action->text() + (action->isChecked() ? QStringLiteral("*") : QString()));
    }
    listed.sort();
    EXPECT_EQ(listed,
              (QStringList{QStringLiteral("Copper Wire*"), QStringLiteral("Song"), QStringLiteral("Zazadu Vodoro")}));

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

TEST_F(StudioCommandsAppTest, TheWindowListShowsAnAmpersandOfATitleAsTypedAndMakesNoShortcutOfIt)
{
    const QString title = QStringLiteral("Rock & Roll && More");
    const SongRecord song = fixture.addSong(title);
    makeApp();
    QMainWindow* songWindow = app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
    songWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(songWindow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return songWindow->windowTitle() == title; }));
    QMenu* windows = songWindow->findChild<QMenu*>(QStringLiteral("menu-window"));
    emit windows->aboutToShow();
    QAction* entry = nullptr;
    for (QAction* action : windows->actions())
        if (action->objectName() == u"command-window-entry" && action->isChecked()) entry = action;
    ASSERT_NE(entry, nullptr);
    // A menu shows "&&" as one "&" and takes a lone "&" for the mark of the next letter.
    EXPECT_EQ(QString(entry->text()).replace(QStringLiteral("&&"), QStringLiteral("&")), title);
    EXPECT_TRUE(QKeySequence::mnemonic(entry->text()).isEmpty()) << entry->text().toStdString();
    windows->popup(songWindow->mapToGlobal(QPoint(40, 30)));
    saveScreenshot(windows, "window-menu");
    windows->hide();
}

TEST_F(StudioCommandsAppTest, AModeChosenInASongWindowSwitchesItsSongOnceAndThePrimaryWindowFollowsTheSong)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeApp();
    AppShellView& shell = app->primaryWindow().shell();
    QMainWindow* songWindow = openActiveSongWindow(song);
    ASSERT_NE(songWindow, nullptr);
    // The song window's own handler takes its keys; the mode lives in the song's one model, which the
    // primary window shows too.
    EXPECT_TRUE(command(*songWindow, "command-mode-takes")->isEnabled());
    QSignalSpy modes(shell.workspaceModel().get(), &SongWorkspaceModel::modeChanged);
    QTest::keyClick(songWindow, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(shell.workspaceModel()->mode(), WorkspaceMode::takes);
    EXPECT_EQ(modes.count(), 1);
    EXPECT_EQ(shell.navigation().activeProjectRoute(), ProjectRoute::takes);
    QTest::keyClick(songWindow, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(shell.navigation().activeProjectRoute(), ProjectRoute::write);

    // In front, the primary window takes the same keys for its song.
    app->showPrimaryWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app->primaryWindow()));
    QTest::keyClick(&app->primaryWindow(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.navigation().activeProjectRoute() == ProjectRoute::takes; }));
}

TEST_F(StudioCommandsAppTest, TheEditingItemsWaitForAFieldThatCanActInTheLibraryAndInHandoff)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeApp();
    QMainWindow& primary = app->primaryWindow();
    app->showPrimaryWindow();
    primary.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&primary));
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    const auto enabled = [&] { return enabledEditingItems(primary); };

    // The library's Refine button holds nothing to edit; its search field takes a paste.
    QWidget* refine = control(&primary, QStringLiteral("library-refine"));
    refine->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), refine);
    EXPECT_EQ(enabled(), QString());
    auto* search = control<QLineEdit>(&primary, QStringLiteral("library-search"));
    search->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(enabled(), u"paste");
    QTest::keyClick(search, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), search);
    if (!qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        EXPECT_EQ(enabled(), QString());
    }

    // In Hand-off an export card holds the focus: none of them acts.
    AppShellView& shell = app->primaryWindow().shell();
    shell.setWorkspaceModel(fixture.workspaceModel(song.id));
    shell.navigation().completeOpeningProject(song.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.workspaceModel()->song().has_value(); }));
    shell.workspaceModel()->setMode(WorkspaceMode::handoff);
    // The mode's page is made once the window has taken the mode.
    QWidget* card = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        card = primary.findChild<QWidget*>(QStringLiteral("handoff-export-plainText"));
        return card && card->isVisible();
    }));
    card->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), card);
    EXPECT_EQ(enabled(), QString());
    EXPECT_TRUE(waitForIdle(*shell.workspaceModel()));
}

TEST_F(StudioCommandsAppTest, TheEditMenuOpenedByKeyboardOrMouseOverALyricLineOffersWhatTheLineCanDo)
{
    const SongRecord song = fixture.addChordProSong(
        QStringLiteral("Harbour"),
        QStringLiteral("{start_of_verse}\nSalt on the window\nTide in the hall\n{end_of_verse}\n"));
    makeApp();
    QMainWindow* songWindow = app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
    songWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(songWindow));
    // The window opens with the caret in the song's first line.
    QTextEdit* line = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        line = qobject_cast<QTextEdit*>(QApplication::focusWidget());
        return line != nullptr;
    }));
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    QTest::keyClick(line, Qt::Key_End);
    QTest::keyClicks(line, QStringLiteral(" tonight"));
    QMenu* edit = songWindow->findChild<QMenu*>(QStringLiteral("menu-edit"));
    ASSERT_NE(edit, nullptr);
    const auto enabled = [&] {
        QStringList on;
        for (const char* item : {"undo", "redo", "cut", "copy", "paste", "select-all"})
            if (command(*songWindow, (std::string("command-") + item).c_str())->isEnabled())
                on.append(QLatin1String(item));
        return on.join(u' ');
    };
    const auto closeMenus = [&] {
        for (int press = 0; press < 3 && QApplication::focusWidget() != line; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        return QApplication::focusWidget() == line;
    };

    // Alt+E, as a person opens the menu: the menu bar takes the keyboard, the items still ask the line.
    QTest::keyClick(line, Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }));
    EXPECT_EQ(enabled(), u"undo paste select-all");
    EXPECT_TRUE(command(*songWindow, "command-undo")->text().startsWith(u"Undo Typing"));
    edit->hide();
    ASSERT_TRUE(closeMenus());

    // With a selection, opened by the mouse; Copy chosen in the menu copies the line's selection.
    QTest::keyClick(line, Qt::Key_Home, Qt::ShiftModifier);
    ASSERT_TRUE(line->textCursor().hasSelection());
    QMenuBar* bar = songWindow->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }));
    EXPECT_EQ(enabled(), u"undo cut copy paste select-all");
    edit->setActiveAction(command(*songWindow, "command-copy"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Salt on the window tonight");
    ASSERT_TRUE(closeMenus());

    // And by Alt+E again with the selection, the items the same.
    QTest::keyClick(line, Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }));
    EXPECT_EQ(enabled(), u"undo cut copy paste select-all");
    edit->setActiveAction(command(*songWindow, "command-cut"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->toPlainText().isEmpty(); }));
    ASSERT_TRUE(closeMenus());
    auto* root = qobject_cast<SongWindowRoot*>(songWindow);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(waitForIdle(*root->model()));
}

// Every item of every menu is enabled only while one of the window's handlers takes it.
void expectHandledOrDisabled(QMainWindow& window)
{
    CommandRegistry& commands = CommandRegistry::of(window);
    for (QMenu* menu : window.findChildren<QMenu*>()) emit menu->aboutToShow();
    for (const StudioCommand& row : StudioCommandTable::all()) {
        QAction* action = commands.action(row.id);
        SCOPED_TRACE(row.id.toStdString());
        EXPECT_EQ(action->isEnabled(), commands.canRun(row.id));
        if (!commands.isHandled(row.id)) {
            EXPECT_FALSE(action->isEnabled());
        }
    }
}

// The window with each of its menus open in turn, one picture per menu, the menu drawn where it drops down.
void saveMenuScreenshots(QMainWindow& window, const QString& name)
{
    for (QAction* entry : window.menuBar()->actions()) {
        QMenu* menu = entry->menu();
        const QRect item = window.menuBar()->actionGeometry(entry);
        const QPoint at = window.menuBar()->mapTo(&window, item.bottomLeft());
        emit menu->aboutToShow();
        menu->popup(window.mapToGlobal(at));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu)) << menu->objectName().toStdString();
        // A popup is kept inside the screen, which at twice the scale is narrower than the menu: the picture
        // shows the menu as large as its items ask, as a roomier screen would.
        menu->resize(menu->sizeHint());
        const QPixmap drop = menu->grab();
        menu->hide();
        // The canvas reaches past the window wherever the menu does.
        const QPixmap shot = window.grab();
        const QRect area = window.rect().united(QRect(at, drop.deviceIndependentSize().toSize()));
        QPixmap picture(area.size() * shot.devicePixelRatio());
        picture.setDevicePixelRatio(shot.devicePixelRatio());
        picture.fill(Qt::black);
        QPainter painter(&picture);
        painter.drawPixmap(QPoint(0, 0), shot);
        painter.drawPixmap(at, drop);
        painter.end();
        const QDir folder(QString::fromUtf8(testing::screenshotDirectory()));
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QString fileName = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name()) + u'.'
            + name + u'-' + menu->objectName();
        if (qFuzzyCompare(window.devicePixelRatioF(), 2.0)) fileName += QStringLiteral("@2x");
        EXPECT_TRUE(folder.mkpath(QStringLiteral(".")));
        EXPECT_TRUE(picture.save(folder.filePath(fileName + QStringLiteral(".png"))));
    }
}

TEST_F(StudioCommandsAppTest, EveryCommandIsHandledOrDisabledAndTheLibrarysWorkRunsInThePrimaryWindow)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Lantern"));
    makeApp();
    AppShellView& shell = app->primaryWindow().shell();
    QMainWindow* songWindow = app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
    QMainWindow* unavailable = app->openSongWindow(std::nullopt);

    SCOPED_TRACE("library");
    expectHandledOrDisabled(app->primaryWindow());
    saveMenuScreenshots(app->primaryWindow(), QStringLiteral("library"));
    shell.setWorkspaceModel(fixture.workspaceModel(song.id));
    shell.navigation().completeOpeningProject(song.id);
    {
        SCOPED_TRACE("song");
        expectHandledOrDisabled(app->primaryWindow());
        saveMenuScreenshots(app->primaryWindow(), QStringLiteral("song"));
    }
    for (QMainWindow* window : {songWindow, unavailable}) {
        SCOPED_TRACE(window->objectName().toStdString());
        expectHandledOrDisabled(*window);
    }
    // The song window takes its song's commands, but going back to the library is the primary window's alone;
    // the window without a song takes none.
    EXPECT_TRUE(CommandRegistry::of(*songWindow).canRun(CommandID::toggleFocus));
    EXPECT_FALSE(CommandRegistry::of(*songWindow).canRun(CommandID::backToLibrary));
    for (const QString& id : {CommandID::toggleFocus, CommandID::backToLibrary, CommandID::findInSong})
        EXPECT_FALSE(CommandRegistry::of(*unavailable).canRun(id)) << id.toStdString();
    saveMenuScreenshots(*songWindow, QStringLiteral("song-window"));

    // The library's work asked for in a song window is done by the primary window, which comes forward.
    app->primaryWindow().close();
    ASSERT_TRUE(CommandRegistry::of(*songWindow).canRun(CommandID::betaFeedback));
    command(*songWindow, "command-beta-feedback")->trigger();
    EXPECT_TRUE(shell.showsBetaFeedback());
    EXPECT_TRUE(app->primaryWindow().isVisible());
}

// A writer at the keyboard while a take of the shown song records: every menu is opened, its shortcuts are
// pressed, and the recording goes on until the writer stops it, with nothing left in the way.
TEST_F(StudioCommandsAppTest, WhileATakeRecordsTheMenusKeepItAndTheKeyboardStopsIt)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Lantern"));
    makeApp();
    PrimaryWindow& window = app->primaryWindow();
    AppShellView& shell = window.shell();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    StudioTestFixture::run(shell.openIndexedSong(song.id));
    ASSERT_TRUE(StudioTestFixture::waitFor([&] {
        return !shell.navigation().isOpeningProject() && shell.workspaceModel()
            && shell.workspaceModel()->songID() == song.id;
    }));
    CommandRegistry& commands = CommandRegistry::of(window);
    // Offscreen, no window manager hands the activation back once a sheet or alert has gone.
    const auto reactivate = [&] {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    };
    const auto press = [&](const QString& id) {
        QAction* action = commands.action(id);
        // An item without a shortcut is chosen from its menu.
        if (action->shortcut().isEmpty()) return action->trigger();
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : &window, action->shortcut());
    };
    const QString takes = CommandID::mode(WorkspaceModeTexts::id(WorkspaceMode::takes));
    press(takes);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return shell.workspaceModel()->mode() == WorkspaceMode::takes; }));
    auto* record = shell.findChild<QPushButton*>(QStringLiteral("takes-record"));
    ASSERT_NE(record, nullptr);
    record->setFocus(Qt::TabFocusReason);
    QTest::keyClick(record, Qt::Key_Space);
    StudioAudioRecorder& recorder = TestAccess::recorder(*shell.workspaceModel());
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return recorder.isRecording(); }));
    fixture.feedMicrophone(1.2);

    // Every menu opens, and what would close the window or leave the song is not offered.
    for (QMenu* menu : window.findChildren<QMenu*>()) emit menu->aboutToShow();
    EXPECT_FALSE(commands.action(CommandID::closeWindow)->isEnabled());
    saveMenuScreenshots(window, QStringLiteral("recording"));

    // Shortcuts that would leave the song or start other work are refused with the sentence that says why;
    // the alert that shows it goes with Esc.
    struct Step {
        QString command;
        const char* refusal;    // the sentence left, if any
        bool songSays = false;  // said by the song's model rather than by the window's opening
    };
    const Step steps[] = {
        {QStringLiteral("mode-write"), "Stop or discard the active recording before leaving Takes."},
        {CommandID::newSong, "Stop or discard the active recording before creating another project."},
        {CommandID::quickCapture, "Stop or save the active recording before starting Quick Capture."},
        // The song's own refusal: no session starts beside the take.
        {CommandID::professionalSession, "Stop or save the active recording before beginning a writing session.", true},
        {CommandID::closeWindow, nullptr},
        {CommandID::quit, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command.toStdString());
        shell.navigation().clearOpenError();
        shell.workspaceModel()->setErrorMessage(std::nullopt);
        press(step.command);
        QApplication::processEvents();
        EXPECT_TRUE(recorder.isRecording());
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(shell.workspaceModel()->mode(), WorkspaceMode::takes);
        EXPECT_TRUE(shell.navigation().route().isProject());
        EXPECT_FALSE(shell.workspaceModel()->activeSongwritingSession());
        if (step.refusal) {
            const std::optional<QString> said = step.songSays ? shell.workspaceModel()->errorMessage()
                                                              : shell.navigation().openError();
            EXPECT_EQ(said, QString::fromUtf8(step.refusal));
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            QTest::keyClick(modal, Qt::Key_Escape);
            EXPECT_TRUE(StudioTestFixture::waitFor([&] { return !modal->isVisible(); }));
        }
        ASSERT_TRUE(reactivate());
    }

    // Back to the library asks what becomes of the take; Esc keeps recording in the song.
    press(CommandID::backToLibrary);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return QApplication::activeModalWidget() != nullptr; }));
    QWidget* decision = QApplication::activeModalWidget();
    QTest::keyClick(decision, Qt::Key_Escape);
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return !decision->isVisible(); }));
    EXPECT_FALSE(shell.showsRecordingDecision());
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(shell.navigation().route().isProject());

    // The writer stops the take from the keyboard: the focus is back on the button, which now stops.
    ASSERT_TRUE(reactivate());
    ASSERT_EQ(QApplication::focusWidget(), record);
    QTest::keyClick(record, Qt::Key_Space);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return shell.workspaceModel()->takes().size() == 1; }));
    EXPECT_FALSE(recorder.isRecording());
    for (QMenu* menu : window.findChildren<QMenu*>()) emit menu->aboutToShow();
    EXPECT_TRUE(commands.action(CommandID::closeWindow)->isEnabled());
    press(CommandID::mode(WorkspaceModeTexts::id(WorkspaceMode::write)));
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return shell.workspaceModel()->mode() == WorkspaceMode::write; }));
}

TEST_F(StudioCommandsAppTest, ACommandRunsOnlyTheHandlerOfItsOwnWindow)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Two Rooms"));
    makeApp();
    QMainWindow* first = app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
    QMainWindow* second = app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
    ASSERT_NE(first, second);
    QStringList ran;
    const QString find = CommandID::findInSong;
    CommandRegistry::of(*first).handle(find, first, [&] { ran.append(QStringLiteral("first")); });
    CommandRegistry::of(*second).handle(find, second, [&] { ran.append(QStringLiteral("second")); });

    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));
    QTest::keyClick(second, Qt::Key_F, Qt::ControlModifier);
    command(*first, "command-find-in-song")->trigger();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    EXPECT_FALSE(CommandRegistry::of(app->primaryWindow()).canRun(find)) << "nothing finds in the library yet";

    // A handler goes with its owner, and the command with its last handler.
    auto* owner = new QObject;
    CommandRegistry::of(*first).handle(find, owner, [&] { ran.append(QStringLiteral("owner")); });
    ran.clear();
    command(*first, "command-find-in-song")->trigger();
    delete owner;
    command(*first, "command-find-in-song")->trigger();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("owner"), QStringLiteral("first")}));
}

// Every song window goes with the program, however many of one song are open: a window left behind would keep
// its song's model working after the application model it reaches is gone.
TEST_F(StudioCommandsAppTest, EverySongWindowGoesWithTheProgram)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Many Rooms"));
    makeApp();
    QList<QPointer<QMainWindow>> windows;
    for (int index = 0; index < 12; ++index)
        windows.append(app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id}));
    ASSERT_EQ(app->openSongWindowRequests().size(), 12);
    app.reset();
    for (const QPointer<QMainWindow>& window : std::as_const(windows)) EXPECT_TRUE(window.isNull());
}

TEST_F(StudioCommandsAppTest, TheToolbarShowsTheMenusOwnActions)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Lantern"));
    makeApp();
    AppShellView& shell = app->primaryWindow().shell();
    CommandRegistry& commands = CommandRegistry::of(app->primaryWindow());
    const auto menuAction = [&](const QString& id) {
        const QString name = QStringLiteral("command-") + id;
        for (QMenu* menu : app->primaryWindow().findChildren<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                if (action->objectName() == name) return action;
            }
        }
        return static_cast<QAction*>(nullptr);
    };
    const auto expectShared = [&](const QString& id) {
        SCOPED_TRACE(id.toStdString());
        QAction* action = commands.action(id);
        EXPECT_TRUE(shell.toolbar()->actions().contains(action));
        EXPECT_EQ(menuAction(id), action);
        auto* button = qobject_cast<QToolButton*>(shell.toolbar()->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->defaultAction(), action);
    };
    for (const QString& id :
         {CommandID::quickCapture, CommandID::openProject, CommandID::importSong, CommandID::newSong})
        expectShared(id);
    shell.setWorkspaceModel(fixture.workspaceModel(song.id));
    shell.navigation().completeOpeningProject(song.id);
    for (const QString& id : {CommandID::backToLibrary, CommandID::findInSong, CommandID::toggleFocus})
        expectShared(id);
    EXPECT_EQ(commands.action(CommandID::toggleFocus)->text(), u"Toggle Focus Mode");
}

}  // namespace
}  // namespace zoduze::testing
