#pragma once

#include <QPalette>

namespace zoduze {

// The dark appearance of the application's windows, built from the studio palette on the Fusion style.
namespace StudioAppearance {

// The window palette: score black behind everything, ivory text, bronze selection and links.
QPalette darkPalette();

// Gives the whole application the Fusion style, with check boxes and radio buttons that read on the dark
// panels, and the dark palette, so every window and dialog it opens is dark. Call once, after the
// QApplication exists and before the first window is shown.
void applyDark();

// The palette the application had before `applyDark`: for the one window that follows the system's look.
QPalette systemPalette();

// Whether `palette` is a dark scheme: its background is darker than its text.
bool isDark(const QPalette& palette);

}  // namespace StudioAppearance

}  // namespace zoduze
