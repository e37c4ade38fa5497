/*
 * Makes sure that no key the program uses is one that a common Linux desktop keeps for itself,
 * since such a key would not reach the window. One helper lists the desktops' bindings as text,
 * the other collects the keys from the widgets that are on screen, and the test compares every
 * pair. The windows must therefore be open and shown before the keys are collected. A new menu
 * entry or button is covered without any change here, as long as its window is one of those the
 * test shows.
 */
#include "Shell/AppShellView.h"
#include "StudioCommandsAppTest.h"
#include "common/ModelIdle.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>

#include <gtest/gtest.h>

#include <algorithm>

namespace zoduze::testing {
namespace {

// What the default configurations of common Linux desktops bind for themselves: a window manager takes these
// keys before the program sees them. Meta is the Super (logo) key.
struct DesktopBinding {
    // Only used to name the desktop in a failure message.
    const char* desktop;
    // Written in Qt's portable notation, such as "Meta+PgUp", because the test parses it in that
    // format.
    const char* keys;
};

// Returns one flat list. A key bound by several desktops stays in it once for each, as Alt+F4 does
// four times, so a clash is reported with the name of every desktop concerned.
QList<DesktopBinding> desktopDefaults()
{
    QList<DesktopBinding> bindings;
    // Stores the bare pointers. That is sound because the texts are string literals, which outlive
    // the initializer list they arrive in.
    const auto add = [&bindings](const char* desktop, std::initializer_list<const char*> keys) {
        for (const char* each : keys) bindings.append(DesktopBinding{desktop, each});
    };
    // GNOME (mutter, the shell and the settings daemon).
    add("GNOME",
        {"Alt+Tab",
         "Alt+Shift+Tab",
         "Alt+`",
         "Alt+Shift+`",
         "Ctrl+Alt+Tab",
         "Ctrl+Alt+Shift+Tab",
         "Alt+Esc",
         "Alt+Shift+Esc",
         "Alt+F1",
         "Alt+F2",
         "Alt+F4",
         "Alt+F5",
         "Alt+F6",
         "Alt+F7",
         "Alt+F8",
         "Alt+F10",
         "Alt+Space",
         "Ctrl+Alt+Up",
         "Ctrl+Alt+Down",
         "Ctrl+Alt+Left",
         "Ctrl+Alt+Right",
         "Ctrl+Alt+Shift+Up",
         "Ctrl+Alt+Shift+Down",
         "Ctrl+Alt+Shift+Left",
         "Ctrl+Alt+Shift+Right",
         "Ctrl+Alt+Delete",
         "Ctrl+Alt+Shift+R",
         "Meta+Up",
         "Meta+Down",
         "Meta+Left",
         "Meta+Right",
         "Meta+Shift+Up",
         "Meta+Shift+Down",
         "Meta+Shift+Left",
         "Meta+Shift+Right",
         "Meta+PgUp",
         "Meta+PgDown",
         "Meta+Shift+PgUp",
         "Meta+Shift+PgDown",
         "Meta+Home",
         "Meta+End",
         "Meta+Alt+Left",
         "Meta+Alt+Right",
         "Meta+A",
         "Meta+H",
         "Meta+L",
         "Meta+S",
         "Meta+V",
         "Meta+Tab",
         "Meta+Space",
         "Meta+Shift+Space",
         "Meta+1",
         "Meta+2",
         "Meta+3",
         "Meta+4",
         "Print",
         "Alt+Print",
         "Shift+Print"});
    // KDE Plasma (KWin, the shell, KRunner and the session manager).
    add("KDE Plasma",
        {"Alt+Tab",
         "Alt+Shift+Tab",
         "Alt+`",
         "Alt+~",
         "Alt+F1",
         "Alt+F2",
         "Alt+F3",
         "Alt+F4",
         "Alt+Space",
         "Alt+Shift+F12",
         "Ctrl+F1",
         "Ctrl+F2",
         "Ctrl+F3",
         "Ctrl+F4",
         "Ctrl+F7",
         "Ctrl+F8",
         "Ctrl+F9",
         "Ctrl+F10",
         "Ctrl+F12",
         "Ctrl+Esc",
         "Ctrl+Alt+Esc",
         "Ctrl+Alt+Delete",
         "Ctrl+Alt+Shift+Delete",
         "Ctrl+Alt+Shift+PgUp",
         "Ctrl+Alt+Shift+PgDown",
         "Ctrl+Alt+L",
         "Meta+Ctrl+Up",
         "Meta+Ctrl+Down",
         "Meta+Ctrl+Left",
         "Meta+Ctrl+Right",
         "Meta+Up",
         "Meta+Down",
         "Meta+Left",
         "Meta+Right",
         "Meta+PgUp",
         "Meta+PgDown",
         "Meta+Shift+Left",
         "Meta+Shift+Right",
         "Meta+Alt+Up",
         "Meta+Alt+Down",
         "Meta+Alt+Left",
         "Meta+Alt+Right",
         "Meta+Ctrl+A",
         "Meta+D",
         "Meta+E",
         "Meta+L",
         "Meta+Q",
         "Meta+V",
         "Meta+W",
         "Meta+Tab",
         "Meta+Shift+Tab",
         "Meta+Alt+P",
         "Meta+=",
         "Meta+-",
         "Meta+0",
         "Print",
         "Meta+Print",
         "Meta+Shift+Print",
         "Shift+Print"});
    // Xfce (xfwm4 and the keyboard settings' commands).
    add("Xfce",
        {"Alt+Tab",
         "Alt+Shift+Tab",
         "Alt+Space",
         "Alt+F1",
         "Alt+F2",
         "Alt+F3",
         "Alt+F4",
         "Alt+F6",
         "Alt+F7",
         "Alt+F8",
         "Alt+F9",
         "Alt+F10",
         "Alt+F11",
         "Alt+F12",
         "Alt+Ins",
         "Alt+Del",
         "Ctrl+Alt+D",
         "Ctrl+Alt+Up",
         "Ctrl+Alt+Down",
         "Ctrl+Alt+Left",
         "Ctrl+Alt+Right",
         "Ctrl+Alt+Home",
         "Ctrl+Alt+End",
         "Ctrl+Alt+Shift+Up",
         "Ctrl+Alt+Shift+Down",
         "Ctrl+Alt+Shift+Left",
         "Ctrl+Alt+Shift+Right",
         "Ctrl+F1",
         "Ctrl+F2",
         "Ctrl+F3",
         "Ctrl+F4",
         "Ctrl+F5",
         "Ctrl+F6",
         "Ctrl+F7",
         "Ctrl+F8",
         "Ctrl+F9",
         "Ctrl+F10",
         "Ctrl+F11",
         "Ctrl+F12",
         "Ctrl+Alt+Delete",
         "Ctrl+Alt+L",
         "Ctrl+Alt+T",
         "Ctrl+Alt+F",
         "Ctrl+Alt+M",
         "Ctrl+Alt+Esc",
         "Ctrl+Esc",
         "Ctrl+Shift+Esc",
         "Meta+Tab",
         "Meta+E",
         "Meta+R",
         "Meta+P",
         "Meta+Up",
         "Meta+Down",
         "Meta+Left",
         "Meta+Right",
         "Print",
         "Alt+Print",
         "Shift+Print"});
    // Openbox's own default configuration.
    add("openbox", {"Ctrl+Alt+Up",    "Ctrl+Alt+Down",   "Ctrl+Alt+Left",   "Ctrl+Alt+Right",  "Shift+Alt+Up",
                    "Shift+Alt+Down", "Shift+Alt+Left",  "Shift+Alt+Right", "Meta+F1",         "Meta+F2",
                    "Meta+F3",        "Meta+F4",         "Meta+D",          "Meta+E",          "Alt+F4",
                    "Alt+Esc",        "Alt+Space",       "Alt+Tab",         "Alt+Shift+Tab",   "Ctrl+Alt+Tab",
                    "Meta+Shift+Up",  "Meta+Shift+Down", "Meta+Shift+Left", "Meta+Shift+Right"});
    return bindings;
}

// Every key the shown windows answer to, with what takes it: their actions (menus, toolbars, the window's
// own), shortcuts, the menu bars' Alt letters and the buttons' own keys.
QList<QPair<QKeySequence, QString>> programShortcuts()
{
    // The same key may be collected twice, for instance for an action that is both a child of the
    // window and added to it. That costs nothing but a repeated message.
    QList<QPair<QKeySequence, QString>> keys;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Hidden windows are skipped, so a dialog that was created but not shown adds no keys.
        if (!window->isVisible()) continue;
        // The search goes through all descendants, and shortcuts() gives an action's alternative
        // keys as well as its main one.
        for (QAction* action : window->findChildren<QAction*>())
            for (const QKeySequence& each : action->shortcuts()) keys.append({each, action->text()});
        // Finds actions that were added to the window but belong to another object, which the
        // search among its children would miss.
        for (QAction* action : window->actions())
            for (const QKeySequence& each : action->shortcuts()) keys.append({each, action->text()});
        for (QShortcut* shortcut : window->findChildren<QShortcut*>())
            keys.append({shortcut->key(), shortcut->objectName()});
        // The letter after the ampersand becomes an Alt key: "&Edit" gives Alt+E. A text without
        // one gives an empty sequence, which is added all the same.
        for (QMenuBar* bar : window->findChildren<QMenuBar*>())
            for (QAction* entry : bar->actions()) keys.append({QKeySequence::mnemonic(entry->text()), entry->text()});
        // A button takes a key from an ampersand in its text too, so this covers more than
        // shortcuts set by hand.
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (!button->shortcut().isEmpty()) keys.append({button->shortcut(), button->objectName()});
    }
    return keys;
}

// Shows the primary window and a song window together, because their menus and buttons can bring
// different keys.
TEST_F(StudioCommandsAppTest, NoShortcutOfTheShownWindowsIsTakenByACommonDesktopsDefaultBindings)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeApp();
    app->showPrimaryWindow();
    AppShellView& shell = app->primaryWindow().shell();
    QMainWindow* songWindow = openActiveSongWindow(song);
    ASSERT_NE(songWindow, nullptr);

