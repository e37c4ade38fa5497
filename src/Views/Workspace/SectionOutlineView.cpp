#include "Views/Workspace/SectionOutlineView.h"

#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Workspace/internal/SectionCommands.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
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

constexpr int captionSize = 11;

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
        if (kind == QAccessible::Name) return row()->numberText() + u' ' + row()->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + SectionOutlineRow::accessibilityActionNames();
    }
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
    SectionOutlineRow* row() const { return static_cast<SectionOutlineRow*>(widget()); }
};

QAccessibleInterface* accessibleOutlineRows(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<SectionOutlineRow*>(object)) return new OutlineRowAccessible(row);
    return nullptr;
}

QLabel* makeCount(const QString& objectName, const QString& symbol, QWidget* parent, QHBoxLayout*& row)
{
    auto* holder = new QWidget(parent);
    row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(holder);
    icon->setPixmap(
        StudioSymbols::pixmap(symbol, QSize(12, 12), StudioPalette::manuscriptMuted(), parent->devicePixelRatioF()));
    auto* text = new QLabel(holder);
    text->setObjectName(objectName);
    text->setTextFormat(Qt::PlainText);
    row->addWidget(icon);
    row->addWidget(text, 1);
    return text;
}

}  // namespace

SectionOutlineRow::SectionOutlineRow(SongWorkspaceModel& model, QUuid sectionID, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_sectionID(sectionID)
{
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
    StudioFocusRing::attach(this, 4);
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_model.setActiveSectionID(m_sectionID);
        m_model.setMode(WorkspaceMode::write);
    });
}

QString SectionOutlineRow::numberText() const
{
    return QString::asprintf("%02d", m_offset + 1);
}

void SectionOutlineRow::present(int offset, int sectionCount, const QString& label, bool active)
{
    if (offset == m_offset && sectionCount == m_sectionCount && label == text() && active == m_active) return;
    m_offset = offset;
    m_sectionCount = sectionCount;
    m_active = active;
    setText(label);
    setAccessibleName(numberText() + u' ' + label);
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
        painter.fillRect(QRect(0, 0, 2, area.height()), StudioPalette::patinaBronze());
    } else if (underMouse()) {
        painter.fillRect(area, StudioPalette::withAlpha(StudioPalette::manuscriptIvory(), 0.04));
    }
    int x = 14;
    const int right = area.width() - 14;
    painter.setFont(StudioTypography::mono(9, QFont::Normal));
    painter.setPen(StudioPalette::manuscriptMuted());
    const QString number = numberText();
    const int numberWidth = painter.fontMetrics().horizontalAdvance(number);
    painter.drawText(QRect(x, 0, numberWidth, area.height()), Qt::AlignLeft | Qt::AlignVCenter, number);
    x += numberWidth + 10;

    const int dotRoom = m_active ? 5 + 10 : 0;
    painter.setFont(font());
    painter.setPen(ink);
    const QString label = painter.fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, right - dotRoom - x));
    painter.drawText(QRect(x, 0, std::max(0, right - dotRoom - x), area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
    if (m_active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioPalette::patinaBronze());
        painter.drawEllipse(QRectF(right - 5, (area.height() - 5) / 2.0, 5, 5));
    }
}

QMenu* SectionOutlineRow::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("section-outline-context-menu"));
    const bool canEdit = m_model.canEdit();
    const QUuid id = m_sectionID;
    SongWorkspaceModel* model = &m_model;
    const QPointer<SectionOutlineRow> row(this);
    QAction* earlier = menu->addAction(QStringLiteral("Move Earlier"), menu, [row, model, id] {
        if (row) SectionCommands::move(*row, *model, id, -1);
    });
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
    remove->setEnabled(canEdit && m_sectionCount >= 2);
    return menu;
}

void SectionOutlineRow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : mapToGlobal(QPoint(14, rowHeight / 2));
    menu->popup(at);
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

