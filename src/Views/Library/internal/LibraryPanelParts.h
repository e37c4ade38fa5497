#pragma once

class QWidget;

namespace zoduze::LibraryPanelParts {

// The library's cards: at most this wide, this far apart (the room their shadows draw into).
inline constexpr int widestCard = 1540;
inline constexpr int cardGap = 10;

// A transparent host holding `panel` centred, `canvasMargin` from every edge and at most `maximumWidth` wide.
inline constexpr int canvasMargin = 32;
QWidget* centredOnCanvas(QWidget* panel, int maximumWidth, QWidget* parent);

}  // namespace zoduze::LibraryPanelParts
