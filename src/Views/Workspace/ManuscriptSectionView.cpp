#include "Views/Workspace/ManuscriptSectionView.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Music/DiatonicChords.h"
#include "Domain/Music/MusicTheory.h"
#include "Domain/Song/SongDocumentEditor.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/AccessibleChildren.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptSectionButton.h"
#include "Views/Workspace/ManuscriptSectionLineRow.h"
#include "Views/Workspace/internal/ManuscriptAccessibility.h"
#include "Views/Workspace/internal/ManuscriptInk.h"
#include "Views/Workspace/internal/ManuscriptMeasures.h"
#include "Views/Workspace/internal/SectionCommands.h"
#include "Views/Workspace/internal/WindowStatus.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zoduze {
namespace {

constexpr int labelFocusRadius = 4;

// The section's label: as wide as its text (upper case, as it is shown), never wider than the row gives it.
class SectionLabelField final : public QLineEdit {
public:
    SectionLabelField(LyricEditingSession& session, QWidget* parent)
        : QLineEdit(parent)
        , m_session(&session)
    {
        connect(this, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
    }

    QSize sizeHint() const override
    {
        const QString shown = text().isEmpty() ? placeholderText() : text();
        const int width = fontMetrics().horizontalAdvance(shown.toUpper()) + 2 * ManuscriptMeasures::sectionLabelInset
            + 2 * 4;
        return {std::max(width, 80), QLineEdit::sizeHint().height()};
    }

    QSize minimumSizeHint() const override { return {80, QLineEdit::minimumSizeHint().height()}; }

protected:
    bool event(QEvent* event) override
    {
        // With nothing of its own to take back, the label leaves Undo to the window, which may take back a
        // section command: the focus lands here when the section that had it is deleted.
        // In a song window the song's history takes Undo and Redo always: each change of the label is in it.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool windowHistory = m_session && m_session->history();
            if ((key->matches(QKeySequence::Undo) && (windowHistory || !isUndoAvailable()))
                || (key->matches(QKeySequence::Redo) && windowHistory)) {
                event->ignore();
                return true;
            }
        }
        return QLineEdit::event(event);
    }

private:
    QPointer<LyricEditingSession> m_session;
};

// The section's hairlines.
class SectionHairline final : public QWidget {
public:
    SectionHairline(qreal alpha, QWidget* parent)
        : QWidget(parent)
        , m_alpha(alpha)
    {
        setFixedHeight(StudioControlHeight::rule);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), manuscriptInk(m_alpha)); }

private:
    qreal m_alpha;
};

// The label's ink: the strongest of the section's texts, in front of the writing aids and the numbers.
constexpr qreal labelInk = 0.8;
constexpr qreal addLineInk = 0.8;

QFont sectionLabelFont()
{
    QFont font = StudioTypography::figure();
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    // Shown in upper case; stored as typed.
    font.setCapitalization(QFont::AllUppercase);
    return font;
}

// What a section not yet made is estimated to measure, from the page's type: read once.
struct SectionEstimates {
    // The label's row, the hairline under it and the spacing around them.
    int header = 0;
    // The spacing and the "Add lyric line" button under the lines.
    int footer = 0;
    // One row of lyric text.
    int lineHeight = 0;
    // What a lyric line's row adds to its text: the editor's insets, the hairline and the spacing.
    int lineBase = 0;
    qreal characterWidth = 1;

    // About how many characters a row of lyric text holds in a section `width` wide.
    qsizetype rowCharacters(int width) const
    {
        // The line number, the writing aids, the delete button, the spacing between them and the editor's insets.
        constexpr int besideText = ManuscriptMeasures::lineNumberWidth + ManuscriptMeasures::lineAidsWidth
            + ManuscriptSectionButton::symbolSize + 2 * ManuscriptSectionButton::inset
            + 3 * ManuscriptMeasures::linePartGap + 2 * ManuscriptMeasures::lineEditorHorizontalInset;
        return std::max<qsizetype>(8, qsizetype((width - besideText) / characterWidth));
    }
};

