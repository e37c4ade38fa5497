/*
 * Builds a pop-up form that edits a library query and reports each edit through one callback. A
 * change made in a control is applied to a copy of the stored query and handed to that callback,
 * while the stored query stays as it was. It is replaced only when the owner calls setQuery with
 * the new state, which LibraryHeader does whenever the application model's query changes. The
 * picker and check boxes are then set from it, without reporting a change again. Typed text sits
 * outside this loop until Return or Apply reads both fields.
 */
#include "Views/Library/LibraryRefinementPopover.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "Views/Common/FieldStyleSheet.h"
#include "Views/Common/PickerNames.h"
#include "Views/Common/StudioLabels.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace zoduze {

namespace {

// The statuses that get a check box. Archived is left out here but is in allStatuses, so a query
// that already holds it ticks no box.
constexpr SongStatus refinableStatuses[] = {SongStatus::idea, SongStatus::writing, SongStatus::review,
                                            SongStatus::complete};
// The order update sorts by. It has to name archived too, because inCaseOrder drops what its order
// lacks, and ticking some other box would then take archived out of the query.
constexpr SongStatus allStatuses[] = {SongStatus::idea, SongStatus::writing, SongStatus::review, SongStatus::complete,
                                      SongStatus::archived};
constexpr TakeIntent allIntents[] = {TakeIntent::keeper, TakeIntent::alternate, TakeIntent::reference};
// The picker's items are added in this order, and its index is used to look values up here, so the
// two must stay in step.
constexpr SongLibraryResurfacing allResurfacings[] = {
    SongLibraryResurfacing::all, SongLibraryResurfacing::recentlyDeveloped, SongLibraryResurfacing::notOpenedRecently};

// The panel's width, and its distance from the button that opens it.
constexpr int refinementPopoverWidth = 390;
constexpr int refinementAnchorGap = 4;

// Each value of `order` that `values` holds, once, in the order's order.
template <typename T, size_t N>
QList<T> inCaseOrder(const QList<T>& values, const T (&order)[N])
{
    QList<T> result;
    // Walking the order rather than the values both sorts and removes repeats: {complete, idea,
    // idea} comes out as {idea, complete}. A value the order does not name is lost.
    for (const T& value : order) {
        if (values.contains(value)) result.append(value);
    }
    return result;
}

// Ticking appends the value; unticking removes every copy of it.
template <typename T>
void toggle(QList<T>& values, T value, bool ticked)
{
    // There is no check for a value already present, since update removes repeats through
    // inCaseOrder afterwards.
    if (ticked) values.append(value);
    else values.removeAll(value);
}

// One check box per value, labelled with its display name and named `prefix` + its raw value, added to
// `layout`; a click tells `toggled` of the value and its new tick.
template <typename T, size_t N, typename Toggled>
QList<QCheckBox*> addBoxes(QWidget* parent, const T (&values)[N], const QString& prefix, QBoxLayout* layout,
                           Toggled toggled)
{
    QList<QCheckBox*> boxes;
    for (const T value : values) {
        auto* box = new QCheckBox(displayName(value), parent);
        box->setObjectName(prefix + rawValue(value));
        // The signal is clicked, not toggled, because setChecked emits toggled as well: setQuery
        // would then report a change for each box it sets.
        QObject::connect(box, &QCheckBox::clicked, parent, [toggled, value](bool ticked) { toggled(value, ticked); });
        // Only as wide as its label, so that a click beside the label does not look as if it missed.
        layout->addWidget(box, 0, Qt::AlignLeft);
        // A box's place in the list equals its value's place in `values`; setQuery pairs them by
        // that index.
        boxes.append(box);
    }
    return boxes;
}

}  // namespace

LibraryRefinementPopover::LibraryRefinementPopover(SongLibraryQuery query, OnChange onChange, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_query(std::move(query))
    , m_onChange(std::move(onChange))
    , m_context(new QComboBox(this))
    , m_keys(new QLineEdit(this))
    , m_collaborator(new QLineEdit(this))
{
    setObjectName(QStringLiteral("library-refinement-popover"));
    setAccessibleName(QStringLiteral("Refine Library"));
    // Each panel serves for one opening: closing it deletes it, and the owner makes another next
    // time.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, StudioPalette::tapeBrown());
    setPalette(palette);
    setFixedWidth(refinementPopoverWidth);
    setStyleSheet(darkFieldStyleSheet());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::popover, StudioInsets::popover, StudioInsets::popover,
                               StudioInsets::popover);
    layout->setSpacing(StudioSpacing::card);
    layout->addWidget(makeEyebrow(QStringLiteral("REFINE LIBRARY"), this));

    addPickers(layout);
    addTextFilters(layout);
    addButtons(layout);

    // Comes last because it goes through the boxes that addPickers makes. It leaves the text
    // fields alone, which is why addTextFilters fills those itself.
    setQuery(m_query);
}

