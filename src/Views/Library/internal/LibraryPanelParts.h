#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace zoduze::LibraryPanelParts {

// A label that wraps onto as many lines as its text needs, in the secondary text colour at `pixelSize`.
QLabel* secondaryText(const QString& text, int pixelSize, QWidget* parent);
// A heading in the manuscript face at `pixelSize`, medium weight, in manuscript ivory.
QLabel* manuscriptHeading(const QString& text, int pixelSize, QWidget* parent);
// A symbol drawn at `pixelSize` in `color`, crisp at the screen's scale.
QLabel* symbolLabel(const QString& symbol, int pixelSize, const QColor& color, QWidget* parent);
// A transparent host holding `panel` centred, 32 px from every edge and at most `maximumWidth` wide.
QWidget* centredOnCanvas(QWidget* panel, int maximumWidth, QWidget* parent);

}  // namespace zoduze::LibraryPanelParts
