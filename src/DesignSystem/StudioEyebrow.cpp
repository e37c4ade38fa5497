/*
 * Styles a label through its font and one palette role; the palette is copied, changed and set
 * back, so the label's other colours and its text stay untouched.
 */
#include "DesignSystem/StudioEyebrow.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"

#include <QLabel>

namespace zoduze {

void studioEyebrow(QLabel* label)
{
    QFont font = StudioTypography::mono(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    font.setCapitalization(QFont::AllUppercase);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StudioPalette::patinaBronze());
    label->setPalette(palette);
}

}  // namespace zoduze
