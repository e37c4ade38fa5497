#include "Persistence/internal/CatalogueRecordParts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace zoduze::CatalogueRecordParts {

namespace {

// A song's parts take the keys from its row shifted by this many bits, as its lyrics' parts do.
constexpr int partBits = 20;
constexpr long long keysPerSong = 1LL << partBits;
constexpr long long lastSongRowWithParts = (1LL << 42) - 1;
// A record shorter than this is written whole: it takes about one page, as a part would. A longer one written whole
// would write all its pages again at every save, where its parts are written again only where they changed.
constexpr qsizetype shortestInParts = 4 * 1024;
// A part laid out afresh holds this much, so that it and its row's header fit in one page of the file; a part
// grown beyond the longest is cut again, and one shrunk below the shortest is joined to a neighbour.
constexpr qsizetype freshPart = 3 * 1024;
constexpr qsizetype longestPart = 3900;
constexpr qsizetype shortestPart = 1024;
// The room left between the keys of parts laid out afresh, for the parts later cut between them.
constexpr long long freshKeyGap = 1LL << 12;

long long firstKey(long long songRow)
{
    return songRow << partBits;
}

long long lastKey(long long songRow)
{
    return firstKey(songRow) | (keysPerSong - 1);
}

bool isLong(qsizetype size)
{
    return size >= shortestInParts && (size + freshPart - 1) / freshPart < keysPerSong / 2;
}

bool keepsParts(long long songRow, qsizetype size)
{
    return songRow > 0 && songRow <= lastSongRowWithParts && isLong(size);
}

long long dataVersion(SQLite::Database& db)
{
    auto version = Sql::prepare(db, QStringLiteral("PRAGMA data_version"));
    version.executeStep();
    return version.getColumn(0).getInt64();
}

qsizetype partStart(const std::vector<WrittenRecord::Part>& parts, std::size_t index)
{
    return index == 0 ? 0 : parts[index - 1].end;
}

// The song's parts as stored, and the record they hold.
void readParts(SQLite::Database& db, long long songRow, WrittenRecord& stored)
{
    auto rows = Sql::prepare(
        db, QStringLiteral("SELECT key, bytes FROM song_record_parts WHERE key BETWEEN ? AND ? ORDER BY key"),
        {firstKey(songRow), lastKey(songRow)});
    while (rows.executeStep()) {
        const SQLite::Column bytes = rows.getColumn(1);
        stored.record.append(static_cast<const char*>(bytes.getBlob()), bytes.getBytes());
        stored.parts.push_back({rows.getColumn(0).getInt64(), stored.record.size()});
    }
}

// Writes the parts of `record` that cover [from, to) and puts them into `parts`: cut into pieces of about the same
// length, none longer than the longest part, under the keys given.
class PartWriter {
public:
    PartWriter(SQLite::Database& db, const QByteArray& record, std::vector<WrittenRecord::Part>& parts)
        : m_insert(
            Sql::prepare(db, QStringLiteral("INSERT OR REPLACE INTO song_record_parts(key, bytes) VALUES (?, ?)")))
        , m_record(record)
        , m_parts(parts)
    {
    }

    static qsizetype pieces(qsizetype length, qsizetype longest)
    {
        return length <= 0 ? 0 : (length + longest - 1) / longest;
    }

