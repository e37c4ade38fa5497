#pragma once

#include <QSize>

class QDialog;
class QWidget;

namespace zoduze {

// How the program's windows and dialogs fit the screen they are on: none asks for more than the screen's free
// area (without panels and docks), whatever its size and scale.
namespace StudioWindowFit {

// What a window manager's title bar and frame take beyond a window's own size, at most.
inline constexpr QSize decorationAllowance{16, 48};

// The size of a window that asks for `wanted` on a screen whose free area is `available`: no larger than that
// area, leaving room for the title bar the window manager adds. `wanted` when no screen is known.
QSize fittedWindowSize(QSize wanted, QSize available);
// The same on the screen `window` is on.
QSize fittedToScreen(QSize wanted, const QWidget& window);

// Gives `window` the program's smallest window size (StudioWindowSize), fitted to the free area of its screen,
// now and whenever it shows or moves to another screen. Below that size its content folds its panels or
// scrolls.
void keepMinimumOnScreen(QWidget& window);

// Fits a dialog to the free area of its screen as it shows: its size, minimum and maximum are no larger, and
// the content of a dialog that needs more room than that scrolls inside it (see StudioSheet). Returns whether
// the dialog's content needs more room than the screen gives it.
bool fitDialog(QDialog& dialog);

}  // namespace StudioWindowFit

}  // namespace zoduze
