#include "Persistence/internal/CatalogueLyricParts.h"

#include "Domain/Coding/Text.h"

#include <QMultiHash>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace zoduze::CatalogueLyricParts {

namespace {

// A song's parts take the keys from its row shifted by this many bits: room for a million parts a song.
constexpr int partBits = 20;
// About one line in this many begins a part of its own within a section.
constexpr unsigned linesPerPart = 16;

const QString notesName = QStringLiteral("notes");

long long firstKey(long long songRow)
{
    return songRow << partBits;
}

long long lastKey(long long songRow)
{
    return firstKey(songRow) | ((1LL << partBits) - 1);
}

// Whether a part begins at this line. Read from the id's bytes alone (not a hash seeded per run), so that every
// run and every machine cuts a song where the last one did.
bool beginsPart(const QUuid& lineID)
{
    std::uint32_t hash = 2166136261u;
    const auto mix = [&](std::uint32_t value, int bytes) {
        for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
            hash ^= (value >> shift) & 0xffu;
            hash *= 16777619u;
        }
    };
    mix(lineID.data1, 4);
    mix(lineID.data2, 2);
    mix(lineID.data3, 2);
    for (const uchar byte : lineID.data4) mix(byte, 1);
    return hash % linesPerPart == 0;
}

// A part's lines, or the notes: what its text is made from, without making it.
struct PartSource {
    const SongLine* lines = nullptr;
    qsizetype lineCount = 0;
    const QList<SongDecisionNote>* notes = nullptr;

    // The id of its first line, or "notes": made only for a part looked up or written by it, not for each part of
    // every save.
    QString name() const { return notes ? notesName : Text::uuidText(lines[0].id); }

    // Whether `stored` is this part as this catalogue wrote it last: named by the same first line and made from the
    // very same lines.
    bool isWritten(const WrittenParts::Part& stored) const
    {
        return !notes && stored.lines && stored.lineCount > 0 && stored.lines[0].id == lines[0].id
            && sharesLinesWith(stored);
    }

    // Each piece of the text in order, with `newLine` between lines or notes.
    template <typename Take, typename NewLine>
    void walk(const Take& take, const NewLine& newLine) const
    {
        if (notes) {
            for (qsizetype index = 0; index < notes->size(); ++index) {
                if (index > 0) newLine();
                take(QStringView(notes->at(index).body));
            }
            return;
        }
        for (qsizetype index = 0; index < lineCount; ++index) {
            if (index > 0) newLine();
            for (const SongSegment& segment : lines[index].segments) take(QStringView(segment.lyric));
        }
    }

    QString text() const
    {
        qsizetype size = 0;
        walk([&](QStringView piece) { size += piece.size() + 1; }, [] {});
        QString text;
        text.reserve(size);
        walk([&](QStringView piece) { text += piece; }, [&] { text += u'\n'; });
        return text;
    }

    // Whether `stored` is this part's text, found without making the text.
    bool holds(QStringView stored) const
    {
        qsizetype at = 0;
        bool same = true;
        walk(
            [&](QStringView piece) {
                if (!same) return;
                same = stored.size() - at >= piece.size() && stored.sliced(at, piece.size()) == piece;
                at += piece.size();
            },
            [&] {
                if (!same) return;
                same = at < stored.size() && stored[at] == u'\n';
                ++at;
            });
        return same && at == stored.size();
    }

    // Whether the part is made from the very lines `written` was made from (shared, not merely equal: the segments of
    // a line the writer did not touch are the same list from one save to the next), so holds its text.
    bool sharesLinesWith(const WrittenParts::Part& written) const
    {
        if (notes || !written.lines || written.lineCount != lineCount) return false;
        for (qsizetype index = 0; index < lineCount; ++index) {
            if (!lines[index].segments.isSharedWith(written.lines[index].segments)) return false;
        }
        return true;
    }
};

QList<PartSource> partSources(const SongRecord& song)
{
    QList<PartSource> sources;
    for (const SongBlock& block : song.document.blocks) {
        const SongSection* section = block.section();
        if (!section || section->lines.isEmpty()) continue;
        const SongLine* lines = section->lines.constData();
        const qsizetype count = section->lines.size();
        qsizetype begin = 0;
        for (qsizetype index = 1; index <= count; ++index) {
            if (index < count && !beginsPart(lines[index].id)) continue;
            sources.append({lines + begin, index - begin, nullptr});
            begin = index;
        }
    }
    if (song.decisionNotes && !song.decisionNotes->isEmpty()) sources.append({nullptr, 0, &*song.decisionNotes});
    return sources;
}

}  // namespace