    void write(qsizetype from, qsizetype to, qsizetype count, const std::function<long long(qsizetype)>& key)
    {
        for (qsizetype index = 0; index < count; ++index) {
            const qsizetype end = from + (to - from) * (index + 1) / count;
            const qsizetype start = from + (to - from) * index / count;
            m_insert.reset();
            m_insert.clearBindings();
            m_insert.bind(1, static_cast<int64_t>(key(index)));
            m_insert.bindNoCopy(2, m_record.constData() + start, int(end - start));
            m_insert.exec();
            m_parts.push_back({key(index), end});
        }
    }

private:
    Sql::Statement m_insert;
    const QByteArray& m_record;
    std::vector<WrittenRecord::Part>& m_parts;
};

// Lays the whole record out afresh, in place of every part the song had.
void layOut(SQLite::Database& db, long long songRow, WrittenRecord& now)
{
    Sql::execute(db, QStringLiteral("DELETE FROM song_record_parts WHERE key BETWEEN ? AND ?"),
                 {firstKey(songRow), lastKey(songRow)});
    now.parts.clear();
    const qsizetype count = PartWriter::pieces(now.record.size(), freshPart);
    const long long gap = std::min<long long>(freshKeyGap, keysPerSong / (count + 1));
    PartWriter(db, now.record, now.parts).write(0, now.record.size(), count, [&](qsizetype index) {
        return firstKey(songRow) + gap * (index + 1);
    });
}

// How many bytes two records share at their start, and how many at their end beyond those.
std::pair<qsizetype, qsizetype> sharedEnds(const QByteArray& before, const QByteArray& after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    const char* a = before.constData();
    const char* b = after.constData();
    qsizetype head = 0;
    // Compared a block at a time: most of a long record is the same from one save to the next.
    constexpr qsizetype block = 4096;
    while (head + block <= shorter && std::memcmp(a + head, b + head, block) == 0) head += block;
    while (head < shorter && a[head] == b[head]) ++head;
    qsizetype tail = 0;
    const qsizetype room = shorter - head;
    while (tail + block <= room
           && std::memcmp(a + before.size() - tail - block, b + after.size() - tail - block, block) == 0)
        tail += block;
    while (tail < room && a[before.size() - tail - 1] == b[after.size() - tail - 1]) ++tail;
    return {head, tail};
}

// Where each stored part lies in the new record when it is kept as it is, or -1 when it is written again. The parts
// before the first changed byte and after the last stay where they were (shifted by the growth); so does any part
// between whose bytes the new record still holds further on, as a save holds the lines after the one typed into
// while the song's revision and time change near its end.
std::vector<qsizetype> keptPlaces(const WrittenRecord& stored, const QByteArray& record)
{
    const auto& parts = stored.parts;
    const std::size_t count = parts.size();
    const QByteArray& before = stored.record;
    const auto [head, tail] = sharedEnds(before, record);
    const qsizetype growth = record.size() - before.size();
    std::vector<qsizetype> kept(count, -1);
    std::size_t first = 0;
    for (; first < count && parts[first].end <= head; ++first) kept[first] = partStart(parts, first);
    std::size_t last = count;
    while (last > first && partStart(parts, last - 1) >= before.size() - tail) {
        --last;
        kept[last] = partStart(parts, last) + growth;
    }
    // A kept part lies after the one kept before it and before the first of the tail's.
    qsizetype from = first > 0 ? parts[first - 1].end : 0;
    const qsizetype until = last < count ? partStart(parts, last) + growth : record.size();
    std::optional<qsizetype> shift;  // of the part kept last
    const auto holdsAt = [&](std::size_t index, qsizetype at) {
        const qsizetype length = parts[index].end - partStart(parts, index);
        return at >= from && at + length <= until
            && std::memcmp(before.constData() + partStart(parts, index), record.constData() + at, length) == 0;
    };
    // How far the bytes of a part are looked for on either side of where they were: far beyond what one save inserts
    // or takes out around a typed key, and little to compare.
    constexpr qsizetype reach = 16 * 1024;
    constexpr qsizetype probe = 32;
    for (std::size_t index = first; index < last; ++index) {
        const qsizetype start = partStart(parts, index);
        const qsizetype length = parts[index].end - start;
        std::optional<qsizetype> found;
        for (const qsizetype guess : {shift.value_or(growth), growth}) {
            if (!found && holdsAt(index, start + guess)) found = start + guess;
        }
        if (!found && length >= probe) {
            const qsizetype low = std::max(from, start - reach);
            const qsizetype high = std::min(until - length, start + reach);
            const char* base = record.constData();
            for (qsizetype at = low; !found && at <= high;) {
                const void* hit = memmem(base + at, std::size_t(high + probe - at), before.constData() + start,
                                         std::size_t(probe));
                if (!hit) break;
                at = static_cast<const char*>(hit) - base;
                if (holdsAt(index, at)) found = at;
                ++at;
            }
        }
        if (!found) continue;
        kept[index] = *found;
        shift = *found - start;
        from = *found + length;
    }
    return kept;
}

// A stretch of the new record between two kept parts (or an end), written again: the stored parts [first, last)
// that lay there go.
struct Stretch {
    qsizetype from = 0;
    qsizetype to = 0;
    std::size_t first = 0;
    std::size_t last = 0;
};

std::vector<Stretch> stretchesBetween(const std::vector<WrittenRecord::Part>& parts, const std::vector<qsizetype>& kept,
                                      qsizetype size)
{
    std::vector<Stretch> stretches;
    qsizetype end = 0;
    std::size_t after = 0;
    for (std::size_t index = 0; index <= parts.size(); ++index) {
        const bool isEnd = index == parts.size();
        if (!isEnd && kept[index] < 0) continue;
        const qsizetype at = isEnd ? size : kept[index];
        if (at > end || index > after) stretches.push_back({end, at, after, index});
        if (isEnd) break;
        end = at + (parts[index].end - partStart(parts, index));
        after = index + 1;
    }
    return stretches;
}

// Writes again the stored parts that hold changed bytes, keeping the others and their keys; lays the record out
// afresh when the keys between the kept parts leave too little room for the new ones.
void rewriteChanged(SQLite::Database& db, long long songRow, const WrittenRecord& stored, WrittenRecord& now)
{
    const auto& parts = stored.parts;
    const std::size_t count = parts.size();
    std::vector<qsizetype> kept = keptPlaces(stored, now.record);
    std::vector<Stretch> stretches = stretchesBetween(parts, kept, now.record.size());
    // A short stretch takes in a neighbour, so that the parts do not dwindle edit after edit.
    for (bool merged = true; merged;) {
        merged = false;
        for (const Stretch& stretch : stretches) {
            const qsizetype length = stretch.to - stretch.from;
            if (length == 0 || length >= shortestPart) continue;
            if (stretch.last < count) kept[stretch.last] = -1;
            else if (stretch.first > 0) kept[stretch.first - 1] = -1;
            else continue;
            merged = true;
            break;
        }
        if (merged) stretches = stretchesBetween(parts, kept, now.record.size());
    }
    const auto keyBelow = [&](const Stretch& s) {
        return s.first > 0 ? parts[s.first - 1].key : firstKey(songRow) - 1;
    };
    const auto keyAbove = [&](const Stretch& s) { return s.last < count ? parts[s.last].key : lastKey(songRow) + 1; };
    const auto piecesOf = [](const Stretch& s) { return std::size_t(PartWriter::pieces(s.to - s.from, longestPart)); };
    for (const Stretch& stretch : stretches) {
        const std::size_t pieces = piecesOf(stretch);
        if (pieces != stretch.last - stretch.first && keyAbove(stretch) - keyBelow(stretch) - 1 < (long long)pieces) {
            layOut(db, songRow, now);
            return;
        }
    }
    auto remove = Sql::prepare(db, QStringLiteral("DELETE FROM song_record_parts WHERE key = ?"));
    PartWriter writer(db, now.record, now.parts);
    std::size_t next = 0;
    const auto keepUpTo = [&](std::size_t index) {
        for (; next < index; ++next) {
            if (kept[next] >= 0)
                now.parts.push_back({parts[next].key, kept[next] + parts[next].end - partStart(parts, next)});
        }
    };
    for (const Stretch& stretch : stretches) {
        keepUpTo(stretch.first);
        next = stretch.last;
        const std::size_t pieces = piecesOf(stretch);
        const std::size_t replaced = stretch.last - stretch.first;
        if (pieces != replaced) {
            for (std::size_t index = stretch.first; index < stretch.last; ++index) {
                remove.reset();
                remove.bind(1, static_cast<int64_t>(parts[index].key));
                remove.exec();
            }
        }
        const long long below = keyBelow(stretch);
        const long long above = keyAbove(stretch);
        writer.write(stretch.from, stretch.to, qsizetype(pieces), [&](qsizetype index) {
            if (pieces == replaced) return parts[stretch.first + std::size_t(index)].key;
            return below + (above - below) * (index + 1) / ((long long)pieces + 1);
        });
    }
    keepUpTo(count);
}

}  // namespace

