#pragma once

// Text contrast as the accessibility guidelines measure it: relative luminance, a colour laid over another at
// its own opacity, and the ratio of two colours (1 to 21; text needs 4.5 or more).

#include <QColor>

#include <algorithm>
#include <cmath>

namespace zoduze::testing {

inline double relativeLuminance(const QColor& colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// `over` laid on the opaque `under` at its own opacity.
inline QColor composedColour(const QColor& over, const QColor& under)
{
    const double alpha = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * alpha + under.redF() * (1 - alpha)),
                            float(over.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(over.blueF() * alpha + under.blueF() * (1 - alpha)));
}

inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace zoduze::testing
