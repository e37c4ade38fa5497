#pragma once

#include <QString>

namespace zoduze {

// A dark field's frame on each side, from its edge to its text: one pixel of border and four of padding, or two
// of border and three of padding while it holds the focus, so that its text stays where it is.
inline constexpr int darkFieldFrame = 5;

// The style sheet that edges the text fields and text columns of a dark panel: Fusion edges them a shade
// off the window colour, which vanishes there, so they take the control outline, and the focus ring's colour
// while they hold the focus.
QString darkFieldStyleSheet();

}  // namespace zoduze
