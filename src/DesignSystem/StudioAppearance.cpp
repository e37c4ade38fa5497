#include "DesignSystem/StudioAppearance.h"

#include "DesignSystem/StudioPalette.h"

#include <QApplication>
#include <QStyleFactory>

namespace zoduze::StudioAppearance {

namespace {

QColor withOpacity(QColor colour, float opacity)
{
    colour.setAlphaF(opacity);
    return colour;
}

std::optional<QPalette>& savedSystemPalette()
{
    static std::optional<QPalette> palette;
    return palette;
}

}  // namespace

QPalette darkPalette()
{
    const QColor& ivory = StudioPalette::manuscriptIvory();
    QPalette palette(StudioPalette::consoleGraphite(), StudioPalette::scoreBlack());
    palette.setColor(QPalette::Window, StudioPalette::scoreBlack());
    palette.setColor(QPalette::WindowText, ivory);
    palette.setColor(QPalette::Base, StudioPalette::tapeBrown());
    palette.setColor(QPalette::AlternateBase, StudioPalette::consoleGraphite());
    palette.setColor(QPalette::Text, ivory);
    palette.setColor(QPalette::Button, StudioPalette::consoleGraphite());
    palette.setColor(QPalette::ButtonText, ivory);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, StudioPalette::manuscriptMuted());
    palette.setColor(QPalette::ToolTipBase, StudioPalette::consoleGraphite());
    palette.setColor(QPalette::ToolTipText, ivory);
    palette.setColor(QPalette::Highlight, StudioPalette::patinaBronze());
    palette.setColor(QPalette::HighlightedText, StudioPalette::scoreBlack());
    palette.setColor(QPalette::Link, StudioPalette::patinaBronzeBright());
    palette.setColor(QPalette::LinkVisited, StudioPalette::patinaBronze());
    // Fusion draws its bevels and frames from these; white at low opacity keeps them in the palette's tones.
    palette.setColor(QPalette::Light, withOpacity(Qt::white, 0.22F));
    palette.setColor(QPalette::Midlight, withOpacity(Qt::white, 0.12F));
    palette.setColor(QPalette::Mid, StudioPalette::tapeBrown());
    palette.setColor(QPalette::Dark, StudioPalette::scoreBlack());
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, withOpacity(ivory, 0.35F));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, StudioPalette::consoleGraphite());
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, StudioPalette::manuscriptMuted());
    return palette;
}

void applyDark()
{
    if (!savedSystemPalette()) savedSystemPalette() = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
}

QPalette systemPalette()
{
    return savedSystemPalette().value_or(QApplication::palette());
}

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

}  // namespace zoduze::StudioAppearance