std::shared_ptr<const WrittenParts> takeWritten(Catalogue& catalogue, const QUuid& songID)
{
    return catalogue.lastLyricParts.take(songID).value_or(nullptr);
}

void keepWritten(Catalogue& catalogue, std::shared_ptr<const WrittenParts> written)
{
    if (!written) return;
    const QUuid songID = written->songID;
    catalogue.lastLyricParts.keep(songID, std::move(written));
}

bool keepsParts(long long songRow)
{
    return songRow > 0 && songRow <= lastSongRowWithParts;
}

namespace {

// What the song's parts hold: as this catalogue wrote them last (`written`), unless another connection wrote since,
// or read back.
QList<WrittenParts::Part> storedParts(long long songRow, const WrittenParts& now, SQLite::Database& db,
                                      const WrittenParts* written)
{
    if (written && written->songID == now.songID && written->songRow == songRow
        && written->dataVersion == now.dataVersion)
        return written->parts;
    QList<WrittenParts::Part> stored;
    auto rows = Sql::prepare(
        db, QStringLiteral("SELECT part, rowid, lyrics FROM song_lyrics_fts WHERE rowid BETWEEN ? AND ?"),
        {firstKey(songRow), lastKey(songRow)});
    while (rows.executeStep()) {
        stored.append(
            {Sql::text(rows.getColumn(0)), rows.getColumn(1).getInt64(), Sql::text(rows.getColumn(2)), nullptr, 0});
    }
    return stored;
}

// A part still made from the same lines, or whose text is stored under its name, stays as it is: it goes into
// `parts` and is marked in `kept`. Gives the sources of every other, which are written again.
QList<const PartSource*> keepUnchangedParts(const QList<PartSource>& sources, const QList<WrittenParts::Part>& stored,
                                            std::vector<bool>& kept, QList<WrittenParts::Part>& parts)
{
    // Most parts of a save are those the last one wrote, in the same order: each is first compared with the one
    // after the part kept before it, and looked up by name only when that is not it. A save that changed a part or
    // two looks up a few, found by walking the parts from there; one that moved sections about looks up many, for
    // which the parts are put in a table by name once.
    constexpr int walksBeforeTable = 8;
    int walks = 0;
    QMultiHash<QString, qsizetype> storedByName;
    const auto fits = [&](const PartSource& source, qsizetype index) {
        const WrittenParts::Part& part = stored[index];
        return !kept[std::size_t(index)] && (source.sharesLinesWith(part) || source.holds(part.text));
    };
    const auto byName = [&](const PartSource& source, const QString& name, qsizetype from) -> qsizetype {
        if (storedByName.isEmpty() && ++walks <= walksBeforeTable) {
            for (qsizetype step = 0; step < stored.size(); ++step) {
                const qsizetype index = (from + step) % stored.size();
                if (stored[index].name == name && fits(source, index)) return index;
            }
            return -1;
        }
        if (storedByName.isEmpty()) {
            storedByName.reserve(stored.size());
            for (qsizetype index = 0; index < stored.size(); ++index) storedByName.insert(stored[index].name, index);
        }
        for (auto it = storedByName.find(name); it != storedByName.end() && it.key() == name; ++it) {
            if (fits(source, it.value())) return it.value();
        }
        return -1;
    };
    kept.assign(std::size_t(stored.size()), false);
    QList<const PartSource*> changed;
    qsizetype next = 0;
    for (const PartSource& source : sources) {
        qsizetype same = -1;
        if (next < stored.size() && !kept[std::size_t(next)] && source.isWritten(stored[next])) same = next;
        else if (!stored.isEmpty()) same = byName(source, source.name(), std::min(next, stored.size() - 1));
        if (same < 0) {
            changed.append(&source);
            continue;
        }
        kept[std::size_t(same)] = true;
        next = same + 1;
        parts.append({stored[same].name, stored[same].key, stored[same].text, source.lines, source.lineCount});
    }
    return changed;
}

// Takes out the stored parts not kept and writes the changed ones (unless one has no text: nothing to find) into
// `parts`. The keys let go are given to the parts written again, before any new key is taken.
void rewriteChangedParts(long long songRow, SQLite::Database& db, const QList<WrittenParts::Part>& stored,
                         const std::vector<bool>& kept, const QList<const PartSource*>& changed,
                         QList<WrittenParts::Part>& parts)
{
    long long nextKey = firstKey(songRow);
    for (const WrittenParts::Part& part : stored) nextKey = std::max(nextKey, part.key + 1);
    std::vector<long long> freeKeys;
    auto remove = Sql::prepare(db, QStringLiteral("DELETE FROM song_lyrics_fts WHERE rowid = ?"));
    for (qsizetype index = 0; index < stored.size(); ++index) {
        if (kept[std::size_t(index)]) continue;
        remove.reset();
        remove.bind(1, static_cast<int64_t>(stored[index].key));
        remove.exec();
        freeKeys.push_back(stored[index].key);
    }
    std::sort(freeKeys.begin(), freeKeys.end(), std::greater<>());
    auto insert = Sql::prepare(db, QStringLiteral("INSERT INTO song_lyrics_fts(rowid, part, lyrics) VALUES (?, ?, ?)"));
    for (const PartSource* source : changed) {
        QString text = source->text();
        if (text.isEmpty()) continue;
        long long key = 0;
        if (!freeKeys.empty()) {
            key = freeKeys.back();
            freeKeys.pop_back();
        } else {
            key = nextKey++;
        }
        if (key > lastKey(songRow))
            throw DatabaseError(SQLITE_FULL, QStringLiteral("a song's lyrics have more parts than its keys allow"));
        insert.reset();
        insert.clearBindings();
        Sql::Argument(key).bind(insert, 1);
        QString name = source->name();
        Sql::Argument(name).bind(insert, 2);
        Sql::Argument(text).bind(insert, 3);
        insert.exec();
        parts.append({std::move(name), key, std::move(text), source->lines, source->lineCount});
    }
}

}  // namespace

