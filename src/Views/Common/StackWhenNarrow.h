#pragma once

class QBoxLayout;
class QScrollArea;

namespace zoduze {

// A row of panels that stands side by side while the page is wide enough and one above the other when it is
// not, so that nothing on the page is pushed past the scroll area's right edge, where it could be neither seen
// nor scrolled to. `sideBySideWidth` is the least width of the scroll area's viewport, page margins included,
// at which the row's items fit next to each other. The row follows every later resize of the viewport.
void stackWhenNarrow(QBoxLayout& row, QScrollArea& area, int sideBySideWidth);

}  // namespace zoduze
