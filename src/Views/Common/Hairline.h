#pragma once

class QFrame;
class QWidget;

namespace zoduze {

// A one-pixel hairline in the palette's hairline colour, across the width its layout gives it: the rule
// between rows, sections and panels of every page.
QFrame* makeHairline(QWidget* parent);

}  // namespace zoduze
