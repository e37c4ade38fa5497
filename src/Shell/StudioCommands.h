#pragma once

#include <functional>

class QMainWindow;
class QMenu;
class QWidget;

namespace zoduze {

// The application's menus. Every window carries its own copy in its own menu bar, with the same items: the
// actions of the window's command registry. The items every window carries out the same way ("Close
// Window", "Quit", the editing of the focused field, "Settings…", "Project Library") are handled here; the
// others are the window's views' to handle, and stay disabled where none does, so a menu never reaches a
// model.
namespace StudioCommands {

// What the items that act directly need from the application.
struct Hooks {
    // Opens the primary window again when it is closed, or brings it to the front.
    std::function<void()> showPrimaryWindow;
    std::function<void()> showSettings;
    // Whether the window may close now; "Close Window" is enabled as it answers.
    std::function<bool()> canClose;
    // Ends the program as every request to end does; without it, Quit asks every window to close.
    std::function<void()> quit;
};

// Registers the handlers of the items every window carries out the same way in `window`'s registry.
void registerWindowCommands(QWidget& window, const Hooks& hooks);

// Each menu as its own function, over the actions of `window`'s registry; `window` holds the menu.
QMenu* makeFileMenu(QWidget& window);
QMenu* makeEditMenu(QWidget& window);
QMenu* makeSongMenu(QWidget& window);
QMenu* makeWindowMenu(QWidget& window);
QMenu* makeHelpMenu(QWidget& window);

// The window's own handlers, then File, Edit, Song, Window and Help in its menu bar.
void install(QMainWindow& window, const Hooks& hooks);

}  // namespace StudioCommands

}  // namespace zoduze
