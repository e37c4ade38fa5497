#include "Views/Common/FocusRegions.h"

#include <QApplication>
#include <QWidget>

#include <utility>

namespace zoduze {

bool moveFocusAcrossRegions(QWidget& window, const QList<QWidget*>& regions, bool next)
{
    QWidget* current = QApplication::focusWidget();
    if (!current || current->window() != &window) return false;
    const auto regionOf = [&regions](const QWidget* widget) -> qsizetype {
        for (qsizetype index = 0; index < regions.size(); ++index)
            if (regions[index] && (regions[index] == widget || regions[index]->isAncestorOf(widget))) return index;
        return -1;
    };
    if (regionOf(current) < 0) return false;
    QList<QList<QWidget*>> stops(regions.size());
    for (QWidget* widget = window.nextInFocusChain(); widget && widget != &window;
         widget = widget->nextInFocusChain()) {
        const bool takesTab = widget == current
            || (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
                && !widget->focusProxy());
        if (!takesTab) continue;
        if (const qsizetype region = regionOf(widget); region >= 0) stops[region].append(widget);
    }
    QList<QWidget*> order;
    for (const QList<QWidget*>& region : std::as_const(stops)) order.append(region);
    const qsizetype at = order.indexOf(current);
    if (at < 0 || order.size() < 2) return false;
    const qsizetype count = order.size();
    QWidget* target = order[((at + (next ? 1 : -1)) % count + count) % count];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace zoduze
