#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

class QBoxLayout;
class QLayout;

namespace zoduze {

// How a view follows its model. A view never connects to a model's signal by hand: it binds a value with
// `bind`, reacts to an announcement with `bindEvent`, and shows a list of records with a `KeyedList` bound by
// `bindList`. Every binding ends with the view.

// Applies a model value to a view at once and again on each change signal.
template <typename Model, typename Signal, typename Apply>
QMetaObject::Connection bind(Model* model, Signal signal, QObject* view, Apply&& apply)
{
    apply();
    return QObject::connect(model, signal, view, std::forward<Apply>(apply));
}

// Applies what a view shows of several model values at once, and again when any of them changes.
template <typename Model, typename Apply>
void bind(Model* model, std::initializer_list<void (Model::*)()> changes, QObject* view, const Apply& apply)
{
    apply();
    for (const auto change : changes) QObject::connect(model, change, view, apply);
}

// Runs `handler` on each announcement of `signal`, with its arguments; not at once, since an announcement (a
// failure, a finished operation) has no value standing before it is made.
template <typename Model, typename Signal, typename Handler>
QMetaObject::Connection bindEvent(Model* model, Signal signal, QObject* view, Handler&& handler)
{
    return QObject::connect(model, signal, view, std::forward<Handler>(handler));
}

namespace internal {

// Where a keyed list's rows stand: `arrange` puts the rows in the given order into `layout` (a row already in
// it stays the same widget), and a row let go of leaves `layout`.
struct KeyedRowPlacement {
    QLayout* layout = nullptr;
    std::function<void(const QList<QWidget*>& rows)> arrange;
};

// Rows from `firstIndex` of a box layout on, one after another.
KeyedRowPlacement boxPlacement(QBoxLayout* layout, int firstIndex);

// Puts `rows` where they belong and shows the new ones, then lets go of `gone`: a row that held the focus hands it to the row that
// now stands in its place (the next one, else the one before, else the layout's widget), so the keyboard
// stays in the list; a gone row is hidden at once and deleted once control is back in the event loop.
void placeKeyedRows(const KeyedRowPlacement& placement, const QList<QWidget*>& previous, const QList<QWidget*>& rows,
                    const QList<QWidget*>& gone);

}  // namespace internal

// A list of rows, one per record, each known by its record's key. `sync` makes a row for a new key, updates
// the row of a key that stays (the same widget, so its focus, caret, selection and scroll stay with it), puts
// the rows in the records' order and lets go of the rows whose key is gone. A second record with a key
// already in the list is left out.
template <typename Item, typename Row, typename Key>
class KeyedList {
public:
    struct Rows {
        // The record's key: equal for the same record across changes.
        std::function<Key(const Item&)> key;
        // A new row for the record, shown from its record already.
        std::function<Row*(const Item&)> make;
        // Shows the record's new state in its row; none when a row never changes.
        std::function<void(Row&, const Item&)> update;
    };

    // The rows go into `layout` from `firstIndex` on.
    KeyedList(QBoxLayout* layout, int firstIndex, Rows rows)
        : KeyedList(internal::boxPlacement(layout, firstIndex), std::move(rows))
    {
    }
    KeyedList(internal::KeyedRowPlacement placement, Rows rows)
        : m_placement(std::move(placement))
        , m_rows(std::move(rows))
    {
    }

    // A sync asked for while one runs (from a row's `make` or `update`) runs once that one has ended, with the
    // records of the last such call: the rows never see two lists at once.
    void sync(const QList<Item>& items)
    {
        if (m_syncing) {
            m_pending = items;
            return;
        }
        m_syncing = true;
        struct Ending {
            bool& syncing;
            ~Ending() { syncing = false; }
        } ending{m_syncing};
        syncNow(items);
        while (m_pending) {
            const QList<Item> next = std::move(*m_pending);
            m_pending.reset();
            syncNow(next);
        }
    }

    Row* row(const Key& key) const { return m_byKey.value(key).data(); }
    // In the records' order.
    QList<Row*> rows() const
    {
        QList<Row*> rows;
        for (const QPointer<Row>& row : m_ordered)
            if (row) rows.append(row.data());
        return rows;
    }
    qsizetype count() const { return m_ordered.size(); }
    bool isEmpty() const { return m_ordered.isEmpty(); }

private:
    void syncNow(const QList<Item>& items)
    {
        QHash<Key, QPointer<Row>> previousByKey = std::exchange(m_byKey, {});
        QList<QWidget*> previous;
        previous.reserve(m_ordered.size());
        for (const QPointer<Row>& row : std::as_const(m_ordered))
            if (row) previous.append(row.data());
        QList<QPointer<Row>> ordered;
        ordered.reserve(items.size());
        m_byKey.reserve(items.size());
        for (const Item& item : items) {
            const Key key = m_rows.key(item);
            if (m_byKey.contains(key)) continue;
            Row* row = previousByKey.take(key).data();
            if (!row) row = m_rows.make(item);
            else if (m_rows.update) m_rows.update(*row, item);
            m_byKey.insert(key, row);
            ordered.append(row);
        }
        QList<QWidget*> gone;
        for (const QPointer<Row>& row : std::as_const(previousByKey))
            if (row) gone.append(row.data());
        QList<QWidget*> rows;
        rows.reserve(ordered.size());
        for (const QPointer<Row>& row : std::as_const(ordered)) rows.append(row.data());
        m_ordered = std::move(ordered);
        internal::placeKeyedRows(m_placement, previous, rows, gone);
    }

    internal::KeyedRowPlacement m_placement;
    Rows m_rows;
    QHash<Key, QPointer<Row>> m_byKey;
    QList<QPointer<Row>> m_ordered;
    bool m_syncing = false;
    std::optional<QList<Item>> m_pending;
};

// Shows `items()` in `list` at once and again on each change signal.
template <typename Model, typename Signal, typename Items, typename Item, typename Row, typename Key>
QMetaObject::Connection bindList(Model* model, Signal signal, QObject* view, KeyedList<Item, Row, Key>& list,
                                 Items items)
{
    return bind(model, signal, view, [&list, items = std::move(items)] { list.sync(items()); });
}

}  // namespace zoduze
