#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"
#include "Domain/Writing/WritingAids.h"
#include "Views/Workspace/ManuscriptSectionLineRow.h"

#include <QAccessible>
#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLayout;
class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace zoduze {

class LyricEditingSession;
class LyricLineTextView;
class ManuscriptSectionButton;
class SongWorkspaceModel;

// One section of the manuscript page: its label and menu of section actions, a row per lyric line, and the
// button that adds a line. It keeps nothing of the song: every edit is built on the model's current document
// and handed to the model, and the page hands the updated section back, which the view shows in place (rows
// are kept by line id, so an editor keeps its focus, caret and undo history).
//
// The label field keeps the text as typed while it holds the focus, so a label cleared to be retyped is not
// refilled under the caret; once editing ends it shows the stored label.
//
// A section made `deferred` holds only its section until it is first needed: until then it is one bare widget
// as tall as its lines are estimated to be at its width, and one keyboard stop that hands the focus on to its
// own controls once it has made them. Whatever asks for one of its controls makes them.
class ManuscriptSectionView final : public QWidget {
    Q_OBJECT
public:
    enum class Making { now, deferred };

    ManuscriptSectionView(SongWorkspaceModel& model, const SongSection& section, LyricEditingSession& editingSession,
                          QWidget* parent = nullptr, Making making = Making::now);
    ~ManuscriptSectionView() override;

    const SongSection& section() const { return m_section; }
    // Whether the writer may edit the section as it is shown now.
    bool isEditable() const { return m_shownCanEdit; }
    // Shows the section as the song now holds it; the rows of the lines that stay are kept, in the new order.
    void setSection(const SongSection& section);
    // The same with the key's chords and the editing right the page read once for all its sections.
    void setSection(const SongSection& section, const QStringList& chords, bool canEdit);

    // Makes the section's controls and rows, once.
    void realise();
    bool isRealised() const { return m_label != nullptr; }
    // Drops the controls and rows again while nothing in them holds what the song does not: no focus, no open
    // menu, no line's editor made (with its caret and undo history). True when it did.
    bool release();

    // Each of these makes the section's controls first.
    QLineEdit* labelField() const { return made(&ManuscriptSectionView::m_label); }
    ManuscriptSectionButton* menuButton() const { return made(&ManuscriptSectionView::m_menuButton); }
    QMenu* menu() const { return made(&ManuscriptSectionView::m_menu); }
    ManuscriptSectionButton* addLineButton() const { return made(&ManuscriptSectionView::m_addLine); }
    ManuscriptSectionLineRow* lineRow(const QUuid& lineID) const;
    LyricLineTextView* lineView(const QUuid& lineID) const;

    // The seven chords of the song's key in degree order, as written into a line; none without a key that reads.
    QStringList diatonicChordSymbols() const;
    static QStringList diatonicChordSymbols(const ZoduzeSongDocumentV1& document);
    // What the window's status says when Backspace or Delete at a section's edge would join two sections.
    static QString sectionEdgeMessage() { return QStringLiteral("Lines join only within their own section"); }
    // The writing aids of one line of the section, from the model's analysis of the section.
    std::optional<SongLineAnalysis> lineAnalysis(const QUuid& lineID) const;
    QString syllableBadge(const QUuid& lineID) const;

    // What assistive technology reads for a line before the section is made; owned by the accessibility cache
    // and dropped once the section is made.
    QAccessibleInterface* deferredLineAccessible(const QUuid& lineID) const;

