#include "Views/Common/ViewBinding.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHash>
#include <QSet>

namespace zoduze::internal {

namespace {

bool holdsFocus(const QWidget* row)
{
    // While a menu opened over the row has the keyboard, the row gets it back as the menu closes.
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != row->window()) focused = row->window()->focusWidget();
    return focused && (focused == row || row->isAncestorOf(focused));
}

// The widget inside `row` that takes the focus by Tab: the row itself when it does, else its first such child.
QWidget* focusTarget(QWidget* row)
{
    if (row->focusPolicy() & Qt::TabFocus) return row;
    for (QWidget* child : row->findChildren<QWidget*>())
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(row) && child->isEnabled()) return child;
    return nullptr;
}

// Threads the focus chain through `rows` in their order, where the rows stood in it before: Tab then walks a
// list as it reads after its rows were moved or new ones were put between them. The stops of each row keep
// their own order.
void followRowOrder(const QList<QWidget*>& rows)
{
    if (rows.isEmpty()) return;
    QWidget* window = rows.constFirst()->window();
    const QSet<QWidget*> rowSet(rows.cbegin(), rows.cend());
    const auto rowOf = [&rowSet](QWidget* widget) -> QWidget* {
        for (QWidget* part = widget; part; part = part->parentWidget()) {
            if (rowSet.contains(part)) return part;
            if (part->isWindow()) break;
        }
        return nullptr;
    };
    QHash<QWidget*, QList<QWidget*>> stops;
    QWidget* before = nullptr;
    QWidget* last = window;
    for (QWidget* widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        QWidget* row = rowOf(widget);
        if (!row) {
            if (widget->focusPolicy() != Qt::NoFocus) last = widget;
            continue;
        }
        if (!before) before = last;
        if (widget->focusPolicy() != Qt::NoFocus) stops[row].append(widget);
    }
    if (!before) return;
    QList<QWidget*> chain;
    for (QWidget* row : rows) chain.append(stops.value(row));
    if (chain.isEmpty()) return;
    // Each stop goes after the one before it, the first after the last stop ahead of the list. With none ahead
    // the list leads the window's chain: the window then takes focus for that moment only, as the chain needs
    // of both ends.
    const bool lends = before == window && before->focusPolicy() == Qt::NoFocus && !before->focusProxy();
    if (lends) before->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(before, chain.constFirst());
    if (lends) before->setFocusPolicy(Qt::NoFocus);
    for (qsizetype index = 1; index < chain.size(); ++index) QWidget::setTabOrder(chain.at(index - 1), chain.at(index));
}

// The Tab stops inside `row`, itself first when it takes Tab, in the order the focus chain walks them.
QList<QWidget*> tabStopsOf(QWidget* row)
{
    QList<QWidget*> stops;
    if (row->focusPolicy() & Qt::TabFocus) stops.append(row);
    for (QWidget* child : row->findChildren<QWidget*>())
        if ((child->focusPolicy() & Qt::TabFocus) && !child->isWindow()) stops.append(child);
    return stops;
}

// The last of a row's Tab stops as the focus chain stands; none when it has none.
QWidget* lastTabStopOf(QWidget* row)
{
    const QList<QWidget*> stops = tabStopsOf(row);
    if (stops.isEmpty()) return nullptr;
    QWidget* last = stops.constFirst();
    for (QWidget* next = last->nextInFocusChain();
         next && next != stops.constFirst() && (next == row || row->isAncestorOf(next));
         next = next->nextInFocusChain())
        if (next->focusPolicy() & Qt::TabFocus) last = next;
    return last;
}

// Rows made between others that kept their order: each new row's stops go right after the stops of the row
// before it, the rest of the chain left as it stands, so that a row added to a long list costs what the row
// holds. False, and nothing changed, when a new row has no row with stops before it.
bool chainNewRows(const QList<QWidget*>& rows, const QSet<QWidget*>& shown)
{
    QList<std::pair<QWidget*, QWidget*>> links;
    QWidget* tail = nullptr;
    for (qsizetype at = 0; at < rows.size(); ++at) {
        QWidget* row = rows.at(at);
        if (shown.contains(row)) continue;
        const QList<QWidget*> stops = tabStopsOf(row);
        if (stops.isEmpty()) continue;
        // The last stop before the new row: of the new row just chained, else of the nearest row before it.
        if (!tail || at == 0 || shown.contains(rows.at(at - 1))) {
            tail = nullptr;
            for (qsizetype before = at - 1; before >= 0 && !tail; --before) tail = lastTabStopOf(rows.at(before));
        }
        if (!tail) return false;
        for (QWidget* stop : stops) {
            links.append(std::pair<QWidget*, QWidget*>(tail, stop));
            tail = stop;
        }
    }
    for (const auto& [first, second] : std::as_const(links)) QWidget::setTabOrder(first, second);
    return true;
}

}  // namespace

