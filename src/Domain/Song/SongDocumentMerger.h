#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"
#include "Domain/Sync/SyncRecords.h"

#include <QList>

namespace zoduze {

// A merged document and the places where both sides changed the same thing differently; at each such
// place the document holds the local value, so it is always complete and usable.
struct DocumentMergeOutcome {
    ZoduzeSongDocumentV1 document;
    QList<MergeConflict> conflicts;

    bool needsResolution() const { return !conflicts.isEmpty(); }

    friend bool operator==(const DocumentMergeOutcome&, const DocumentMergeOutcome&) = default;
};

// Three-way merge of song documents, matching sections, lines and raw blocks by identity. Pure apart
// from the fresh identifiers it draws for conflicts and for a replacement empty line.
namespace SongDocumentMerger {

// Never fails. A section or line identifier repeated within one document (or one section) counts once:
// its first occurrence is the one merged and later duplicates are left out of a full merge.
DocumentMergeOutcome merge(const ZoduzeSongDocumentV1& base, const ZoduzeSongDocumentV1& local,
                           const ZoduzeSongDocumentV1& remote);

// The same merge as the local side would have it where it removed a section or line that the remote side edited:
// the item stays removed (the conflict is still recorded), so that each side of a conflict draft shows that side's
// own choice.
DocumentMergeOutcome mergeKeepingLocalRemovals(const ZoduzeSongDocumentV1& base, const ZoduzeSongDocumentV1& local,
                                               const ZoduzeSongDocumentV1& remote);

}  // namespace SongDocumentMerger

}  // namespace zoduze