const SectionEstimates& sectionEstimates()
{
    static const SectionEstimates estimates = [] {
        SectionEstimates made;
        const QFontMetrics label(sectionLabelFont());
        // The label's row is as tall as the taller of the label and the section's menu button beside it.
        const int labelRow = std::max(label.height() + 2 * ManuscriptMeasures::sectionLabelTextGap
                                          + ManuscriptMeasures::lineEditTextRoom,
                                      ManuscriptSectionButton::symbolSize + 2 * ManuscriptSectionButton::inset);
        made.header = labelRow + ManuscriptMeasures::sectionPartGap + StudioControlHeight::rule
            + ManuscriptMeasures::sectionPartGap;
        // Every line's base counts the gap under its row: the last row has none.
        const QFont button = StudioTypography::body();
        made.footer = ManuscriptMeasures::sectionPartGap
            + std::max(ManuscriptSectionButton::symbolSize + 2 * ManuscriptSectionButton::inset,
                       QFontMetrics(button).height() + 2 * ManuscriptSectionButton::inset)
            - ManuscriptMeasures::lineRowGap;
        const QFontMetricsF lyric(manuscriptLyricFont());
        made.lineHeight = int(std::ceil(lyric.height()));
        // The editor's insets above and below its text, the row's hairline and the gap to the next row.
        made.lineBase = 2 * ManuscriptMeasures::lineEditorVerticalInset + StudioControlHeight::rule
            + ManuscriptMeasures::lineRowGap;
        made.characterWidth = std::max<qreal>(1, lyric.averageCharWidth());
        return made;
    }();
    return estimates;
}

// About as many characters as the line shows: a chord token's type is smaller than the lyric's.
qsizetype shownLength(const SongLine& line)
{
    qsizetype length = 0;
    for (const SongSegment& segment : line.segments)
        length += segment.lyric.size() + (segment.chord ? (segment.chord->size() + 2) * 2 / 3 : 0);
    return length;
}

// An editor made only because the caret passed through its line (a page step, a jump) holds nothing that the song
// and an editor made again do not: no history, no selection, the caret at the start, the stored text. Any other
// keeps its section made, with its caret's place and its undo steps.
bool holdsMoreThanTheSong(const LyricLineTextView& line, const SongLine& stored)
{
    if (!line.hasEditor()) return false;
    const ZoduzeLyricTextView* editor = line.textView();
    const QTextDocument* document = editor->document();
    const QTextCursor caret = editor->textCursor();
    return document->isUndoAvailable() || document->isRedoAvailable() || caret.hasSelection() || caret.position() != 0
        || document->isModified() || editor->toPlainText() != stored.inlineChordText();
}

}  // namespace

ManuscriptSectionView::~ManuscriptSectionView()
{
    dropDeferredLineAccessibles();
}

ManuscriptSectionView::ManuscriptSectionView(SongWorkspaceModel& model, const SongSection& section,
                                             LyricEditingSession& editingSession, QWidget* parent, Making making)
    : QWidget(parent)
    , m_model(model)
    , m_editingSession(editingSession)
{
    setObjectName(QStringLiteral("manuscript-section"));
    // Filled with the page's ivory, the section is drawn in place of the column behind it, moves with the lines
    // above it as a copy of what it showed, and as a line takes another row only its new foot is drawn.
    setAutoFillBackground(true);
    setAttribute(Qt::WA_StaticContents);
    installAccessibility();
    setSection(section);
    if (making == Making::now) {
        realise();
        return;
    }
    // Until made, the section is one keyboard stop, which hands the focus on to its controls.
    setFocusPolicy(Qt::TabFocus);
}

void ManuscriptSectionView::realise()
{
    if (isRealised()) return;
    // The lines' own widgets speak for them from now on.
    dropDeferredLineAccessibles();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(ManuscriptMeasures::sectionPartGap);
    layout->addLayout(makeHeader());
    layout->addWidget(new SectionHairline(0.13, this));
    makeLinesAndAddLine(*layout);
    // Room the section has for a moment beyond its lines (its line lost a row and the page has not yet followed)
    // stays empty under them rather than spread over its rows, which would each move and be drawn again.
    layout->addStretch(1);

    connect(m_label, &QLineEdit::textEdited, this, &ManuscriptSectionView::editLabel);
    // Editing ends: the field shows what was stored.
    connect(m_label, &QLineEdit::editingFinished, this, [this] {
        if (m_label->text() != m_section.label) m_label->setText(m_section.label);
    });
    connect(m_addLine, &QAbstractButton::clicked, this, &ManuscriptSectionView::addLyricLine);

    // The lines' rows are made for lines a reader already has: the section is only made, nothing came.
    showSection(Telling::quiet);
    // Made inside a shown page, the controls show at once rather than after the next round of events.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
    // The controls take the section's own place in the keyboard's order, which is no stop any more.
    if (focusPolicy() != Qt::NoFocus) {
        QWidget::setTabOrder(this, m_label);
        chainTabOrder(nullptr);
        setFocusPolicy(Qt::NoFocus);
    }
    updateGeometry();
}

