#include "Shell/StudioCommands.h"

#include "Domain/Coding/JsonCoding.h"
#include "Foundation/NotificationCenter.h"
#include "Models/Workspace/WorkspaceMode.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace zoduze::StudioCommands {

namespace {

// Every posting item goes through here: the notification reaches every listener before this returns.
void post(const char* name, const QVariant& object = {})
{
    NotificationCenter::defaultCenter().post(name, object);
}

QAction* addItem(QMenu* menu, const QString& objectName, const QString& title, const QKeySequence& shortcut,
                 std::function<void()> action)
{
    auto* item = menu->addAction(title);
    item->setObjectName(objectName);
    item->setShortcut(shortcut);
    QObject::connect(item, &QAction::triggered, menu, [action = std::move(action)] { action(); });
    return item;
}

QAction* addPostingItem(QMenu* menu, const QString& objectName, const QString& title, const QKeySequence& shortcut,
                        const char* name)
{
    return addItem(menu, objectName, title, shortcut, [name] { post(name); });
}

QMenu* makeMenu(QWidget& window, const QString& objectName, const QString& title)
{
    auto* menu = new QMenu(title, &window);
    menu->setObjectName(objectName);
    return menu;
}

// The editing items act on whichever field has the focus; line edits, text edits and the spin boxes' fields
// all have slots of these names, and a widget without one ignores the call.
void editFocusedField(const char* slot)
{
    if (QWidget* focused = QApplication::focusWidget()) QMetaObject::invokeMethod(focused, slot);
}

// The windows a person can switch to: the application's visible top-level windows, dialogs and menus aside.
QList<QWidget*> listedWindows()
{
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowType() == Qt::Window) windows.append(widget);
    }
    return windows;
}

