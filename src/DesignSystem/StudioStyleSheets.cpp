#include "DesignSystem/StudioStyleSheets.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"

namespace zoduze::StudioStyleSheets {

namespace {

QString sheetColour(const QColor& colour)
{
    return colour.name(QColor::HexArgb);
}

QString padding(int vertical, int horizontal)
{
    return QStringLiteral("padding: %1px %2px;").arg(vertical).arg(horizontal);
}

}  // namespace

QString searchField(int verticalPadding, int horizontalPadding)
{
    const int focusWidth = int(StudioFocusRing::width);
    // The focus edge is wider than the resting one by this much on every side.
    const int focusGrowth = focusWidth - 1;
    return QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px; %2 background: %3; color: %4; }"
                          "QLineEdit:focus { border: %5px solid %6; %7 }")
        .arg(sheetColour(StudioPalette::controlOutline()), padding(verticalPadding, horizontalPadding),
             sheetColour(StudioPalette::tapeBrown()), sheetColour(StudioPalette::manuscriptIvory()))
        .arg(focusWidth)
        .arg(sheetColour(StudioFocusRing::outer()),
             padding(verticalPadding - focusGrowth, horizontalPadding - focusGrowth));
}

QString hiddenMenuIndicator()
{
    return QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }");
}

QString menuButton()
{
    return QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 6px; padding: 0 7px; }"
                          "QPushButton::menu-indicator { width: 0; }")
        .arg(sheetColour(StudioPalette::withAlpha(Qt::white, 0.035)), sheetColour(StudioPalette::hairline()));
}

QString borderedButton(const QColor& disabledText)
{
    return QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 6px;"
                          " padding: 3px 8px; color: %3; }"
                          "QPushButton:pressed { background: %4; }"
                          "QPushButton:disabled { border-color: %5; color: %6; }")
        .arg(sheetColour(StudioPalette::withAlpha(Qt::white, 0.035)), sheetColour(StudioPalette::controlOutline()),
             sheetColour(StudioPalette::manuscriptIvory()), sheetColour(StudioPalette::withAlpha(Qt::white, 0.08)),
             sheetColour(StudioPalette::hairline()), sheetColour(disabledText));
}

QString textButton(const QColor& text, int verticalPadding, int horizontalPadding, bool leading,
                   const std::optional<QColor>& disabledText)
{
    QString sheet = QStringLiteral("QPushButton { border: none; background: transparent; %1%2 color: %3; }")
                        .arg(padding(verticalPadding, horizontalPadding),
                             leading ? QStringLiteral(" text-align: left;") : QString(), sheetColour(text));
    if (disabledText) sheet += QStringLiteral("QPushButton:disabled { color: %1; }").arg(sheetColour(*disabledText));
    return sheet;
}

QString roundButton(int diameter)
{
    return QStringLiteral("QToolButton { border: 1px solid %1; border-radius: %2px; background: %3; }"
                          "QToolButton:pressed { background: %4; }")
        .arg(sheetColour(StudioPalette::controlOutline()))
        .arg(diameter / 2)
        .arg(sheetColour(StudioPalette::withAlpha(Qt::white, 0.06)),
             sheetColour(StudioPalette::withAlpha(Qt::white, 0.14)));
}

QString focusEdgedText()
{
    return QStringLiteral("QPlainTextEdit { background: transparent; border: 2px solid transparent; padding: 0px; }"
                          "QPlainTextEdit:focus { border: 2px solid %1; }")
        .arg(sheetColour(StudioFocusRing::outer()));
}

QString fill(const QColor& colour, int radius)
{
    QString sheet = QStringLiteral("background: %1;").arg(sheetColour(colour));
    if (radius > 0) sheet += QStringLiteral(" border-radius: %1px;").arg(radius);
    return sheet;
}

QString capsule(const QColor& text, const QColor& background, int radius, const std::optional<QColor>& edge)
{
    const QString edgeRule = edge ? QStringLiteral(" border: 1px solid %1;").arg(sheetColour(*edge)) : QString();
    return QStringLiteral("QLabel { color: %1; background: %2;%3 border-radius: %4px; }")
        .arg(sheetColour(text), sheetColour(background), edgeRule)
        .arg(radius);
}

}  // namespace zoduze::StudioStyleSheets
