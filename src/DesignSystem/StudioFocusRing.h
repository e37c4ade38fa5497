#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace zoduze {

// The one keyboard-focus ring of the program's controls: a 2-px ivory ring just outside the control, over a
// 1-px score-black line along its edge. The ivory stands out at least 3:1 against the dark window and every
// dark fill; the black line keeps the same contrast where the control itself is light (a bronze fill).
namespace StudioFocusRing {
const QColor& outer();
const QColor& inner();
constexpr qreal width = 2;
// Draws the ring around `control`, whose corners have radius `radius`; the painter's device must leave room
// for the ring outside `control` (draw it on the parent, or inset the control by `width` + 1).
void paint(QPainter& painter, const QRectF& control, qreal radius);
// Has `control` draw the ring inside its own edge, over what it draws itself, while it holds the keyboard
// focus: for the controls whose drawing is Qt's (a toolbar's buttons).
void attach(QWidget* control, qreal radius);
}  // namespace StudioFocusRing

}  // namespace zoduze
