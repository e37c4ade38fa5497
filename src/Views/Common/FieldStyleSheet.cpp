/*
 * Builds the dark fields' style sheet from the design system's colours and measures.
 */
#include "Views/Common/FieldStyleSheet.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"

namespace zoduze {

QString darkFieldStyleSheet()
{
    // The four colours fill %1 to %4 together, then each number takes the lowest marker left: the
    // radius %5, 5 - 1 = 4 %6, 5 - 2 = 3 %7. Sideways, 1 + 6 equals 2 + 5.
    return QStringLiteral(
               "QLineEdit, QTextEdit, QPlainTextEdit { border: 1px solid %1; border-radius: %5px; padding: %6px 6px;"
               " background: %2; color: %4; }"
               "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid %3; padding: %7px 5px; }")
        .arg(StudioPalette::controlOutline().name(QColor::HexArgb), StudioPalette::scoreBlack().name(),
             StudioFocusRing::outer().name(), StudioPalette::manuscriptIvory().name())
        .arg(StudioRadius::chip)
        .arg(darkFieldFrame - 1)
        .arg(darkFieldFrame - 2);
}

}  // namespace zoduze
