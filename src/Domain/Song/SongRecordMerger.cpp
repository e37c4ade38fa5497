#include "Domain/Song/SongRecordMerger.h"

#include "Domain/Song/SongDocumentMerger.h"

#include <algorithm>

namespace zoduze::SongRecordMerger {

namespace {

template <typename T>
T carried(const T& base, const T& local, const T& remote)
{
    return local == base ? remote : local;
}

// Items keyed by id: the remote list, with the items the local side added or changed since `base` put in
// place (or appended) and the ones it removed taken out.
template <typename Item>
std::optional<QList<Item>> carriedItems(const std::optional<QList<Item>>& base, const std::optional<QList<Item>>& local,
                                        const std::optional<QList<Item>>& remote)
{
    if (local == base) return remote;
    if (remote == base) return local;
    const QList<Item> baseItems = base.value_or(QList<Item>{});
    const QList<Item> localItems = local.value_or(QList<Item>{});
    QList<Item> merged = remote.value_or(QList<Item>{});
    const auto find = [](const QList<Item>& items, const QUuid& id) {
        return std::find_if(items.cbegin(), items.cend(), [&](const Item& item) { return item.id == id; });
    };
    for (const Item& item : localItems) {
        const auto before = find(baseItems, item.id);
        if (before != baseItems.cend() && *before == item) continue;
        const auto there = std::find_if(merged.begin(), merged.end(), [&](const Item& m) { return m.id == item.id; });
        if (there != merged.end()) *there = item;
        else merged.append(item);
    }
    for (const Item& item : baseItems) {
        if (find(localItems, item.id) == localItems.cend())
            merged.removeIf([&](const Item& m) { return m.id == item.id; });
    }
    if (merged.isEmpty() && !remote) return std::nullopt;
    return merged;
}

}  // namespace

SongRecord unknownBase(SongRecord remote)
{
    // A new song's properties, so that a property both sides set differently is a conflict too.
    remote.document = ZoduzeSongDocumentV1::blank();
    remote.document.blocks.clear();
    remote.decisionNotes.reset();
    remote.attachedIdeas.reset();
    remote.songwritingSessions.reset();
    return remote;
}

SongRecordMergeOutcome rebase(const SongRecord& base, const SongRecord& local, const SongRecord& remote)
{
    SongRecordMergeOutcome outcome{remote, {}};
    SongRecord& song = outcome.song;
    song.title = carried(base.title, local.title, remote.title);
    song.status = carried(base.status, local.status, remote.status);
    song.tags = carried(base.tags, local.tags, remote.tags);
    song.provenance = carried(base.provenance, local.provenance, remote.provenance);
    song.decisionNotes = carriedItems(base.decisionNotes, local.decisionNotes, remote.decisionNotes);
    song.attachedIdeas = carriedItems(base.attachedIdeas, local.attachedIdeas, remote.attachedIdeas);
    song.songwritingSessions = carriedItems(base.songwritingSessions, local.songwritingSessions,
                                            remote.songwritingSessions);
    song.updatedAt = std::max(local.updatedAt, remote.updatedAt);
    song.lastOpenedAt = std::max(local.lastOpenedAt, remote.lastOpenedAt);
    if (local.document == base.document) return outcome;
    if (remote.document == base.document) {
        song.document = local.document;
        return outcome;
    }
    DocumentMergeOutcome merged = SongDocumentMerger::merge(base.document, local.document, remote.document);
    song.document = std::move(merged.document);
    outcome.conflicts = std::move(merged.conflicts);
    return outcome;
}

}  // namespace zoduze::SongRecordMerger
