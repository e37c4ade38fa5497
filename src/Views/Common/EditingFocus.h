#pragma once

class QWidget;

namespace zoduze::EditingFocus {

// The control that the editing commands (Undo, Redo, Cut, Copy, Paste, Select All) act on: the focused one,
// or, while a menu bar or a menu holds the keyboard because the writer opened a menu, the control that held it
// just before. None when nothing has the focus.
QWidget* widget();

}  // namespace zoduze::EditingFocus
