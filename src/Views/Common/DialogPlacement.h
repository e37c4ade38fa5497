#pragma once

class QWidget;

namespace zoduze::DialogPlacement {

// From the first call on, every dialog of the program that shows (a sheet, an alert, a file panel) fits the
// free area of its screen, a sheet's content scrolling where it needs more room than that, and takes the
// keyboard; and a window that a dialog blocks hands the keyboard on to that dialog whenever it is activated, as
// does a dialog that closes over it, so that keys typed then are not lost on a window that takes none.
// Whenever Qt is left with no active window while the window system keeps the keyboard on one of the program's
// windows (as it does when a dialog closes under some window managers), that window is Qt's active window again,
// with the keyboard on the control that last had it.
void follow();

// Which of the program's windows the window system has given the keyboard: under X, the one holding the input
// focus; none elsewhere, where Qt is told of every change itself. Tests answer in its place; nullptr restores it.
using KeyboardWindowSource = QWidget* (*)();
void setKeyboardWindowSource(KeyboardWindowSource source);

}  // namespace zoduze::DialogPlacement
