/*
 * Compares the width of each digit with that of zero and replaces the font at the first that
 * differs.
 */
#include "Views/Workspace/internal/MonospacedDigits.h"

#include "DesignSystem/StudioTypography.h"

#include <QFontMetricsF>

namespace zoduze::internal {

QFont withMonospacedDigits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        // A font sized in points reports a pixelSize of -1, hence the second choice.
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero)
            return font.pixelSize() > 0 ? StudioTypography::mono(font.pixelSize(), font.weight())
                                        : StudioTypography::figure(font.weight());
    }
    return font;
}

}  // namespace zoduze::internal