SectionOutlineView::SectionOutlineView(SongWorkspaceModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_add(new QToolButton(this))
    , m_addMenu(new QMenu(this))
    , m_list(new QWidget)
    , m_rows(new QVBoxLayout(m_list))
    , m_counts(new QWidget(this))
{
    setObjectName(QStringLiteral("song-form-sidebar"));
    setAccessibleName(QStringLiteral("Song Form sidebar"));
    setAutoFillBackground(true);
    QPalette backdrop = palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    backdrop.setColor(QPalette::Base, StudioPalette::scoreBlack());
    setPalette(backdrop);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    auto* title = new QLabel(QStringLiteral("SONG FORM"), header);
    title->setObjectName(QStringLiteral("section-outline-title"));
    studioEyebrow(title);
    m_add->setObjectName(QStringLiteral("section-outline-add"));
    m_add->setAutoRaise(true);
    m_add->setIcon(StudioSymbols::icon(QStringLiteral("plus"), StudioPalette::manuscriptIvory()));
    m_add->setIconSize(QSize(14, 14));
    m_add->setToolTip(QStringLiteral("Add section"));
    m_add->setAccessibleName(QStringLiteral("Add section"));
    m_add->setPopupMode(QToolButton::InstantPopup);
    m_add->setFocusPolicy(Qt::StrongFocus);
    m_add->setMenu(m_addMenu);
    StudioFocusRing::attach(m_add, 4);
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

    m_rows->setContentsMargins(8, 0, 8, 8);
    m_rows->setSpacing(4);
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
    m_list->setAutoFillBackground(false);

    auto* separator = new QFrame(this);
    separator->setFixedHeight(1);
    separator->setAutoFillBackground(true);
    QPalette tint = separator->palette();
    tint.setColor(QPalette::Window, StudioPalette::hairline());
    separator->setPalette(tint);

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("section-outline-footer"));
    QPalette secondary = footer->palette();
    secondary.setColor(QPalette::WindowText, StudioPalette::manuscriptMuted());
    footer->setPalette(secondary);
    QFont caption = footer->font();
    caption.setPixelSize(captionSize);
    footer->setFont(caption);
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(16, 16, 16, 16);
    footerColumn->setSpacing(8);
    auto* document = new QLabel(QStringLiteral("DOCUMENT"), footer);
    document->setObjectName(QStringLiteral("section-outline-document"));
    studioEyebrow(document);
    footerColumn->addWidget(document);
    m_counts->setParent(footer);
    m_counts->setObjectName(QStringLiteral("section-outline-counts"));
    auto* counts = new QVBoxLayout(m_counts);
    counts->setContentsMargins(0, 0, 0, 0);
    counts->setSpacing(8);
    QHBoxLayout* sectionRow = nullptr;
    QHBoxLayout* lineRow = nullptr;
    m_sectionCount = makeCount(QStringLiteral("section-outline-section-count"), QStringLiteral("rectangle.stack"),
                               m_counts, sectionRow);
    m_lineCount = makeCount(QStringLiteral("section-outline-line-count"), QStringLiteral("text.alignleft"), m_counts,
                            lineRow);
    counts->addWidget(sectionRow->parentWidget());
    counts->addWidget(lineRow->parentWidget());
    footerColumn->addWidget(m_counts);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(scroll, 1);
    column->addWidget(separator);
    column->addWidget(footer);

    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] { refresh(); });
    connect(&m_model, &SongWorkspaceModel::activeSectionIDChanged, this, &SectionOutlineView::refresh);
    connect(&m_model, &SongWorkspaceModel::isLoadingChanged, this, &SectionOutlineView::refresh);
}

QList<SectionOutlineRow*> SectionOutlineView::rows() const
{
    QList<SectionOutlineRow*> shown;
    for (int index = 0; index < m_rows->count(); ++index) {
        if (auto* row = qobject_cast<SectionOutlineRow*>(m_rows->itemAt(index)->widget())) shown.append(row);
    }
    return shown;
}

void SectionOutlineView::refresh()
{
    const std::optional<SongRecord>& song = m_model.song();
    const QList<SongSection> sections = song ? song->document.sections() : QList<SongSection>{};
    m_add->setEnabled(m_model.canEdit());

    // Rows are kept by section: a row keeps its focus while the sections around it change.
    QHash<QUuid, SectionOutlineRow*> kept;
    for (int offset = 0; offset < sections.size(); ++offset) {
        const SongSection& section = sections.at(offset);
        SectionOutlineRow* row = m_rowByID.take(section.id);
        if (!row) row = new SectionOutlineRow(m_model, section.id, m_list);
        row->present(offset, int(sections.size()), section.label, m_model.activeSectionID() == section.id);
        kept.insert(section.id, row);
        const int at = m_rows->indexOf(row);
        if (at != offset) {
            if (at >= 0) m_rows->removeWidget(row);
            m_rows->insertWidget(offset, row);
        }
        row->setVisible(true);
    }
    for (SectionOutlineRow* gone : std::as_const(m_rowByID)) delete gone;
    m_rowByID = std::move(kept);

    m_counts->setVisible(song.has_value());
    long long lines = 0;
    for (const SongSection& section : sections) lines += section.lines.size();
    m_sectionCount->setText(QStringLiteral("%1 sections").arg(sections.size()));
    m_lineCount->setText(QStringLiteral("%1 lyric lines").arg(lines));
    revealActiveRow();
}

void SectionOutlineView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    revealActiveRow();
}

void SectionOutlineView::revealActiveRow()
{
    const std::optional<QUuid> active = m_model.activeSectionID();
    if (active == m_revealedSection) return;
    SectionOutlineRow* row = active ? m_rowByID.value(*active) : nullptr;
    // A list not shown has no places yet: it scrolls once it shows.
    if (active && (!row || !isVisible())) return;
    m_revealedSection = active;
    if (!row) return;
    // The rows just added or moved take their places first.
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_scroll->ensureWidgetVisible(row, 0, SectionOutlineRow::rowHeight / 2);
}

void SectionOutlineView::addSection(SongSectionType type)
{
    if (!m_model.song()) return;
    ZoduzeSongDocumentV1 document = m_model.song()->document;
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
    m_model.updateDocument(document);
    const QList<SongSection> sections = document.sections();
    m_model.setActiveSectionID(sections.constLast().id);
    if (m_model.song() && m_model.song()->document == document && !added.lines.isEmpty())
        emit sectionAdded(added.id, added.lines.constFirst().id);
}

}  // namespace zoduze
