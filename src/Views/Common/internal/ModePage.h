#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace zoduze::internal {

// A mode's page: `area` scrolls it vertically over score black, and is no Tab stop itself (its controls are,
// and it scrolls to each). The page is named `pageName`; its blocks go into `column`, at most `maximumWidth`
// wide and centred when `centred`. The caller hands `page` to the area once it is filled.
struct ModePage {
    QWidget* page;
    QWidget* column;
};
ModePage makeModePage(QScrollArea& area, const QString& pageName, int maximumWidth, bool centred);

// Scrolls `area` to whichever control inside it takes the focus, however it came there: by Tab inside, by Tab
// or Shift+Tab from outside the area (round the window to its last control), by a click or a shortcut.
void keepFocusInView(QScrollArea& area);

// The pages' text sizes: caption for small print, callout for explanations, body for the rest, and the
// headline, the body's size in a heavier weight.
QFont captionFont();
QFont calloutFont();
QFont bodyFont();
QFont headlineFont();

// Sets the text colour of a label for the enabled states; a disabled label keeps the window's faint text.
void setTextColour(QWidget* widget, const QColor& colour);

// Plain text that wraps, in `font` and `colour`, named `objectName` when one is given.
QLabel* makeText(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
                 const QString& objectName = {});
// An eyebrow label over a block.
QLabel* makeEyebrow(const QString& text, QWidget* parent, const QString& objectName = {});
// A button of a page in the primary or the secondary style, with its focus ring; its title names it.
QPushButton* makePageButton(const QString& text, const QString& objectName, bool primary, QWidget* parent);

// A symbol in `colour` at `size`, sharp at every scale and fainter while disabled; it takes no input.
QWidget* makeSymbol(const QString& symbol, int size, const QColor& colour, QWidget* parent);

}  // namespace zoduze::internal
