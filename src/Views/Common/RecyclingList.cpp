/*
 * Keeps widgets just for the rows in view and the current row, and hands them from key to key as
 * the view moves. Changes of keys, sizes, scroll position or current row end in `layoutRows`,
 * which works out the visible span from the scroll bar, frees the widgets outside it and binds and
 * places the rest. What changes the content height or the view's height runs `updateScrollRange`
 * first, because the layout reads the bar's value. `m_indexes` must match `m_keys`, and a row
 * widget is either in `m_made` under its key or in `m_spare`.
 */
#include "Views/Common/RecyclingList.h"

#include <QApplication>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <utility>

namespace zoduze {

RecyclingList::RecyclingList(MakeRow makeRow, BindRow bindRow, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_makeRow(std::move(makeRow))
    , m_bindRow(std::move(bindRow))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab lands on the current row, which the list hands the focus to.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_programmaticScroll == 0) emit userScrolled();
    });
}

void RecyclingList::setRowMetrics(int rowHeight, int spacing)
{
    // At least 1, so that `pitch()` is never zero where the layout, the centre and the page keys
    // divide by it.
    m_rowHeight = std::max(1, rowHeight);
    m_spacing = std::max(0, spacing);
    updateScrollRange();
    layoutRows(false);
}

void RecyclingList::setPadding(QMargins padding)
{
    m_padding = padding;
    updateScrollRange();
    layoutRows(false);
}

void RecyclingList::setMaximumRowWidth(int width)
{
    // The width has no part in the content height, so the scroll range stands.
    m_maximumRowWidth = width;
    layoutRows(false);
}

void RecyclingList::setKeys(QList<QUuid> keys)
{
    // The row that has the keyboard, also while a menu opened over it has it, to hand it on if its record goes.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != window()) focused = window()->focusWidget();
    const bool heldKeyboard = focused && viewport()->isAncestorOf(focused);
    QList<QUuid> previous = std::exchange(m_keys, std::move(keys));
    m_indexes.clear();
    m_indexes.reserve(m_keys.size());
    for (int index = 0; index < m_keys.size(); ++index) m_indexes.insert(m_keys[index], index);
    std::optional<QUuid> heir;
    // With A B C D before, B current and only A and D left, C is passed over and D is the heir;
    // with only A left, the search turns back and finds A.
    if (m_current && !m_indexes.contains(*m_current)) {
        // The record that takes the place of the one that went: the next one that stays, else the one before.
        const qsizetype at = previous.indexOf(*m_current);
        for (qsizetype next = at + 1; next < previous.size() && !heir; ++next)
            if (m_indexes.contains(previous.at(next))) heir = previous.at(next);
        for (qsizetype before = at - 1; before >= 0 && !heir; --before)
            if (m_indexes.contains(previous.at(before))) heir = previous.at(before);
        m_current.reset();
    }
    updateScrollRange();
    // A key that stays may now stand for a changed record or have another index, so the widgets
    // that are kept are bound again too.
    layoutRows(true);
    // Comes after the new range is set, which bounds how far `focusRow` can scroll. If the
    // keyboard was elsewhere, the heir is dropped and no row is current.
    if (heir && heldKeyboard) focusRow(*heir);
}

void RecyclingList::appendKeys(const QList<QUuid>& keys)
{
    // The keys and their index grow by doubling as they fill. Room made for each slice alone would copy
    // every key and index every row again with each slice of a long list, each time longer than the last.
    // Indexed as `setKeys` indexes them: a key listed twice by its last place.
    for (const QUuid& key : keys) {
        m_indexes.insert(key, int(m_keys.size()));
        m_keys.append(key);
    }
    updateScrollRange();
    layoutRows(false);
}

void RecyclingList::rebind()
{
    layoutRows(true);
}

QList<QWidget*> RecyclingList::rowWidgets() const
{
    QList<std::pair<int, QWidget*>> ordered;
    // The hash has no order of its own, so the widgets are sorted by the index of their keys.
    for (auto made = m_made.cbegin(); made != m_made.cend(); ++made)
        ordered.append({m_indexes.value(made.key()), made.value()});
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QWidget*> rows;
    for (const auto& row : ordered) rows.append(row.second);
    return rows;
}

