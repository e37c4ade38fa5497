#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"

#include <QHashFunctions>

namespace zoduze {

enum class SongLineChangeKind { unchanged, added, removed, changed };

template <>
struct EnumTexts<SongLineChangeKind> {
    static constexpr std::array names{"unchanged", "added", "removed", "changed"};
};

inline size_t qHash(SongLineChangeKind value, size_t seed = 0) noexcept
{
    return ::qHash(int(value), seed);
}

// One line as it stands in two documents; a side is absent when the line is not in that document.
struct SongLineComparison {
    QUuid lineID;
    std::optional<QString> beforeSectionLabel;
    std::optional<QString> afterSectionLabel;
    std::optional<QString> beforeText;  // inline-chord text
    std::optional<QString> afterText;
    SongLineChangeKind kind = SongLineChangeKind::unchanged;

    QUuid id() const { return lineID; }

    friend bool operator==(const SongLineComparison&, const SongLineComparison&);
};

struct SongComparison {
    long long added = 0;
    long long removed = 0;
    long long changed = 0;
    long long unchanged = 0;

    friend bool operator==(const SongComparison&, const SongComparison&) = default;
};
}  // namespace zoduze
