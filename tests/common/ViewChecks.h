#pragma once

// Checks a view test makes of what a person sees: whether a text colour reads on its backdrop, and whether a
// control shows that it holds the keyboard focus.

#include <QColor>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zoduze::testing {

// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white), by their relative luminance.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether `focused`, which holds the keyboard focus, looks different without it; it has the focus back after.
inline bool showsFocus(QWidget* focused)
{
    const QImage withFocus = focused->grab().toImage();
    focused->clearFocus();
    const QImage withoutFocus = focused->grab().toImage();
    focused->setFocus(Qt::TabFocusReason);
    return withFocus != withoutFocus;
}

}  // namespace zoduze::testing
