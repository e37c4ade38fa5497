/*
 * Makes a separator from a plain frame by filling its background rather than drawing a frame
 * shape.
 */
#include "Views/Common/Hairline.h"

#include "DesignSystem/StudioPalette.h"

#include <QFrame>
#include <QPalette>

namespace zoduze {

QFrame* makeHairline(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // Without this a child widget leaves its Window colour unpainted.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, StudioPalette::hairline());
    line->setPalette(colours);
    return line;
}

}  // namespace zoduze
