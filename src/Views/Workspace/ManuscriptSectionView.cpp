#include "Views/Workspace/ManuscriptSectionView.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Music/DiatonicChords.h"
#include "Domain/Music/MusicTheory.h"
#include "Domain/Song/SongDocumentEditor.h"
#include "Models/Workspace/SongWorkspaceModel.h"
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
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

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

// A lyric line of a section not made yet, as assistive technology reads it: the line's editor's name, role and
// text, before the editor exists. It lives as long as the section stays unmade.
class DeferredLineAccessible final : public QAccessibleInterface, public PaintedLineText {
public:
    DeferredLineAccessible(ManuscriptSectionView* section, QUuid lineID)
        : m_section(section)
        , m_lineID(lineID)
    {
    }

    bool isValid() const override { return m_section && !m_section->isRealised() && index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_section ? m_section->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_section); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    }
    QString text(QAccessible::Text kind) const override
    {
        const qsizetype at = index();
        if (at < 0) return {};
        if (kind == QAccessible::Value) return lineWords();
        if (kind != QAccessible::Name) return {};
        const QString label = m_section->section().label.trimmed();
        return label.isEmpty() ? QStringLiteral("Lyric line %1").arg(at + 1)
                               : QStringLiteral("Lyric line %1, %2").arg(at + 1).arg(label);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        return m_section ? QRect(m_section->mapToGlobal(QPoint()), m_section->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.offscreen = true;
        state.readOnly = m_section && (!m_section->isEnabled() || !m_section->isEditable());
        state.editable = !state.readOnly;
        return state;
    }

    // Not drawn yet: the words have no place on screen.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }

    qsizetype index() const
    {
        if (!m_section) return -1;
        const QList<SongLine>& lines = m_section->section().lines;
        for (qsizetype at = 0; at < lines.size(); ++at)
            if (lines.at(at).id == m_lineID) return at;
        return -1;
    }

protected:
    QString lineWords() const override
    {
        const qsizetype at = index();
        return at < 0 ? QString() : m_section->section().lines.at(at).inlineChordText();
    }

private:
    QPointer<ManuscriptSectionView> m_section;
    QUuid m_lineID;
};

// A section as assistive technology reads it: once made, its widgets; before, one editable text per line.
class SectionAccessible final : public QAccessibleWidget {
public:
    explicit SectionAccessible(ManuscriptSectionView* section)
        : QAccessibleWidget(section, QAccessible::Grouping)
    {
    }

    int childCount() const override
    {
        return view()->isRealised() ? QAccessibleWidget::childCount() : int(view()->section().lines.size());
    }
    QAccessibleInterface* child(int index) const override
    {
        if (view()->isRealised()) return QAccessibleWidget::child(index);
        const QList<SongLine>& lines = view()->section().lines;
        if (index < 0 || index >= lines.size()) return nullptr;
        return view()->deferredLineAccessible(lines.at(index).id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (view()->isRealised()) return QAccessibleWidget::indexOfChild(child);
        const auto* line = dynamic_cast<const DeferredLineAccessible*>(child);
        return line ? int(line->index()) : -1;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) return view()->section().label;
        return QAccessibleWidget::text(kind);
    }

private:
    ManuscriptSectionView* view() const { return static_cast<ManuscriptSectionView*>(widget()); }
};

QAccessibleInterface* sectionAccessibleFactory(const QString&, QObject* object)
{
    if (auto* section = qobject_cast<ManuscriptSectionView*>(object)) return new SectionAccessible(section);
    return nullptr;
}

}  // namespace

QAccessibleInterface* ManuscriptSectionView::deferredLineAccessible(const QUuid& lineID) const
{
    if (const auto found = m_lineAccessibles.constFind(lineID); found != m_lineAccessibles.cend())
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(*found)) return known;
    auto* line = new DeferredLineAccessible(const_cast<ManuscriptSectionView*>(this), lineID);
    m_lineAccessibles.insert(lineID, QAccessible::registerAccessibleInterface(line));
    return line;
}

