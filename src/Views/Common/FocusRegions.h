#pragma once

#include <QList>

class QWidget;

namespace zoduze {

// Moves the keyboard focus one stop on (or back) through `regions` in their order, each region's stops in
// the window's focus chain order, from the last region back round to the first: Tab then reads a window as
// its regions stand on screen, whatever order their widgets were made in. A stop is a shown, enabled widget
// that takes Tab; a region that is none or hidden has none. False, and nothing moved, when the focus is in
// none of the regions or they hold fewer than two stops.
bool moveFocusAcrossRegions(QWidget& window, const QList<QWidget*>& regions, bool next);

}  // namespace zoduze
