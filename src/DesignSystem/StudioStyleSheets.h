#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace zoduze {

// The style sheets that give a control its look in each of its states, for the controls whose drawing is
// Qt's own. A view sets one of these on the control; the colours come from the palette and the focus ring.
namespace StudioStyleSheets {

// How much room a field gives its text: `regular` in a sheet, `compact` in a toolbar.
enum class FieldSize { regular, compact };

// A line edit on a panel: edged with the control outline at chip corners, ivory text on tape brown, padded as
// `size` says; while it holds the focus the edge takes the focus ring's colour and width, and the padding gives
// up what the edge gains so that the text stays where it was.
QString searchField(FieldSize size);

// A tool button that opens its menu without the arrow Fusion draws beside it: its symbol says it opens one.
QString hiddenMenuIndicator();

// A push button that opens a menu: a faint fill inside the hairline at chip corners, without the arrow.
QString menuButton();

// A push button of the inspector: a faint fill inside the control outline at chip corners, a stronger fill
// while pressed; disabled, the edge fades to the hairline and the title to `disabledText`.
QString borderedButton(const QColor& disabledText);

// A flat push button that reads as text in `text`, with the given padding, its title at the start of its
// width when `leading`; `disabledText` while it is disabled, when given.
QString textButton(const QColor& text, int verticalPadding, int horizontalPadding, bool leading,
                   const std::optional<QColor>& disabledText = std::nullopt);

// A round tool button `diameter` across: a faint fill inside the control outline, a stronger one while pressed.
QString roundButton(int diameter);

// A read-only text column that lies on what holds it and shows an edge only while it holds the focus.
QString focusEdgedText();

// A plain fill of `colour`, with rounded corners when `radius` is above zero: a rule, a dot.
QString fill(const QColor& colour, int radius = 0);

// A label drawn as a capsule or a badge: `text` on `background` with corners of `radius`, edged in `edge`
// when given.
QString capsule(const QColor& text, const QColor& background, int radius,
                const std::optional<QColor>& edge = std::nullopt);

}  // namespace StudioStyleSheets

}  // namespace zoduze