QLayout* ManuscriptSectionView::makeHeader()
{
    auto* header = new QHBoxLayout;
    header->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    header->setSpacing(StudioSpacing::controls);
    makeLabelField();
    header->addWidget(m_label);
    header->addStretch(1);
    makeMenu();
    header->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    return header;
}

void ManuscriptSectionView::makeLabelField()
{
    m_label = new SectionLabelField(m_editingSession, this);
    m_label->setObjectName(QStringLiteral("manuscript-section-label"));
    m_label->setAccessibleName(QStringLiteral("Section label"));
    m_label->setPlaceholderText(QStringLiteral("Section"));
    m_label->setFrame(false);
    m_label->setFont(sectionLabelFont());
    m_label->setTextMargins(ManuscriptMeasures::sectionLabelInset, ManuscriptMeasures::sectionLabelTextGap,
                            ManuscriptMeasures::sectionLabelInset, ManuscriptMeasures::sectionLabelTextGap);
    QPalette labelPalette = m_label->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        labelPalette.setColor(group, QPalette::Text, manuscriptInk(labelInk));
    labelPalette.setColor(QPalette::Disabled, QPalette::Text, manuscriptInk(0.6));
    m_label->setPalette(labelPalette);
    StudioFocusRing::attach(m_label, labelFocusRadius);
}

void ManuscriptSectionView::makeMenu()
{
    m_menuButton = new ManuscriptSectionButton(QStringLiteral("ellipsis"), 0.5, this);
    m_menuButton->setObjectName(QStringLiteral("manuscript-section-menu"));
    m_menuButton->setAccessibleName(QStringLiteral("Section actions"));
    m_menuButton->setToolTip(QStringLiteral("Section actions"));
    m_menu = new QMenu(m_menuButton);
    m_menu->setObjectName(QStringLiteral("manuscript-section-actions"));
    const auto addEntry = [this](const QString& title, const char* name, auto action) {
        QAction* entry = m_menu->addAction(title);
        entry->setObjectName(QString::fromLatin1(name));
        connect(entry, &QAction::triggered, this, action);
    };
    addEntry(QStringLiteral("Move Up"), "manuscript-section-move-up",
             [this] { SectionCommands::move(*this, m_model, m_section.id, -1); });
    addEntry(QStringLiteral("Move Down"), "manuscript-section-move-down",
             [this] { SectionCommands::move(*this, m_model, m_section.id, 1); });
    m_menu->addSeparator();
    addEntry(QStringLiteral("Duplicate Section"), "manuscript-section-duplicate",
             [this] { SectionCommands::duplicate(*this, m_model, m_section.id); });
    addEntry(QStringLiteral("Delete Section"), "manuscript-section-delete",
             [this] { SectionCommands::remove(*this, m_model, m_section.id); });
    m_menuButton->setMenu(m_menu);
}

void ManuscriptSectionView::makeLinesAndAddLine(QVBoxLayout& layout)
{
    m_lines = new QWidget(this);
    m_lines->setObjectName(QStringLiteral("manuscript-section-lines"));
    m_lines->setAutoFillBackground(true);
    m_lines->setAttribute(Qt::WA_StaticContents);
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    m_linesLayout->setSpacing(ManuscriptMeasures::lineRowGap);
    layout.addWidget(m_lines);

    m_addLine = new ManuscriptSectionButton(QStringLiteral("plus"), addLineInk, this);
    m_addLine->setObjectName(QStringLiteral("manuscript-add-line"));
    m_addLine->setText(QStringLiteral("Add lyric line"));
    m_addLine->setAccessibleName(QStringLiteral("Add lyric line"));
    m_addLine->setShowsText(true);
    layout.addWidget(m_addLine, 0, Qt::AlignLeft);
}

