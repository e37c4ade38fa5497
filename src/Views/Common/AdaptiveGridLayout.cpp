/*
 * Fits as many equal columns as the width allows and wraps the shown items into them row by row.
 * Qt measures through heightForWidth and places through setGeometry; both run the same arrange
 * pass, so the height promised for a width is the height the rows then fill. Adding or taking an
 * item invalidates the layout, since every later item may change its cell.
 */
#include "Views/Common/AdaptiveGridLayout.h"

#include "DesignSystem/StudioMeasures.h"

#include <QWidget>

#include <algorithm>

namespace zoduze {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent)
    : QLayout(parent)
    , m_minimumColumnWidth(minimumColumnWidth)
    , m_spacing(spacing)
{
    setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    // The layout owns its items, so those not taken out by takeAt end with it.
    qDeleteAll(m_items);
}

int AdaptiveGridLayout::columnCount(int width) const
{
    // Adding one spacing to the width accounts for the last column having none after it: with a
    // minimum of 200 and a spacing of 20, a width of 420 gives 440 / 220 = 2 columns, while 419
    // gives 1. The floor of one also keeps arrange from dividing by zero.
    return std::max(1, (width + m_spacing) / (m_minimumColumnWidth + m_spacing));
}

void AdaptiveGridLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const
{
    // An index out of range gives nullptr, which is how Qt's walk over a layout's items finds the
    // end.
    return m_items.value(index);
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) return nullptr;
    // The items after it move up a cell.
    invalidate();
    // The caller owns the item from here on.
    return m_items.takeAt(index);
}

int AdaptiveGridLayout::count() const
{
    return int(m_items.size());
}

Qt::Orientations AdaptiveGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool AdaptiveGridLayout::hasHeightForWidth() const
{
    return true;
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGridLayout::sizeHint() const
{
    return minimumSize();
}

QSize AdaptiveGridLayout::minimumSize() const
{
    // One column wide and one item high: the height a given width needs is heightForWidth's answer, so a
    // scrolling page does not keep the height of the narrowest arrangement at every width.
    int height = 0;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) height = std::max(height, item->minimumSize().height());
    const QMargins margins = contentsMargins();
    return {m_minimumColumnWidth + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void AdaptiveGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) shown.append(item);
    const int columns = columnCount(area.width());
    // The gaps come off before the division: 500 wide with 2 columns and a spacing of 20 gives 240
    // each. Pixels the division leaves over stay free at the right.
    const int columnWidth = std::max(0, (area.width() - (columns - 1) * m_spacing) / columns);
    int y = area.top();
    for (qsizetype start = 0; start < shown.size(); start += columns) {
        const qsizetype end = std::min(shown.size(), start + columns);
        int rowHeight = 0;
        for (qsizetype index = start; index < end; ++index) {
            QLayoutItem* item = shown[index];
            const int height = item->hasHeightForWidth() ? item->heightForWidth(columnWidth)
                                                         : item->sizeHint().height();
            rowHeight = std::max({rowHeight, height, item->minimumSize().height()});
        }
        // Placed in a second pass, as the row's height is known only once all its items are
        // measured.
        if (place) {
            for (qsizetype index = start; index < end; ++index) {
                const int x = area.left() + int(index - start) * (columnWidth + m_spacing);
                shown[index]->setGeometry(QRect(x, y, columnWidth, rowHeight));
            }
        }
        // No gap follows the last row, so the height returned ends at its items.
        y += rowHeight + (end < shown.size() ? m_spacing : 0);
    }
    const QMargins margins = contentsMargins();
    return y - area.top() + margins.top() + margins.bottom();
}

}  // namespace zoduze
