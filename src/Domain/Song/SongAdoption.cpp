#include "Domain/Song/SongAdoption.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentMerger.h"
#include "Domain/Song/SongRecordMerger.h"

#include <QSet>

#include <algorithm>

namespace zoduze {

std::optional<QUuid> SongSaveMark::head() const
{
    return lineage.isEmpty() ? std::nullopt : std::optional(lineage.first());
}

QList<QUuid> SongSaveMark::bounded(QList<QUuid> lineage)
{
    if (lineage.size() > lineageLength) lineage.resize(lineageLength);
    return lineage;
}

QList<QUuid> SongSaveMark::extended(const QUuid& id, const QList<QUuid>& from)
{
    QList<QUuid> lineage;
    lineage.reserve(std::min(from.size() + 1, lineageLength));
    lineage.append(id);
    lineage.append(from.first(std::min(from.size(), lineageLength - 1)));
    return lineage;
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

// The song of the held song's save `id`, where it is still known.
std::optional<SavedSong> savedSongOf(const HeldSong& held, const QUuid& id)
{
    return held.savedSong ? held.savedSong(id) : std::nullopt;
}

// How the arriving copy stands to the held song by the saves each comes from: the same save, a later or an
// earlier one, apart, or forged where the copy names a save whose digest it does not have; unknown while either
// lineage is empty. `lastSaved` is the held song's last save, `arrivingSaves` the copy's lineage as a set.
SongDescent descentOf(const HeldSong& held, const ArrivingSong& arriving, const std::optional<SavedSong>& lastSaved,
                      const QSet<QUuid>& arrivingSaves)
{
    const QList<QUuid>& heldLineage = held.lastSave.lineage;
    const QList<QUuid>& arrivingLineage = arriving.mark.lineage;
    if (heldLineage.isEmpty() || arrivingLineage.isEmpty()) return SongDescent::unknown;
    const QUuid heldHead = heldLineage.first();
    const QUuid arrivingHead = arrivingLineage.first();
    if (arrivingHead == heldHead) {
        const QString known = !held.lastSave.digest.isEmpty() ? held.lastSave.digest
            : lastSaved                                       ? lastSaved->digest
                                                              : QString();
        return digestsDiffer(known, arriving.mark.digest) ? SongDescent::forged : SongDescent::same;
    }
    if (arrivingSaves.contains(heldHead)) return SongDescent::newer;
    const QSet<QUuid> heldSaves(heldLineage.cbegin(), heldLineage.cend());
    if (heldSaves.contains(arrivingHead)) {
        const std::optional<SavedSong> saved = savedSongOf(held, arrivingHead);
        return saved && digestsDiffer(saved->digest, arriving.mark.digest) ? SongDescent::forged : SongDescent::older;
    }
    return SongDescent::apart;
}

using Kept = SongAdoption::Kept;

// The decision against one held song: each way of keeping gives what is kept, and nothing else is changed.
class Decision {
public:
    Decision(const HeldSong& held, const ArrivingSong& arriving, const QDateTime& now)
        : m_held(held)
        , m_arriving(arriving)
        , m_now(now)
        , m_arrivingSaves(arriving.mark.lineage.cbegin(), arriving.mark.lineage.cend())
    {
        if (const std::optional<QUuid> last = held.lastSave.head()) m_lastSaved = savedSongOf(held, *last);
    }

    SongDescent descent() const { return descentOf(m_held, m_arriving, m_lastSaved, m_arrivingSaves); }

    Kept byDescent(SongDescent descent) const
    {
        // The held song went on beyond its last save: edits not written yet, a save that could not reach the
        // package, or a last save whose song is not known.
        const bool heldGoesOn = !m_lastSaved || !holdSameWriting(m_held.song, m_lastSaved->song);
        switch (descent) {
        case SongDescent::same: return heldGoesOn ? keepHeld() : take();
        case SongDescent::newer:
            if (!heldGoesOn) return take();
            return m_lastSaved ? merge(m_lastSaved->song) : keepBoth();
        case SongDescent::older: return keepHeld();
        case SongDescent::apart: return mergeFromCommonSave();
        case SongDescent::forged:
        case SongDescent::unknown:
        case SongDescent::notHeld: break;
        }
        // The lineages cannot tell: a copy that holds what the held song holds, or what its last save held, loses
        // nothing of either side; any other gives up none of its lines, nor does the held song.
        if (holdSameWriting(m_held.song, m_arriving.song)) return take();
        if (m_lastSaved && holdSameWriting(m_lastSaved->song, m_arriving.song)) return keepHeld();
        return keepBoth();
    }

private:
    Kept take() const { return {m_arriving.song, false, std::nullopt}; }
    Kept keepHeld() const { return {m_held.song, true, std::nullopt}; }

    // The latest save both come from whose song is still known; any is a sound base, the latest leaves the fewest
    // places to choose between.
    Kept mergeFromCommonSave() const
    {
        for (const QUuid& id : m_held.lastSave.lineage) {
            if (!m_arrivingSaves.contains(id)) continue;
            if (const std::optional<SavedSong> common = savedSongOf(m_held, id)) return merge(common->song);
        }
        return keepBoth();
    }

    // Both sides' changes since `base` (none known: every line either side holds). Both sides of the draft hold
    // every change that did not clash; they differ only where one did, each as that side had it (a section the
    // other side deleted is missing from its side).
    Kept merge(const std::optional<SongRecord>& base) const
    {
        const SongRecord& heldSong = m_held.song;
        const SongRecord& arrivingSong = m_arriving.song;
        const SongRecord from = base.value_or(SongRecordMerger::unknownBase(arrivingSong));
        const bool heldStays = m_held.shown;
        SongRecordMergeOutcome merged = heldStays ? SongRecordMerger::rebase(from, heldSong, arrivingSong)
                                                  : SongRecordMerger::rebase(from, arrivingSong, heldSong);
        merged.conflicts.append(SongRecordMerger::fieldConflicts(base, heldSong, arrivingSong));
        std::optional<ConflictDraft> draft;
        if (!merged.conflicts.isEmpty())
            draft = draftOf(
                SongDocumentMerger::mergeKeepingLocalRemovals(from.document, heldSong.document, arrivingSong.document)
                    .document,
                SongDocumentMerger::mergeKeepingLocalRemovals(from.document, arrivingSong.document, heldSong.document)
                    .document,
                std::move(merged.conflicts));
        // All the held side kept beyond the copy clashed with it and waits in the draft: the package holds the song.
        if (!heldStays && holdSameWriting(merged.song, arrivingSong)) return {arrivingSong, false, std::move(draft)};
        return {std::move(merged.song), true, std::move(draft)};
    }

    // No save both come from is known: an open window keeps its song with every line of the copy merged in; a closed
    // song takes the copy's as it is, and the held text is kept whole in the draft, where every line the two hold
    // differently is a conflict.
    Kept keepBoth() const
    {
        if (m_held.shown) return merge(std::nullopt);
        const SongRecord& heldSong = m_held.song;
        const SongRecord& arrivingSong = m_arriving.song;
        const SongRecord from = SongRecordMerger::unknownBase(arrivingSong);
        QList<MergeConflict> conflicts =
            SongDocumentMerger::merge(from.document, heldSong.document, arrivingSong.document).conflicts;
        conflicts.append(SongRecordMerger::fieldConflicts(std::nullopt, heldSong, arrivingSong));
        // Texts that differ only in lines one side alone holds still say that they differ.
        if (conflicts.isEmpty())
            conflicts.append(MergeConflict{Text::newUuid(), MergeConflictKind::sectionOrder, std::nullopt, std::nullopt,
                                           std::nullopt, std::nullopt});
        return {arrivingSong, false, draftOf(heldSong.document, arrivingSong.document, std::move(conflicts))};
    }

    ConflictDraft draftOf(ZoduzeSongDocumentV1 local, ZoduzeSongDocumentV1 remote, QList<MergeConflict> conflicts) const
    {
        return ConflictDraft{
            Text::newUuid(),      m_held.song.id, m_arriving.song.revision, std::move(local), std::move(remote),
            std::move(conflicts), m_now};
    }

    const HeldSong& m_held;
    const ArrivingSong& m_arriving;
    const QDateTime m_now;
    // The copy's lineage as a set, so that telling the descent stays linear however long the lineages are.
    const QSet<QUuid> m_arrivingSaves;
    std::optional<SavedSong> m_lastSaved;
};

}  // namespace

SongAdoption::SongAdoption(SongDescent descent, Kept kept, ArrivingSong arriving)
    : m_descent(descent)
    , m_song(std::move(kept.song))
    , m_writesBack(kept.writesBack)
    , m_draft(std::move(kept.draft))
    , m_arriving(std::move(arriving))
{
}

SongAdoption SongAdoption::decide(const std::optional<HeldSong>& held, const ArrivingSong& arriving,
                                  const QDateTime& now)
{
    if (!held) return SongAdoption(SongDescent::notHeld, Kept{arriving.song, false, std::nullopt}, arriving);
    const Decision decision(*held, arriving, now);
    const SongDescent descent = decision.descent();
    Kept kept = decision.byDescent(descent);
    // Revisions only go up: the next save writes after the highest either side reached, and a package taken at a
    // lower revision than the held song's is written again at the next one.
    const long long highest = std::max(held->song.revision, arriving.song.revision);
    if (kept.song.revision < highest) {
        kept.song.revision = highest;
        kept.writesBack = true;
    }
    return SongAdoption(descent, std::move(kept), arriving);
}

}  // namespace zoduze
