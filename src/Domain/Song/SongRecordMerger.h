#pragma once

#include "Domain/Song/SongRecord.h"
#include "Domain/Sync/SyncRecords.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace zoduze {

// A song whose one side's edits were carried onto the other side's newer record, and the lyric places where
// both sides changed the same thing differently (the record holds the local value there).
struct SongRecordMergeOutcome {
    SongRecord song;
    QList<MergeConflict> conflicts;

    friend bool operator==(const SongRecordMergeOutcome&, const SongRecordMergeOutcome&) = default;
};

namespace SongRecordMerger {

// Carries what `local` changed since `base` onto `remote`, a newer record of the same song: a field the
// local side left as it was takes the remote value; the document is merged three ways; notes, attached
// ideas and sessions are merged by id. The result has the remote revision, never a higher or lower one.
SongRecordMergeOutcome rebase(const SongRecord& base, const SongRecord& local, const SongRecord& remote);

// The line ids that tell a conflict of the song's status, and one of its tags, from one of its title, which has
// none: each of the three names the song itself in place of a section.
extern const QUuid statusField;
extern const QUuid tagsField;

// The conflicts of the song's title, status and tags where `local` and `remote` both changed them differently
// since `base`; without a base, wherever the two differ. Tags are kept as their JSON list, so that each comes back
// exactly as it was.
QList<MergeConflict> fieldConflicts(const std::optional<SongRecord>& base, const SongRecord& local,
                                    const SongRecord& remote);

// The base to merge by when no record both sides came from is known (two machines saved the song apart): `remote`
// with an empty document and no notes, ideas or sessions, so that a merge keeps every line and item either side
// holds, a line both hold differently as a conflict, and each field as the local side has it.
SongRecord unknownBase(SongRecord remote);

}  // namespace SongRecordMerger

}  // namespace zoduze
