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
//
// A view holds its lists as plain members: one whose layout the view builds in its constructor's body is placed
// there, with `place`, before its first sync. A list of a model's records follows the model through `bindList`;
// a view syncs a list itself only for records it holds or derives itself (a search's matches, the take handed
// to a card, the chords near the caret) and for its own choices that its rows show.
//
// Three lists of rows do not use it, each because it makes rows only for the part of it in view, where a keyed
// list keeps a row for every key as long as the view (`syncSome` only puts the making off).
//
// The library's songs and ideas stand in a `RecyclingList` (src/Views/Library): up to 100,000 rows of one height,
// where a keyed list's widget for each record, and its layout, would cost every record what a screenful costs.
// A row widget there shows whichever record scrolls under it, and the list is one Tab stop that the arrow keys
// walk from row to row.
//
// The recording recovery sheet (RecordingRecoverySheet) lists up to ten thousand leftover recordings as the
// items of a list widget, one item each, which give the list its height; an item has its row widget (a panel and
// its buttons, each a Tab stop) only while it is near the view.
//
// And the manuscript page (ManuscriptEditorView's blocks and ManuscriptSectionView's lines). A section stands as
// its estimated height until the page scrolls to it, makes its line rows then and drops them again once scrolled
// well past. Its blocks are of two kinds, and the page chains Tab itself through sections not made yet, one stop
// each, where a keyed list walks the window's whole focus chain after a move. And each keystroke shows the whole
// song again: the page looks each block up once and touches its layout only where a block moved, where a sync
// builds its key table and its sets over every row, on every key of a 2,000-line song.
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
        // With an `update` that shows a whole record: a row whose record left the list shows, through `update`,
        // a record that came in, in place of being deleted while a new row is made. A list whose records all
        // change at once (another section's lines) then neither makes nor lays out any row again. The row keeps
        // the keyboard focus it holds.
        bool recycles = false;
    };

    // A list with no place yet: `place` gives it one before its first sync.
    KeyedList() = default;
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
    KeyedList(const KeyedList&) = delete;
    KeyedList& operator=(const KeyedList&) = delete;

    // Gives a list made with no place its place and rows, once.
    void place(QBoxLayout* layout, int firstIndex, Rows rows)
    {
        place(internal::boxPlacement(layout, firstIndex), std::move(rows));
    }
    void place(internal::KeyedRowPlacement placement, Rows rows)
    {
        Q_ASSERT(!m_placement.layout);
        m_placement = std::move(placement);
        m_rows = std::move(rows);
    }

    // A sync asked for while one runs (from a row's `make` or `update`) runs once that one has ended, with the
    // records of the last such call: the rows never see two lists at once.
    void sync(const QList<Item>& items) { syncSome(items, {}); }

    // The same, making new rows only while `makeMore` allows, asked before each: a record it refuses is left
    // out until a later sync makes its row, and the rows already made keep their places around it. True when
    // records were left out. A view spreads the making of a long list over turns of the event loop this way,
    // so that no turn holds the window for long.
    bool syncSome(const QList<Item>& items, std::function<bool()> makeMore)
    {
        Q_ASSERT(m_placement.layout);
        if (m_syncing) {
            m_pending = Pending{items, std::move(makeMore)};
            return false;
        }
        m_syncing = true;
        struct Ending {
            bool& syncing;
            ~Ending() { syncing = false; }
        } ending{m_syncing};
        bool leftOut = syncNow(items, makeMore);
        while (m_pending) {
            const Pending next = std::move(*m_pending);
            m_pending.reset();
            leftOut = syncNow(next.items, next.makeMore);
        }
        return leftOut;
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
    struct Pending {
        QList<Item> items;
        std::function<bool()> makeMore;
    };

    bool syncNow(const QList<Item>& items, const std::function<bool()>& makeMore)
    {
        bool leftOut = false;
        QHash<Key, QPointer<Row>> previousByKey = std::exchange(m_byKey, {});
        QList<QWidget*> previous;
        previous.reserve(m_ordered.size());
        for (const QPointer<Row>& row : std::as_const(m_ordered))
            if (row) previous.append(row.data());
        QList<QPointer<Row>> ordered;
        ordered.reserve(items.size());
        m_byKey.reserve(items.size());
        // The rows of the records that left, in their order, for the records that came in.
        QList<QPointer<Row>> spare;
        if (m_rows.recycles && m_rows.update) {
            QSet<Key> coming;
            for (const Item& item : items) coming.insert(m_rows.key(item));
            QHash<const Row*, Key> keyOf;
            for (auto it = previousByKey.cbegin(); it != previousByKey.cend(); ++it)
                if (it.value()) keyOf.insert(it.value().data(), it.key());
            for (const QPointer<Row>& row : std::as_const(m_ordered)) {
                if (!row || !keyOf.contains(row.data())) continue;
                const Key key = keyOf.value(row.data());
                if (!coming.contains(key)) spare.append(previousByKey.take(key));
            }
        }
        for (const Item& item : items) {
            const Key key = m_rows.key(item);
            if (m_byKey.contains(key)) continue;
            Row* row = previousByKey.take(key).data();
            if (!row && !spare.isEmpty()) row = spare.takeFirst().data();
            if (row) {
                if (m_rows.update) m_rows.update(*row, item);
            } else if (makeMore && !makeMore()) {
                leftOut = true;
                continue;
            } else {
                row = m_rows.make(item);
            }
            m_byKey.insert(key, row);
            ordered.append(row);
        }
        QList<QWidget*> gone;
        for (const QPointer<Row>& row : std::as_const(previousByKey))
            if (row) gone.append(row.data());
        for (const QPointer<Row>& row : std::as_const(spare))
            if (row) gone.append(row.data());
        QList<QWidget*> rows;
        rows.reserve(ordered.size());
        for (const QPointer<Row>& row : std::as_const(ordered)) rows.append(row.data());
        m_ordered = std::move(ordered);
        internal::placeKeyedRows(m_placement, previous, rows, gone);
        return leftOut;
    }

    internal::KeyedRowPlacement m_placement;
    Rows m_rows;
    QHash<Key, QPointer<Row>> m_byKey;
    QList<QPointer<Row>> m_ordered;
    bool m_syncing = false;
    std::optional<Pending> m_pending;
};

// Shows `items()` in `list` at once and again on each change signal. What a view does after its list follows
// (a count, an empty state, Tab's order past the list) is bound after it to the same signals, and runs after it.
template <typename Model, typename Signal, typename Items, typename Item, typename Row, typename Key>
QMetaObject::Connection bindList(Model* model, Signal signal, QObject* view, KeyedList<Item, Row, Key>& list,
                                 Items items)
{
    return bind(model, signal, view, [&list, items = std::move(items)] { list.sync(items()); });
}

// The same, again on any of several change signals.
template <typename Model, typename Items, typename Item, typename Row, typename Key>
void bindList(Model* model, std::initializer_list<void (Model::*)()> changes, QObject* view,
              KeyedList<Item, Row, Key>& list, Items items)
{
    const auto follow = [&list, items = std::move(items)] { list.sync(items()); };
    follow();
    for (const auto change : changes) QObject::connect(model, change, view, follow);
}

}  // namespace zoduze
