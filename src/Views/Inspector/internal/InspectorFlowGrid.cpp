/*
 * Lays items out row by row in equal columns whose number follows the width. Both heightForWidth
 * and setGeometry go through arrange, first as a dry run and then for real, so the height asked
 * for matches the rows placed.
 */
#include "Views/Inspector/internal/InspectorFlowGrid.h"

#include <QWidget>

#include <algorithm>

namespace zoduze::InspectorStyle {

FlowGrid::FlowGrid(int minimumColumnWidth, int spacing, QWidget* parent)
    : QLayout(parent)
    , m_minimum(minimumColumnWidth)
    , m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// A QLayout subclass has to delete its own items; deleting a widget's item leaves the widget
// itself alone.
FlowGrid::~FlowGrid()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

int FlowGrid::columnCount(int width, int minimumColumnWidth, int spacing)
{
    // The extra spacing stands for the gap the last column does not need: width 300, minimum 90
    // and spacing 10 give 310 / 100, so 3 columns.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

void FlowGrid::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowGrid::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

QSize FlowGrid::sizeHint() const
{
    return minimumSize();
}

QSize FlowGrid::minimumSize() const
{
    int height = 0;
    for (QLayoutItem* item : m_items) height = std::max(height, item->sizeHint().height());
    // One column wide and one row high is only the floor; the height for a real width comes from
    // heightForWidth.
    return {m_minimum, height};
}

int FlowGrid::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void FlowGrid::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowGrid::arrange(const QRect& rect, bool apply) const
{
    const int columns = columnCount(rect.width(), m_minimum, m_gap);
    // Whole pixels only: 300 wide with 3 columns and gaps of 10 gives 280 / 3 = 93, and the last
    // pixel stays empty at the right.
    const int columnWidth = std::max(1, (rect.width() - (columns - 1) * m_gap) / columns);
    int y = rect.y();
    for (qsizetype start = 0; start < m_items.size(); start += columns) {
        int rowHeight = 0;
        for (qsizetype index = start; index < std::min<qsizetype>(start + columns, m_items.size()); ++index)
            rowHeight = std::max(rowHeight, m_items.at(index)->sizeHint().height());
        for (qsizetype index = start; index < std::min<qsizetype>(start + columns, m_items.size()); ++index) {
            const int column = int(index - start);
            if (apply)
                m_items.at(index)->setGeometry(
                    QRect(rect.x() + column * (columnWidth + m_gap), y, columnWidth, rowHeight));
        }
        y += rowHeight + m_gap;
    }
    // The loop adds a gap after the last row too, which is taken off here: rows of 20 and 30 with
    // a gap of 8 end at 66 and return 58.
    return m_items.isEmpty() ? 0 : y - m_gap - rect.y();
}

}  // namespace zoduze::InspectorStyle