std::shared_ptr<const WrittenParts> write(long long songRow, const SongRecord& song, SQLite::Database& db,
                                          const WrittenParts* written)
{
    auto now = std::make_shared<WrittenParts>();
    now->songID = song.id;
    now->songRow = songRow;
    auto dataVersion = Sql::prepare(db, QStringLiteral("PRAGMA data_version"));
    dataVersion.executeStep();
    now->dataVersion = dataVersion.getColumn(0).getInt64();
    now->song = song;
    const QList<WrittenParts::Part> stored = storedParts(songRow, *now, db, written);
    // The parts are made from `now->song`, which keeps the lines they point at; what is left of the stored ones
    // once they are matched is taken out.
    const QList<PartSource> sources = partSources(now->song);
    now->parts.reserve(sources.size());
    std::vector<bool> kept;
    const QList<const PartSource*> changed = keepUnchangedParts(sources, stored, kept, now->parts);
    rewriteChangedParts(songRow, db, stored, kept, changed, now->parts);
    return now;
}

void remove(long long songRow, SQLite::Database& db)
{
    if (!keepsParts(songRow)) return;
    Sql::execute(db, QStringLiteral("DELETE FROM song_lyrics_fts WHERE rowid BETWEEN ? AND ?"),
                 {firstKey(songRow), lastKey(songRow)});
}

std::vector<long long> songRowsMatching(SQLite::Database& db, const QString& match, const std::function<bool()>& stop,
                                        bool& stopped)
{
    // Each table's rows come in the order of their keys, so each list of songs comes sorted.
    const auto songRows = [&](const QString& sql, int shift) {
        std::vector<long long> rows;
        auto found = Sql::prepare(db, sql, {match});
        while (!stopped) {
            stopped = stop();
            if (stopped || !found.executeStep()) break;
            const long long songRow = found.getColumn(0).getInt64() >> shift;
            if (rows.empty() || rows.back() != songRow) rows.push_back(songRow);
        }
        return rows;
    };
    const std::vector<long long> inSearchRows = songRows(
        QStringLiteral("SELECT rowid FROM songs_fts WHERE songs_fts MATCH ? ORDER BY rowid"), 0);
    const std::vector<long long> inParts = songRows(
        QStringLiteral("SELECT rowid FROM song_lyrics_fts WHERE song_lyrics_fts MATCH ? ORDER BY rowid"), partBits);
    std::vector<long long> either;
    either.reserve(inSearchRows.size() + inParts.size());
    std::set_union(inSearchRows.begin(), inSearchRows.end(), inParts.begin(), inParts.end(),
                   std::back_inserter(either));
    return either;
}

}  // namespace zoduze::CatalogueLyricParts
