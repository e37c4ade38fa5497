#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// Edits of one section or one lyric line. Each takes a document and returns the edited copy; when the
// section or line named cannot be found (or the id names a raw block) the result equals the input.
// Nothing here throws, and the result is not validated.
namespace zoduze::SongDocumentEditor {

// The section becomes what `transform` made of it, stored as left (a transform may empty its lines).
ZoduzeSongDocumentV1 replacingSection(const ZoduzeSongDocumentV1& document, QUuid sectionID,
                                      const std::function<void(SongSection&)>& transform);

// Re-reads the line from inline-chord text. Segment ids are kept by position; overrides and
// alternatives stay.
ZoduzeSongDocumentV1 replacingLineText(const ZoduzeSongDocumentV1& document, QUuid sectionID, QUuid lineID,
                                       const QString& inlineText);

// Keeps the line's current wording as its last alternative, unless the wording is blank, already kept,
// or the line holds 100 alternatives.
ZoduzeSongDocumentV1 preservingLineAsAlternative(const ZoduzeSongDocumentV1& document, QUuid sectionID, QUuid lineID,
                                                 const QDateTime& createdAt);

// Swaps in the chosen alternative; the current wording, when not blank, becomes the last alternative.
// Every segment of the line gets a fresh id.
ZoduzeSongDocumentV1 usingAlternative(const ZoduzeSongDocumentV1& document, QUuid sectionID, QUuid lineID,
                                      QUuid alternativeID, const QDateTime& createdAt);

// Inserts an empty line after the line `after`, or at the end when that is absent or not found.
ZoduzeSongDocumentV1 addLine(const ZoduzeSongDocumentV1& document, QUuid sectionID, std::optional<QUuid> after);

// Moves the first block bearing `blockID` (raw blocks count as positions) by `offset` places, negative
// towards the start, stopping at either end. Any 64-bit offset is taken.
ZoduzeSongDocumentV1 movingBlock(const ZoduzeSongDocumentV1& document, QUuid blockID, long long offset);

// Inserts a copy of the section right after it, with the id `copyID` and the label followed by " Copy".
// Each line is read afresh from its inline-chord text under a new id and keeps its overrides; alternatives
// keep their wording and time under new ids.
ZoduzeSongDocumentV1 duplicatingSection(const ZoduzeSongDocumentV1& document, QUuid sectionID, QUuid copyID);

// Removes every block bearing `sectionID`, unless the document would then hold fewer than one section:
// the last section of a song is never removed.
ZoduzeSongDocumentV1 deletingSection(const ZoduzeSongDocumentV1& document, QUuid sectionID);

}  // namespace zoduze::SongDocumentEditor
