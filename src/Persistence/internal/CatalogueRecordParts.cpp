#include "Persistence/internal/CatalogueRecordParts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

namespace zoduze::CatalogueRecordParts {

namespace {

// A song's parts take the keys from its row shifted by this many bits, as its lyrics' parts do.
constexpr int partBits = 20;
constexpr long long keysPerSong = 1LL << partBits;
constexpr long long lastSongRowWithParts = (1LL << 42) - 1;
// A record shorter than this is written whole: it spans a few pages at most, which a part would cost as well.
constexpr qsizetype shortestInParts = 16 * 1024;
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

// Writes again the stored parts that hold changed bytes, keeping the others and their keys; lays the record out
// afresh when the keys between the kept parts leave too little room for the new ones.
void rewriteChanged(SQLite::Database& db, long long songRow, const WrittenRecord& stored, WrittenRecord& now)
{
    const auto& parts = stored.parts;
    const std::size_t count = parts.size();
    const auto [head, tail] = sharedEnds(stored.record, now.record);
    // The changed parts run from `first` up to before `last`: those before end within the shared head, those from
    // `last` on begin within the shared tail.
    std::size_t first = 0;
    while (first < count && parts[first].end <= head) ++first;
    std::size_t last = count;
    while (last > 0 && partStart(parts, last - 1) >= stored.record.size() - tail) --last;
    last = std::max(last, first);
    const qsizetype growth = now.record.size() - stored.record.size();
    const auto newEnd = [&] { return (last == 0 ? 0 : parts[last - 1].end) + growth; };
    // A short stretch takes in a neighbour, so that the parts do not dwindle edit after edit.
    while (newEnd() - partStart(parts, first) < shortestPart && (last < count || first > 0)) {
        if (last < count) ++last;
        else --first;
    }
    const qsizetype from = partStart(parts, first);
    const qsizetype to = newEnd();
    const auto pieces = std::size_t(PartWriter::pieces(to - from, longestPart));
    const long long below = first > 0 ? parts[first - 1].key : firstKey(songRow) - 1;
    const long long above = last < count ? parts[last].key : lastKey(songRow) + 1;
    if (pieces != last - first && above - below - 1 < (long long)pieces) {
        layOut(db, songRow, now);
        return;
    }
    now.parts.assign(parts.begin(), parts.begin() + std::ptrdiff_t(first));
    if (pieces != last - first) {
        auto remove = Sql::prepare(db, QStringLiteral("DELETE FROM song_record_parts WHERE key = ?"));
        for (std::size_t index = first; index < last; ++index) {
            remove.reset();
            remove.bind(1, static_cast<int64_t>(parts[index].key));
            remove.exec();
        }
    }
    PartWriter(db, now.record, now.parts).write(from, to, qsizetype(pieces), [&](qsizetype index) {
        if (pieces == last - first) return parts[first + std::size_t(index)].key;
        return below + (above - below) * (index + 1) / ((long long)pieces + 1);
    });
    for (std::size_t index = last; index < count; ++index)
        now.parts.push_back({parts[index].key, parts[index].end + growth});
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
