#pragma once

#include <QString>

namespace zoduze {

// The style sheet that edges the text fields and text columns of a dark panel: Fusion edges them a shade
// off the window colour, which vanishes there, so they take the control outline, and the focus ring's colour
// while they hold the focus.
QString darkFieldStyleSheet();

}  // namespace zoduze
