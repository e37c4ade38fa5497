#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

TEST(StudioPalette, HoldsTheTwelveColours)
{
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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.colour.spec(), QColor::Rgb);
        EXPECT_EQ(row.colour.red(), row.red);
        EXPECT_EQ(row.colour.green(), row.green);
        EXPECT_EQ(row.colour.blue(), row.blue);
        EXPECT_NEAR(row.colour.alphaF(), row.opacity, 0.002);
    }
    // Made once: every call hands out the same object.
    EXPECT_EQ(&StudioPalette::patinaBronze(), &StudioPalette::patinaBronze());
}

TEST(StudioAppearance, DarkWindowsUseThePaletteOnFusionAndKeepTheSystemPaletteAside)
{
    const QPalette system = QApplication::palette();
    const QPalette dark = StudioAppearance::darkPalette();
    EXPECT_EQ(dark.color(QPalette::Window), StudioPalette::scoreBlack());
    EXPECT_EQ(dark.color(QPalette::WindowText), StudioPalette::manuscriptIvory());
    EXPECT_EQ(dark.color(QPalette::Highlight), StudioPalette::patinaBronze());
    EXPECT_TRUE(StudioAppearance::isDark(dark));
    EXPECT_FALSE(StudioAppearance::isDark(system));

    StudioAppearance::applyDark();
    EXPECT_EQ(QApplication::style()->name(), u"fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), StudioPalette::scoreBlack());
    EXPECT_EQ(StudioAppearance::systemPalette().color(QPalette::Window), system.color(QPalette::Window));
    QApplication::setPalette(system);
}

}  // namespace
}  // namespace zoduze
