#pragma once

#include "Domain/Song/SongRecord.h"
#include "Persistence/internal/Database.h"

#include <QString>
#include <QStringList>

#include <optional>

// The catalogue's schema: its named migrations, applied in order, and the search row of a song.
namespace zoduze::CatalogueSchema {

// The catalogue's migrations, in the order they are applied.
DatabaseMigrator migrator();

// Inserts one search row for `song` under the rowid of its row in `songs` (`songRow`), so that a save
// or a deletion reaches it by key; absent tags or lyrics are derived from the record. It neither
// deletes an older row nor reads anything.
void insertSearchRow(long long songRow, const SongRecord& song, const std::optional<QString>& tags,
                     const std::optional<QString>& lyrics, const QString& contributors, const QString& versionNames,
                     SQLite::Database& db);

// Tags lower-cased and joined by single spaces.
QString tagsText(const QStringList& tags);
// Every line's plain text, section by section, then every decision note's body, joined by "\n".
QString lyricsText(const SongRecord& song);

}  // namespace zoduze::CatalogueSchema
