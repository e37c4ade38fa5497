/*
 * Pins the studio palette to its exact values and checks that the colours work together on dark
 * windows. Contrast is computed in three steps: over() blends a translucent colour with its
 * backdrop, luminance() weighs the result, and contrast() compares two luminances. The last test
 * switches the application to the dark look and back, so it reads the system palette first.
 */
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyle>

#include <gtest/gtest.h>

#include <cmath>

namespace zoduze {
namespace {

TEST(StudioPalette, HoldsTheTwelveColours)
{
    // Holding a reference is fine here because each palette call returns an object that stays
    // alive, as the last check of this test confirms.
    struct Row {
        const char* name;
        const QColor& colour;
        int red, green, blue;
        float opacity;
    };
    const Row rows[] = {
        {"scoreBlack", StudioPalette::scoreBlack(), 13, 12, 10, 1},
        {"tapeBrown", StudioPalette::tapeBrown(), 25, 22, 18, 1},
        {"consoleGraphite", StudioPalette::consoleGraphite(), 36, 33, 29, 1},
        {"manuscriptIvory", StudioPalette::manuscriptIvory(), 241, 233, 216, 1},
        {"manuscriptMuted", StudioPalette::manuscriptMuted(), 184, 173, 155, 1},
        {"patinaBronze", StudioPalette::patinaBronze(), 181, 139, 85, 1},
        {"patinaBronzeBright", StudioPalette::patinaBronzeBright(), 209, 170, 115, 1},
        {"signalMoss", StudioPalette::signalMoss(), 143, 165, 138, 1},
        {"signalAmber", StudioPalette::signalAmber(), 201, 161, 95, 1},
        {"signalRed", StudioPalette::signalRed(), 194, 118, 106, 1},
        {"hairline", StudioPalette::hairline(), 255, 255, 255, 0.12F},
        {"hairlineStrong", StudioPalette::hairlineStrong(), 255, 255, 255, 0.22F},
        {"controlOutline", StudioPalette::controlOutline(), 255, 255, 255, 0.42F},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.colour.spec(), QColor::Rgb);
        EXPECT_EQ(row.colour.red(), row.red);
        EXPECT_EQ(row.colour.green(), row.green);
        EXPECT_EQ(row.colour.blue(), row.blue);
        // The margin covers opacity stored in 8 bits: 0.12 * 255 = 30.6 becomes 31, which reads
        // back as 0.1216.
        EXPECT_NEAR(row.colour.alphaF(), row.opacity, 0.002);
    }
    // Made once: every call hands out the same object.
    EXPECT_EQ(&StudioPalette::patinaBronze(), &StudioPalette::patinaBronze());
}

// `colour` as it shows over the opaque `backdrop`.
QColor over(const QColor& colour, const QColor& backdrop)
{
    // The top colour counts with its alpha and the backdrop with the rest: white at 0.42 over a
    // red of 13 gives 107.1 + 7.54, rounded to 115.
    const auto mix = [alpha = colour.alphaF()](int top, int bottom) {
        return int(std::lround(top * alpha + bottom * (1 - alpha)));
    };
    return {mix(colour.red(), backdrop.red()), mix(colour.green(), backdrop.green()),
            mix(colour.blue(), backdrop.blue())};
}

double luminance(const QColor& colour)
{
    // Undoes the sRGB curve, which is a straight line near black. Of scoreBlack's channels, blue
    // at 10 / 255 = 0.039 takes the division, while red at 13 / 255 = 0.051 takes the power.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The order of the arguments does not matter. The result runs from 1 for equal luminance to 1.05 /
// 0.05 = 21 for black against white. Alpha is ignored, so a translucent colour has to go through
// over() first.
double contrast(const QColor& a, const QColor& b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

TEST(StudioPalette, ControlOutlinesAndTheFocusRingStandOutThreeToOne)
{
    for (const QColor& backdrop :
         {StudioPalette::scoreBlack(), StudioPalette::tapeBrown(), StudioPalette::consoleGraphite()}) {
        SCOPED_TRACE(backdrop.name().toStdString());
        EXPECT_GE(contrast(over(StudioPalette::controlOutline(), backdrop), backdrop), 3.0);
        EXPECT_GE(contrast(StudioFocusRing::outer(), backdrop), 3.0);
    }
    // On a light control the ring's inner line carries the contrast.
    for (const QColor& control : {StudioPalette::patinaBronzeBright(), StudioPalette::patinaBronze()})
        EXPECT_GE(contrast(StudioFocusRing::inner(), control), 3.0);
    // The ring's two lines must also stand apart from each other, so that it reads as a ring on
    // either kind of surface.
    EXPECT_GE(contrast(StudioFocusRing::outer(), StudioFocusRing::inner()), 3.0);
}

TEST(StudioAppearance, DarkWindowsUseThePaletteOnFusionAndKeepTheSystemPaletteAside)
{
    // Taken before applyDark replaces it, for the comparison and the reset at the end. The test
    // expects this palette to be a light one.
    const QPalette system = QApplication::palette();
    const QPalette dark = StudioAppearance::darkPalette();
    EXPECT_EQ(dark.color(QPalette::Window), StudioPalette::scoreBlack());
    EXPECT_EQ(dark.color(QPalette::WindowText), StudioPalette::manuscriptIvory());
    EXPECT_EQ(dark.color(QPalette::Highlight), StudioPalette::patinaBronze());
    EXPECT_TRUE(StudioAppearance::isDark(dark));
    EXPECT_FALSE(StudioAppearance::isDark(system));

    StudioAppearance::applyDark();
    // Fusion, under the application's own drawing of check boxes and radio buttons.
    const auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    // The next line uses the pointer, so a style of another type has to end the test here.
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), u"fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), StudioPalette::scoreBlack());
    EXPECT_EQ(StudioAppearance::systemPalette().color(QPalette::Window), system.color(QPalette::Window));
    // Gives the application its former palette back, so later tests do not inherit the dark one.
    QApplication::setPalette(system);
}

}  // namespace
}  // namespace zoduze