// The writing context, then the statuses and the take purposes, each applied as soon as it changes.
void LibraryRefinementPopover::addPickers(QVBoxLayout* layout)
{
    auto* contextRow = new QHBoxLayout;
    auto* contextTitle = new QLabel(QStringLiteral("Writing context"), this);
    contextTitle->setBuddy(m_context);
    m_context->setObjectName(QStringLiteral("refine-context"));
    namePicker(*m_context, QStringLiteral("Writing context"));
    for (SongLibraryResurfacing resurfacing : allResurfacings)
        m_context->addItem(displayName(resurfacing), rawValue(resurfacing));
    StudioFocusRing::attach(m_context, StudioRadius::chip);
    contextRow->addWidget(contextTitle);
    contextRow->addWidget(m_context, 1);
    layout->addLayout(contextRow);
    // The activated signal comes only from the user's choice, so setCurrentIndex in setQuery does
    // not lead back here. It also fires when the current item is chosen again, which hands on an
    // equal query.
    connect(m_context, &QComboBox::activated, this, [this](int index) {
        const SongLibraryResurfacing chosen = allResurfacings[index];
        update([chosen](SongLibraryQuery& query) { query.resurfacing = chosen; });
    });

    auto* statusGroup = new QVBoxLayout;
    statusGroup->setSpacing(StudioSpacing::symbolText);
    statusGroup->addWidget(makeEyebrow(QStringLiteral("STATUS"), this));
    m_statusBoxes = addBoxes(this, refinableStatuses, QStringLiteral("refine-status-"), statusGroup,
                             [this](SongStatus status, bool ticked) {
                                 // Capturing by reference is sound here because update runs the
                                 // change before it returns and does not store it.
                                 update([&](SongLibraryQuery& query) { toggle(query.statuses, status, ticked); });
                             });
    layout->addLayout(statusGroup);

    auto* intentGroup = new QVBoxLayout;
    intentGroup->setSpacing(StudioSpacing::symbolText);
    intentGroup->addWidget(makeEyebrow(QStringLiteral("TAKE PURPOSE"), this));
    auto* intentRow = new QHBoxLayout;
    m_intentBoxes = addBoxes(this, allIntents, QStringLiteral("refine-intent-"), intentRow,
                             [this](TakeIntent intent, bool ticked) {
                                 update([&](SongLibraryQuery& query) { toggle(query.takeIntents, intent, ticked); });
                             });
    intentRow->addStretch(1);
    intentGroup->addLayout(intentRow);
    layout->addLayout(intentGroup);
}

// The keys and the collaborator, applied together by Return or "Apply".
void LibraryRefinementPopover::addTextFilters(QVBoxLayout* layout)
{
    m_keys->setObjectName(QStringLiteral("refine-keys"));
    m_keys->setPlaceholderText(QStringLiteral("Keys, comma-separated (for example C, Am)"));
    m_keys->setAccessibleName(QStringLiteral("Keys"));
    // Joined in a form keysFromText reads back: the keys C and Am show as "C, Am" and split into
    // the same two.
    m_keys->setText(m_query.musicalKeys.join(QStringLiteral(", ")));
    layout->addWidget(m_keys);
    m_collaborator->setObjectName(QStringLiteral("refine-collaborator"));
    m_collaborator->setPlaceholderText(QStringLiteral("Collaborator name"));
    m_collaborator->setAccessibleName(QStringLiteral("Collaborator name"));
    m_collaborator->setText(m_query.collaborator);
    layout->addWidget(m_collaborator);
    connect(m_keys, &QLineEdit::returnPressed, this, &LibraryRefinementPopover::applyTextFilters);
    connect(m_collaborator, &QLineEdit::returnPressed, this, &LibraryRefinementPopover::applyTextFilters);
}

