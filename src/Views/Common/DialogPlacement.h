#pragma once

namespace zoduze::DialogPlacement {

// From the first call on, every dialog of the program that shows (a sheet, an alert, a file panel) fits the
// free area of its screen, a sheet's content scrolling where it needs more room than that, and takes the
// keyboard; and a window that a dialog blocks hands the keyboard on to that dialog whenever it is activated, as
// does a dialog that closes over it, so that keys typed then are not lost on a window that takes none.
void follow();

}  // namespace zoduze::DialogPlacement
