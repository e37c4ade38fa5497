#include "Shell/StudioCommands.h"

#include "Models/Workspace/WorkspaceMode.h"
#include "Views/Common/ClipboardText.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/EditingFocus.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Common/StudioLabels.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace zoduze::StudioCommands {

namespace {

QMenu* makeMenu(QWidget& window, const QString& objectName, const QString& title)
{
    auto* menu = new QMenu(title, &window);
    menu->setObjectName(objectName);
    // A handler's test may read what has changed since: the menu shows the answer of the moment.
    CommandRegistry& commands = CommandRegistry::of(window);
    QObject::connect(menu, &QMenu::aboutToShow, &commands, &CommandRegistry::refreshShowing);
    return menu;
}

// Stands between two commands of a menu's layout where the menu shows a divider.
const QString menuDividerMark = QStringLiteral("-");

void addCommands(QMenu* menu, const std::initializer_list<QString>& ids)
{
    CommandRegistry& commands = CommandRegistry::of(*menu->parentWidget());
    for (const QString& id : ids) {
        if (id == menuDividerMark) {
            menu->addSeparator();
        } else {
            menu->addAction(commands.action(id));
        }
    }
}

// The editing items act on whichever field has the focus, also while the menu bar holds the keyboard; line
// edits, text edits and the spin boxes' fields all have slots of these names, and a widget without one ignores
// the call.
void editFocusedField(const char* slot)
{
    // Data that offers no form is never handed to a field to paste.
    if (QByteArray(slot) == "paste" && !ClipboardText::offersData()) return;
    if (QWidget* focused = EditingFocus::widget()) QMetaObject::invokeMethod(focused, slot);
}

// Whether the focused control can carry out the editing item `slot` now: only a field with something to undo,
// to cut or copy (a selection, not of a password), to paste into while the clipboard holds text, or to select. A
// control of another kind (a button, a list) takes none of them. Paste asks the clipboard only when
// `askClipboard`: on a window system that is a question to another program that waits for its answer, put as a
// menu opens or its key comes in, not at each focus move; between two questions it keeps the last answer.
bool focusedFieldCan(const char* slot, bool askClipboard)
{
    QWidget* focused = EditingFocus::widget();
    if (!focused) return false;
    const QByteArray name(slot);
    // Only Paste reads the clipboard.
    const auto clipboardHasText = [askClipboard] { return ClipboardText::holdsText(askClipboard); };
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focused)) {
        if (name != "selectAll") return false;
        return !spin->text().isEmpty();
    }
    if (auto* line = qobject_cast<QLineEdit*>(focused)) {
        const bool writable = !line->isReadOnly();
        const bool shown = line->echoMode() == QLineEdit::Normal;
        if (name == "undo") return writable && line->isUndoAvailable();
        if (name == "redo") return writable && line->isRedoAvailable();
        if (name == "cut") return writable && shown && line->hasSelectedText();
        if (name == "copy") return shown && line->hasSelectedText();
        if (name == "paste") return writable && clipboardHasText();
        if (name == "selectAll") return !line->text().isEmpty();
        return false;
    }
    const auto textCan = [&](bool readOnly, QTextDocument* document, const QTextCursor& cursor) {
        if (name == "undo") return !readOnly && document->isUndoAvailable();
        if (name == "redo") return !readOnly && document->isRedoAvailable();
        if (name == "cut") return !readOnly && cursor.hasSelection();
        if (name == "copy") return cursor.hasSelection();
        if (name == "paste") return !readOnly && clipboardHasText();
        if (name == "selectAll") return !document->isEmpty();
        return false;
    };
    if (auto* text = qobject_cast<QTextEdit*>(focused))
        return textCan(text->isReadOnly(), text->document(), text->textCursor());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focused))
        return textCan(plain->isReadOnly(), plain->document(), plain->textCursor());
    return false;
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

