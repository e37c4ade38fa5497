#include "Persistence/internal/CatalogueLyricParts.h"

#include "Domain/Coding/Text.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace zoduze::CatalogueLyricParts {

namespace {

// A song's parts take the keys from its row shifted by this many bits: room for a million parts a song.
constexpr int partBits = 20;
// About one line in this many begins a part of its own within a section.
constexpr unsigned linesPerPart = 16;

const QString notesKey = QStringLiteral("notes");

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
    for (const char byte : lineID.toRfc4122()) {
        hash ^= std::uint8_t(byte);
        hash *= 16777619u;
    }
    return hash % linesPerPart == 0;
}

// A part's lines, or the notes: what its text is made from, without making it.
struct PartSource {
    QString key;
    const SongLine* lines = nullptr;
    qsizetype lineCount = 0;
    const QList<SongDecisionNote>* notes = nullptr;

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

    // A part with no text has nothing to find and is not stored.
    bool isEmpty() const
    {
        bool empty = true;
        walk([&](QStringView piece) { empty = empty && piece.isEmpty(); }, [&] { empty = false; });
        return empty;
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
            sources.append({Text::uuidText(lines[begin].id), lines + begin, index - begin, nullptr});
            begin = index;
        }
    }
    if (song.decisionNotes && !song.decisionNotes->isEmpty())
        sources.append({notesKey, nullptr, 0, &*song.decisionNotes});
    sources.removeIf([](const PartSource& source) { return source.isEmpty(); });
    return sources;
}

struct StoredPart {
    long long key = 0;
    QString text;
    bool kept = false;
};

}  // namespace

bool keepsParts(long long songRow)
{
    return songRow > 0 && songRow <= lastSongRowWithParts;
}

QList<Part> parts(const SongRecord& song)
{
    QList<Part> result;
    for (const PartSource& source : partSources(song)) result.append({source.key, source.text()});
    return result;
}

void write(long long songRow, const SongRecord& song, SQLite::Database& db)
{
    std::vector<StoredPart> stored;
    QHash<QString, QList<std::size_t>> storedByKey;
    {
        auto rows = Sql::prepare(
            db, QStringLiteral("SELECT rowid, part, lyrics FROM song_lyrics_fts WHERE rowid BETWEEN ? AND ?"),
            {firstKey(songRow), lastKey(songRow)});
        while (rows.executeStep()) {
            storedByKey[Sql::text(rows.getColumn(1))].append(stored.size());
            stored.push_back({rows.getColumn(0).getInt64(), Sql::text(rows.getColumn(2)), false});
        }
    }

    // A part whose text is stored under its key stays as it is; every other is written again.
    const QList<PartSource> sources = partSources(song);
    QList<const PartSource*> changed;
    for (const PartSource& source : sources) {
        bool kept = false;
        for (const std::size_t index : storedByKey.value(source.key)) {
            StoredPart& part = stored[index];
            if (!part.kept && source.holds(part.text)) {
                part.kept = kept = true;
                break;
            }
        }
        if (!kept) changed.append(&source);
    }

    // The keys let go are given to the parts written again, before any new key is taken.
    std::vector<long long> freeKeys;
    long long nextKey = firstKey(songRow);
    if (!stored.empty() || !changed.isEmpty()) {
        auto remove = Sql::prepare(db, QStringLiteral("DELETE FROM song_lyrics_fts WHERE rowid = ?"));
        for (const StoredPart& part : stored) {
            nextKey = std::max(nextKey, part.key + 1);
            if (part.kept) continue;
            remove.reset();
            remove.bind(1, static_cast<int64_t>(part.key));
            remove.exec();
            freeKeys.push_back(part.key);
        }
    }
    if (changed.isEmpty()) return;
    std::sort(freeKeys.begin(), freeKeys.end(), std::greater<>());
    auto insert = Sql::prepare(db, QStringLiteral("INSERT INTO song_lyrics_fts(rowid, part, lyrics) VALUES (?, ?, ?)"));
    for (const PartSource* source : std::as_const(changed)) {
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
        Sql::Argument(source->key).bind(insert, 2);
        Sql::Argument(source->text()).bind(insert, 3);
        insert.exec();
    }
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
    std::vector<long long> songRows;
    auto rows = Sql::prepare(
        db, QStringLiteral("SELECT rowid FROM song_lyrics_fts WHERE song_lyrics_fts MATCH ? ORDER BY rowid"), {match});
    while (true) {
        if (stop()) {
            stopped = true;
            break;
        }
        if (!rows.executeStep()) break;
        const long long songRow = rows.getColumn(0).getInt64() >> partBits;
        if (songRows.empty() || songRows.back() != songRow) songRows.push_back(songRow);
    }
    return songRows;
}

}  // namespace zoduze::CatalogueLyricParts
