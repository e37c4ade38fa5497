#pragma once

#include "Domain/Song/SongRecord.h"
#include "Persistence/internal/Catalogue.h"
#include "Persistence/internal/Database.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The lyrics of each song's search row, kept as parts of a few lines each in a full-text table of their own
// (`song_lyrics_fts`), so that a save that changed one line takes that line's part out of the index and puts it
// back rather than every word of the song. A part runs from the start of a section, or from a line whose id marks
// it as a part's first, to the next such line; the decision notes are a part of their own. Where parts begin
// depends on the lines' ids alone, so an edit moves no other part's bounds. A part's key lies in its song's range of
// keys, given by the song's row in `songs`: the song a found part belongs to is read off its key.
namespace zoduze::CatalogueLyricParts {

// A song whose row lies beyond this has no range of keys left for parts, and keeps its lyrics in its search row.
inline constexpr long long lastSongRowWithParts = (1LL << 42) - 1;

bool keepsParts(long long songRow);

// What a song's parts held when the catalogue last wrote them, so that its next save (the writer's next key) reads
// none of them back: each part's text with the lines or notes it was made from, which the next song shares where
// they did not change.
struct WrittenParts {
    struct Part {
        QString name;  // the id of its first line, or "notes"
        long long key = 0;
        QString text;
        // Within `song`, which keeps them; none for a part read back from the file.
        const SongLine* lines = nullptr;
        qsizetype lineCount = 0;
    };
    QUuid songID;
    long long songRow = 0;
    // Another connection's commit since makes these stand for nothing.
    long long dataVersion = 0;
    SongRecord song;
    QList<Part> parts;
};

// Within a write: makes the song's parts hold the lyrics of `song`, writing only the parts whose text changed and
// taking out those it no longer has. Together the parts hold every word of `CatalogueSchema::lyricsText`. `written`,
// what the catalogue wrote last, spares reading the stored parts when it is still true of this song; the parts as
// now written come back, to be kept once the write commits.
std::shared_ptr<const WrittenParts> write(long long songRow, const SongRecord& song, SQLite::Database& db,
                                          const WrittenParts* written);
// What the catalogue remembers it wrote last of the song's parts, taken out of its memory: a save that fails leaves
// the parts to be read back.
std::shared_ptr<const WrittenParts> takeWritten(Catalogue& catalogue, const QUuid& songID);
// Remembers the song's parts as a committed save wrote them, letting go of the song saved longest ago beyond those
// remembered.
void keepWritten(Catalogue& catalogue, std::shared_ptr<const WrittenParts> written);

// Within a write: takes out every part of the song.
void remove(long long songRow, SQLite::Database& db);
// The song rows, in ascending order and each once, whose search row or lyrics' parts match `match` (a full-text
// match expression). `stop` is asked every step; once it answers true, `stopped` is set and what was found so far is
// returned.
std::vector<long long> songRowsMatching(SQLite::Database& db, const QString& match, const std::function<bool()>& stop,
                                        bool& stopped);

}  // namespace zoduze::CatalogueLyricParts