bool ManuscriptSectionView::release()
{
    if (!isRealised() || holdsKeyboard(this) || m_menu->isVisible()) return false;
    for (const ManuscriptSectionLineRow* row : std::as_const(m_rows))
        if (holdsMoreThanTheSong(*row->lineView(), row->content().line)) return false;
    // The section takes its first control's place in the keyboard's order again: after the stop before it.
    setFocusPolicy(Qt::TabFocus);
    QWidget* before = m_label->previousInFocusChain();
    while (before != m_label && (before == this || isAncestorOf(before) || before->focusPolicy() == Qt::NoFocus))
        before = before->previousInFocusChain();
    if (before != m_label) QWidget::setTabOrder(before, this);
    m_rows.clear();
    m_label = nullptr;
    m_menuButton = nullptr;
    m_menu = nullptr;
    m_lines = nullptr;
    m_linesLayout = nullptr;
    m_addLine = nullptr;
    delete layout();
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    m_estimatedWidth = -1;
    m_estimate = 0;
    followEstimate();
    return true;
}

ManuscriptSectionLineRow* ManuscriptSectionView::lineRow(const QUuid& lineID) const
{
    const_cast<ManuscriptSectionView*>(this)->realise();
    return m_rows.value(lineID);
}

void ManuscriptSectionView::setSection(const SongSection& section)
{
    setSection(section, diatonicChordSymbols(), m_model.canEdit());
}

void ManuscriptSectionView::setSection(const SongSection& section, const QStringList& chords, bool canEdit)
{
    // What a row shows follows from the section, the key and the editing right alone: an edit elsewhere in the
    // song leaves the section as it is.
    if (m_shown && section == m_section && canEdit == m_shownCanEdit && chords == m_shownChords) return;
    m_shown = true;
    m_shownCanEdit = canEdit;
    m_shownChords = chords;
    const SongSection before = std::exchange(m_section, section);
    if (!isRealised()) {
        tellDeferredLineChanges(before);
        followEstimate();
        return;
    }
    showSection();
}

void ManuscriptSectionView::showSection(Telling telling)
{
    m_label->setEnabled(m_shownCanEdit);
    m_menuButton->setEnabled(m_shownCanEdit);
    m_addLine->setEnabled(m_shownCanEdit);
    if (!m_label->hasFocus() && m_label->text() != m_section.label) m_label->setText(m_section.label);

    const QList<ManuscriptSectionLineRow*> shownBefore = shownRows();
    const QList<ManuscriptSectionLineRow*> gone = takeGoneRows();
    const QList<ManuscriptSectionLineRow*> made = placeRows();
    if (gone.isEmpty() && made.isEmpty() && rowsInPlace(shownBefore)) return;
    // What assistive technology read of the lines: the new rows stand after the others until they are placed.
    QList<QAccessibleInterface*> heardBefore;
    if (telling == Telling::told) heardBefore = AccessibleChildren::of(m_lines);
    for (ManuscriptSectionLineRow* row : std::as_const(made))
        heardBefore.removeOne(QAccessible::queryAccessibleInterface(row));

    // The keyboard leaves a line that goes for the line that takes its place before the line's row goes, so
    // that it never passes through the controls in between, nor lands nowhere.
    for (ManuscriptSectionLineRow* row : std::as_const(gone))
        if (holdsKeyboard(row)) handKeyboardOn(row, shownBefore);
    // Out of the section at once, so the reader's list of its lines and Tab's order lose it now; deleted later, as
    // the row may be the one whose button asked for its removal.
    for (ManuscriptSectionLineRow* row : std::as_const(gone)) AccessibleChildren::putAside(row);

    orderRows(shownBefore, gone, made);
    for (ManuscriptSectionLineRow* row : std::as_const(made)) row->show();
    if (telling == Telling::told)
        AccessibleChildren::tellChanged(m_lines, heardBefore, AccessibleChildren::of(m_lines));
}

QList<ManuscriptSectionLineRow*> ManuscriptSectionView::shownRows() const
{
    // The lines' layout holds nothing but the rows.
    QList<ManuscriptSectionLineRow*> rows;
    rows.reserve(m_linesLayout->count());
    for (int at = 0; at < m_linesLayout->count(); ++at)
        rows.append(static_cast<ManuscriptSectionLineRow*>(m_linesLayout->itemAt(at)->widget()));
    return rows;
}

