/*
 * Hands out shared colours by reference, each held in a static keyed by its template arguments,
 * and derives translucent copies from them.
 */
#include "DesignSystem/StudioPalette.h"

namespace zoduze::StudioPalette {

namespace {

// Function-local statics, one per instantiation: each colour is made on first use, once, even when two
// threads ask at the same time.
template <int red, int green, int blue>
const QColor& opaque()
{
    static const QColor colour(red, green, blue);
    return colour;
}

template <int percent>
const QColor& whiteAt()
{
    // The float divisor matters: 12 / 100.0F is 0.12, while an integer division would give 0 for
    // each percentage under 100.
    static const QColor colour = QColor::fromRgbF(1, 1, 1, percent / 100.0F);
    return colour;
}

}  // namespace

const QColor& scoreBlack()
{
    return opaque<13, 12, 10>();
}

const QColor& tapeBrown()
{
    return opaque<25, 22, 18>();
}

const QColor& consoleGraphite()
{
    return opaque<36, 33, 29>();
}

const QColor& manuscriptIvory()
{
    return opaque<241, 233, 216>();
}

const QColor& manuscriptMuted()
{
    return opaque<184, 173, 155>();
}

const QColor& patinaBronze()
{
    return opaque<181, 139, 85>();
}

const QColor& patinaBronzeBright()
{
    return opaque<209, 170, 115>();
}

const QColor& signalMoss()
{
    return opaque<143, 165, 138>();
}

const QColor& signalAmber()
{
    return opaque<201, 161, 95>();
}

const QColor& signalRed()
{
    return opaque<194, 118, 106>();
}

const QColor& hairline()
{
    return whiteAt<12>();
}

const QColor& hairlineStrong()
{
    return whiteAt<22>();
}

const QColor& controlOutline()
{
    return whiteAt<42>();
}

// Takes its colour by value, so the shared palette entry stays as it was. The alpha replaces the
// old one instead of scaling it: hairline() at 0.5 becomes white at 0.5, not 0.06.
QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

}  // namespace zoduze::StudioPalette
