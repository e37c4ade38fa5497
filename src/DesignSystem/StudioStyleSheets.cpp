/*
 * Builds Qt style sheet text from palette colours, paddings and corner radii. Three small helpers
 * turn those values into fragments, and each public function fits the fragments into a template
 * for one kind of control. Nothing is stored or applied here: the caller gets a string and sets it
 * on a widget.
 */
#include "DesignSystem/StudioStyleSheets.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"

namespace zoduze::StudioStyleSheets {

namespace {

// HexArgb writes alpha first, as in #ff191612 for the opaque tape brown (25, 22, 18). The default
// name format would drop the alpha and turn the translucent whites solid.
QString sheetColour(const QColor& colour)
{
    return colour.name(QColor::HexArgb);
}

QString padding(int vertical, int horizontal)
{
    return QStringLiteral("padding: %1px %2px;").arg(vertical).arg(horizontal);
}

QString cornerRadius(int radius)
{
    return QStringLiteral("border-radius: %1px;").arg(radius);
}

}  // namespace

QString searchField(FieldSize size)
{
    const int verticalPadding = size == FieldSize::compact ? StudioFieldPadding::compactVertical
                                                           : StudioFieldPadding::regularVertical;
    const int horizontalPadding = size == FieldSize::compact ? StudioFieldPadding::compactHorizontal
                                                             : StudioFieldPadding::regularHorizontal;
    const int focusWidth = int(StudioFocusRing::width);
    // The focus edge is wider than the resting one by this much on every side.
    const int focusGrowth = focusWidth - 1;
    // Border plus padding must add up to the same in both states. With a ring 3 wide, for example,
    // the growth is 2, so a padding of 6 drops to 4 and 1 + 6 equals 3 + 4. The arguments are
    // split because the overload taking several strings accepts no number; each later call fills
    // the lowest placeholders still left.
    return QStringLiteral("QLineEdit { border: 1px solid %1; %2 %3 background: %4; color: %5; }"
                          "QLineEdit:focus { border: %6px solid %7; %8 }")
        .arg(sheetColour(StudioPalette::controlOutline()), cornerRadius(StudioRadius::chip),
             padding(verticalPadding, horizontalPadding), sheetColour(StudioPalette::tapeBrown()),
             sheetColour(StudioPalette::manuscriptIvory()))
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
    return QStringLiteral("QPushButton { background: %1; border: 1px solid %2; %3 padding: 0 7px; }"
                          "QPushButton::menu-indicator { width: 0; }")
        .arg(sheetColour(StudioPalette::withAlpha(Qt::white, 0.035)), sheetColour(StudioPalette::hairline()),
             cornerRadius(StudioRadius::chip));
}

QString borderedButton(const QColor& disabledText)
{
    // The pressed and disabled rules name only what changes; fill, padding and corners otherwise
    // come from the first rule, which matches in every state.
    return QStringLiteral("QPushButton { background: %1; border: 1px solid %2; %3"
                          " padding: 3px 8px; color: %4; }"
                          "QPushButton:pressed { background: %5; }"
                          "QPushButton:disabled { border-color: %6; color: %7; }")
        .arg(sheetColour(StudioPalette::withAlpha(Qt::white, 0.035)), sheetColour(StudioPalette::controlOutline()),
             cornerRadius(StudioRadius::chip), sheetColour(StudioPalette::manuscriptIvory()),
             sheetColour(StudioPalette::withAlpha(Qt::white, 0.08)), sheetColour(StudioPalette::hairline()),
             sheetColour(disabledText));
}

QString textButton(const QColor& text, int verticalPadding, int horizontalPadding, bool leading,
                   const std::optional<QColor>& disabledText)
{
    // The alignment fragment brings its own leading space, so leaving it out adds nothing to the
    // sheet.
    QString sheet = QStringLiteral("QPushButton { border: none; background: transparent; %1%2 color: %3; }")
                        .arg(padding(verticalPadding, horizontalPadding),
                             leading ? QStringLiteral(" text-align: left;") : QString(), sheetColour(text));
    // Without this rule a disabled button keeps the colour of the first rule.
    if (disabledText) sheet += QStringLiteral("QPushButton:disabled { color: %1; }").arg(sheetColour(*disabledText));
    return sheet;
}

// The sheet sets no size, so the caller must make the button `diameter` wide and high for the
// corners to meet in a circle. Halving is in whole pixels: 28 and 29 both give a radius of 14.
QString roundButton(int diameter)
{
    return QStringLiteral("QToolButton { border: 1px solid %1; %2 background: %3; }"
                          "QToolButton:pressed { background: %4; }")
        .arg(sheetColour(StudioPalette::controlOutline()), cornerRadius(diameter / 2),
             sheetColour(StudioPalette::withAlpha(Qt::white, 0.06)),
             sheetColour(StudioPalette::withAlpha(Qt::white, 0.14)));
}

QString focusEdgedText()
{
    // The resting edge is transparent but already 2px wide, so gaining the focus changes a colour
    // and does not shift the text.
    return QStringLiteral("QPlainTextEdit { background: transparent; border: 2px solid transparent; padding: 0px; }"
                          "QPlainTextEdit:focus { border: 2px solid %1; }")
        .arg(sheetColour(StudioFocusRing::outer()));
}

// Returns bare declarations without a selector, which Qt applies to the widget and to its child
// widgets as well.
QString fill(const QColor& colour, int radius)
{
    QString sheet = QStringLiteral("background: %1;").arg(sheetColour(colour));
    if (radius > 0) sheet += u' ' + cornerRadius(radius);
    return sheet;
}

QString capsule(const QColor& text, const QColor& background, int radius, const std::optional<QColor>& edge)
{
    const QString edgeRule = edge ? QStringLiteral(" border: 1px solid %1;").arg(sheetColour(*edge)) : QString();
    return QStringLiteral("QLabel { color: %1; background: %2;%3 %4 }")
        .arg(sheetColour(text), sheetColour(background), edgeRule, cornerRadius(radius));
}

}  // namespace zoduze::StudioStyleSheets
