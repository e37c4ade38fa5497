#pragma once

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioTypography.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QSize>
#include <QString>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace zoduze {

// The labels every page is made of. Each shows plain text only (what a writer typed is never read as markup)
// and is named `objectName` when one is given.

// A count and what it counts, in the singular for one and the plural otherwise: "1 section", "0 sections". Every
// count a view shows is worded through these two (the `scales` test finds a plural made by hand).
QString countOf(qsizetype count, const QString& singular, const QString& plural);
// What `count` things are called, without the number: "section" for one, "sections" otherwise.
QString countedWord(qsizetype count, const QString& singular, const QString& plural);

// A writer's text (a title, a take's or a tag's name) as the text of a menu item, a button or an action, which
// read "&" as the mark of a shortcut letter: every "&" is doubled, so it shows as typed and makes no shortcut.
QString actionText(const QString& writersText);

// Sets the text colour of a label or control for the enabled states; disabled, it keeps the window's faint text.
void setTextColour(QWidget* widget, const QColor& colour);

// Text that wraps, in `font` and `colour`.
QLabel* makeText(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
                 const QString& objectName = {});
// One line of text that does not wrap, in `font` and `colour`.
QLabel* makeLine(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
                 const QString& objectName = {});
// The small label over a group (see `studioEyebrow`).
QLabel* makeEyebrow(const QString& text, QWidget* parent, const QString& objectName = {});
// A symbol in `colour` at `size`, sharp at every scale and fainter while disabled; it takes no input and is
// named after the symbol.
QWidget* makeSymbol(const QString& symbol, int size, const QColor& colour, QWidget* parent);
// A symbol as tall as the text's line, then the text that wraps, both in `colour`, `StudioSpacing::symbolText`
// apart; the row is named after its text for assistive technology and its text label is named "text".
QWidget* makeSymbolWithText(const QString& symbol, const QString& text, const QFont& font, const QColor& colour,
                            QWidget* parent, const QString& objectName = {});

// What a sheet or a mode's page says at its top, as it is read: a small label over the group when there is one,
// the title, and the sentence that says what the sheet or the page is for. A sheet's title is set in `title`,
// a page's in `largeTitle`.
struct Heading {
    QString eyebrow = {};
    QString title = {};
    QString subtitle = {};
    QFont titleFont = StudioTypography::title();
    QFont subtitleFont = StudioTypography::body();
    int spacing = StudioSpacing::caption;
    // Whether the title wraps: on a narrow sheet a long one would push past its edge.
    bool titleWraps = false;
    // The labels' object names, for those a test or a binding finds.
    QString titleName = {};
    QString subtitleName = {};
};

// The heading's labels in a column, `heading.spacing` apart: the title in ivory, on one line unless it wraps, the
// sentence wrapping in the muted colour.
QVBoxLayout* makeHeading(const Heading& heading, QWidget* parent);

// A sheet of the application: a dialog on score black (or `backdrop`), titled and named, that a view fills. Like
// every dialog of the program it fits the free area of its screen as it shows and takes the keyboard (see
// DialogPlacement); where its content needs more room than that, the content scrolls inside it.
class StudioSheet : public QDialog {
    Q_OBJECT
public:
    StudioSheet(const QString& title, const QString& objectName, QWidget* parent = nullptr,
                const QColor& backdrop = {});

    // The sheet laid out as a column `inset` in from its edges, its parts `spacing` apart, that opens with a
    // header row holding `heading`. The sheet puts its Done, Cancel or Later at the header's right, made after
    // the heading so that it is read after it, and adds its content to the column.
    struct Frame {
        QVBoxLayout* column;
        QHBoxLayout* header;
    };
    Frame makeFrame(const Heading& heading, int inset = StudioInsets::wideSheet, int spacing = StudioSpacing::block);

    // Whether the free area of the screen the sheet opens on is narrower than `size`, or than its width and a
    // scroll bar where the area is also lower: a sheet designed at that size then lays its parts out for a
    // narrow screen (a small laptop at a large scale), so that its content scrolls only downwards.
    bool hasLessRoomThan(QSize size) const;

    // Puts the sheet's content in a scrolling area that fills it, once: the content keeps its layout and
    // scrolls where the sheet is smaller than it.
    void scrollContent();
    bool scrollsContent() const { return m_scroll != nullptr; }

private:
    QScrollArea* m_scroll = nullptr;
};

}  // namespace zoduze
