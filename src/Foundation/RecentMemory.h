#pragma once

#include <QList>

#include <optional>
#include <utility>

namespace zoduze {

// What a store keeps of the few items it used last (a save's memory of the songs saved last): the latest last, the
// oldest let go once `capacity` are kept. Taken out while in use, so that what failed half-way is not kept.
template <typename Key, typename Value>
class RecentMemory {
public:
    explicit RecentMemory(qsizetype capacity)
        : m_capacity(capacity)
    {
    }

    // What is kept for `key`, taken out; none when nothing is.
    std::optional<Value> take(const Key& key)
    {
        for (auto each = m_kept.begin(); each != m_kept.end(); ++each) {
            if (each->first != key) continue;
            std::optional<Value> value(std::move(each->second));
            m_kept.erase(each);
            return value;
        }
        return std::nullopt;
    }

    // Keeps `value` for `key` as the latest, in place of what was kept for it.
    void keep(const Key& key, Value value)
    {
        take(key);
        if (m_kept.size() >= m_capacity) m_kept.removeFirst();
        m_kept.append({key, std::move(value)});
    }

private:
    qsizetype m_capacity;
    QList<std::pair<Key, Value>> m_kept;
};

}  // namespace zoduze
