#pragma once

class QWidget;

namespace zoduze::internal {

// Paints the backdrop of a strip over the workspace that tells of something gone wrong (a conflict kept, a save
// that failed): the page's black tinted red, with a red rule at its foot.
void paintWarningStrip(QWidget& strip);

}  // namespace zoduze::internal
