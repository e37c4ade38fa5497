#pragma once

#include "Domain/Song/SongAdoption.h"
#include "Persistence/internal/Catalogue.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

// What the catalogue keeps of the saves of each song's package: the save its copy of the song was last read from
// or written to, and the song as a few of the latest saves held it, so that a copy of the package written apart
// can be merged from the latest save both sides know, in this run or a later one.
namespace zoduze::CatalogueSongSaves {

// How many saves' songs a song keeps, by how they reached the catalogue: the saves this machine wrote come one
// after the other as the writer types; the saves that came in with another copy of the package are the ones the
// other side most likely goes on from, and are kept apart so that a burst of typing does not push them out.
inline constexpr int writtenSavesKept = 12;
inline constexpr int arrivedSavesKept = 4;

enum class SaveOrigin { written, arrived };

// The save the catalogue's copy of the song was last read from or written to; empty when none is known.
SongSaveMark lastSave(Catalogue& catalogue, QUuid songID);
// The song as the save `stamp` held it, when the catalogue still keeps it and it reads.
std::optional<SavedSong> savedSong(Catalogue& catalogue, QUuid songID, QUuid stamp);
// Within a write: remembers `save` (its newest stamps only) as the one the catalogue's copy of the song comes from,
// an empty history forgetting the one remembered; and keeps `payload`, the song coded as the catalogue codes it, as
// the song that save held, letting go of the oldest of the same origin beyond those kept.
void keepSave(SQLite::Database& db, QUuid songID, const SongSaveMark& save, const QByteArray& payload,
              SaveOrigin origin);

// The history column's text: the stamps in order, separated by commas.
QString historyText(const QList<QUuid>& history);
// The stamps of a history column, read in one pass; a text that does not read as one gives none.
QList<QUuid> historyFromText(QStringView text);

}  // namespace zoduze::CatalogueSongSaves