void LibraryRefinementPopover::addButtons(QVBoxLayout* layout)
{
    auto* buttons = new QHBoxLayout;
    auto* clearButton = new QPushButton(QStringLiteral("Clear"), this);
    clearButton->setObjectName(QStringLiteral("refine-clear"));
    StudioSecondaryButtonStyle::apply(clearButton);
    clearButton->setAutoDefault(false);
    auto* applyButton = new QPushButton(QStringLiteral("Apply"), this);
    applyButton->setObjectName(QStringLiteral("refine-apply"));
    StudioPrimaryButtonStyle::apply(applyButton);
    applyButton->setAutoDefault(false);
    buttons->addWidget(clearButton, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(applyButton, 0, Qt::AlignVCenter);
    layout->addLayout(buttons);
    connect(clearButton, &QPushButton::clicked, this, &LibraryRefinementPopover::clear);
    connect(applyButton, &QPushButton::clicked, this, &LibraryRefinementPopover::applyTextFilters);
}

// The only place where the stored query changes after construction. It sets the controls through
// calls that emit neither activated nor clicked, so following the model cannot start another
// change.
void LibraryRefinementPopover::setQuery(const SongLibraryQuery& query)
{
    m_query = query;
    const auto index = std::find(std::begin(allResurfacings), std::end(allResurfacings), query.resurfacing)
        - std::begin(allResurfacings);
    m_context->setCurrentIndex(int(index));
    for (int i = 0; i < m_statusBoxes.size(); ++i)
        m_statusBoxes[i]->setChecked(query.statuses.contains(refinableStatuses[i]));
    for (int i = 0; i < m_intentBoxes.size(); ++i)
        m_intentBoxes[i]->setChecked(query.takeIntents.contains(allIntents[i]));
}

void LibraryRefinementPopover::showBelow(QWidget* anchor)
{
    m_anchor = anchor;
    // The size must be settled before the position is worked out, since width() and height() are
    // used below.
    adjustSize();
    const QPoint bottomRight = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height() + refinementAnchorGap));
    QPoint topLeft(bottomRight.x() - width(), bottomRight.y());
    if (const QScreen* screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // On a screen starting at x = 0, a button whose right edge is at 300 would put the
        // 390-wide panel at -90, so it moves to 0. The inner max keeps the upper bound from
        // falling below the lower one, which std::clamp requires, when the screen is narrower than
        // the panel.
        topLeft.setX(
            std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() - width())));
        // Without room below, the panel goes above the button by the same gap. With the screen's
        // bottom at 1040, a button from 864 to 896 and a panel 300 high, it would span 900 to
        // 1200, so its top becomes 864 - 300 - 4 = 560. It never starts above the screen's top.
        if (topLeft.y() + height() > available.bottom())
            topLeft.setY(
                std::max(available.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - height() - refinementAnchorGap));
    }
    move(topLeft);
    show();
    m_context->setFocus(Qt::PopupFocusReason);
}

QStringList LibraryRefinementPopover::keysFromText(const QString& text)
{
    QStringList keys;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        const QString key = piece.trimmed();
        // SkipEmptyParts drops only pieces of no length; a blank one is empty only once trimmed.
        // "C, , Am" gives C and Am.
        if (!key.isEmpty()) keys.append(key);
    }
    return keys;
}

// Starts from the stored query, so text typed but not applied is not sent along with a tick. The
// name hides QWidget::update inside this class.
void LibraryRefinementPopover::update(const std::function<void(SongLibraryQuery&)>& change)
{
    SongLibraryQuery changed = m_query;
    change(changed);
    changed.statuses = inCaseOrder(changed.statuses, allStatuses);
    changed.takeIntents = inCaseOrder(changed.takeIntents, allIntents);
    // The callback may call setQuery before it returns and so replace m_query; `changed` is a
    // local copy and is not affected.
    if (m_onChange) m_onChange(changed);
}

// Both fields are sent whichever one Return was pressed in. An empty field gives an empty list or
// string, which removes that refinement.
void LibraryRefinementPopover::applyTextFilters()
{
    const QStringList keys = keysFromText(m_keys->text());
    const QString collaborator = m_collaborator->text().trimmed();
    update([&](SongLibraryQuery& query) {
        query.musicalKeys = keys;
        query.collaborator = collaborator;
    });
}

void LibraryRefinementPopover::clear()
{
    // The fields are emptied here because setQuery does not touch typed text.
    m_keys->clear();
    m_collaborator->clear();
    SongLibraryQuery cleared;
    // The filter, search and sort are not refinements of this panel, so they carry over. The
    // refinements are then reset one by one, whatever a new SongLibraryQuery starts with.
    cleared.filter = m_query.filter;
    cleared.search = m_query.search;
    cleared.sort = m_query.sort;
    cleared.resurfacing = SongLibraryResurfacing::all;
    cleared.statuses.clear();
    cleared.musicalKeys.clear();
    cleared.takeIntents.clear();
    cleared.collaborator.clear();
    if (m_onChange) m_onChange(cleared);
}

void LibraryRefinementPopover::mousePressEvent(QMouseEvent* event)
{
    // A press on the button that opened the panel only closes it; handed on, it would open it again.
    if (m_anchor && !rect().contains(event->position().toPoint())) {
        const QPoint onAnchor = m_anchor->mapFromGlobal(event->globalPosition().toPoint());
        // The base handler closes a popup on a press outside it, and Qt would then replay that
        // press to the widget beneath. The attribute therefore has to be set before the event is
        // passed on.
        if (m_anchor->rect().contains(onAnchor)) setAttribute(Qt::WA_NoMouseReplay);
    }
    QFrame::mousePressEvent(event);
}

void LibraryRefinementPopover::closeEvent(QCloseEvent* event)
{
    // Emitted while the panel still exists, so LibraryHeader forgets its pointer at once instead
    // of when the deletion happens.
    emit closed();
    QFrame::closeEvent(event);
}

}  // namespace zoduze