    const QList<QPair<QKeySequence, QString>> keys = programShortcuts();
    // Guards against an empty success: if the collection found too little, the comparison below
    // would pass without having tested anything. The keys looked for come from different sources,
    // Alt+E being the kind that a menu bar letter gives.
    const auto has = [&keys](const char* portable) {
        return std::any_of(keys.cbegin(), keys.cend(), [portable](const auto& key) {
            return key.first == QKeySequence(QString::fromLatin1(portable));
        });
    };
    // The keys are gathered from the windows themselves, the section commands' among them.
    for (const char* expected : {"Ctrl+Shift+Up", "Ctrl+Shift+Down", "Ctrl+Shift+D", "Ctrl+Z", "Ctrl+1", "Alt+E"})
        EXPECT_TRUE(has(expected)) << expected;
    const QList<DesktopBinding> taken = desktopDefaults();
    for (const auto& [key, what] : keys) {
        for (const DesktopBinding& binding : taken) {
            // Comparing parsed sequences and not texts makes the order of modifiers irrelevant:
            // "Shift+Alt+Up" and "Alt+Shift+Up" are the same key. The portable format keeps the
            // names independent of the user's language.
            const QKeySequence desktopKey(QString::fromLatin1(binding.keys), QKeySequence::PortableText);
            // An empty sequence here would match the empty ones from menu entries without a letter
            // and report a clash that does not exist, so a bad entry in the table stops the test.
            ASSERT_FALSE(desktopKey.isEmpty()) << binding.keys;
            // Only an exact match counts: Ctrl+Shift+Up passes although Ctrl+Alt+Up is taken. The
            // check does not stop the test, so one run lists all clashes, each with the action's
            // text or the widget's object name, the key and the desktop.
            EXPECT_NE(key, desktopKey) << what.toStdString() << " (" << key.toString().toStdString() << ") is "
                                       << binding.desktop << "'s";
        }
    }
    // Lets the song's model finish its pending work before the test ends and the app is taken
    // down.
    EXPECT_TRUE(waitForIdle(*shell.workspaceModel()));
}

}  // namespace
}  // namespace zoduze::testing
