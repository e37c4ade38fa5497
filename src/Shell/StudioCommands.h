#pragma once

#include <functional>

class QMainWindow;
class QMenu;
class QWidget;

namespace zoduze {

// The application's menus. Every window carries its own copy in its own menu bar, with the same items.
// Apart from the window's own items ("Close Window", the window list), "Project Library", "Settings…",
// "Quit" and the editing of the focused field, an item only posts its notification: the views of the windows
// that listen for it decide what it does, so a menu never reaches a model.
namespace StudioCommands {

// What the items that act directly need from the application.
struct Hooks {
    // Opens the primary window again when it is closed, or brings it to the front.
    std::function<void()> showPrimaryWindow;
    std::function<void()> showSettings;
    // Whether the window may close now; "Close Window" is enabled as it answers.
    std::function<bool()> canClose;
};

// Each menu as its own function, so tests can trigger its actions and a window's toolbar can show the same
// action. `window` is the window whose menu bar holds the menu.
QMenu* makeFileMenu(QWidget& window, const Hooks& hooks);
QMenu* makeEditMenu(QWidget& window, const Hooks& hooks);
QMenu* makeSongMenu(QWidget& window);
QMenu* makeWindowMenu(QWidget& window, const Hooks& hooks);
QMenu* makeHelpMenu(QWidget& window);

// File, Edit, Song, Window and Help in the window's menu bar.
void install(QMainWindow& window, const Hooks& hooks);

}  // namespace StudioCommands

}  // namespace zoduze
