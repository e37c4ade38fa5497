/*
 * Recolours a widget's text by writing one colour into the three palette roles that labels,
 * buttons and text fields draw with.
 */
#include "Views/Takes/internal/TakeWidgetText.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace zoduze::internal {

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

}  // namespace zoduze::internal
