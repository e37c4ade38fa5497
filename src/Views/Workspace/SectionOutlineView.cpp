/*
 * Draws a sidebar that lists the song's sections as clickable rows, with a menu for adding
 * sections and the document's counts below. The model holds the truth: its signals lead to
 * refresh(), which turns the song into a list of entries, and the rows are synced from that list
 * by section id. Clicks and menu choices go the other way, into the model or through
 * SectionCommands, and the rows change once the model reports back. The entries last shown are
 * kept, so that a caret moving between sections repaints rows without rebuilding the list.
 * Scrolling to the active row waits until the view is visible.
 */
#include "Views/Workspace/SectionOutlineView.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/FocusRegions.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Workspace/SongEditHistory.h"
#include "Views/Workspace/internal/SectionCommands.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zoduze {

namespace {

// The row's parts, from its leading edge: the number, the label and, on the active row, the dot.
constexpr int outlineRowInset = 14;
constexpr int outlineNumberGap = 10;
constexpr int outlineActiveBarWidth = 2;
constexpr int outlineActiveDotSize = 5;

// These strings are both what assistive technology is offered and what it sends back, so
// runAccessibilityAction() compares against the same constants.
const QString moveEarlierAction = QStringLiteral("Move section earlier");
const QString moveLaterAction = QStringLiteral("Move section later");
const QString duplicateAction = QStringLiteral("Duplicate section");

// A row as a button with the three named actions.
class OutlineRowAccessible final : public QAccessibleWidget {
public:
    explicit OutlineRowAccessible(SectionOutlineRow* row)
        : QAccessibleWidget(row, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = row()->isActive();
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        // The number is part of the name because labels may repeat: two rows labelled alike still
        // read differently.
        if (kind == QAccessible::Name) return row()->numberText() + u' ' + row()->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + SectionOutlineRow::accessibilityActionNames();
    }
    // The press action goes through click(), so it takes the same path as a mouse click. Every
    // other name is handed to the row, which ignores those it doesn't know.
    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            row()->click();
        } else {
            row()->runAccessibilityAction(name);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the constructor accepts nothing but a SectionOutlineRow.
    SectionOutlineRow* row() const { return static_cast<SectionOutlineRow*>(widget()); }
};

// Qt asks an installed factory about objects of other classes too. Returning null for those lets
// it go on to its other factories and its built-in interfaces.
QAccessibleInterface* accessibleOutlineRows(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<SectionOutlineRow*>(object)) return new OutlineRowAccessible(row);
    return nullptr;
}

// One count of the document's size beside its symbol; its text label is returned.
QLabel* makeOutlineCount(const QString& objectName, const QString& symbol, QWidget* parent)
{
    QWidget* row = makeSymbolWithText(symbol, QString(), StudioTypography::caption(), StudioPalette::manuscriptMuted(),
                                      parent, objectName);
    // The label is found by its object name, which has to match the one makeSymbolWithText() gives
    // it. Callers reach the whole row again through the label's parentWidget().
    return row->findChild<QLabel*>(QStringLiteral("text"));
}

void showOutlineCount(QLabel* count, const QString& text)
{
    count->setText(text);
    count->parentWidget()->setAccessibleName(text);
}

}  // namespace

// The row keeps a reference to the model, which must outlive it, and one section id for its whole
// life. Position, label and active state come later through present(), so a new row needs that
// call before it has anything to show.
SectionOutlineRow::SectionOutlineRow(SongWorkspaceModel& model, QUuid sectionID, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_sectionID(sectionID)
{
    // A function-local static runs its initialiser once, so the first row installs the factory for
    // all rows. The returned true only gives the static a value to hold.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleOutlineRows);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("section-outline-row"));
    setFixedHeight(rowHeight);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    StudioFocusRing::attach(this, StudioRadius::bare);
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_model.setActiveSectionID(m_sectionID);
        m_model.setMode(WorkspaceMode::write);
    });
}

QString SectionOutlineRow::numberText() const
{
    // Offsets count from zero and the shown numbers from one, padded to two digits: offset 0 gives
    // "01", offset 9 gives "10" and offset 99 gives "100".
    return QString::asprintf("%02d", m_offset + 1);
}

