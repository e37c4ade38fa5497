#pragma once

#include "Domain/Projects/LibraryQuery.h"
#include "Domain/Song/SongAdoption.h"
#include "Domain/Song/SongListingRow.h"
#include "Domain/Song/SongRecord.h"
#include "Persistence/ProjectLocation.h"
#include "Persistence/internal/Catalogue.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The song operations of the catalogue: the library listing, reading, saving and deleting a song, and
// the conversion of a search text into a full-text match expression.
namespace zoduze::CatalogueSongs {

// The FTS5 match expression for a user's search text: each word (split at white space and at every
// character that is neither a letter, a number nor an apostrophe) as a quoted prefix phrase, joined
// by AND; "" when nothing searchable is left.
QString ftsQuery(const QString& text);
// One field of a table's stored payload, or NULL when the payload is not JSON: json_extract would fail
// the whole query on a single damaged row.
QString payloadField(const char* table, const char* path);

// SQL functions the catalogue's queries use, registered on every connection before first use.
void registerSqlFunctions(SQLite::Database& db);

// The library query's songs, stopping after `wanted` of them when it is not negative.
QList<SongRecord> readSongs(Catalogue& catalogue, SQLite::Database& db, const SongLibraryQuery& query,
                            qsizetype wanted = -1);

QList<SongRecord> listSongs(Catalogue& catalogue, const SongLibraryQuery& query);
// The same songs as listSongs, as their listing rows: no record is decoded. With `limit`, only the first
// that many. `stillWanted`, when given, is asked now and then while the rows are read; once it says no,
// the read ends early with the rows it has.
QList<SongListingRow> listSongRows(Catalogue& catalogue, const SongLibraryQuery& query,
                                   std::optional<qsizetype> limit = std::nullopt,
                                   const std::function<bool()>& stillWanted = {});
// The same rows as listSongRows without a limit, handed on as they are read, `slice` at a time (a listing
// taken from memory comes in one part); the parts in order are the whole list. A part that `restarts` the
// list takes back every part before it. Each part comes with the most rows the whole list can hold
// (`listAtMost`). Nothing more is handed on once `stillWanted` says no.
void listSongRowsInParts(Catalogue& catalogue, const SongLibraryQuery& query, qsizetype slice,
                         const std::function<void(QList<SongListingRow>, qsizetype listAtMost, bool restarts)>& handOn,
                         const std::function<bool()>& stillWanted = {});
// Removes every listing row that does not read as the row of a song (a status or role it cannot have, a
// date out of range), within the caller's write transaction, so that filling the missing rows makes each
// again from its song's record.
void forgetUnreadableListingRows(SQLite::Database& db);
std::optional<SongRecord> song(Catalogue& catalogue, QUuid id);
// How a song is saved into the catalogue.
struct SongSave {
    // A `saveDocument` item is queued for the cloud in the same transaction.
    bool queueForSync = false;
    // The song as CataloguePayload codes it (as its package coded it), stored instead of coding it again; empty when
    // it is to be coded here.
    QByteArray codedSong = {};
    // The save of the song's package this is: kept, in the same transaction, as the save the catalogue's song comes
    // from, whose song the song's row then holds.
    std::optional<SongSaveMark> packageSave = std::nullopt;
    // The stamp of the package the save was written to, remembered in the same transaction.
    std::optional<PackageStampAt> packageStamp = std::nullopt;
};
// Validates the document, then stores the row, its search row and its lyrics' parts, all in one transaction, as
// `how` asks. A search row that would stay as it is is not written again.
void saveSong(Catalogue& catalogue, const SongRecord& song, const SongSave& how = {});
// Takes note that the song was opened here at `openedAt`, which makes this writer its owner, in its row, its
// listing row and its stored record alike. Only those two fields of the stored record are replaced, the rest
// kept byte for byte, so the record is neither decoded nor encoded again. False, with nothing written, when
// the song has no row at `revision` or its stored record does not read.
bool markSongOpened(Catalogue& catalogue, QUuid id, long long revision, const QDateTime& openedAt);
void deleteSong(Catalogue& catalogue, QUuid id);

}  // namespace zoduze::CatalogueSongs