const char* const partsTable = R"sql(
CREATE TABLE song_record_parts (
    key INTEGER PRIMARY KEY NOT NULL,
    bytes BLOB NOT NULL
);
CREATE TRIGGER songs_drop_record_parts AFTER DELETE ON songs
BEGIN
    DELETE FROM song_record_parts WHERE key BETWEEN OLD.rowid * 1048576 AND OLD.rowid * 1048576 + 1048575;
END;
)sql";

QString recordSql(const QString& row)
{
    static_assert(keysPerSong == 1048576, "the SQL below spells the range of a song's keys out");
    return QStringLiteral("(CASE WHEN length(%1.payload) > 0 THEN %1.payload ELSE ifnull((SELECT "
                          "CAST(group_concat(bytes, '') AS BLOB) FROM (SELECT bytes FROM song_record_parts WHERE key "
                          "BETWEEN %1.rowid * 1048576 AND %1.rowid * 1048576 + 1048575 ORDER BY key)), x'') END)")
        .arg(row);
}

QByteArray rowPayload(const QByteArray& record)
{
    return isLong(record.size()) ? QByteArray("") : record;
}

std::shared_ptr<const WrittenRecord> write(SQLite::Database& db, long long songRow, const QUuid& songID,
                                           const QByteArray& record, const WrittenRecord* written)
{
    auto now = std::make_shared<WrittenRecord>();
    now->songID = songID;
    now->songRow = songRow;
    now->dataVersion = dataVersion(db);
    now->record = record;
    const bool known = written && written->songID == songID && written->songRow == songRow
        && written->dataVersion == now->dataVersion;
    if (!keepsParts(songRow, record.size())) {
        // A row beyond the songs' ranges of keys keeps even a long record whole.
        if (isLong(record.size()))
            Sql::execute(db, QStringLiteral("UPDATE songs SET payload = ? WHERE rowid = ?"), {record, songRow});
        if (!known || !written->parts.empty())
            Sql::execute(db, QStringLiteral("DELETE FROM song_record_parts WHERE key BETWEEN ? AND ?"),
                         {firstKey(songRow), lastKey(songRow)});
        return now;
    }
    WrittenRecord stored;
    if (known && !written->parts.empty()) {
        stored.record = written->record;
        stored.parts = written->parts;
    } else if (!known) {
        readParts(db, songRow, stored);
    }
    if (stored.parts.empty()) layOut(db, songRow, *now);
    else if (stored.record == record) now->parts = std::move(stored.parts);
    else rewriteChanged(db, songRow, stored, *now);
    return now;
}

std::shared_ptr<const WrittenRecord> takeWritten(Catalogue& catalogue, const QUuid& songID)
{
    return catalogue.lastRecords.take(songID).value_or(nullptr);
}

void keepWritten(Catalogue& catalogue, std::shared_ptr<const WrittenRecord> written)
{
    if (!written) return;
    const QUuid songID = written->songID;
    catalogue.lastRecords.keep(songID, std::move(written));
}

std::shared_ptr<const WrittenRecord> stored(SQLite::Database& db, long long songRow, const QUuid& songID,
                                            const QByteArray& payload)
{
    auto stored = std::make_shared<WrittenRecord>();
    stored->songID = songID;
    stored->songRow = songRow;
    stored->dataVersion = dataVersion(db);
    if (!payload.isEmpty()) stored->record = payload;
    else readParts(db, songRow, *stored);
    return stored;
}

QByteArray read(SQLite::Database& db, long long songRow, const QByteArray& payload)
{
    if (!payload.isEmpty()) return payload;
    WrittenRecord stored;
    readParts(db, songRow, stored);
    return stored.record;
}

}  // namespace zoduze::CatalogueRecordParts