void SectionOutlineRow::present(int offset, int sectionCount, const QString& label, bool active)
{
    // Rows are presented again whenever the list is synced, so an unchanged row stops here and is
    // not repainted. The section count is compared as well, because the context menu uses it to
    // decide whether the row can move later or be deleted.
    if (offset == m_offset && sectionCount == m_sectionCount && label == text() && active == m_active) return;
    m_offset = offset;
    m_sectionCount = sectionCount;
    m_active = active;
    setText(label);
    // This has to follow the assignment of m_offset, which numberText() reads. Offset 2 with the
    // label "Chorus" gives "03 Chorus".
    setAccessibleName(numberText() + u' ' + label);
    // A change of number or active state alone leaves the button's text as it was, so the repaint
    // is asked for here.
    update();
}

QSize SectionOutlineRow::sizeHint() const
{
    return {160, rowHeight};
}

void SectionOutlineRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect();
    const QColor ink = m_active ? StudioPalette::manuscriptIvory() : StudioPalette::manuscriptMuted();
    if (m_active) {
        painter.fillRect(area, StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.10));
        painter.fillRect(QRect(0, 0, outlineActiveBarWidth, area.height()), StudioPalette::patinaBronze());
    } else if (underMouse()) {
        painter.fillRect(area, StudioPalette::withAlpha(StudioPalette::manuscriptIvory(), 0.04));
    }
    int x = outlineRowInset;
    const int right = area.width() - outlineRowInset;
    painter.setFont(StudioTypography::smallFigure());
    painter.setPen(StudioPalette::manuscriptMuted());
    const QString number = numberText();
    // Measured while the number's own font is still set; the painter changes to the label's font
    // further down. Since the width is measured, a three-digit number pushes the label along
    // instead of running into it.
    const int numberWidth = painter.fontMetrics().horizontalAdvance(number);
    painter.drawText(QRect(x, 0, numberWidth, area.height()), Qt::AlignLeft | Qt::AlignVCenter, number);
    x += numberWidth + outlineNumberGap;

    // Only the active row gives up label width for the dot. In a row 200 wide the right edge is
    // 186 and the dot's room 5 + 10 = 15, so the label ends at 171 and the dot spans 181 to 186.
    const int dotRoom = m_active ? outlineActiveDotSize + outlineNumberGap : 0;
    painter.setFont(font());
    painter.setPen(ink);
    // In a very narrow row the room left would be negative, so it is held at zero.
    const QString label = painter.fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, right - dotRoom - x));
    painter.drawText(QRect(x, 0, std::max(0, right - dotRoom - x), area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
    if (m_active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioPalette::patinaBronze());
        painter.drawEllipse(QRectF(right - outlineActiveDotSize, (area.height() - outlineActiveDotSize) / 2.0,
                                   outlineActiveDotSize, outlineActiveDotSize));
    }
}

QMenu* SectionOutlineRow::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("section-outline-context-menu"));
    const bool canEdit = m_model.canEdit();
    const QUuid id = m_sectionID;
    SongWorkspaceModel* model = &m_model;
    // The actions hold the row weakly, because a sync may delete it while the menu still exists;
    // an action then does nothing. The model is held as a plain pointer and must outlive the menu.
    const QPointer<SectionOutlineRow> row(this);
    QAction* earlier = menu->addAction(QStringLiteral("Move Earlier"), menu, [row, model, id] {
        if (row) SectionCommands::move(*row, *model, id, -1);
    });
    // Whether an action is enabled is settled when the menu is built. With three sections, offset
    // 0 can't move earlier, and offset 2 can't move later because 2 < 2 is false.
    earlier->setEnabled(canEdit && m_offset > 0);
    QAction* later = menu->addAction(QStringLiteral("Move Later"), menu, [row, model, id] {
        if (row) SectionCommands::move(*row, *model, id, 1);
    });
    later->setEnabled(canEdit && m_offset < m_sectionCount - 1);
    menu->addSeparator();
    QAction* duplicate = menu->addAction(QStringLiteral("Duplicate Section"), menu, [row, model, id] {
        if (row) SectionCommands::duplicate(*row, *model, id);
    });
    duplicate->setEnabled(canEdit);
    QAction* remove = menu->addAction(QStringLiteral("Delete Section"), menu, [row, model, id] {
        if (row) SectionCommands::remove(*row, *model, id);
    });
    // The last remaining section can't be deleted from here.
    remove->setEnabled(canEdit && m_sectionCount >= 2);
    return menu;
}

