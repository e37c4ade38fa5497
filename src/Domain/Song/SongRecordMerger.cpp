#include "Domain/Song/SongRecordMerger.h"

#include "Domain/Coding/Json.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentMerger.h"

#include <algorithm>

namespace zoduze::SongRecordMerger {

namespace {

template <typename T>
T carried(const T& base, const T& local, const T& remote)
{
    // With base A, local A and remote B the result is B; with local C it is C, even though the
    // remote side changed the field too.
    return local == base ? remote : local;
}

// Items keyed by id: the remote list, with the items the local side added or changed since `base` put in
// place (or appended) and the ones it removed taken out.
template <typename Item>
std::optional<QList<Item>> carriedItems(const std::optional<QList<Item>>& base, const std::optional<QList<Item>>& local,
                                        const std::optional<QList<Item>>& remote)
{
    // If only one side changed the list, that side is taken whole, with its order and its absent
    // or empty state. The merge below is for lists that both changed.
    if (local == base) return remote;
    if (remote == base) return local;
    const QList<Item> baseItems = base.value_or(QList<Item>{});
    const QList<Item> localItems = local.value_or(QList<Item>{});
    // Base [A, B], local [A, C] and remote [A, B, D] start as [A, B, D]; C is appended, then B is
    // taken out, which leaves [A, D, C].
    QList<Item> merged = remote.value_or(QList<Item>{});
    const auto find = [](const QList<Item>& items, const QUuid& id) {
        return std::find_if(items.cbegin(), items.cend(), [&](const Item& item) { return item.id == id; });
    };
    for (const Item& item : localItems) {
        const auto before = find(baseItems, item.id);
        // An item the local side left alone is skipped, so a remote change or removal of it
        // stands.
        if (before != baseItems.cend() && *before == item) continue;
        const auto there = std::find_if(merged.begin(), merged.end(), [&](const Item& m) { return m.id == item.id; });
        // A locally changed item replaces the remote version, and comes back at the end if the
        // remote side had removed it.
        if (there != merged.end()) *there = item;
        else merged.append(item);
    }
    // An item the local side removed goes even if the remote side had changed it.
    for (const Item& item : baseItems) {
        if (find(localItems, item.id) == localItems.cend())
            merged.removeIf([&](const Item& m) { return m.id == item.id; });
    }
    // An absent remote list stays absent when nothing was added to it, but a present one that was
    // emptied remains present and empty.
    if (merged.isEmpty() && !remote) return std::nullopt;
    return merged;
}

// Whether both sides changed a field differently since the base; without one, whether they differ.
template <typename T, typename Same>
bool bothChanged(const std::optional<T>& base, const T& local, const T& remote, Same same)
{
    // Both sides making the same change is no conflict. From base A, local B and remote C
    // conflict, while local B and remote A do not.
    if (same(local, remote)) return false;
    return !base || (!same(local, *base) && !same(remote, *base));
}

QString tagsText(const QStringList& tags)
{
    return QString::fromUtf8(Json::write(toJson(QList<QString>(tags))));
}

}  // namespace

// Fixed values, not generated ones, so that a field is marked by the same id in every run.
const QUuid statusField = QUuid::fromString(QStringLiteral("7F3C1A52-8E0B-4C36-9D2A-5B1E6A0C4F17"));
const QUuid tagsField = QUuid::fromString(QStringLiteral("2D9B6E04-3A7F-4B18-8C51-E4F0A9D3726B"));

QList<MergeConflict> fieldConflicts(const std::optional<SongRecord>& base, const SongRecord& local,
                                    const SongRecord& remote)
{
    QList<MergeConflict> conflicts;
    const auto conflict = [&](std::optional<QUuid> field, QString localText, QString remoteText) {
        conflicts.append(MergeConflict{Text::newUuid(), MergeConflictKind::metadata, local.id, field,
                                       std::move(localText), std::move(remoteText)});
    };
    const auto sameText = [](const QString& a, const QString& b) { return Text::canonicallyEqual(a, b); };
    const auto equal = [](const auto& a, const auto& b) { return a == b; };
    const auto sameTags = [&](const QStringList& a, const QStringList& b) {
        // Compared position by position: the same tags in another order count as a change. The
        // sizes are tested first because std::equal with three iterators reads as far into the
        // second list as the first one is long.
        return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin(), sameText);
    };
    if (bothChanged(base ? std::optional(base->title) : std::nullopt, local.title, remote.title, sameText))
        conflict(std::nullopt, local.title, remote.title);
    if (bothChanged(base ? std::optional(base->status) : std::nullopt, local.status, remote.status, equal))
        conflict(statusField, rawValue(local.status), rawValue(remote.status));
    if (bothChanged(base ? std::optional(base->tags) : std::nullopt, local.tags, remote.tags, sameTags))
        conflict(tagsField, tagsText(local.tags), tagsText(remote.tags));
    return conflicts;
}

SongRecord unknownBase(SongRecord remote)
{
    // A new song's properties, so that a property both sides set differently is a conflict too.
    remote.document = ZoduzeSongDocumentV1::blank();
    // With no blocks in the base, no line can look as if one side had removed it.
    remote.document.blocks.clear();
    remote.decisionNotes.reset();
    remote.attachedIdeas.reset();
    remote.songwritingSessions.reset();
    return remote;
}

SongRecordMergeOutcome rebase(const SongRecord& base, const SongRecord& local, const SongRecord& remote)
{
    // Copying the remote record settles the fields not set below, among them id, owner, role,
    // creation date and revision.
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
    // The later of the two times is kept, so merging never moves a song back in time.
    song.updatedAt = std::max(local.updatedAt, remote.updatedAt);
    song.lastOpenedAt = std::max(local.lastOpenedAt, remote.lastOpenedAt);
    // The document is still the remote one here, which is right when the local side did not touch
    // it.
    if (local.document == base.document) return outcome;
    // Only the local side changed the document, so it is taken whole and no three-way merge is
    // needed.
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