void bringForward(QWidget* window)
{
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

QMenu* makeFileMenu(QWidget& window, const Hooks& hooks)
{
    QMenu* menu = makeMenu(window, QStringLiteral("menu-file"), QStringLiteral("&File"));
    addPostingItem(menu, QStringLiteral("command-new-song"), QStringLiteral("New Song"),
                   QKeySequence(QStringLiteral("Ctrl+N")), NotificationName::studioNewSong);
    addPostingItem(menu, QStringLiteral("command-quick-capture"), QStringLiteral("Quick Capture…"),
                   QKeySequence(QStringLiteral("Ctrl+Shift+R")), NotificationName::studioQuickCapture);
    menu->addSeparator();
    addPostingItem(menu, QStringLiteral("command-open-project"), QStringLiteral("Open Project…"),
                   QKeySequence(QStringLiteral("Ctrl+O")), NotificationName::studioOpenProject);
    addPostingItem(menu, QStringLiteral("command-import-song"), QStringLiteral("Import Song…"),
                   QKeySequence(QStringLiteral("Ctrl+Shift+O")), NotificationName::studioImportSong);
    menu->addSeparator();
    addPostingItem(menu, QStringLiteral("command-import-capture-idea"), QStringLiteral("Import Capture Idea…"), {},
                   NotificationName::studioImportCaptureIdea);
    addPostingItem(menu, QStringLiteral("command-import-archive"), QStringLiteral("Import Archive…"), {},
                   NotificationName::studioImportArchive);
    menu->addSeparator();
    QAction* close = addItem(menu, QStringLiteral("command-close-window"), QStringLiteral("Close Window"),
                             QKeySequence(QStringLiteral("Ctrl+W")), [&window] { window.close(); });
    // The window refuses to close by itself when it must stay; the item only shows that in advance.
    const auto refreshClose = [close, canClose = hooks.canClose] { close->setEnabled(!canClose || canClose()); };
    QObject::connect(menu, &QMenu::aboutToShow, close, refreshClose);
    refreshClose();
    addItem(menu, QStringLiteral("command-quit"), QStringLiteral("Quit"), QKeySequence(QStringLiteral("Ctrl+Q")), [] {
        // Every window is asked, so one that must stay open (a take recording) keeps the program running.
        QApplication::closeAllWindows();
        if (listedWindows().isEmpty()) QCoreApplication::quit();
    });
    return menu;
}

QMenu* makeEditMenu(QWidget& window, const Hooks& hooks)
{
    QMenu* menu = makeMenu(window, QStringLiteral("menu-edit"), QStringLiteral("&Edit"));
    // The same keys on every desktop, whatever the platform theme would pick.
    struct Field {
        const char* objectName;
        const char* title;
        const char* key;
        const char* slot;
    };
    const Field undo[] = {
        {"command-undo", "Undo", "Ctrl+Z", "undo"},
        {"command-redo", "Redo", "Ctrl+Shift+Z", "redo"},
    };
    const Field pasteboard[] = {
        {"command-cut", "Cut", "Ctrl+X", "cut"},
        {"command-copy", "Copy", "Ctrl+C", "copy"},
        {"command-paste", "Paste", "Ctrl+V", "paste"},
        {"command-select-all", "Select All", "Ctrl+A", "selectAll"},
    };
    const auto addFields = [menu](const auto& fields) {
        for (const Field& field : fields) {
            addItem(menu, QString::fromLatin1(field.objectName), QString::fromLatin1(field.title),
                    QKeySequence(QString::fromLatin1(field.key)), [slot = field.slot] { editFocusedField(slot); });
        }
    };
    addFields(undo);
    menu->addSeparator();
    addFields(pasteboard);
    menu->addSeparator();
    addPostingItem(menu, QStringLiteral("command-find-in-song"), QStringLiteral("Find in Song…"),
                   QKeySequence(QStringLiteral("Ctrl+F")), NotificationName::studioFindInSong);
    menu->addSeparator();
    addItem(menu, QStringLiteral("command-settings"), QStringLiteral("Settings…"),
            QKeySequence(QStringLiteral("Ctrl+,")), [showSettings = hooks.showSettings] {
                if (showSettings) showSettings();
            });
    return menu;
}

QMenu* makeSongMenu(QWidget& window)
{
    QMenu* menu = makeMenu(window, QStringLiteral("menu-song"), QStringLiteral("&Song"));
    for (std::size_t position = 0; position < EnumTexts<WorkspaceMode>::names.size(); ++position) {
        const auto mode = static_cast<WorkspaceMode>(position);
        const QString rawMode = WorkspaceModeTexts::id(mode);
        addItem(menu, QStringLiteral("command-mode-") + rawMode, WorkspaceModeTexts::title(mode),
                QKeySequence(QStringLiteral("Ctrl+%1").arg(position + 1)),
                [rawMode] { post(NotificationName::studioSelectWorkspace, rawMode); });
    }
    menu->addSeparator();
    addPostingItem(menu, QStringLiteral("command-toggle-focus"), QStringLiteral("Toggle Focus Mode"),
                   QKeySequence(QStringLiteral("Ctrl+Shift+F")), NotificationName::studioToggleFocus);
    addPostingItem(menu, QStringLiteral("command-back-to-library"), QStringLiteral("Back to Library"),
                   QKeySequence(QStringLiteral("Ctrl+[")), NotificationName::studioBackToLibrary);
    menu->addSeparator();
    // Ctrl+Alt+arrows switch workspaces on common Linux desktops, which would take the keys first.
    addPostingItem(menu, QStringLiteral("command-move-section-earlier"), QStringLiteral("Move Section Earlier"),
                   QKeySequence(QStringLiteral("Alt+Shift+Up")), NotificationName::studioMoveSectionEarlier);
    addPostingItem(menu, QStringLiteral("command-move-section-later"), QStringLiteral("Move Section Later"),
                   QKeySequence(QStringLiteral("Alt+Shift+Down")), NotificationName::studioMoveSectionLater);
    addPostingItem(menu, QStringLiteral("command-duplicate-section"), QStringLiteral("Duplicate Section"),
                   QKeySequence(QStringLiteral("Ctrl+Alt+D")), NotificationName::studioDuplicateSection);
    addPostingItem(menu, QStringLiteral("command-preserve-line-alternate"),
                   QStringLiteral("Preserve Focused Line as Alternate"), QKeySequence(QStringLiteral("Ctrl+Alt+A")),
                   NotificationName::studioPreserveLineAlternate);
    menu->addSeparator();
    addPostingItem(menu, QStringLiteral("command-professional-session"), QStringLiteral("Professional Session…"), {},
                   NotificationName::studioProfessionalSession);
    return menu;
}

QMenu* makeWindowMenu(QWidget& window, const Hooks& hooks)
{
    QMenu* menu = makeMenu(window, QStringLiteral("menu-window"), QStringLiteral("&Window"));
    // The open windows, listed afresh each time the menu opens, above a divider and "Project Library".
    QAction* divider = menu->addSeparator();
    addItem(menu, QStringLiteral("command-project-library"), QStringLiteral("Project Library"),
            QKeySequence(QStringLiteral("Ctrl+Shift+L")), [showPrimaryWindow = hooks.showPrimaryWindow] {
                if (showPrimaryWindow) showPrimaryWindow();
            });
    auto* listed = new QActionGroup(menu);
    listed->setExclusive(true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, divider, listed] {
        for (QAction* action : listed->actions()) delete action;
        for (QWidget* shown : listedWindows()) {
            auto* action = new QAction(shown->windowTitle(), listed);
            action->setObjectName(QStringLiteral("command-window-entry"));
            action->setCheckable(true);
            action->setChecked(shown->isActiveWindow());
            QObject::connect(action, &QAction::triggered, shown, [shown] { bringForward(shown); });
            menu->insertAction(divider, action);
        }
    });
    return menu;
}

QMenu* makeHelpMenu(QWidget& window)
{
    QMenu* menu = makeMenu(window, QStringLiteral("menu-help"), QStringLiteral("&Help"));
    addPostingItem(menu, QStringLiteral("command-beta-feedback"), QStringLiteral("Send Beta Feedback…"), {},
                   NotificationName::studioBetaFeedback);
    return menu;
}

void install(QMainWindow& window, const Hooks& hooks)
{
    QMenuBar* bar = window.menuBar();
    bar->addMenu(makeFileMenu(window, hooks));
    bar->addMenu(makeEditMenu(window, hooks));
    bar->addMenu(makeSongMenu(window));
    bar->addMenu(makeWindowMenu(window, hooks));
    bar->addMenu(makeHelpMenu(window));
}

}  // namespace zoduze::StudioCommands