KeyedRowPlacement boxPlacement(QBoxLayout* layout, int firstIndex)
{
    return {layout, [layout, firstIndex](const QList<QWidget*>& rows) {
                // A row already in its place costs one look at the layout; only one that moves is looked for.
                for (int index = 0; index < rows.size(); ++index) {
                    QWidget* row = rows.at(index);
                    const QLayoutItem* item = layout->itemAt(firstIndex + index);
                    if (item && item->widget() == row) continue;
                    layout->removeWidget(row);
                    layout->insertWidget(firstIndex + index, row);
                }
            }};
}

void placeKeyedRows(const KeyedRowPlacement& placement, const QList<QWidget*>& previous, const QList<QWidget*>& rows,
                    const QList<QWidget*>& gone)
{
    const QSet<QWidget*> staying(rows.cbegin(), rows.cend());
    // Whoever stands in a gone row's place: the next row of the old order that stays, else the one before.
    QWidget* heir = nullptr;
    QWidget* focusedGone = nullptr;
    for (QWidget* row : gone)
        if (holdsFocus(row)) focusedGone = row;
    if (focusedGone) {
        const qsizetype at = previous.indexOf(focusedGone);
        for (qsizetype index = at + 1; index < previous.size() && !heir; ++index)
            if (staying.contains(previous.at(index))) heir = previous.at(index);
        for (qsizetype index = at - 1; index >= 0 && !heir; --index)
            if (staying.contains(previous.at(index))) heir = previous.at(index);
    }
    // The gone rows leave in one pass over the layout, from its end, so the items after each have little to move.
    if (!gone.isEmpty()) {
        const QSet<QWidget*> leaving(gone.cbegin(), gone.cend());
        QLayout* layout = placement.layout;
        for (int index = layout->count() - 1; index >= 0; --index) {
            const QLayoutItem* item = layout->itemAt(index);
            if (item && item->widget() && leaving.contains(item->widget())) delete layout->takeAt(index);
        }
        layout->invalidate();
    }
    placement.arrange(rows);
    // A new row shows at once, in its place, so the rows after it and the list's height follow before the
    // list is drawn; a layout alone would show it only from the event loop. One its maker hid stays hidden.
    // The list is laid out once for them all: each row shown in a laid-out list would lay out the list and the
    // window around it again.
    const QSet<QWidget*> shown(previous.cbegin(), previous.cend());
    QList<QWidget*> showing;
    for (QWidget* row : rows)
        if (!shown.contains(row) && !row->testAttribute(Qt::WA_WState_ExplicitShowHide)) showing.append(row);
    if (!showing.isEmpty()) {
        QLayout* layout = placement.layout;
        const bool laysOut = layout->isEnabled();
        layout->setEnabled(false);
        for (QWidget* row : std::as_const(showing)) row->show();
        layout->setEnabled(laysOut);
        if (laysOut) layout->activate();
    }
    // Rows moved, or made between or after others, take their place in Tab's order too; a list filled from
    // nothing stands in the order its rows were made.
    QList<QWidget*> kept;
    for (QWidget* row : rows)
        if (shown.contains(row)) kept.append(row);
    const QSet<QWidget*> placed(rows.cbegin(), rows.cend());
    QList<QWidget*> keptBefore;
    for (QWidget* row : previous)
        if (placed.contains(row)) keptBefore.append(row);
    if (!kept.isEmpty() && (kept != keptBefore || kept.size() != rows.size())
        && !(kept == keptBefore && chainNewRows(rows, shown)))
        followRowOrder(rows);
    if (focusedGone) {
        QWidget* target = heir ? focusTarget(heir) : nullptr;
        if (!target) target = placement.layout->parentWidget();
        if (target) target->setFocus(Qt::OtherFocusReason);
    }
    for (QWidget* row : gone) {
        row->hide();
        row->deleteLater();
    }
}

}  // namespace zoduze::internal
