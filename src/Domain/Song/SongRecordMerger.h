#pragma once

#include "Domain/Song/SongRecord.h"
#include "Domain/Sync/SyncRecords.h"

#include <QList>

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

// The base to merge by when no record both sides came from is known (two machines saved the song apart): `remote`
// with an empty document and no notes, ideas or sessions, so that a merge keeps every line and item either side
// holds, a line both hold differently as a conflict, and each field as the local side has it.
SongRecord unknownBase(SongRecord remote);

}  // namespace SongRecordMerger

}  // namespace zoduze