QList<ManuscriptSectionLineRow*> ManuscriptSectionView::takeGoneRows()
{
    QSet<QUuid> present;
    for (const SongLine& line : m_section.lines) present.insert(line.id);
    QList<ManuscriptSectionLineRow*> gone;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // Out of the layout now, so the rows after it need no move; out of sight once the keyboard has left it.
        gone.append(it.value());
        m_linesLayout->removeWidget(it.value());
        it = m_rows.erase(it);
    }
    return gone;
}

QList<ManuscriptSectionLineRow*> ManuscriptSectionView::placeRows()
{
    const SongSection& section = m_section;
    const bool canEdit = m_shownCanEdit;
    const QStringList& chords = m_shownChords;
    const std::optional<SectionWritingAidAnalysis> analysis = m_model.writingAidAnalysis(section.id);
    QHash<QUuid, const SongLineAnalysis*> analysed;
    if (analysis)
        for (const SongLineAnalysis& line : analysis->lines) analysed.insert(line.lineID, &line);
    const bool canDelete = canEdit && section.lines.size() >= 2;
    QList<ManuscriptSectionLineRow*> made;
    int index = 0;
    for (const SongLine& line : section.lines) {
        ManuscriptSectionLineRow::Content content;
        content.line = line;
        content.configuration = {m_model.songID(), section.id, line.id, index + 1, canEdit, chords, section.label};
        content.canDelete = canDelete;
        content.canEdit = canEdit;
        if (const SongLineAnalysis* found = analysed.value(line.id)) content.analysis = *found;
        ManuscriptSectionLineRow* row = m_rows.value(line.id);
        if (!row) {
            row = makeRow(content);
            made.append(row);
        } else {
            row->setContent(content);
        }
        // A row already in its place costs one look at the layout.
        const QLayoutItem* placed = m_linesLayout->itemAt(index);
        if (!placed || placed->widget() != row) {
            m_linesLayout->removeWidget(row);
            m_linesLayout->insertWidget(index, row);
        }
        ++index;
    }
    return made;
}

bool ManuscriptSectionView::rowsInPlace(const QList<ManuscriptSectionLineRow*>& shownBefore) const
{
    if (shownBefore.size() != m_section.lines.size()) return false;
    for (qsizetype at = 0; at < shownBefore.size(); ++at)
        if (shownBefore.at(at)->content().line.id != m_section.lines.at(at).id) return false;
    return true;
}

void ManuscriptSectionView::orderRows(const QList<ManuscriptSectionLineRow*>& shownBefore,
                                      const QList<ManuscriptSectionLineRow*>& gone,
                                      const QList<ManuscriptSectionLineRow*>& made)
{
    // The rows that stayed, in their order before and now: only when one of them moved is the whole section
    // ordered again. A new row otherwise takes its place beside its neighbours alone, so that a line break costs
    // what a key costs, however long the section.
    QList<ManuscriptSectionLineRow*> keptBefore;
    for (ManuscriptSectionLineRow* row : std::as_const(shownBefore))
        if (!gone.contains(row)) keptBefore.append(row);
    QList<ManuscriptSectionLineRow*> shownAfter;
    shownAfter.reserve(m_section.lines.size());
    for (const SongLine& line : m_section.lines) shownAfter.append(m_rows.value(line.id));
    QList<ManuscriptSectionLineRow*> keptAfter;
    for (ManuscriptSectionLineRow* row : std::as_const(shownAfter))
        if (!made.contains(row)) keptAfter.append(row);
    if (keptBefore != keptAfter) {
        // Assistive technology reads the rows in the order of their widgets.
        for (ManuscriptSectionLineRow* row : std::as_const(shownAfter)) row->raise();
        chainTabOrder(nullptr);
    } else {
        // From the back, so that each goes in front of a row already in its place; Tab from the front.
        for (auto row = made.crbegin(); row != made.crend(); ++row) stackNewRow(*row, shownAfter);
        for (ManuscriptSectionLineRow* row : std::as_const(made)) chainNewRow(row, shownAfter);
    }
}

