/*
 * Builds the listing row of a song by copying its plain fields and deriving two more, the
 * next-step note and whether anything is written.
 */
#include "Domain/Song/SongListingRow.h"

namespace zoduze {

SongListingRow SongListingRow::of(const SongRecord& song)
{
    // The values are matched to the fields by position, so their order must follow the declaration
    // in the header.
    SongListingRow row{song.id,
                       song.ownerID,
                       song.title,
                       song.status,
                       song.tags,
                       song.currentRole,
                       song.createdAt,
                       song.updatedAt,
                       song.lastOpenedAt,
                       song.document.properties.key,
                       song.document.properties.tempoBPM,
                       std::nullopt,
                       false};
    if (const std::optional<SongDecisionNote> note = song.latestDecisionNote()) {
        const QString body = note->body.trimmed();
        if (!body.isEmpty()) row.nextStepNote = body;
    }
    for (const SongSection& section : song.document.sections()) {
        for (const SongLine& line : section.lines) {
            if (line.plainText().trimmed().isEmpty()) continue;
            row.hasWriting = true;
            // One line with text settles the answer, so the remaining lines are not read.
            return row;
        }
    }
    return row;
}

}  // namespace zoduze