    // Puts the section's keyboard stops right after `previous`, in the order they are shown; gives the last one.
    QWidget* chainTabOrder(QWidget* previous);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height the section is estimated to take at `width` before it is made: each line's rows from its
    // length, with the section's own rows and spacing.
    int estimatedHeight(int width) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // One of the section's controls, made first.
    template <typename Control>
    Control* made(Control* ManuscriptSectionView::*control) const
    {
        const_cast<ManuscriptSectionView*>(this)->realise();
        return this->*control;
    }
    // Whether showing the section tells assistive technology of the lines that came and went: not when it is only
    // made, its lines ones a reader has had all along.
    enum class Telling { told, quiet };
    void showSection(Telling telling = Telling::told);
    // The steps of showing the section, in the order they run: the rows as they stood, in their order; the rows of
    // the lines that went, taken out of the layout; every line's row given its content and put in its place (the
    // rows made for new lines); whether the rows stand as they stood; the rows ordered for a reader and for Tab.
    QList<ManuscriptSectionLineRow*> shownRows() const;
    QList<ManuscriptSectionLineRow*> takeGoneRows();
    QList<ManuscriptSectionLineRow*> placeRows();
    bool rowsInPlace(const QList<ManuscriptSectionLineRow*>& shownBefore) const;
    void orderRows(const QList<ManuscriptSectionLineRow*>& shownBefore, const QList<ManuscriptSectionLineRow*>& gone,
                   const QList<ManuscriptSectionLineRow*>& made);
    // A row for a line of the section, wired to the section's edits.
    ManuscriptSectionLineRow* makeRow(const ManuscriptSectionLineRow::Content& content);
    // Puts a row made for a new line among `rows` (the section's rows in order) where a reader and Tab find it,
    // the others left as they stand.
    void stackNewRow(ManuscriptSectionLineRow* row, const QList<ManuscriptSectionLineRow*>& rows);
    void chainNewRow(ManuscriptSectionLineRow* row, const QList<ManuscriptSectionLineRow*>& rows);
    // Whether `part` or a widget inside it has the keyboard, or gets it back once a menu open over it closes.
    static bool holdsKeyboard(const QWidget* part);
    static const QWidget* keyboardWidget(const QWidget& within);
    // Hands the keyboard that the row of a line that goes holds to the line that takes its place (`shownBefore`:
    // the rows as they stood).
    void handKeyboardOn(ManuscriptSectionLineRow* going, const QList<ManuscriptSectionLineRow*>& shownBefore);
    // Lets assistive technology read a section before it is made, once for all sections.
    static void installAccessibility();
    void dropDeferredLineAccessibles();
    // The steps of making the section's controls, in the order they run: the label's row (the label field, then
    // the section's menu button and its menu); the lines' box and the button that adds a line under it.
    QLayout* makeHeader();
    void makeLabelField();
    void makeMenu();
    void makeLinesAndAddLine(QVBoxLayout& layout);
    // Tells assistive technology what changed in the lines it has read while the section is not made.
    void tellDeferredLineChanges(const SongSection& before);
    // Gives the layout the estimate at the current width while the section is not made.
    void followEstimate();
    void updateSection(const std::function<void(SongSection&)>& transform);
    void updateLine(const QUuid& lineID, const QString& text);
    void preserveAlternative(const QUuid& lineID);
    void useAlternative(const QUuid& alternativeID, const QUuid& lineID);
    std::function<void(SongSection&)> deleteLine(const QUuid& lineID) const;
    void editLabel(const QString& text);
    void addLyricLine();
    // Keeps `kept` in the line, puts `carried` in a new line right after it and hands that line the caret.
    void breakLine(const QUuid& lineID, const QString& kept, const QString& carried);
    // Joins the line to the end of the one before it (-1), or the one after it to its own end (+1), within the
    // section; the caret stands where the two texts meet.
    void joinLine(const QUuid& lineID, int direction);
    // The line keeps `kept` and takes the first of `lines`; each further one becomes a line after it, the last
    // followed by `carried`.
    void pasteLines(const QUuid& lineID, const QString& kept, const QStringList& lines, const QString& carried);
    // Adds a line of `text` after `lineID` in `document`; the new line's id.
    std::optional<QUuid> insertLineAfter(ZoduzeSongDocumentV1& document, const QUuid& lineID,
                                         const QString& text) const;
    // The section as the song holds it now.
    std::optional<SongSection> storedSection() const;
    // Gives the caret to the start of one of the section's lines.
    void focusLine(const QUuid& lineID);
    void lineFocused(const QUuid& lineID);

    SongWorkspaceModel& m_model;
    LyricEditingSession& m_editingSession;
    SongSection m_section;
    QLineEdit* m_label = nullptr;                     // objectName "manuscript-section-label"
    ManuscriptSectionButton* m_menuButton = nullptr;  // "manuscript-section-menu"
    QMenu* m_menu = nullptr;
    QWidget* m_lines = nullptr;
    QVBoxLayout* m_linesLayout = nullptr;
    ManuscriptSectionButton* m_addLine = nullptr;  // "manuscript-add-line"
    QHash<QUuid, ManuscriptSectionLineRow*> m_rows;
    // What the rows were last given beside the section.
    bool m_shown = false;
    bool m_shownCanEdit = true;
    QStringList m_shownChords;
    // The estimate the layout was last given while the section is not made.
    int m_estimatedWidth = -1;
    int m_estimate = 0;
    mutable QHash<QUuid, QAccessible::Id> m_lineAccessibles;
};

}  // namespace zoduze