void ManuscriptSectionView::dropDeferredLineAccessibles()
{
    for (const QAccessible::Id id : std::as_const(m_lineAccessibles)) {
        tellGoing(QAccessible::accessibleInterface(id));
        QAccessible::deleteAccessibleInterface(id);
    }
    m_lineAccessibles.clear();
}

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
    static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(sectionAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleFactoryInstalled);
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

    auto* header = new QHBoxLayout;
    header->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    header->setSpacing(StudioSpacing::controls);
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
    header->addWidget(m_label);
    header->addStretch(1);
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
    header->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    layout->addWidget(new SectionHairline(0.13, this));

    m_lines = new QWidget(this);
    m_lines->setObjectName(QStringLiteral("manuscript-section-lines"));
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    m_linesLayout->setSpacing(ManuscriptMeasures::lineRowGap);
    layout->addWidget(m_lines);

    m_addLine = new ManuscriptSectionButton(QStringLiteral("plus"), addLineInk, this);
    m_addLine->setObjectName(QStringLiteral("manuscript-add-line"));
    m_addLine->setText(QStringLiteral("Add lyric line"));
    m_addLine->setAccessibleName(QStringLiteral("Add lyric line"));
    m_addLine->setShowsText(true);
    layout->addWidget(m_addLine, 0, Qt::AlignLeft);

    connect(m_label, &QLineEdit::textEdited, this, &ManuscriptSectionView::editLabel);
    // Editing ends: the field shows what was stored.
    connect(m_label, &QLineEdit::editingFinished, this, [this] {
        if (m_label->text() != m_section.label) m_label->setText(m_section.label);
    });
    connect(m_addLine, &QAbstractButton::clicked, this, &ManuscriptSectionView::addLyricLine);

    showSection();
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
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) tellCame(child);
}

bool ManuscriptSectionView::release()
{
    if (!isRealised() || isAncestorOf(QApplication::focusWidget()) || m_menu->isVisible()) return false;
    for (const ManuscriptSectionLineRow* row : std::as_const(m_rows))
        if (row->lineView()->hasEditor()) return false;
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
    const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls)
        if (!control->isWindow()) tellGoing(control);
    qDeleteAll(controls);
    m_estimatedWidth = -1;
    m_estimate = 0;
    followEstimate();
    // The lines speak for themselves again, unmade.
    if (QAccessible::isActive())
        for (const SongLine& line : std::as_const(m_section.lines)) tellCame(deferredLineAccessible(line.id));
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

void ManuscriptSectionView::tellDeferredLineChanges(const SongSection& before)
{
    const auto ids = [](const SongSection& section) {
        QList<QUuid> lines;
        for (const SongLine& line : section.lines) lines.append(line.id);
        return lines;
    };
    // Only the lines a reader has asked for have anything to hear of.
    const bool heard = !m_lineAccessibles.isEmpty();
    if (heard) {
        QHash<QUuid, QString> was;
        for (const SongLine& line : before.lines) was.insert(line.id, line.inlineChordText());
        QHash<QUuid, QString> now;
        for (const SongLine& line : m_section.lines) now.insert(line.id, line.inlineChordText());
        for (auto it = m_lineAccessibles.begin(); it != m_lineAccessibles.end();) {
            QAccessibleInterface* line = QAccessible::accessibleInterface(it.value());
            if (!line || !now.contains(it.key())) {
                if (line) {
                    tellGoing(line);
                    QAccessible::deleteAccessibleInterface(it.value());
                }
                it = m_lineAccessibles.erase(it);
                continue;
            }
            const QString old = was.value(it.key());
            const QString text = now.value(it.key());
            if (old != text) {
                QAccessibleTextUpdateEvent changed(line, 0, old, text);
                QAccessible::updateAccessibility(&changed);
            }
            ++it;
        }
    }
    if (!heard || ids(before) == ids(m_section)) return;
    // The lines the reader knew that stayed, in their order before and after, then each line new to it.
    QList<QAccessibleInterface*> heardBefore;
    for (const SongLine& line : before.lines)
        if (const auto known = m_lineAccessibles.constFind(line.id); known != m_lineAccessibles.cend())
            heardBefore.append(QAccessible::accessibleInterface(*known));
    QList<QAccessibleInterface*> heardAfter;
    QList<QAccessibleInterface*> came;
    for (const SongLine& line : m_section.lines) {
        const bool known = m_lineAccessibles.contains(line.id);
        QAccessibleInterface* accessible = deferredLineAccessible(line.id);
        (known ? heardAfter : came).append(accessible);
    }
    tellMoved(heardBefore, heardAfter);
    for (QAccessibleInterface* line : std::as_const(came)) tellCame(line);
}

