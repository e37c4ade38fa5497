#pragma once

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"

// The measures of a manuscript section and its lyric lines' rows: the rows are laid out by them, and a section
// not made yet estimates its height from the same ones, so the page keeps its length when a section is made.
namespace zoduze::ManuscriptMeasures {

// The section's parts (label, hairline, lines, "Add lyric line") stand this far apart.
inline constexpr int sectionPartGap = StudioSpacing::group;
// The section label's text margins, across and above and below its text.
inline constexpr int sectionLabelInset = 4;
inline constexpr int sectionLabelTextGap = 2;
// What a frameless line edit adds above and below its text of its own.
inline constexpr int lineEditTextRoom = 2;

// The lyric lines stand closer together than the section's parts: one verse reads as one block.
inline constexpr int lineRowGap = 3;
// The parts of a line's row (number, editor, writing aids, buttons) stand this far apart.
inline constexpr int linePartGap = StudioSpacing::group;
inline constexpr int lineNumberWidth = 26;
inline constexpr int lineAidsWidth = 48;
// The lyric editor's text stands this far inside it: across, room for its focus ring.
inline constexpr int lineEditorVerticalInset = 6;
inline constexpr int lineEditorHorizontalInset = int(StudioFocusRing::width) + 2;

}  // namespace zoduze::ManuscriptMeasures
