#include "Domain/Song/SongAdoption.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentMerger.h"
#include "Domain/Song/SongRecordMerger.h"

#include <QSet>

#include <algorithm>

namespace zoduze {

std::optional<QUuid> SongSaveMark::head() const
{
    return history.isEmpty() ? std::nullopt : std::optional(history.first());
}

QList<QUuid> SongSaveMark::bounded(QList<QUuid> history)
{
    if (history.size() > historyLength) history.resize(historyLength);
    return history;
}

namespace {

// Whether two records of a song hold the same writing, whatever revision, times and role they carry.
bool holdSameWriting(SongRecord record, const SongRecord& other)
{
    record.revision = other.revision;
    record.updatedAt = other.updatedAt;
    record.lastOpenedAt = other.lastOpenedAt;
    record.currentRole = other.currentRole;
    return record == other;
}

// Two digests of one save that both are known and differ: the copy holds something else than that save did.
bool digestsDiffer(const QString& known, const QString& found)
{
    return !known.isEmpty() && !found.isEmpty() && known != found;
}

// The song of the held song's save `stamp`, where it is still known.
std::optional<SavedSong> savedSongOf(const HeldSong& held, const QUuid& stamp)
{
    return held.savedSong ? held.savedSong(stamp) : std::nullopt;
}

// How the arriving copy stands to the held song by the saves each comes from: the same save, a later or an
// earlier one, apart, or forged where the copy names a save whose digest it does not have; unknown while either
// history is empty. `lastSaved` is the held song's last save, `arrivingSaves` the copy's history as a set.
SongDescent descentOf(const HeldSong& held, const ArrivingSong& arriving, const std::optional<SavedSong>& lastSaved,
                      const QSet<QUuid>& arrivingSaves)
{
    const QList<QUuid>& heldHistory = held.lastSave.history;
    const QList<QUuid>& arrivingHistory = arriving.mark.history;
    if (heldHistory.isEmpty() || arrivingHistory.isEmpty()) return SongDescent::unknown;
    const QUuid heldHead = heldHistory.first();
    const QUuid arrivingHead = arrivingHistory.first();
    if (arrivingHead == heldHead) {
        const QString known = !held.lastSave.digest.isEmpty() ? held.lastSave.digest
            : lastSaved                                       ? lastSaved->digest
                                                              : QString();
        return digestsDiffer(known, arriving.mark.digest) ? SongDescent::forged : SongDescent::same;
    }
    if (arrivingSaves.contains(heldHead)) return SongDescent::newer;
    const QSet<QUuid> heldSaves(heldHistory.cbegin(), heldHistory.cend());
    if (heldSaves.contains(arrivingHead)) {
        const std::optional<SavedSong> saved = savedSongOf(held, arrivingHead);
        return saved && digestsDiffer(saved->digest, arriving.mark.digest) ? SongDescent::forged : SongDescent::older;
    }
    return SongDescent::apart;
}

}  // namespace

SongAdoption SongAdoption::decide(const std::optional<HeldSong>& held, const ArrivingSong& arriving,
                                  const QDateTime& now)
{
    SongAdoption adoption;
    adoption.m_arriving = arriving;
    const auto take = [&](SongDescent descent) {
        adoption.m_descent = descent;
        adoption.m_song = arriving.song;
        adoption.m_takesArrivingSong = true;
        return adoption;
    };
    if (!held) return take(SongDescent::notHeld);

    const SongRecord& heldSong = held->song;
    const QList<QUuid>& heldHistory = held->lastSave.history;
    const QList<QUuid>& arrivingHistory = arriving.mark.history;
    const auto savedSong = [&](const QUuid& stamp) { return savedSongOf(*held, stamp); };
    const std::optional<SavedSong> lastSaved = heldHistory.isEmpty() ? std::nullopt : savedSong(heldHistory.first());
    // The held song went on beyond its last save: edits not written yet, a save that could not reach the package,
    // or a last save whose song is not known.
    const bool heldGoesOn = !lastSaved || !holdSameWriting(heldSong, lastSaved->song);

    // Each history is looked up in as a set, so that telling the descent stays linear however long they are.
    const QSet<QUuid> arrivingSaves(arrivingHistory.cbegin(), arrivingHistory.cend());
    const SongDescent descent = descentOf(*held, arriving, lastSaved, arrivingSaves);
    adoption.m_descent = descent;

    const auto keepHeld = [&] {
        adoption.m_song = heldSong;
        adoption.m_song.revision = std::max(heldSong.revision, arriving.song.revision);
        adoption.m_writesBack = true;
        return adoption;
    };
    const auto draftOf = [&](ZoduzeSongDocumentV1 local, ZoduzeSongDocumentV1 remote, QList<MergeConflict> conflicts) {
        adoption.m_draft = ConflictDraft{
            Text::newUuid(),      heldSong.id, arriving.song.revision, std::move(local), std::move(remote),
            std::move(conflicts), now};
    };
    // Both sides' changes since `base` (none known: every line either side holds). Both sides of the draft hold
    // every change that did not clash; they differ only where one did, each as that side had it (a section the
    // other side deleted is missing from its side).
    const auto merge = [&](const std::optional<SongRecord>& base) {
        const SongRecord from = base.value_or(SongRecordMerger::unknownBase(arriving.song));
        const bool heldStays = held->shown;
        SongRecordMergeOutcome merged = heldStays ? SongRecordMerger::rebase(from, heldSong, arriving.song)
                                                  : SongRecordMerger::rebase(from, arriving.song, heldSong);
        merged.conflicts.append(SongRecordMerger::fieldConflicts(base, heldSong, arriving.song));
        // Revisions only go up: the next save writes after the highest either side reached.
        merged.song.revision = std::max(heldSong.revision, arriving.song.revision);
        if (!merged.conflicts.isEmpty())
            draftOf(
                SongDocumentMerger::mergeKeepingLocalRemovals(from.document, heldSong.document, arriving.song.document)
                    .document,
                SongDocumentMerger::mergeKeepingLocalRemovals(from.document, arriving.song.document, heldSong.document)
                    .document,
                std::move(merged.conflicts));
        // All the held side kept beyond the copy clashed with it and waits in the draft: the package holds the song.
        if (!heldStays && holdSameWriting(merged.song, arriving.song)) {
            adoption.m_song = arriving.song;
            adoption.m_takesArrivingSong = true;
            return adoption;
        }
        adoption.m_song = std::move(merged.song);
        adoption.m_writesBack = true;
        return adoption;
    };
    // No save both come from is known: an open window keeps its song with every line of the copy merged in; a closed
    // song takes the copy's as it is, and the held text is kept whole in the draft, where every line the two hold
    // differently is a conflict.
    const auto keepBoth = [&] {
        if (held->shown) return merge(std::nullopt);
        const SongRecord from = SongRecordMerger::unknownBase(arriving.song);
        QList<MergeConflict> conflicts =
            SongDocumentMerger::merge(from.document, heldSong.document, arriving.song.document).conflicts;
        conflicts.append(SongRecordMerger::fieldConflicts(std::nullopt, heldSong, arriving.song));
        // Texts that differ only in lines one side alone holds still say that they differ.
        if (conflicts.isEmpty())
            conflicts.append(MergeConflict{Text::newUuid(), MergeConflictKind::sectionOrder, std::nullopt, std::nullopt,
                                           std::nullopt, std::nullopt});
        draftOf(heldSong.document, arriving.song.document, std::move(conflicts));
        adoption.m_song = arriving.song;
        adoption.m_takesArrivingSong = true;
        return adoption;
    };

    switch (descent) {
    case SongDescent::same: return heldGoesOn ? keepHeld() : take(descent);
    case SongDescent::newer:
        if (!heldGoesOn) return take(descent);
        return lastSaved ? merge(lastSaved->song) : keepBoth();
    case SongDescent::older: return keepHeld();
    case SongDescent::apart:
        // The latest save both come from whose song is still known; any is a sound base, the latest leaves the
        // fewest places to choose between.
        for (const QUuid& stamp : heldHistory) {
            if (!arrivingSaves.contains(stamp)) continue;
            if (const std::optional<SavedSong> common = savedSong(stamp)) return merge(common->song);
        }
        return keepBoth();
    case SongDescent::forged:
    case SongDescent::unknown:
    case SongDescent::notHeld: break;
    }
    // The histories cannot tell: a copy that holds what the held song holds, or what its last save held, loses
    // nothing of either side; any other gives up none of its lines, nor does the held song.
    if (holdSameWriting(heldSong, arriving.song)) return take(descent);
    if (lastSaved && holdSameWriting(lastSaved->song, arriving.song)) return keepHeld();
    return keepBoth();
}

}  // namespace zoduze
