#pragma once

namespace zoduze {

// The design system's measures, in logical pixels. A view takes its gaps, insets, corner radii and control
// heights from here by what the space is for, so that two pages that group things alike space them alike. A
// size the design fixes for one control stays with that control, as a named constant of its own.

// The gap between neighbours in a layout, from the closest pairing to the widest break.
namespace StudioSpacing {
inline constexpr int none = 0;
// Pieces drawn as one: a hairline between rows, segments of one control.
inline constexpr int hairline = 1;
// Lines of one label stack: an eyebrow over its title, a name over its detail.
inline constexpr int stack = 2;
// A value and its caption; a title and its subtitle.
inline constexpr int caption = 4;
// A symbol and its text; chips and badges in a row.
inline constexpr int symbolText = 6;
// Rows of one list; controls of one row.
inline constexpr int row = 8;
// Buttons of one button row; a field and the button that acts on it.
inline constexpr int controls = 10;
// Fields of one form; items of one group.
inline constexpr int field = 12;
// Groups inside a card or a panel.
inline constexpr int group = 14;
// Cards of one list or grid.
inline constexpr int card = 16;
// Blocks of one page or sheet.
inline constexpr int block = 18;
// Sections of a page or sheet: a header and its body, a body and its buttons.
inline constexpr int section = 22;
// The widest break: between a page's parts that stand apart.
inline constexpr int page = 28;
}  // namespace StudioSpacing

// The inset of content from the edge of what holds it, the same on every side unless a view says otherwise.
namespace StudioInsets {
inline constexpr int none = 0;
// A chip, a pill or a compact row.
inline constexpr int compact = 8;
// A list row or a small field group.
inline constexpr int row = 10;
// A form's fields inside their frame.
inline constexpr int field = 12;
// A card.
inline constexpr int card = 14;
// A panel inside a page.
inline constexpr int panel = 16;
// A wide panel or a popover.
inline constexpr int popover = 18;
// A sheet.
inline constexpr int sheet = 22;
// A large sheet with a header and a scrolled body.
inline constexpr int wideSheet = 28;
// A mode's page.
inline constexpr int page = 34;
}  // namespace StudioInsets

// Corner radii.
namespace StudioRadius {
// A bar or a meter.
inline constexpr int bar = 1;
// The focus ring of a control without an edge of its own: a link, a bare button, a line of text.
inline constexpr int bare = 4;
// A chip, a badge, a segment of a segmented control.
inline constexpr int chip = 6;
// A button or a field.
inline constexpr int control = 8;
// A card.
inline constexpr int card = 10;
// A panel.
inline constexpr int panel = 12;
}  // namespace StudioRadius

// The padding between a field's edge and its text, for each of the field sizes of StudioStyleSheets.
namespace StudioFieldPadding {
// A field in a sheet.
inline constexpr int regularVertical = 5;
inline constexpr int regularHorizontal = 8;
// A field in a toolbar, beside compact controls.
inline constexpr int compactVertical = 3;
inline constexpr int compactHorizontal = 6;
}  // namespace StudioFieldPadding

// The sizes of the symbols drawn beside text and in buttons, by the text or the control they stand with. Every
// symbol of a view is drawn at one of these (the `scales` test checks it); a box that holds a symbol may be
// another size.
namespace StudioSymbolSize {
// Beside small print, in a badge or a dense row.
inline constexpr int small = 12;
// Beside body text, in a row button or a banner.
inline constexpr int regular = 14;
// Beside a headline, in a toolbar button or a menu button.
inline constexpr int medium = 16;
// A block's symbol: a status card, a header's button, the lead of a row that is a panel.
inline constexpr int large = 20;
// Beside a title: the lead of a sheet's or a panel's header.
inline constexpr int heading = 24;
// Over the title of an empty panel or list.
inline constexpr int emptyState = 36;
}  // namespace StudioSymbolSize

// Heights of controls and rules.
namespace StudioControlHeight {
// A rule between blocks.
inline constexpr int rule = 1;
// A compact control: a row button, a search field in a header.
inline constexpr int compact = 30;
// A secondary button.
inline constexpr int regular = 36;
// A primary button.
inline constexpr int large = 38;
}  // namespace StudioControlHeight

// The smallest a window of the program gets, its menu bar and toolbar included: it still fits a laptop screen
// at a large scale (1366 x 768 at 125 %, 1920 x 1080 at 175 %) under the window's title bar. What does not fit
// scrolls or folds.
namespace StudioWindowSize {
inline constexpr int minimumWidth = 980;
inline constexpr int minimumHeight = 560;
}  // namespace StudioWindowSize

}  // namespace zoduze