void SectionOutlineRow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    // popup() returns at once, so the menu can't be deleted at the end of this function; it
    // deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A menu opened from the keyboard has no useful pointer position, so it opens at the row's
    // leading inset, halfway down.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : mapToGlobal(QPoint(outlineRowInset, rowHeight / 2));
    menu->popup(at);
}

void SectionOutlineRow::keyPressEvent(QKeyEvent* event)
{
    // Keys that ask for the menu are taken first. The rest go to the button, which keeps its own
    // handling such as Space to press.
    if (ContextMenuKeys::requestMenu(*this, *event)) return;
    QAbstractButton::keyPressEvent(event);
}

QStringList SectionOutlineRow::accessibilityActionNames()
{
    return {moveEarlierAction, moveLaterAction, duplicateAction};
}

void SectionOutlineRow::runAccessibilityAction(const QString& name)
{
    if (name == moveEarlierAction) SectionCommands::move(*this, m_model, m_sectionID, -1);
    else if (name == moveLaterAction) SectionCommands::move(*this, m_model, m_sectionID, 1);
    else if (name == duplicateAction) SectionCommands::duplicate(*this, m_model, m_sectionID);
}

// Without a history, sections are added in the same way but the edit is given no name.
SectionOutlineView::SectionOutlineView(SongWorkspaceModel& model, QWidget* parent)
    : SectionOutlineView(model, nullptr, parent)
{
}

SectionOutlineView::SectionOutlineView(SongWorkspaceModel& model, SongEditHistory* history, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_history(history)
    , m_add(new QToolButton(this))
    , m_addMenu(new QMenu(this))
    , m_list(new QWidget)
    , m_rows(new QVBoxLayout(m_list))
    , m_rowList(m_rows, 0,
                {[](const OutlineEntry& entry) { return entry.sectionID; },
                 [this](const OutlineEntry& entry) {
                     // The row connected its own click handler in its constructor, and Qt calls
                     // slots in the order they were connected. The model therefore has its new
                     // active section and mode set before sectionChosen goes out.
                     auto* row = new SectionOutlineRow(m_model, entry.sectionID, m_list);
                     row->present(entry.offset, entry.sectionCount, entry.label, entry.active);
                     connect(row, &QAbstractButton::clicked, this,
                             [this, id = entry.sectionID] { emit sectionChosen(id); });
                     return row;
                 },
                 [](SectionOutlineRow& row, const OutlineEntry& entry) {
                     row.present(entry.offset, entry.sectionCount, entry.label, entry.active);
                 }})
    , m_counts(new QWidget(this))
{
    setObjectName(QStringLiteral("song-form-sidebar"));
    setAccessibleName(QStringLiteral("Song Form sidebar"));
    setAutoFillBackground(true);
    QPalette backdrop = palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    backdrop.setColor(QPalette::Base, StudioPalette::scoreBlack());
    setPalette(backdrop);

    QWidget* header = makeHeader();
    QScrollArea* list = makeList();
    auto* separator = new QFrame(this);
    separator->setFixedHeight(StudioControlHeight::rule);
    separator->setAutoFillBackground(true);
    QPalette tint = separator->palette();
    tint.setColor(QPalette::Window, StudioPalette::hairline());
    separator->setPalette(tint);

    // The footer creates the two count labels and makeList() sets m_scroll. refresh() uses them
    // all, so these parts are built before the model's signals are bound.
    QWidget* footer = makeFooter();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    column->setSpacing(StudioSpacing::none);
    column->addWidget(header);
    column->addWidget(list, 1);
    column->addWidget(separator);
    column->addWidget(footer);

    bind(&m_model,
         {&SongWorkspaceModel::songChanged, &SongWorkspaceModel::activeSectionIDChanged,
          &SongWorkspaceModel::isLoadingChanged},
         this, [this] { refresh(); });
}

// "SONG FORM" beside the button whose menu adds a section of each kind.
QWidget* SectionOutlineView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(StudioInsets::panel, StudioInsets::panel, StudioInsets::panel, StudioInsets::panel);
    QLabel* title = makeEyebrow(QStringLiteral("SONG FORM"), header, QStringLiteral("section-outline-title"));
    m_add->setObjectName(QStringLiteral("section-outline-add"));
    m_add->setAutoRaise(true);
    m_add->setIcon(StudioSymbols::icon(QStringLiteral("plus"), StudioPalette::manuscriptIvory()));
    m_add->setIconSize(QSize(StudioSymbolSize::regular, StudioSymbolSize::regular));
    m_add->setToolTip(QStringLiteral("Add section"));
    m_add->setAccessibleName(QStringLiteral("Add section"));
    // The button has no action of its own: a press opens the menu straight away.
    m_add->setPopupMode(QToolButton::InstantPopup);
    m_add->setFocusPolicy(Qt::StrongFocus);
    m_add->setMenu(m_addMenu);
    StudioFocusRing::attach(m_add, StudioRadius::bare);
    m_addMenu->setObjectName(QStringLiteral("section-outline-add-menu"));
    for (const SongSectionType type :
         {SongSectionType::intro, SongSectionType::verse, SongSectionType::preChorus, SongSectionType::chorus,
          SongSectionType::postChorus, SongSectionType::bridge, SongSectionType::instrumental, SongSectionType::outro,
          SongSectionType::custom}) {
        m_addMenu->addAction(displayName(type), this, [this, type] { addSection(type); });
    }
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    headerRow->addWidget(m_add);
    return header;
}