void RecyclingList::setCurrentKey(std::optional<QUuid> key)
{
    if (key && !m_indexes.contains(*key)) key.reset();
    if (key == m_current) return;
    m_current = key;
    layoutRows(false);
}

void RecyclingList::focusRow(const QUuid& key)
{
    const int index = indexOf(key);
    if (index < 0) return;
    // Made current before the layout, so that the row has a widget to focus; the focus event then
    // finds it current already and needs no second layout for that.
    m_current = key;
    ensureVisible(index);
    layoutRows(false);
    if (QWidget* row = m_made.value(key)) row->setFocus(Qt::OtherFocusReason);
}

int RecyclingList::rowTop(int index) const
{
    return m_padding.top() + index * pitch();
}

int RecyclingList::contentHeight() const
{
    if (m_keys.isEmpty()) return m_padding.top() + m_padding.bottom();
    // The last row has no space below it. Three rows of 40 with spacing 5 and padding 10 above and
    // below: 10 + 3 * 45 - 5 + 10 = 150.
    return rowTop(int(m_keys.size())) - m_spacing + m_padding.bottom();
}

void RecyclingList::updateScrollRange()
{
    // A smaller range can pull the value back with it, and the raised count keeps that from being
    // announced as `userScrolled`.
    ++m_programmaticScroll;
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    bar->setRange(0, std::max(0, contentHeight() - height));
    bar->setPageStep(height);
    bar->setSingleStep(std::max(1, pitch() / 3));
    --m_programmaticScroll;
}

void RecyclingList::scrollToCentre(const QUuid& key)
{
    const int index = indexOf(key);
    if (index < 0) return;
    ++m_programmaticScroll;
    // Row 10 at pitch and height 40, without padding, in a view 400 high: 400 + 20 - 200 = 220.
    // The bar itself holds the value within its range near the ends.
    verticalScrollBar()->setValue(rowTop(index) + m_rowHeight / 2 - viewport()->height() / 2);
    --m_programmaticScroll;
}

std::optional<QUuid> RecyclingList::centreKey() const
{
    if (m_keys.isEmpty()) return std::nullopt;
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2 - m_padding.top();
    // A middle in the space below a row counts for that row.
    const int index = std::clamp(middle / pitch(), 0, int(m_keys.size()) - 1);
    return m_keys[index];
}

void RecyclingList::ensureVisible(int index)
{
    const int top = rowTop(index);
    const int value = verticalScrollBar()->value();
    const int height = viewport()->height();
    // Scrolls the least that shows the whole row, and not at all if it shows already. In a view
    // 400 high at 100, a row of 40 at 500 ends at 540, past 500, so the value becomes 140.
    if (top < value) verticalScrollBar()->setValue(top);
    else if (top + m_rowHeight > value + height) verticalScrollBar()->setValue(top + m_rowHeight - height);
}