void registerWindowCommands(QWidget& window, const Hooks& hooks)
{
    ClipboardText::guardPastes();
    CommandRegistry& commands = CommandRegistry::of(window);
    commands.handle(
        CommandID::closeWindow, &window, [&window] { window.close(); },
        // The window refuses to close by itself when it must stay; the item only shows that in advance.
        [canClose = hooks.canClose] { return !canClose || canClose(); });
    commands.handle(CommandID::quit, &window, [quit = hooks.quit] {
        if (quit) return quit();
        // Every window is asked, so one that must stay open (a take recording) keeps the program running.
        QApplication::closeAllWindows();
        if (listedWindows().isEmpty()) QCoreApplication::quit();
    });
    const std::pair<QString, const char*> fields[] = {
        {CommandID::undo, "undo"}, {CommandID::redo, "redo"},   {CommandID::cut, "cut"},
        {CommandID::copy, "copy"}, {CommandID::paste, "paste"}, {CommandID::selectAll, "selectAll"},
    };
    for (const auto& [id, slot] : fields)
        commands.handle(
            id, &window, [slot = slot] { editFocusedField(slot); },
            [slot = slot, &commands] { return focusedFieldCan(slot, commands.asksOtherPrograms()); });
    // The items follow the focus from field to button; what a field holds is asked again as a menu opens.
    QObject::connect(qApp, &QApplication::focusChanged, &commands, [&commands, fields] {
        for (const auto& [id, slot] : fields) commands.action(id)->setEnabled(commands.canRun(id));
    });
    if (hooks.showSettings) commands.handle(CommandID::settings, &window, hooks.showSettings);
    if (hooks.showPrimaryWindow) commands.handle(CommandID::projectLibrary, &window, hooks.showPrimaryWindow);
}

QMenu* makeFileMenu(QWidget& window)
{
    QMenu* menu = makeMenu(window, QStringLiteral("menu-file"), QStringLiteral("&File"));
    addCommands(menu,
                {CommandID::newSong, CommandID::quickCapture, menuDividerMark, CommandID::openProject,
                 CommandID::openInNewWindow, CommandID::importSong, menuDividerMark, CommandID::importCaptureIdea,
                 CommandID::importArchive, menuDividerMark, CommandID::closeWindow, CommandID::quit});
    return menu;
}

QMenu* makeEditMenu(QWidget& window)
{
    QMenu* menu = makeMenu(window, QStringLiteral("menu-edit"), QStringLiteral("&Edit"));
    addCommands(menu,
                {CommandID::undo, CommandID::redo, menuDividerMark, CommandID::cut, CommandID::copy, CommandID::paste,
                 CommandID::selectAll, menuDividerMark, CommandID::findInSong, menuDividerMark, CommandID::settings});
    return menu;
}

QMenu* makeSongMenu(QWidget& window)
{
    QMenu* menu = makeMenu(window, QStringLiteral("menu-song"), QStringLiteral("&Song"));
    CommandRegistry& commands = CommandRegistry::of(window);
    for (std::size_t position = 0; position < EnumTexts<WorkspaceMode>::names.size(); ++position)
        menu->addAction(commands.action(CommandID::mode(WorkspaceModeTexts::id(static_cast<WorkspaceMode>(position)))));
    addCommands(menu,
                {menuDividerMark, CommandID::toggleFocus, CommandID::backToLibrary, menuDividerMark,
                 CommandID::moveSectionEarlier, CommandID::moveSectionLater, CommandID::duplicateSection,
                 CommandID::preserveLineAlternate, menuDividerMark, CommandID::professionalSession});
    return menu;
}

QMenu* makeWindowMenu(QWidget& window)
{
    QMenu* menu = makeMenu(window, QStringLiteral("menu-window"), QStringLiteral("&Window"));
    // The open windows, listed afresh each time the menu opens, above a divider and "Project Library".
    QAction* divider = menu->addSeparator();
    addCommands(menu, {CommandID::projectLibrary});
    auto* listed = new QActionGroup(menu);
    listed->setExclusive(true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, divider, listed] {
        for (QAction* action : listed->actions()) delete action;
        for (QWidget* shown : listedWindows()) {
            auto* action = new QAction(actionText(shown->windowTitle()), listed);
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
    addCommands(menu, {CommandID::betaFeedback});
    return menu;
}

void install(QMainWindow& window, const Hooks& hooks)
{
    registerWindowCommands(window, hooks);
    QMenuBar* bar = window.menuBar();
    bar->addMenu(makeFileMenu(window));
    bar->addMenu(makeEditMenu(window));
    bar->addMenu(makeSongMenu(window));
    bar->addMenu(makeWindowMenu(window));
    bar->addMenu(makeHelpMenu(window));
    // F10 puts the keyboard on the menu bar, as on the desktops the program runs on: its first menu opens.
    auto* toMenuBar = new QAction(&window);
    toMenuBar->setObjectName(QStringLiteral("command-menu-bar"));
    toMenuBar->setShortcut(QKeySequence(Qt::Key_F10));
    QObject::connect(toMenuBar, &QAction::triggered, bar, [bar] {
        const QList<QAction*> menus = bar->actions();
        const auto first = std::find_if(menus.cbegin(), menus.cend(),
                                        [](const QAction* menu) { return menu->isVisible() && menu->isEnabled(); });
        if (first != menus.cend()) bar->setActiveAction(*first);
    });
    window.addAction(toMenuBar);
}

}  // namespace zoduze::StudioCommands