ManuscriptSectionLineRow* ManuscriptSectionView::makeRow(const ManuscriptSectionLineRow::Content& content)
{
    auto* row = new ManuscriptSectionLineRow(m_editingSession, content, m_lines);
    const QUuid lineID = content.line.id;
    connect(row, &ManuscriptSectionLineRow::textEdited, this,
            [this, lineID](const QString& text) { updateLine(lineID, text); });
    connect(row, &ManuscriptSectionLineRow::focused, this, [this, lineID] { lineFocused(lineID); });
    connect(row, &ManuscriptSectionLineRow::deleteRequested, this,
            [this, lineID] { updateSection(deleteLine(lineID)); });
    connect(row, &ManuscriptSectionLineRow::lineBreakRequested, this,
            [this, lineID](const QString& kept, const QString& carried) { breakLine(lineID, kept, carried); });
    connect(row->lineView(), &LyricLineTextView::joinRequested, this,
            [this, lineID](int direction) { joinLine(lineID, direction); });
    connect(row->lineView(), &LyricLineTextView::linesPasted, this,
            [this, lineID](const QString& kept, const QStringList& lines, const QString& carried) {
                pasteLines(lineID, kept, lines, carried);
            });
    connect(row, &ManuscriptSectionLineRow::preserveRequested, this, [this, lineID] { preserveAlternative(lineID); });
    connect(row, &ManuscriptSectionLineRow::alternativeChosen, this,
            [this, lineID](const QUuid& alternativeID) { useAlternative(alternativeID, lineID); });
    m_rows.insert(lineID, row);
    return row;
}

void ManuscriptSectionView::stackNewRow(ManuscriptSectionLineRow* row, const QList<ManuscriptSectionLineRow*>& rows)
{
    // Assistive technology reads the rows in the order of their widgets: in front of the line after it.
    const qsizetype at = rows.indexOf(row);
    if (at + 1 < rows.size()) row->stackUnder(rows.at(at + 1));
    else row->raise();
}

void ManuscriptSectionView::chainNewRow(ManuscriptSectionLineRow* row, const QList<ManuscriptSectionLineRow*>& rows)
{
    // After the stops of the line before it (or the section's menu), before those of the line after it (or the
    // button that adds a line).
    const qsizetype at = rows.indexOf(row);
    QWidget* last = row->chainTabOrder(at > 0 ? rows.at(at - 1)->lastTabStop() : m_menuButton);
    QWidget::setTabOrder(
        last, at + 1 < rows.size() ? rows.at(at + 1)->lineView()->focusStop() : static_cast<QWidget*>(m_addLine));
}

bool ManuscriptSectionView::holdsKeyboard(const QWidget* part)
{
    const QWidget* focused = keyboardWidget(*part);
    return focused && (focused == part || part->isAncestorOf(focused));
}

const QWidget* ManuscriptSectionView::keyboardWidget(const QWidget& within)
{
    // While a menu holds the keyboard, the widget the window gives it back to.
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != within.window()) focused = within.window()->focusWidget();
    return focused;
}

void ManuscriptSectionView::handKeyboardOn(ManuscriptSectionLineRow* going,
                                           const QList<ManuscriptSectionLineRow*>& shownBefore)
{
    QWidget* focused = const_cast<QWidget*>(keyboardWidget(*going));
    const QUuid lineID = going->content().line.id;
    // A line that moved to another section keeps the keyboard there: the page gives it back once that section
    // shows it.
    if (m_model.song()) {
        for (const SongSection& other : m_model.song()->document.sections()) {
            if (other.id == m_section.id) continue;
            for (const SongLine& line : other.lines) {
                if (line.id != lineID) continue;
                focused->clearFocus();
                return;
            }
        }
    }
    // The next line that stays takes the caret at its start, else the line before it at its end, else the
    // section's first control.
    const qsizetype at = shownBefore.indexOf(going);
    for (qsizetype next = at + 1; next < shownBefore.size(); ++next) {
        if (!m_rows.contains(shownBefore.at(next)->content().line.id)) continue;
        shownBefore.at(next)->lineView()->takeKeyboard(LyricTextSelection{0, 0});
        return;
    }
    for (qsizetype previous = at - 1; previous >= 0; --previous) {
        if (!m_rows.contains(shownBefore.at(previous)->content().line.id)) continue;
        shownBefore.at(previous)->lineView()->takeKeyboard(LyricTextSelection{std::numeric_limits<int>::max(), 0});
        return;
    }
    if (m_label->isEnabled()) m_label->setFocus(Qt::OtherFocusReason);
    else focused->clearFocus();
}

LyricLineTextView* ManuscriptSectionView::lineView(const QUuid& lineID) const
{
    const ManuscriptSectionLineRow* row = lineRow(lineID);
    return row ? row->lineView() : nullptr;
}

