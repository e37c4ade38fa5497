#pragma once

class QColor;
class QWidget;

namespace zoduze::internal {

// Gives the widget's text, in labels, buttons and fields alike, the colour `color`.
void setTextColor(QWidget* widget, const QColor& color);

}  // namespace zoduze::internal