void RecyclingList::layoutRows(bool rebindAll)
{
    const int scroll = verticalScrollBar()->value();
    const int height = viewport()->height();
    const int count = int(m_keys.size());
    int first = 0;
    // A last before the first is the empty span: with no keys or no height, the loop below places
    // nothing.
    int last = -1;
    if (count > 0 && height > 0) {
        // Rows cut by an edge count as in view. With pitch 45, no padding, scroll 100 and height
        // 200, the span is 100 / 45 = 2 to 300 / 45 = 6.
        first = std::clamp((scroll - m_padding.top()) / pitch(), 0, count - 1);
        last = std::clamp((scroll + height - m_padding.top()) / pitch(), 0, count - 1);
    }
    // Without a current row, the first row in view is the Tab stop.
    int currentIndex = m_current ? indexOf(*m_current) : -1;
    if (currentIndex < 0 && last >= first) currentIndex = first;

    // Rows that leave the view go to the spares; the current row stays, for the Tab key and the focus.
    for (auto made = m_made.begin(); made != m_made.end();) {
        // A key that has left the list gives -1, which frees its widget.
        const int index = m_indexes.value(made.key(), -1);
        const bool needed = index >= 0 && ((index >= first && index <= last) || index == currentIndex);
        if (needed) {
            ++made;
            continue;
        }
        m_spare.append(made.value());
        made = m_made.erase(made);
    }
    const int width = std::max(0,
                               std::min(viewport()->width() - m_padding.left() - m_padding.right(), m_maximumRowWidth));
    const auto place = [&](int index, int y) {
        const QUuid& key = m_keys[index];
        QWidget* row = m_made.value(key);
        bool fresh = false;
        if (!row) {
            if (!m_spare.isEmpty()) {
                row = m_spare.takeLast();
            } else {
                row = m_makeRow(viewport());
                // Once for each widget made: it keeps the filter while it is spare and under its
                // next key.
                row->installEventFilter(this);
            }
            m_made.insert(key, row);
            fresh = true;
        }
        // A widget that kept its key still shows its record, so plain scrolling only moves it.
        if (fresh || rebindAll) m_bindRow(row, index);
        // Only one row accepts Tab, which makes the list a single Tab stop; the others take the
        // focus by click.
        row->setFocusPolicy(index == currentIndex ? Qt::StrongFocus : Qt::ClickFocus);
        row->setGeometry(m_padding.left(), y, width, m_rowHeight);
        row->show();
    };
    for (int index = first; index <= last; ++index) place(index, rowTop(index) - scroll);
    if (currentIndex >= 0 && (currentIndex < first || currentIndex > last)) {
        // Just out of view, above or below, where it is clipped.
        place(currentIndex, currentIndex < first ? -m_rowHeight - 1 : height + 1);
    }
    // Hidden last, so that a widget freed and used again in the same pass is not hidden in
    // between.
    for (QWidget* spare : std::as_const(m_spare)) spare->hide();
}

void RecyclingList::moveFocus(int index)
{
    if (m_keys.isEmpty()) return;
    // Clamped, so Up on the first row and Down on the last stay there, and the move is still
    // announced.
    const QUuid key = m_keys[std::clamp(index, 0, int(m_keys.size()) - 1)];
    focusRow(key);
    emit keyboardMoved(key);
}

bool RecyclingList::eventFilter(QObject* watched, QEvent* event)
{
    auto* row = qobject_cast<QWidget*>(watched);
    if (!row || row->parentWidget() != viewport()) return QAbstractScrollArea::eventFilter(watched, event);
    // A spare row has no entry here and gives a null key; unless the list holds that key, its
    // events pass on untouched.
    const QUuid key = m_made.key(row);
    const int index = indexOf(key);
    if (event->type() == QEvent::FocusIn && index >= 0) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (m_current != key) {
            m_current = key;
            layoutRows(false);
        }
        // Tab can land on the current row while it is parked out of view, so it is scrolled in. A
        // click leaves the scroll position alone.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            ensureVisible(index);
            layoutRows(false);
        }
    } else if (event->type() == QEvent::KeyPress && index >= 0) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Whole pitches in the view: 400 / 45 = 8 rows. At least one, so the page keys still move
        // in a view lower than a row.
        const int rowsPerPage = std::max(1, viewport()->height() / pitch());
        switch (key->key()) {
        case Qt::Key_Up: moveFocus(index - 1); return true;
        case Qt::Key_Down: moveFocus(index + 1); return true;
        case Qt::Key_PageUp: moveFocus(index - rowsPerPage); return true;
        case Qt::Key_PageDown: moveFocus(index + rowsPerPage); return true;
        case Qt::Key_Home: moveFocus(0); return true;
        case Qt::Key_End: moveFocus(int(m_keys.size()) - 1); return true;
        default: break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void RecyclingList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutRows(false);
    // Sent last, so that a receiver finds the range and the rows already fitted to the new size.
    emit viewResized();
}

void RecyclingList::scrollContentsBy(int, int)
{
    // Rows are placed from the bar's value, not shifted by the distance scrolled, so laying out
    // twice does no harm.
    layoutRows(false);
}

}  // namespace zoduze
