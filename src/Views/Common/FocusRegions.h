#pragma once

#include <QList>

class QKeyEvent;
class QWidget;

namespace zoduze {

// Moves the keyboard focus one stop on (or back) through `regions` in their order, each region's stops in
// the window's focus chain order, from the last region back round to the first: Tab then reads a window as
// its regions stand on screen, whatever order their widgets were made in. A stop is a shown, enabled widget
// that takes Tab; a region that is none or hidden has none. False, and nothing moved, when the focus is in
// none of the regions or they hold fewer than two stops.
bool moveFocusAcrossRegions(QWidget& window, const QList<QWidget*>& regions, bool next);

}  // namespace zoduze

namespace zoduze::FocusInView {

// From the first call on, every control that takes the keyboard focus, by Tab, a click, a shortcut or the
// program, is scrolled into view in each scrolling area it sits in, innermost first, its caret where it has
// one; a window that is too small for its content still shows the control the keyboard is on.
void follow();

// `widget` keeps itself in view as it takes the focus (a lyric line keeps its caret in view its own way): the
// areas leave it be.
void keepsItselfInView(QWidget& widget);

}  // namespace zoduze::FocusInView

namespace zoduze::LateKeys {

// From the first call on, a key that reaches the program late goes where it would have gone at once. The
// desktop's accessibility bridge holds every key while a screen reader listens and hands it back to its window
// once the reader has let it pass, after the shortcuts it made run: Alt pressed for Alt+E comes back once the
// Edit menu is open. A key that was pressed while no menu was open goes to the control that had the keyboard,
// not to a menu that opened since, which Alt would close; a key that went to a menu closed since goes to what
// holds the keyboard now.
void follow();

}  // namespace zoduze::LateKeys

namespace zoduze::KeyboardUse {

// From the first call on, the keyboard is seen and used alike on every page, sheet and dialog:
// - a control that takes the keyboard by any route but a click (Tab, Return moving a sheet on a step, a dialog
//   opening, the program handing it on) shows its focus ring, as it does when Tab reached it;
// - Return and Enter press the focused button of a page as they press a sheet's (a check box or a radio button
//   is turned by Space; in a dialog the dialog's own rule of its default button stands).
void follow();

}  // namespace zoduze::KeyboardUse

namespace zoduze::ContextMenuKeys {

// Whether `event` is one of the keys that open the focused control's context menu: the Menu key or Shift+F10.
bool opensMenu(const QKeyEvent& event);

// When `event` is such a key, asks `widget` for its context menu as the keyboard does (at its caret, else its
// middle) and accepts the key; false, and nothing done, for any other key.
bool requestMenu(QWidget& widget, QKeyEvent& event);

}  // namespace zoduze::ContextMenuKeys
