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

// The song's row holds the song of the latest save this machine wrote, which is therefore not copied beside it; the
// catalogue copies it (a trigger on the row, which no write of the row goes around) before anything else replaces
// the row. A next save of the writer's replaces it without a copy where a written save's song was copied less than
// this long before (by the songs' own times): a copy every few seconds while the writer types, rather than one for
// each key, so that the saves kept reach back further than a burst of typing. A copy made apart from the package
// comes from one of the saves before it, and any save both come from is a sound base to merge them from.
inline constexpr double writtenSavesApartSeconds = 2;

// The save the catalogue's copy of the song was last read from or written to; empty when none is known.
SongSaveMark lastSave(Catalogue& catalogue, QUuid songID);
// The song as the save `saveID` held it, when the catalogue still keeps it and it reads.
std::optional<SavedSong> savedSong(Catalogue& catalogue, QUuid songID, QUuid saveID);
// Within a write, before the song's row is replaced by the next save this machine wrote (of `song`): lets go of the
// save the row holds where a save's song was copied less than `writtenSavesApartSeconds` before; otherwise the row's
// trigger copies it. True when it let go of one.
bool beforeWrittenSave(SQLite::Database& db, QUuid songID);
// Within a write: remembers `save` as the one the catalogue's copy of the song comes from, an empty lineage forgetting
// the one remembered; and keeps `payload`, the song coded as the catalogue codes it, as
// the song that save held, letting go of the oldest of the same origin beyond those kept. A written save's song is
// the one its song's row now holds, and is not copied. `replacesOneLetGo`: a save of the same origin was let go
// within this write (see beforeWrittenSave), so none beyond those kept is left to let go of.
void keepSave(SQLite::Database& db, QUuid songID, const SongSaveMark& save, const QByteArray& payload,
              SaveOrigin origin, bool replacesOneLetGo = false);

// The `history` column's text: the lineage's save ids in order (its newest only), separated by commas.
QString lineageText(const QList<QUuid>& lineage);
// The lineage a `history` column holds (its newest only), read in one pass; a text that does not read as one gives
// none.
QList<QUuid> lineageFromText(QStringView text);

}  // namespace zoduze::CatalogueSongSaves
