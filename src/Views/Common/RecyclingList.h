#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QUuid>

#include <functional>
#include <optional>

namespace zoduze {

// A vertical list of rows of one height that makes row widgets only for the rows in view and reuses them as
// it scrolls, so a list of ten thousand records costs a screenful of widgets. Rows are identified by a key
// (the record's id): a key that stays in the list keeps its widget, and with it the keyboard focus.
//
// The list is one Tab stop: its current row, or the first row in view while none is current. That row always
// has a widget, placed just out of view when it is scrolled away, so Tab reaches it and the list scrolls it back. The arrow keys, Page Up, Page Down, Home and
// End move the focus from row to row and announce the move (`keyboardMoved`).
class RecyclingList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Makes an empty row under `parent`; binds a row to the record at `index`.
    using MakeRow = std::function<QWidget*(QWidget* parent)>;
    using BindRow = std::function<void(QWidget* row, int index)>;

    RecyclingList(MakeRow makeRow, BindRow bindRow, QWidget* parent = nullptr);

    // Each row's height and the space between two rows.
    void setRowMetrics(int rowHeight, int spacing);
    // Space around the rows inside the scrolled area, and the widest a row grows (left-aligned beyond it).
    void setPadding(QMargins padding);
    void setMaximumRowWidth(int width);

    // The rows, in order. Every row in view is bound again, because the records behind the keys may have
    // changed.
    void setKeys(QList<QUuid> keys);
    // More rows after those there are: only rows that come into view are made or bound.
    void appendKeys(const QList<QUuid>& keys);
    const QList<QUuid>& keys() const { return m_keys; }
    int indexOf(const QUuid& key) const { return m_indexes.value(key, -1); }
    // Binds the rows in view again, for records that changed without a change of keys.
    void rebind();

    // The widget showing `key`, or nullptr while it has none.
    QWidget* rowWidget(const QUuid& key) const { return m_made.value(key); }
    // The row widgets in use (in view, and the current row), in list order.
    QList<QWidget*> rowWidgets() const;

    // The row that is the list's Tab stop.
    std::optional<QUuid> currentKey() const { return m_current; }
    void setCurrentKey(std::optional<QUuid> key);
    // Makes `key` current, scrolls it into view and gives it the keyboard focus.
    void focusRow(const QUuid& key);

    // Scrolls so that the middle of `key`'s row is at the middle of the view, as far as the ends allow.
    void scrollToCentre(const QUuid& key);
    // The key of the row at the middle of the view (the nearest row in the space between two).
    std::optional<QUuid> centreKey() const;

    // The vertical position of the top of the row at `index` in the scrolled area.
    int rowTop(int index) const;

signals:
    // The person scrolled (with the wheel, the scroll bar or the keys); not sent for `scrollToCentre`.
    void userScrolled();
    // The keyboard moved the focus to `key`.
    void keyboardMoved(const QUuid& key);
    // The view took a new size and laid its rows out for it.
    void viewResized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollRange();
    void layoutRows(bool rebindAll);
    void ensureVisible(int index);
    void moveFocus(int index);
    int contentHeight() const;
    int pitch() const { return m_rowHeight + m_spacing; }

    MakeRow m_makeRow;
    BindRow m_bindRow;
    int m_rowHeight = 40;
    int m_spacing = 0;
    int m_maximumRowWidth = QWIDGETSIZE_MAX;
    QMargins m_padding;
    QList<QUuid> m_keys;
    QHash<QUuid, int> m_indexes;
    QHash<QUuid, QWidget*> m_made;
    QList<QWidget*> m_spare;
    std::optional<QUuid> m_current;
    int m_programmaticScroll = 0;
};

}  // namespace zoduze
