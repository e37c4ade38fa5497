#pragma once

#include "Domain/Song/SongListingRow.h"
#include "Domain/Song/SongRecord.h"
#include "Persistence/internal/Database.h"

#include <QString>
#include <QStringList>

#include <optional>

// The catalogue's schema: its named migrations, applied in order, and the search and listing rows of a song.
namespace zoduze::CatalogueSchema {

// The catalogue's migrations, in the order they are applied.
DatabaseMigrator migrator();

// Inserts one search row for `song` under the rowid of its row in `songs` (`songRow`), so that a save
// or a deletion reaches it by key; absent tags or lyrics are derived from the record. It neither
// deletes an older row nor reads anything.
void insertSearchRow(long long songRow, const SongRecord& song, const std::optional<QString>& tags,
                     const std::optional<QString>& lyrics, const QString& contributors, const QString& versionNames,
                     SQLite::Database& db);

// Writes the song's listing row (`SongListingRow`), replacing the one it had.
void writeListingRow(const SongRecord& song, SQLite::Database& db);
// Gives every song whose record can be read its listing row, when the migration that made the table left
// that filling for later (the opening then does not decode every song); otherwise does nothing. Runs in the
// caller's write transaction, so an interrupted filling is done again at the next opening.
void fillPendingListingRows(SQLite::Database& db);
// The listing row's tags as stored: each tag on a line of its own, a backslash and a line break inside a tag
// written as "\\" and "\n"; absent when there is no tag. `listedTags` reads them back.
std::optional<QString> storedTags(const QStringList& tags);
QStringList listedTags(QStringView stored);

// Tags lower-cased and joined by single spaces.
QString tagsText(const QStringList& tags);
// Every line's plain text, section by section, then every decision note's body, joined by "\n".
QString lyricsText(const SongRecord& song);

}  // namespace zoduze::CatalogueSchema
