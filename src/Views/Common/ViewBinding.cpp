#include "Views/Common/ViewBinding.h"

#include <QApplication>
#include <QBoxLayout>
#include <QSet>

namespace zoduze::internal {

namespace {

bool holdsFocus(const QWidget* row)
{
    const QWidget* focused = QApplication::focusWidget();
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
    const QSet<QWidget*> shown(previous.cbegin(), previous.cend());
    for (QWidget* row : rows)
        if (!shown.contains(row) && !row->testAttribute(Qt::WA_WState_ExplicitShowHide)) row->show();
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