void ManuscriptSectionView::showSection()
{
    const SongSection& section = m_section;
    const bool canEdit = m_shownCanEdit;
    const QStringList& chords = m_shownChords;
    m_label->setEnabled(canEdit);
    m_menuButton->setEnabled(canEdit);
    m_addLine->setEnabled(canEdit);
    if (!m_label->hasFocus() && m_label->text() != section.label) m_label->setText(section.label);

    QSet<QUuid> present;
    for (const SongLine& line : section.lines) present.insert(line.id);
    bool orderChanged = false;
    // The rows in reading order as they stood, for what assistive technology is told of the change.
    QList<ManuscriptSectionLineRow*> shownBefore;
    if (QAccessible::isActive()) {
        const QList<ManuscriptSectionLineRow*> rows = m_rows.values();
        const QSet<ManuscriptSectionLineRow*> current(rows.cbegin(), rows.cend());
        for (QObject* child : m_lines->children())
            if (auto* row = qobject_cast<ManuscriptSectionLineRow*>(child); row && current.contains(row))
                shownBefore.append(row);
    }
    QList<ManuscriptSectionLineRow*> made;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // Later: the row may be the one whose button asked for its removal.
        ManuscriptSectionLineRow* row = it.value();
        tellGoing(row);
        row->hide();
        m_linesLayout->removeWidget(row);
        row->deleteLater();
        it = m_rows.erase(it);
        orderChanged = true;
    }

    const std::optional<SectionWritingAidAnalysis> analysis = m_model.writingAidAnalysis(section.id);
    QHash<QUuid, const SongLineAnalysis*> analysed;
    if (analysis)
        for (const SongLineAnalysis& line : analysis->lines) analysed.insert(line.lineID, &line);
    const bool canDelete = canEdit && section.lines.size() >= 2;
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
            row = new ManuscriptSectionLineRow(m_editingSession, content, m_lines);
            const QUuid lineID = line.id;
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
            connect(row, &ManuscriptSectionLineRow::preserveRequested, this,
                    [this, lineID] { preserveAlternative(lineID); });
            connect(row, &ManuscriptSectionLineRow::alternativeChosen, this,
                    [this, lineID](const QUuid& alternativeID) { useAlternative(alternativeID, lineID); });
            m_rows.insert(line.id, row);
            made.append(row);
        } else {
            row->setContent(content);
        }
        if (m_linesLayout->indexOf(row) != index) {
            m_linesLayout->removeWidget(row);
            m_linesLayout->insertWidget(index, row);
            orderChanged = true;
        }
        row->show();
        ++index;
    }
    if (!orderChanged) return;
    // The keyboard follows the rows as they are shown; the label keeps its place in the page's order.
    chainTabOrder(nullptr);
    // Assistive technology reads the rows in the order of their widgets: a row made for a new line would come
    // after every other.
    QList<ManuscriptSectionLineRow*> shownAfter;
    for (const SongLine& line : section.lines) {
        shownAfter.append(m_rows.value(line.id));
        shownAfter.constLast()->raise();
    }
    tellMoved(shownBefore, shownAfter);
    for (ManuscriptSectionLineRow* row : std::as_const(made)) tellCame(row);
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
    const std::optional<MusicalKey> key = MusicalKey::parse(*document.properties.key);
    if (!key) return {};
    QStringList symbols;
    for (const DiatonicChord& chord : key->diatonicChords()) symbols.append(chord.chord.symbol());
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