// The section rows, in a column that scrolls.
QScrollArea* SectionOutlineView::makeList()
{
    m_rows->setContentsMargins(StudioInsets::compact, StudioInsets::none, StudioInsets::compact, StudioInsets::compact);
    m_rows->setSpacing(StudioSpacing::caption);
    m_rows->addStretch(1);
    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("section-outline-list"));
    // The rows take the focus one by one; the list around them is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_list);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns the widget's background fill on, so it is turned off after
    // that call. The sidebar's own backdrop then shows through behind the rows.
    m_list->setAutoFillBackground(false);
    return scroll;
}

// The document's counts of sections and lines.
QWidget* SectionOutlineView::makeFooter()
{
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("section-outline-footer"));
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(StudioInsets::panel, StudioInsets::panel, StudioInsets::panel,
                                     StudioInsets::panel);
    footerColumn->setSpacing(StudioSpacing::row);
    footerColumn->addWidget(
        makeEyebrow(QStringLiteral("DOCUMENT"), footer, QStringLiteral("section-outline-document")));
    // The counts move from the view into the footer, in a container of their own, so that
    // refresh() can hide both at once and leave the heading in place.
    m_counts->setParent(footer);
    m_counts->setObjectName(QStringLiteral("section-outline-counts"));
    auto* counts = new QVBoxLayout(m_counts);
    counts->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    counts->setSpacing(StudioSpacing::row);
    m_sectionCount = makeOutlineCount(QStringLiteral("section-outline-section-count"),
                                      QStringLiteral("rectangle.stack"), m_counts);
    m_lineCount = makeOutlineCount(QStringLiteral("section-outline-line-count"), QStringLiteral("text.alignleft"),
                                   m_counts);
    counts->addWidget(m_sectionCount->parentWidget());
    counts->addWidget(m_lineCount->parentWidget());
    footerColumn->addWidget(m_counts);
    return footer;
}

QList<SectionOutlineRow*> SectionOutlineView::rows() const
{
    return m_rowList.rows();
}

void SectionOutlineView::refresh()
{
    const std::optional<SongRecord>& song = m_model.song();
    // A save's new revision changes nothing here.
    if (m_shownSong.isShown(song)) {
        // The same song may still have a new active section, and that is handled without reading
        // the document again.
        if (m_shownActiveSection != m_model.activeSectionID()) showActiveSection();
        return;
    }
    m_shownSong.shows(song);
    m_shownActiveSection = m_model.activeSectionID();
    // The sections read in place: each keystroke passes here.
    QList<const SongSection*> sections;
    if (song) {
        // Not every block is a section, so the number of blocks is only an upper bound. The
        // pointers lead into the model's own document and must not be kept beyond this call; the
        // entries below copy what the rows need.
        sections.reserve(song->document.blocks.size());
        for (const SongBlock& block : song->document.blocks)
            if (const SongSection* section = block.section()) sections.append(section);
    }
    m_add->setEnabled(m_model.canEdit());

    // Rows are kept by section: a row keeps its focus while the sections around it change.
    QList<OutlineEntry> entries;
    entries.reserve(sections.size());
    for (int offset = 0; offset < sections.size(); ++offset) {
        const SongSection& section = *sections.at(offset);
        entries.append(
            {section.id, section.label, offset, int(sections.size()), m_model.activeSectionID() == section.id});
    }
    // Typing in a lyric line usually leaves ids, labels and order alone, so the entries compare
    // equal and no row is touched. The line count below is still brought up to date.
    if (entries != m_shownEntries) {
        // Tells revealActiveRow() that the layout has to settle before a row's position can be
        // relied on.
        m_rowsMoved = true;
        m_rowList.sync(entries);
        m_shownEntries = std::move(entries);
    }

    // Without a song the sections are empty and both counts come to zero, so they are hidden
    // instead of shown as zeros.
    m_counts->setVisible(song.has_value());
    long long lines = 0;
    for (const SongSection* section : sections) lines += section->lines.size();
    showOutlineCount(m_sectionCount, countOf(sections.size(), QStringLiteral("section"), QStringLiteral("sections")));
    showOutlineCount(m_lineCount, countOf(lines, QStringLiteral("lyric line"), QStringLiteral("lyric lines")));
    revealActiveRow();
}

