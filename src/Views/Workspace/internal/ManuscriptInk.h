#pragma once

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"

#include <QColor>
#include <QFont>

namespace zoduze {

// The manuscript page's inks and hairlines: score black at `alpha`. Text on the ivory page keeps 0.6 or more,
// which reads at 4.9:1.
inline QColor manuscriptInk(qreal alpha)
{
    return StudioPalette::withAlpha(StudioPalette::scoreBlack(), alpha);
}

// The lyric lines' face: the manuscript family at the size of a panel's title, in its regular weight.
constexpr int manuscriptLyricSize = 22;
inline QFont manuscriptLyricFont()
{
    return StudioTypography::manuscript(manuscriptLyricSize, QFont::Normal);
}

}  // namespace zoduze