QWidget* ManuscriptSectionView::chainTabOrder(QWidget* previous)
{
    if (!isRealised()) {
        if (previous) QWidget::setTabOrder(previous, this);
        return this;
    }
    const auto chain = [&previous](QWidget* next) {
        if (previous) QWidget::setTabOrder(previous, next);
        previous = next;
    };
    chain(m_label);
    chain(m_menuButton);
    for (const SongLine& line : std::as_const(m_section.lines))
        if (ManuscriptSectionLineRow* row = m_rows.value(line.id)) previous = row->chainTabOrder(previous);
    chain(m_addLine);
    return previous;
}

QStringList ManuscriptSectionView::diatonicChordSymbols() const
{
    const std::optional<SongRecord>& song = m_model.song();
    return song ? diatonicChordSymbols(song->document) : QStringList();
}

QStringList ManuscriptSectionView::diatonicChordSymbols(const ZoduzeSongDocumentV1& document)
{
    if (!document.properties.key) return {};
    // Each keystroke asks again, for the key the song had at the last: its chords are worked out once per key.
    static QString lastKey;
    static QStringList lastSymbols;
    if (*document.properties.key == lastKey && !lastKey.isNull()) return lastSymbols;
    QStringList symbols;
    if (const std::optional<MusicalKey> key = MusicalKey::parse(*document.properties.key))
        for (const DiatonicChord& chord : key->diatonicChords()) symbols.append(chord.chord.symbol());
    lastKey = *document.properties.key;
    lastSymbols = symbols;
    return symbols;
}

std::optional<SongLineAnalysis> ManuscriptSectionView::lineAnalysis(const QUuid& lineID) const
{
    const std::optional<SectionWritingAidAnalysis> analysis = m_model.writingAidAnalysis(m_section.id);
    if (!analysis) return std::nullopt;
    const auto found = std::find_if(analysis->lines.begin(), analysis->lines.end(),
                                    [&](const SongLineAnalysis& line) { return line.lineID == lineID; });
    return found == analysis->lines.end() ? std::nullopt : std::optional<SongLineAnalysis>(*found);
}

QString ManuscriptSectionView::syllableBadge(const QUuid& lineID) const
{
    const ManuscriptSectionLineRow* row = m_rows.value(lineID);
    return ManuscriptSectionLineRow::syllableBadge(row ? row->content().analysis : lineAnalysis(lineID));
}

void ManuscriptSectionView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_model.setActiveSectionID(m_section.id);
    event->accept();
}

void ManuscriptSectionView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    realise();
    // Tab lands on the section's first control, Shift+Tab on its last.
    const bool backwards = event->reason() == Qt::BacktabFocusReason;
    QWidget* last = chainTabOrder(nullptr);
    const QWidget* end = backwards ? this : last->nextInFocusChain();
    QWidget* stop = backwards ? last : m_label;
    for (; stop && stop != end; stop = backwards ? stop->previousInFocusChain() : stop->nextInFocusChain()) {
        if (stop != this && stop->isEnabled() && stop->isVisibleTo(this) && (stop->focusPolicy() & Qt::TabFocus)) {
            stop->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}

QSize ManuscriptSectionView::sizeHint() const
{
    if (isRealised()) return QWidget::sizeHint();
    return {0, m_estimate};
}

QSize ManuscriptSectionView::minimumSizeHint() const
{
    if (isRealised()) return QWidget::minimumSizeHint();
    return {0, m_estimate};
}

void ManuscriptSectionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!isRealised()) followEstimate();
}

void ManuscriptSectionView::followEstimate()
{
    const int estimate = estimatedHeight(width());
    if (estimate == m_estimate && width() == m_estimatedWidth) return;
    m_estimatedWidth = width();
    if (estimate == m_estimate) return;
    m_estimate = estimate;
    updateGeometry();
}

int ManuscriptSectionView::estimatedHeight(int width) const
{
    const SectionEstimates& sizes = sectionEstimates();
    const int rows = sizes.rowCharacters(width);
    int height = sizes.header + sizes.footer;
    for (const SongLine& line : m_section.lines) {
        const qsizetype length = shownLength(line);
        height += sizes.lineBase + sizes.lineHeight * int(std::max<qsizetype>(1, (length + rows - 1) / rows));
    }
    return height;
}

}  // namespace zoduze
