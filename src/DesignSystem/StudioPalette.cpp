#include "DesignSystem/StudioPalette.h"

namespace zoduze::StudioPalette {

// Function-local statics: made on first use, once, even when two threads ask at the same time.
const QColor& scoreBlack()
{
    static const QColor colour(13, 12, 10);
    return colour;
}

const QColor& tapeBrown()
{
    static const QColor colour(25, 22, 18);
    return colour;
}

const QColor& consoleGraphite()
{
    static const QColor colour(36, 33, 29);
    return colour;
}

const QColor& manuscriptIvory()
{
    static const QColor colour(241, 233, 216);
    return colour;
}

const QColor& manuscriptMuted()
{
    static const QColor colour(184, 173, 155);
    return colour;
}

const QColor& patinaBronze()
{
    static const QColor colour(181, 139, 85);
    return colour;
}

const QColor& patinaBronzeBright()
{
    static const QColor colour(209, 170, 115);
    return colour;
}

const QColor& signalMoss()
{
    static const QColor colour(143, 165, 138);
    return colour;
}

const QColor& signalAmber()
{
    static const QColor colour(201, 161, 95);
    return colour;
}

const QColor& signalRed()
{
    static const QColor colour(194, 118, 106);
    return colour;
}

const QColor& hairline()
{
    static const QColor colour = QColor::fromRgbF(1, 1, 1, 0.12F);
    return colour;
}

const QColor& hairlineStrong()
{
    static const QColor colour = QColor::fromRgbF(1, 1, 1, 0.22F);
    return colour;
}

}  // namespace zoduze::StudioPalette
