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
// Whether the search row under `songRow` holds exactly what insertSearchRow would write for these values.
bool searchRowHolds(long long songRow, const SongRecord& song, const QString& tags, const QString& lyrics,
                    const QString& contributors, const QString& versionNames, SQLite::Database& db);

// Writes the song's listing row (`SongListingRow`), replacing the one it had.
void writeListingRow(const SongRecord& song, SQLite::Database& db);
// Gives every song without a listing row its row, when its record reads and names that song; the others
// are reported and stay out of the listings, as they stay out of the whole-record ones. Ends the filling a
// migration left for later (the opening then does not decode every song). Runs in the caller's write
// transaction, queued behind every opening, so a row removed behind the catalogue's back comes back too.
void fillPendingListingRows(SQLite::Database& db);
// Gives the search index the prefixes a migration left for later, when it did; runs in the caller's write
// transaction, queued behind every opening.
void addPendingSearchPrefixes(SQLite::Database& db);
// Whether the damage of a catalogue found damaged lies in its listing rows alone: every other table and
// index reads whole, and the listing rows do not.
bool damageIsInListingRowsAlone(SQLite::Database& db);
// Takes the listing rows' table out of the schema without reading its pages, in a transaction of its own.
// The connection must not be used afterwards: it still knows the table.
void forgetListingRows(SQLite::Database& db);
// Makes the listing rows' table again, empty, and leaves filling it to `fillPendingListingRows`.
void remakeListingRows(SQLite::Database& db);
// The listing row's tags as stored: each tag on a line of its own, a backslash and a line break inside a tag
// written as "\\" and "\n"; absent when there is no tag. `listedTags` reads them back.
std::optional<QString> storedTags(const QStringList& tags);
QStringList listedTags(QStringView stored);

// Tags lower-cased and joined by single spaces.
QString tagsText(const QStringList& tags);
// Every line's plain text, section by section, then every decision note's body, joined by "\n".
QString lyricsText(const SongRecord& song);

}  // namespace zoduze::CatalogueSchema
