#pragma once

#include "DesignSystem/StudioPalette.h"

#include <QColor>

namespace zoduze {

// The manuscript page's inks and hairlines: score black at `alpha`. Text on the ivory page keeps 0.6 or more,
// which reads at 4.9:1.
inline QColor manuscriptInk(qreal alpha)
{
    return StudioPalette::withAlpha(StudioPalette::scoreBlack(), alpha);
}

}  // namespace zoduze