// The caret went to another section of the song shown: two rows change, the one it left and the one it entered.
void SectionOutlineView::showActiveSection()
{
    m_shownActiveSection = m_model.activeSectionID();
    for (OutlineEntry& entry : m_shownEntries) {
        const bool active = m_shownActiveSection == entry.sectionID;
        if (entry.active == active) continue;
        // The stored entry changes along with its row. Otherwise the next refresh() would find a
        // difference from what is already on screen and sync the whole list for nothing.
        entry.active = active;
        if (SectionOutlineRow* row = m_rowList.row(entry.sectionID))
            row->present(entry.offset, entry.sectionCount, entry.label, active);
    }
    revealActiveRow();
}

void SectionOutlineView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Catches up on a section that became active while the view was hidden, when revealActiveRow()
    // returned without recording it.
    revealActiveRow();
}

void SectionOutlineView::revealActiveRow()
{
    const std::optional<QUuid> active = m_model.activeSectionID();
    // Each section is revealed once when it becomes active. Later refreshes, such as those from
    // typing, don't pull the list back after the user has scrolled elsewhere.
    if (active == m_revealedSection) return;
    SectionOutlineRow* row = active ? m_rowList.row(*active) : nullptr;
    // A list not shown has no places yet: it scrolls once it shows.
    if (active && (!row || !isVisible())) return;
    // Recorded only past the check above, so a reveal that had to wait is tried again. Having no
    // active section is recorded too, so that returning to the same section afterwards scrolls to
    // it once more.
    m_revealedSection = active;
    if (!row) return;
    // The rows just added or moved take their places first; a row that only became the active one has its place.
    if (m_rowsMoved)
        for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_rowsMoved = false;
    // The vertical margin of half a row leaves part of the neighbouring row in view, which shows
    // that the list goes on.
    m_scroll->ensureWidgetVisible(row, 0, SectionOutlineRow::rowHeight / 2);
}

void SectionOutlineView::addSection(SongSectionType type)
{
    if (!m_model.song()) return;
    // The edit is made on a copy and handed to the model whole, so the model's own document isn't
    // changed behind its back.
    ZoduzeSongDocumentV1 document = m_model.song()->document;
    // Counts the sections of this type already there, for the number in the label. With two verses
    // the new one gets 3. If the first of three verses is then deleted, two remain and the next
    // one gets 3 again.
    long long existing = 0;
    for (const SongSection& section : document.sections()) {
        if (section.sectionType == type) ++existing;
    }
    QString label = displayName(type);
    // Only verses and choruses are numbered, by how many there are: labels may repeat.
    if (type == SongSectionType::verse || type == SongSectionType::chorus)
        label += u' ' + QString::number(existing + 1);
    const SongSection added = SongSection::make(Text::newUuid(), type, label);
    document.blocks.append(SongBlock(added));
    // The name is meant for the next edit, so it has to be given before updateDocument().
    if (m_history) m_history->nameNextEdit(QStringLiteral("Add Section"));
    m_model.updateDocument(document);
    const QList<SongSection> sections = document.sections();
    // The new section was appended at the end, so the last section of the copy is the one just
    // added.
    m_model.setActiveSectionID(sections.constLast().id);
    // The signal goes out only if the model now holds exactly this document and the section starts
    // with a line, so a listener can look up both ids in the model's song.
    if (m_model.song() && m_model.song()->document == document && !added.lines.isEmpty())
        emit sectionAdded(added.id, added.lines.constFirst().id);
}

}  // namespace zoduze
