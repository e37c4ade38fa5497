#include "Persistence/internal/CatalogueSongs.h"

#include "Domain/Coding/Text.h"
#include "Domain/Contracts/SyncExchange.h"
#include "Domain/Review/Credits.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongVersion.h"
#include "Foundation/SerialExecutor.h"
#include "Persistence/internal/CatalogueOutbox.h"
#include "Persistence/internal/CataloguePayload.h"
#include "Persistence/internal/CatalogueSchema.h"

#include <QDebug>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zoduze::CatalogueSongs {

namespace {

constexpr double thirtyDays = 2'592'000;
constexpr double ninetyDays = 7'776'000;
constexpr int recentLimit = 100;

const QString notArchived = QStringLiteral("songs.status <> 'archived'");

// Case folding and composition, so that text typed by the writer and text stored by the catalogue
// compare alike whatever their script. SQLite's own LOWER and LIKE fold only A to Z.
QString folded(const QString& text)
{
    return text.toCaseFolded().normalized(QString::NormalizationForm_C);
}

void foldFunction(sqlite3_context* context, int /*argc*/, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray result = folded(QString::fromUtf8(bytes, sqlite3_value_bytes(argv[0]))).toUtf8();
    sqlite3_result_text(context, result.constData(), int(result.size()), SQLITE_TRANSIENT);
}

QString placeholders(qsizetype count)
{
    QStringList marks(count, QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

// Lower-cased, with backslash, "%" and "_" escaped for a LIKE pattern whose escape character is the
// backslash, so that the text matches only itself.
QString likeEscaped(const QString& text)
{
    QString escaped = text.toLower();
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return escaped;
}

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

// One field of a table's stored payload, or NULL when the payload is not JSON: json_extract would fail
// the whole query on a single damaged row.
QString payloadField(const char* table, const char* path)
{
    const QString payload = QStringLiteral("CAST(%1.payload AS TEXT)").arg(QLatin1String(table));
    return QStringLiteral("CASE WHEN json_valid(%1) THEN json_extract(%1, '%2') END").arg(payload, QLatin1String(path));
}

// The rows of one library listing before any search: its conditions with their arguments in placeholder
// order, its order and its limit.
struct LibraryStatement {
    QStringList conditions;
    Sql::Arguments arguments;
    QString order;
    std::optional<int> limit;

    // The rows' keys in the listing's order, with one more condition when one is given; its argument
    // follows `arguments`. `selection` may name other columns, and tables joined to `songs`.
    QString sql(const QString& condition = QString(), bool limited = true,
                const QString& selection = QStringLiteral("SELECT songs.rowid FROM songs")) const
    {
        QStringList all = conditions;
        if (!condition.isEmpty()) all << condition;
        return selection + QStringLiteral(" WHERE ") + all.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ")
            + order + (limited && limit ? QStringLiteral(" LIMIT %1").arg(*limit) : QString());
    }
};

LibraryStatement libraryStatement(const SongLibraryQuery& query, const QDateTime& now)
{
    QStringList conditions;
    Sql::Arguments arguments;

    using Kind = SongLibraryFilter::Kind;
    switch (query.filter.kind) {
    case Kind::recent:
    case Kind::all: conditions << notArchived; break;
    case Kind::pinned:
        conditions << notArchived
                   << QStringLiteral("EXISTS (SELECT 1 FROM project_locations WHERE project_locations.song_id = "
                                     "songs.id AND project_locations.is_pinned = 1)");
        break;
    case Kind::shared: conditions << QStringLiteral("songs.current_role <> 'owner'") << notArchived; break;
    case Kind::reviews:
        conditions << notArchived
                   << QStringLiteral("EXISTS (SELECT 1 FROM feedback WHERE feedback.song_id = songs.id AND "
                                     "feedback.resolved_at IS NULL)");
        break;
    case Kind::archived: conditions << QStringLiteral("songs.status = 'archived'"); break;
    case Kind::tag:
        conditions << QStringLiteral("songs.tags_text LIKE ? ESCAPE '\\'") << notArchived;
        arguments << u'%' + likeEscaped(query.filter.tagText) + u'%';
        break;
    }

    const double nowSeconds = Json::secondsSince1970(now);
    switch (query.resurfacing) {
    case SongLibraryResurfacing::all: break;
    case SongLibraryResurfacing::recentlyDeveloped:
        conditions << QStringLiteral("songs.updated_at >= ?");
        arguments << nowSeconds - thirtyDays;
        break;
    case SongLibraryResurfacing::notOpenedRecently:
        conditions << QStringLiteral("songs.last_opened_at < ?");
        arguments << nowSeconds - ninetyDays;
        break;
    }

    if (!query.statuses.isEmpty()) {
        conditions << QStringLiteral("songs.status IN (%1)").arg(placeholders(query.statuses.size()));
        for (SongStatus status : query.statuses) arguments << rawValue(status);
    }
    if (!query.musicalKeys.isEmpty()) {
        conditions << QStringLiteral("LOWER(%1) IN (%2)")
                          .arg(payloadField("songs", "$.document.properties.key"),
                               placeholders(query.musicalKeys.size()));
        for (const QString& key : query.musicalKeys) arguments << key.toLower();
    }
    if (!query.takeIntents.isEmpty()) {
        conditions << QStringLiteral("EXISTS (SELECT 1 FROM takes WHERE takes.song_id = songs.id AND "
                                     "%1 IN (%2))")
                          .arg(payloadField("takes", "$.intent"), placeholders(query.takeIntents.size()));
        for (TakeIntent intent : query.takeIntents) arguments << rawValue(intent);
    }
    const QString collaborator = Text::trimmedWhiteSpace(query.collaborator);
    if (!collaborator.isEmpty()) {
        conditions << QStringLiteral("EXISTS (SELECT 1 FROM contributors WHERE contributors.song_id = songs.id AND "
                                     "zoduze_fold(contributors.display_name) LIKE ? ESCAPE '\\')");
        arguments << u'%' + likeEscaped(folded(collaborator)) + u'%';
    }

    QString order;
    switch (query.sort) {
    case SongLibrarySort::recentlyModified:
        order = QStringLiteral("songs.updated_at DESC, songs.title COLLATE NOCASE ASC");
        break;
    case SongLibrarySort::created:
        order = QStringLiteral("songs.created_at DESC, songs.title COLLATE NOCASE ASC");
        break;
    case SongLibrarySort::name: order = QStringLiteral("songs.title COLLATE NOCASE ASC, songs.updated_at DESC"); break;
    }

    const bool limited = query.filter.kind == Kind::recent && !query.hasRefinements();
    return {conditions, arguments, order, limited ? std::optional<int>(recentLimit) : std::nullopt};
}

// What the connection has seen of the file: its own changes, and other connections' commits.
struct ChangeStamp {
    long long changes = 0;
    long long dataVersion = 0;

    static ChangeStamp of(SQLite::Database& db)
    {
        return {sqlite3_total_changes64(db.getHandle()), db.execAndGet("PRAGMA data_version").getInt64()};
    }

    template <typename Kept>
    bool stamps(const Kept& kept) const
    {
        return kept.changes == changes && kept.dataVersion == dataVersion;
    }
};

// The rows of the songs whose search row matches, in ascending order; what was found when `stop` answers
// true (it is asked every step). A whole answer is kept for the next search of the same text, which takes it
// while the file is unchanged.
std::vector<long long> searchHits(Catalogue& catalogue, SQLite::Database& db, const QString& match,
                                  const std::function<bool()>& stop)
{
    const ChangeStamp now = ChangeStamp::of(db);
    if (const auto& last = catalogue.lastSearch; last && last->match == match && now.stamps(*last)) return last->rows;
    catalogue.lastSearch.reset();
    std::vector<long long> hits;
    auto rows = Sql::prepare(db, QStringLiteral("SELECT rowid FROM songs_fts WHERE songs_fts MATCH ? ORDER BY rowid"),
                             {match});
    bool whole = false;
    while (!stop()) {
        if (!rows.executeStep()) {
            whole = true;
            break;
        }
        hits.push_back(rows.getColumn(0).getInt64());
    }
    if (whole) catalogue.lastSearch = Catalogue::SearchHits{match, now.changes, now.dataVersion, hits};
    return hits;
}

// Whether a search's hits are best found by walking the listing in its own order and keeping the hits,
// rather than by reaching each hit's row and sorting them. A step along the listing's index is cheap;
// reaching a row costs a seek into the songs table, whose rows hold whole records: some sixteen steps.
// Walking passes about limit × songs / hits songs before the limit is reached, every song without one.
bool walksListing(SQLite::Database& db, const LibraryStatement& listing, std::size_t hits)
{
    constexpr double seekInSteps = 16;
    // The largest key bounds the number of songs and costs one step down the table.
    const double songs = double(db.execAndGet("SELECT ifnull(max(rowid), 0) FROM songs").getInt64());
    const double passed = listing.limit ? std::min(songs, *listing.limit * songs / double(hits)) : songs;
    return passed < seekInSteps * double(hits);
}

QString jsonArray(const std::vector<long long>& values)
{
    QStringList texts;
    texts.reserve(qsizetype(values.size()));
    for (long long value : values) texts.append(QString::number(value));
    return u'[' + texts.join(u',') + u']';
}

// Decodes songs by row, in the order they are added, until `wanted` of them are read (every one when it is
// negative). A row whose payload cannot be read is left out with a warning, so one damaged song does not
// hide the rest of the library.
class SongReader {
public:
    SongReader(SQLite::Database& db, qsizetype wanted)
        : m_row(Sql::prepare(db, QStringLiteral("SELECT id, payload FROM songs WHERE rowid = ?")))
        , m_wanted(wanted)
    {
    }

    bool full() const { return m_wanted >= 0 && m_songs.size() >= m_wanted; }

    void add(long long rowid)
    {
        m_row.reset();
        m_row.bind(1, static_cast<int64_t>(rowid));
        if (!m_row.executeStep()) return;
        const SQLite::Column payload = m_row.getColumn("payload");
        try {
            // Decoded straight from SQLite's buffer: a record is read once and kept once.
            SongRecord song = CataloguePayload::decode<SongRecord>(
                QByteArray::fromRawData(static_cast<const char*>(payload.getBlob()), payload.getBytes()));
            // A record stands for its row only when it names that row's song, as for the listing rows.
            const QUuid rowID = Sql::uuid(m_row.getColumn("id"));
            if (rowID.isNull() || song.id != rowID) {
                qWarning().noquote() << "Song" << Sql::text(m_row.getColumn("id"))
                                     << "left out of the library: its record names the song" << Text::uuidText(song.id);
                return;
            }
            m_songs.append(std::move(song));
        } catch (const Json::DecodingError& error) {
            qWarning().noquote() << "Song" << Sql::text(m_row.getColumn("id"))
                                 << "left out of the library:" << error.message();
        }
    }

    QList<SongRecord> take() { return std::move(m_songs); }

private:
    SQLite::Statement m_row;
    qsizetype m_wanted;
    QList<SongRecord> m_songs;
};

// Adds the query's songs to `reader` in the listing's order, by row, until the reader is full. The rows
// are chosen and ordered from the listing indexes first, and only the songs returned are read: a song's
// row carries its whole record. A reader may take the unsearched listing whole, in one statement, when it
// offers `addListing`.
template <typename Reader>
void readListing(Catalogue& catalogue, SQLite::Database& db, const SongLibraryQuery& query, Reader& reader)
{
    const LibraryStatement listing = libraryStatement(query, catalogue.now());
    const auto readRows = [&](const QString& sql, const Sql::Arguments& arguments, auto keep) {
        auto rows = Sql::prepare(db, sql, arguments);
        while (!reader.full() && rows.executeStep()) {
            const long long row = rows.getColumn(0).getInt64();
            if (!keep(row)) break;
        }
    };
    const auto keepAll = [&](long long row) {
        reader.add(row);
        return true;
    };

    const QString match = ftsQuery(query.search);
    if (match.isEmpty()) {
        if constexpr (requires { reader.addListing(listing, nullptr); }) reader.addListing(listing, nullptr);
        else readRows(listing.sql(), listing.arguments, keepAll);
        return;
    }

    // A reader that no longer wants rows stops the search too: a short prefix may find every song.
    const std::vector<long long> hits = searchHits(catalogue, db, match, [&] { return reader.full(); });
    if (hits.empty() || reader.full()) return;
    if (walksListing(db, listing, hits.size())) {
        if constexpr (requires { reader.addListing(listing, &hits); }) {
            reader.addListing(listing, &hits);
            return;
        }
        // The limit counts the hits kept, so it is applied here rather than by SQLite.
        int kept = 0;
        readRows(listing.sql(QString(), false), listing.arguments, [&](long long row) {
            if (!std::binary_search(hits.begin(), hits.end(), row)) return true;
            reader.add(row);
            return !listing.limit || ++kept < *listing.limit;
        });
    } else {
        if constexpr (requires { reader.expect(hits.size()); }) reader.expect(hits.size());
        Sql::Arguments arguments = listing.arguments;
        arguments << jsonArray(hits);
        readRows(listing.sql(QStringLiteral("songs.rowid IN (SELECT value FROM json_each(?))")), arguments, keepAll);
    }
}

// What a library row shows of a song, from its listing row: every column in the table's order.
const QString listingRowColumns = QStringLiteral(
    "r.song_id, r.owner_id, r.title, r.status, r.tags, r.current_role, r.created_at, r.updated_at, "
    "r.last_opened_at, r.musical_key, r.tempo_bpm, r.next_step_note, r.has_writing");
const QString listingRowJoin = QStringLiteral(" CROSS JOIN song_listing_rows AS r ON r.song_id = songs.id");
// How many columns `listingRowColumns` names, and whether one of them stores a number (the dates, the tempo and
// whether the song has writing) rather than text.
constexpr std::size_t listingRowColumnCount = 13;
constexpr bool isListingNumberColumn(std::size_t column)
{
    return column == 6 || column == 7 || column == 8 || column == 10 || column == 12;
}

// The text of a column's stored bytes.
QString storedText(std::string_view stored)
{
    return QString::fromUtf8(stored.data(), qsizetype(stored.size()));
}

// One column of a statement's current row, read through SQLite's value calls: each column call checks the
// statement and its connection again, and a listing reads a dozen columns of every song. Valid until the
// statement steps again; the catalogue's connection is only ever used by its own thread.
class StoredValue {
public:
    StoredValue() = default;
    explicit StoredValue(sqlite3_value* value)
        : m_value(value)
        , m_type(sqlite3_value_type(value))
    {
    }

    int type() const { return m_type; }
    bool isNull() const { return m_type == SQLITE_NULL; }
    bool isNumber() const { return m_type == SQLITE_INTEGER || m_type == SQLITE_FLOAT; }
    long long integer() const { return sqlite3_value_int64(m_value); }
    double real() const { return sqlite3_value_double(m_value); }
    std::string_view bytes() const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(m_value));
        return {text ? text : "", text ? std::size_t(sqlite3_value_bytes(m_value)) : 0};
    }
    QString text() const { return storedText(bytes()); }

private:
    sqlite3_value* m_value = nullptr;
    int m_type = SQLITE_NULL;
};

// A statement stepped through SQLite's own calls. A listing reads a dozen columns of every song, and each
// column object of the C++ wrapper shares the statement: two atomic counts per column read.
class RowStatement {
public:
    RowStatement(SQLite::Database& db, const QString& sql, const Sql::Arguments& arguments = {})
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* prepared = nullptr;
        const int result = sqlite3_prepare_v2(db.getHandle(), text.constData(), int(text.size()), &prepared, nullptr);
        m_statement.reset(prepared);
        if (result != SQLITE_OK) throw SQLite::Exception(db.getHandle(), result);
        for (qsizetype i = 0; i < arguments.size(); ++i) arguments[i].bind(prepared, int(i + 1));
    }

    // Whether a row was read; fails as the wrapper's statements do.
    bool step()
    {
        const int result = sqlite3_step(m_statement.get());
        if (result == SQLITE_ROW) return true;
        if (result == SQLITE_DONE) return false;
        throw SQLite::Exception(sqlite3_db_handle(m_statement.get()), result);
    }

    void rebind(long long rowid)
    {
        sqlite3_reset(m_statement.get());
        sqlite3_bind_int64(m_statement.get(), 1, rowid);
    }

    int columnCount() const { return sqlite3_column_count(m_statement.get()); }
    long long integer(int column) const { return sqlite3_column_int64(m_statement.get(), column); }
    StoredValue value(int column) const { return StoredValue(sqlite3_column_value(m_statement.get(), column)); }
    QString text(int column) const { return value(column).text(); }

private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
};

// The columns of `listingRowColumns` in a statement's current row, each taken once.
class ListingRowValues {
public:
    explicit ListingRowValues(const RowStatement& statement)
    {
        for (std::size_t column = 0; column < m_columns.size(); ++column)
            m_columns[column] = statement.value(int(column));
    }

    const StoredValue& operator[](int column) const { return m_columns[std::size_t(column)]; }

private:
    std::array<StoredValue, listingRowColumnCount> m_columns;
};

// Listing rows copied out of their statement as SQLite gives them (the bytes of the text columns, the values
// of the numbers) with each row's song row, so that they can be made into listing rows on another thread
// while the statement steps on.
class CapturedRows {
    // One column as stored: its type, and its value (a number column's) or where its bytes are.
    struct Column {
        int type = SQLITE_NULL;
        std::uint32_t size = 0;
        union {
            std::size_t offset = 0;
            double real;
            long long integer;
        };
    };
    struct Stored {
        long long songRow = 0;
        std::array<Column, listingRowColumnCount> columns;
    };

public:
    // One column of a captured row, read as a column of the statement's row would be.
    class Value {
    public:
        Value(const std::string& bytes, const Column& column)
            : m_bytes(bytes)
            , m_column(column)
        {
        }

        bool isNull() const { return m_column.type == SQLITE_NULL; }
        bool isNumber() const { return m_column.type == SQLITE_INTEGER || m_column.type == SQLITE_FLOAT; }
        long long integer() const { return m_column.integer; }
        double real() const { return m_column.real; }
        std::string_view bytes() const { return std::string_view(m_bytes).substr(m_column.offset, m_column.size); }
        QString text() const { return storedText(bytes()); }

    private:
        const std::string& m_bytes;
        const Column& m_column;
    };

    // A captured row, read as the statement's row would be.
    class Row {
    public:
        Row(const CapturedRows& rows, std::size_t index)
            : m_rows(rows)
            , m_index(index)
        {
        }

        Value operator[](int column) const
        {
            return Value(m_rows.m_bytes, m_rows.m_rows[m_index].columns[std::size_t(column)]);
        }
        long long songRow() const { return m_rows.m_rows[m_index].songRow; }

    private:
        const CapturedRows& m_rows;
        std::size_t m_index;
    };

    void reserve(qsizetype rows)
    {
        m_rows.reserve(std::size_t(rows));
        // About what a row's texts take.
        m_bytes.reserve(std::size_t(rows) * 128);
    }
    std::size_t size() const { return m_rows.size(); }
    Row operator[](std::size_t index) const { return Row(*this, index); }

    void capture(const RowStatement& statement, long long songRow)
    {
        const ListingRowValues values(statement);
        Stored& row = m_rows.emplace_back();
        row.songRow = songRow;
        for (std::size_t index = 0; index < row.columns.size(); ++index) {
            const StoredValue& value = values[int(index)];
            Column& column = row.columns[index];
            column.type = value.type();
            if (value.isNull()) continue;
            if (isListingNumberColumn(index)) {
                if (index == 12) column.integer = value.integer();
                else if (value.isNumber()) column.real = value.real();
                continue;
            }
            const std::string_view bytes = value.bytes();
            column.offset = m_bytes.size();
            column.size = std::uint32_t(bytes.size());
            m_bytes.append(bytes);
        }
    }

private:
    std::string m_bytes;
    std::vector<Stored> m_rows;
};

// A coded value read from the column's own bytes, without making a text of them.
template <CodedEnum E>
std::optional<E> storedEnum(std::string_view text)
{
    const auto& names = EnumTexts<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text == names[i]) return E(i);
    }
    return std::nullopt;
}

// Values that many songs share (the same tags, the same key), made once in a listing and shared by every
// row that has them: a value of Qt's shares its data, so a row then costs no allocation for them. Only so
// many are kept, so a library where every song differs costs a bounded table.
template <typename T>
class SharedValues {
public:
    template <typename Make>
    T value(std::string_view stored, Make&& make)
    {
        const auto found = m_values.find(stored);
        if (found != m_values.end()) return found->second;
        T made = make(stored);
        constexpr std::size_t kept = 1024;
        if (m_values.size() < kept) m_values.emplace(std::string(stored), made);
        return made;
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, T, Hash, std::equal_to<>> m_values;
};

// What the row read last gave, made again only when the next row stores another value: most of a library's
// songs have the same owner, and a song's dates are often the same moment.
class StoredRepeats {
public:
    QUuid owner(std::string_view stored)
    {
        if (stored != m_ownerText) {
            m_owner = Sql::uuid(stored);
            m_ownerText.assign(stored);
        }
        return m_owner;
    }

    QDateTime date(double seconds)
    {
        if (!m_dateSeconds || *m_dateSeconds != seconds) {
            m_date = Json::dateFromSecondsSince1970(seconds);
            m_dateSeconds = seconds;
        }
        return m_date;
    }

private:
    std::string m_ownerText;
    QUuid m_owner;
    std::optional<double> m_dateSeconds;
    QDateTime m_date;
};

// The fields of a listing row that only some stored values give, read from the columns of
// `listingRowColumns`.
struct ListingRowKeys {
    QUuid id;
    QUuid ownerID;
    SongStatus status;
    SongRole currentRole;
    QDateTime createdAt;
    QDateTime updatedAt;
    QDateTime lastOpenedAt;
};

// A listing row's keys, when it reads as the row of a song: its ids, status and role, dates (within the years
// 1 to 9999) and tempo are what a record of the song could have given it. One that does not (written by
// something else) stands for no song.
template <typename Row>
std::optional<ListingRowKeys> listingRowKeys(const Row& row, StoredRepeats& repeats)
{
    const QUuid id = Sql::uuid(row[0].bytes());
    const QUuid ownerID = repeats.owner(row[1].bytes());
    const std::optional<SongStatus> status = storedEnum<SongStatus>(row[3].bytes());
    const std::optional<SongRole> role = storedEnum<SongRole>(row[5].bytes());
    if (id.isNull() || ownerID.isNull() || !status || !role) return std::nullopt;
    ListingRowKeys keys{id, ownerID, *status, *role, {}, {}, {}};
    // Only the creation date may be absent.
    const struct {
        int column;
        QDateTime* date;
        bool mayBeAbsent;
    } dates[] = {{6, &keys.createdAt, true}, {7, &keys.updatedAt, false}, {8, &keys.lastOpenedAt, false}};
    for (const auto& each : dates) {
        const auto& stored = row[each.column];
        if (stored.isNull() && each.mayBeAbsent) continue;
        if (!stored.isNumber()) return std::nullopt;
        *each.date = repeats.date(stored.real());
        if (!each.date->isValid()) return std::nullopt;
    }
    const auto& tempo = row[10];
    if (!tempo.isNull() && !(tempo.isNumber() && std::isfinite(tempo.real()))) return std::nullopt;
    return keys;
}

// Reads listing rows, each from the columns of `listingRowColumns` in its statement. A row that does not
// read as one (it was written by something else) is left out with a warning. Read in parts, each slice is
// handed on as it fills and kept as it is for the whole listing: no row is copied from one list to another.
class ListingRowReader {
public:
    ListingRowReader(Catalogue& catalogue, SQLite::Database& db, std::optional<qsizetype> limit,
                     const std::function<bool()>& stillWanted)
        : m_catalogue(catalogue)
        , m_db(db)
        , m_limit(limit)
        , m_stillWanted(stillWanted)
    {
    }

    // Hands the rows on to `handOn` `slice` at a time as they are read, and what is left by `handOnRest`.
    void handOnInParts(qsizetype slice, const std::function<void(QList<SongListingRow>, qsizetype listAtMost)>& handOn)
    {
        m_slice = slice;
        m_handOn = &handOn;
    }

    // The rows read and not handed on yet, unless the read was abandoned.
    void handOnRest()
    {
        if (m_handOn && !m_abandoned && !m_rows.isEmpty()) handOnRows();
    }

    // Full at the limit, and once the answer is no longer wanted; asked before every step of a statement.
    bool full()
    {
        if (m_limit && listed() >= *m_limit) return true;
        // Often enough that a read nobody waits for ends within milliseconds, seldom enough to cost nothing.
        constexpr int stepsBetweenAsks = 256;
        if (m_stillWanted && !m_abandoned && ++m_steps % stepsBetweenAsks == 0) m_abandoned = !m_stillWanted();
        return m_abandoned;
    }

    // Room for `count` rows at once, which the rows added one by one then take.
    void expect(std::size_t count) { makeRoom(m_limit ? std::min(*m_limit, qsizetype(count)) : qsizetype(count)); }

    void add(long long rowid)
    {
        if (!m_byRow) {
            m_byRow.emplace(m_db,
                            QStringLiteral("SELECT ") + listingRowColumns + QStringLiteral(" FROM songs")
                                + listingRowJoin + QStringLiteral(" WHERE songs.rowid = ?"));
        }
        m_byRow->rebind(rowid);
        if (m_byRow->step() && read(*m_byRow)) handOnSlice();
    }

    // The listing's rows in one statement, or with `hits` only those whose song row is among them (in
    // ascending order), read along the listing's own order: no row is looked up on its own. The listing's
    // limit counts the rows kept.
    void addListing(const LibraryStatement& listing, const std::vector<long long>* hits)
    {
        // Only a listing of every song that matches, in an order of its own, is kept whole and read or searched
        // again from what was kept.
        const QString whole = listing.arguments.isEmpty() && !listing.limit ? listing.sql(QString(), false) : QString();
        const ChangeStamp now = whole.isEmpty() ? ChangeStamp{} : ChangeStamp::of(m_db);
        if (!whole.isEmpty()) {
            const auto& last = m_catalogue.lastListing;
            if (last && last->statement == whole && now.stamps(*last)) return addKept(*last, hits);
        }
        const bool keepsWhole = !hits && !whole.isEmpty() && !m_limit;
        // A listing read whole again replaces the one kept, which is let go first.
        if (keepsWhole) m_catalogue.lastListing.reset();
        m_keepsSlices = keepsWhole;
        std::vector<long long>& songRows = m_songRows;
        songRows.clear();

        LibraryStatement statement = listing;
        if (!hits && m_limit) statement.limit = int(std::min<qsizetype>(listing.limit.value_or(INT_MAX), *m_limit));
        // Room for every row at once: a long list grown step by step copies its rows over and over.
        qsizetype expected = hits ? qsizetype(hits->size()) : -1;
        for (const std::optional<qsizetype> bound : {std::optional<qsizetype>(statement.limit), m_limit}) {
            if (bound && (expected < 0 || *bound < expected)) expected = *bound;
        }
        // Read in parts, the rows are made on a thread of their own while the statement steps on.
        const bool capturing = m_handOn != nullptr;
        if (capturing) m_listAtMost = expected >= 0 ? expected : songRowsAtMost();
        else makeRoom(expected >= 0 ? expected : songRowsAtMost());
        if (keepsWhole) songRows.reserve(std::size_t(m_listAtMost));

        RowStatement rows(m_db,
                          statement.sql(QString(), !hits,
                                        QStringLiteral("SELECT ") + listingRowColumns
                                            + QStringLiteral(", songs.rowid FROM songs") + listingRowJoin),
                          listing.arguments);
        const int rowidColumn = rows.columnCount() - 1;
        int kept = 0;
        while (!full() && rows.step()) {
            const long long songRow = rows.integer(rowidColumn);
            if (hits && !std::binary_search(hits->begin(), hits->end(), songRow)) continue;
            if (capturing) {
                if (m_captured.size() == 0) m_captured.reserve(std::min(m_slice, m_listAtMost));
                m_captured.capture(rows, songRow);
                if (qsizetype(m_captured.size()) >= m_slice) makeCapturedRows();
            } else if (read(rows)) {
                if (keepsWhole) songRows.push_back(songRow);
                handOnSlice();
            }
            if (hits && listing.limit && ++kept >= *listing.limit) break;
        }
        if (capturing) {
            if (!m_abandoned && m_captured.size() > 0) makeCapturedRows();
            waitForRows();
        }
        if (keepsWhole && !m_abandoned) {
            // Shared with the slices handed on and the rows still to be, not copied.
            QList<QList<SongListingRow>> slices = std::move(m_slices);
            if (!m_rows.isEmpty()) slices.append(m_rows);
            m_catalogue.lastListing = Catalogue::WholeListing{whole, now.changes, now.dataVersion, std::move(slices),
                                                              std::move(songRows)};
        }
        m_keepsSlices = false;
        m_slices.clear();
    }

    QList<SongListingRow> take() { return std::move(m_rows); }

private:
    qsizetype listed() const { return m_handed + m_rows.size(); }

    // Room for a listing of at most `rows` rows: for all of them at once, or for a slice when read in parts.
    void makeRoom(qsizetype rows)
    {
        m_listAtMost = rows;
        m_rows.reserve(m_handOn ? std::min(rows, m_slice) : rows);
    }

    // The rows of `kept`, or with `hits` those whose song row is among them, in its order, as far as the reader
    // takes them.
    void addKept(const Catalogue::WholeListing& kept, const std::vector<long long>* hits)
    {
        const auto total = qsizetype(kept.songRows.size());
        if (!hits) {
            // Handed on in the slices it was read in, or shared whole, not copied.
            if (m_handOn && !m_limit) {
                m_listAtMost = total;
                for (const QList<SongListingRow>& slice : kept.slices) {
                    m_rows = slice;
                    handOnRows();
                }
                return;
            }
            if (!m_limit && kept.slices.size() == 1) {
                m_rows = kept.slices.first();
                return;
            }
            const qsizetype wanted = m_limit ? std::min(*m_limit, total) : total;
            m_rows.reserve(wanted);
            for (const QList<SongListingRow>& slice : kept.slices) {
                for (qsizetype index = 0; index < slice.size() && m_rows.size() < wanted; ++index)
                    m_rows.append(slice.at(index));
            }
            return;
        }
        m_listAtMost = m_limit ? std::min(*m_limit, total) : std::min(qsizetype(hits->size()), total);
        if (!m_limit) m_rows.reserve(m_listAtMost);
        std::size_t index = 0;
        for (const QList<SongListingRow>& slice : kept.slices) {
            for (const SongListingRow& row : slice) {
                if (full()) return;
                if (std::binary_search(hits->begin(), hits->end(), kept.songRows[index++])) m_rows.append(row);
            }
        }
    }

    // Makes the rows captured so far into a slice on the reader's own thread, which hands it on, and keeps the
    // song rows of those that read with a listing kept whole. The slices are made and handed on in the order
    // captured.
    void makeCapturedRows()
    {
        if (!m_maker) m_maker = std::make_unique<SerialExecutor>(QStringLiteral("Catalogue listing"));
        m_making.append(m_maker->run([this, captured = std::exchange(m_captured, {})] {
            QList<SongListingRow> slice;
            slice.reserve(qsizetype(captured.size()));
            for (std::size_t index = 0; index < captured.size(); ++index) {
                if (make(captured[index], slice) && m_keepsSlices) m_songRows.push_back(captured[index].songRow());
            }
            m_rows = std::move(slice);
            if (!m_rows.isEmpty()) handOnRows();
        }));
    }

    // Waits until every slice captured is made and handed on; a failure to make one is thrown here.
    void waitForRows()
    {
        for (QFuture<void>& making : m_making) making.waitForFinished();
        m_making.clear();
    }

    void handOnSlice()
    {
        if (!m_handOn || m_rows.size() < m_slice) return;
        handOnRows();
        // The next slice is read into a list of its own.
        m_rows.reserve(std::min(m_slice, std::max<qsizetype>(m_listAtMost - m_handed, 0)));
    }

    void handOnRows()
    {
        // Handed on whole, and shared with the listing kept rather than copied.
        QList<SongListingRow> part = std::exchange(m_rows, {});
        m_handed += part.size();
        if (m_keepsSlices) m_slices.append(part);
        (*m_handOn)(std::move(part), std::max(m_listAtMost, m_handed));
    }

    // The largest song row bounds the number of songs, and costs one step down the table.
    qsizetype songRowsAtMost()
    {
        return qsizetype(m_db.execAndGet("SELECT ifnull(max(rowid), 0) FROM songs").getInt64());
    }

    // Whether the statement's row read as a song's row, and was added.
    bool read(const RowStatement& statement) { return make(ListingRowValues(statement), m_rows); }

    // Whether `values` read as a song's row, and it was added to `rows`.
    template <typename Row>
    bool make(const Row& values, QList<SongListingRow>& rows)
    {
        // The next opening makes such a row again from the song's record.
        const std::optional<ListingRowKeys> keys = listingRowKeys(values, m_repeats);
        if (!keys) {
            qWarning().noquote() << "Song" << values[0].text()
                                 << "left out of the library until the next opening: its listing row does not read";
            return false;
        }
        // Made in its place in the list: a row is large, and a long list has many.
        SongListingRow& row = rows.emplace_back();
        row.id = keys->id;
        row.ownerID = keys->ownerID;
        row.title = values[2].text();
        row.status = keys->status;
        row.currentRole = keys->currentRole;
        if (!values[4].isNull()) {
            row.tags = m_tags.value(values[4].bytes(), [](std::string_view stored) {
                return CatalogueSchema::listedTags(storedText(stored));
            });
        }
        row.createdAt = keys->createdAt;
        row.updatedAt = keys->updatedAt;
        row.lastOpenedAt = keys->lastOpenedAt;
        if (!values[9].isNull()) {
            row.musicalKey = m_keys.value(values[9].bytes(), storedText);
        }
        if (!values[10].isNull()) row.tempoBPM = values[10].real();
        if (!values[11].isNull()) row.nextStepNote = values[11].text();
        row.hasWriting = values[12].integer() != 0;
        return true;
    }

    Catalogue& m_catalogue;
    SQLite::Database& m_db;
    std::optional<RowStatement> m_byRow;
    std::optional<qsizetype> m_limit;
    const std::function<bool()>& m_stillWanted;
    int m_steps = 0;
    bool m_abandoned = false;
    qsizetype m_slice = 0;
    const std::function<void(QList<SongListingRow>, qsizetype)>* m_handOn = nullptr;
    // The most rows the listing can hold, and how many were handed on.
    qsizetype m_listAtMost = 0;
    qsizetype m_handed = 0;
    // The slices handed on, while the listing is read to be kept whole.
    bool m_keepsSlices = false;
    QList<QList<SongListingRow>> m_slices;
    std::vector<long long> m_songRows;
    StoredRepeats m_repeats;
    SharedValues<QStringList> m_tags;
    SharedValues<QString> m_keys;
    QList<SongListingRow> m_rows;
    // The rows captured and not yet handed to be made, and what makes them. The maker is let go first: it
    // makes every slice still queued, which uses the members above.
    CapturedRows m_captured;
    QList<QFuture<void>> m_making;
    std::unique_ptr<SerialExecutor> m_maker;
};

}  // namespace

QString ftsQuery(const QString& text)
{
    // A removed character ends a word rather than gluing its neighbours together: "indie-pop" must find
    // "indie pop", as the full-text tokenizer splits the stored text there too. Combining marks stay
    // with their letter (the tokenizer drops diacritics), and a piece without a letter or number is no
    // word at all: its empty phrase would match nothing and empty the whole result.
    QStringList phrases;
    QString piece;
    bool hasWord = false;
    const auto endPiece = [&] {
        if (hasWord) phrases.append(u'"' + piece + QStringLiteral("\"*"));
        piece.clear();
        hasWord = false;
    };
    for (char32_t c : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (QChar::isLetterOrNumber(c)) {
            piece += QString::fromUcs4(&c, 1);
            hasWord = true;
        } else if (c == U'\'') {
            piece += u'\'';
        } else if (!isMark(c)) {
            endPiece();
        }
    }
    endPiece();
    return phrases.join(QStringLiteral(" AND "));
}

void registerSqlFunctions(SQLite::Database& db)
{
    const int result = sqlite3_create_function_v2(db.getHandle(), "zoduze_fold", 1,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                                  foldFunction, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) throw SQLite::Exception(db.getHandle(), result);
}

QList<SongRecord> readSongs(Catalogue& catalogue, SQLite::Database& db, const SongLibraryQuery& query, qsizetype wanted)
{
    SongReader songs(db, wanted);
    readListing(catalogue, db, query, songs);
    return songs.take();
}

QList<SongRecord> listSongs(Catalogue& catalogue, const SongLibraryQuery& query)
{
    return catalogue.database->read([&](SQLite::Database& db) { return readSongs(catalogue, db, query); });
}

QList<SongListingRow> listSongRows(Catalogue& catalogue, const SongLibraryQuery& query, std::optional<qsizetype> limit,
                                   const std::function<bool()>& stillWanted)
{
    try {
        return catalogue.database->read([&](SQLite::Database& db) {
            ListingRowReader rows(catalogue, db, limit, stillWanted);
            readListing(catalogue, db, query, rows);
            return rows.take();
        });
    } catch (const DatabaseError& error) {
        if (error.resultCode() != SQLITE_CORRUPT) throw;
    }
    // Damaged listing rows give way to the records they are made from for the rest of the run (the next opening
    // makes them again); damaged records fail here as well.
    QList<SongListingRow> rows;
    for (const SongRecord& song : listSongs(catalogue, query)) {
        if (limit && rows.size() >= *limit) break;
        rows.append(SongListingRow::of(song));
    }
    return rows;
}

void listSongRowsInParts(Catalogue& catalogue, const SongLibraryQuery& query, qsizetype slice,
                         const std::function<void(QList<SongListingRow>, qsizetype listAtMost, bool restarts)>& handOn,
                         const std::function<bool()>& stillWanted)
{
    bool handedOn = false;
    const std::function<void(QList<SongListingRow>, qsizetype)> handOnPart = [&](QList<SongListingRow> part,
                                                                                 qsizetype listAtMost) {
        handOn(std::move(part), listAtMost, false);
        handedOn = true;
    };
    try {
        catalogue.database->read([&](SQLite::Database& db) {
            ListingRowReader rows(catalogue, db, std::nullopt, stillWanted);
            rows.handOnInParts(slice, handOnPart);
            readListing(catalogue, db, query, rows);
            rows.handOnRest();
        });
        return;
    } catch (const DatabaseError& error) {
        if (error.resultCode() != SQLITE_CORRUPT) throw;
    }
    // As listSongRows, from the records; the parts already handed on are taken back.
    QList<SongListingRow> rows;
    for (const SongRecord& song : listSongs(catalogue, query)) rows.append(SongListingRow::of(song));
    const qsizetype listed = rows.size();
    if (handedOn || !rows.isEmpty()) handOn(std::move(rows), listed, handedOn);
}

void forgetUnreadableListingRows(SQLite::Database& db)
{
    QStringList unreadable;
    RowStatement rows(db,
                      QStringLiteral("SELECT ") + listingRowColumns + QStringLiteral(" FROM song_listing_rows AS r"));
    StoredRepeats repeats;
    while (rows.step()) {
        const ListingRowValues values(rows);
        if (!listingRowKeys(values, repeats)) unreadable.append(values[0].text());
    }
    for (const QString& songID : std::as_const(unreadable)) {
        qWarning().noquote() << "The listing row of song" << songID
                             << "does not read: it is made again from its record";
        Sql::execute(db, QStringLiteral("DELETE FROM song_listing_rows WHERE song_id = ?"), {songID});
    }
}

std::optional<SongRecord> song(Catalogue& catalogue, QUuid id)
{
    return catalogue.database->read([&](SQLite::Database& db) -> std::optional<SongRecord> {
        auto query = Sql::prepare(db, QStringLiteral("SELECT payload FROM songs WHERE id = ?"), {id});
        if (!query.executeStep()) return std::nullopt;
        return CataloguePayload::decode<SongRecord>(Sql::bytes(query.getColumn("payload")));
    });
}

void saveSong(Catalogue& catalogue, const SongRecord& song, bool queueForSync, const QByteArray& codedSong)
{
    SongDocumentLogic::validate(song.document);
    // Coding a long song costs more than all the rest of its save: bytes already coded are stored as they are.
    const QByteArray payload = codedSong.isEmpty() ? CataloguePayload::encode(song) : codedSong;
    const QString lyrics = CatalogueSchema::lyricsText(song);

    // Only the names go into the search row: a contributor's is taken from its stored payload in place and a
    // version's from the column written beside it, not by decoding every version and contributor of the song,
    // which a song with many versions would pay for at each save. A row whose payload does not read is left out
    // with a warning, as a list leaves it out.
    QStringList contributorNames;
    QStringList versionNames;
    catalogue.database->read([&](SQLite::Database& db) {
        const auto names = [&](const char* what, const char* table, const QString& name, const char* order) {
            QStringList found;
            auto rows = Sql::prepare(db,
                                     QStringLiteral("SELECT id, %1 FROM %2 WHERE song_id = ? ORDER BY %3")
                                         .arg(name, QLatin1String(table), QLatin1String(order)),
                                     {song.id});
            while (rows.executeStep()) {
                const SQLite::Column name = rows.getColumn(1);
                if (name.isText()) found.append(Sql::text(name));
                else
                    qWarning().noquote() << what << Sql::text(rows.getColumn(0))
                                         << "skipped: its stored payload does not read";
            }
            return found;
        };
        contributorNames = names("Contributor", "contributors", payloadField("contributors", "$.displayName"),
                                 "display_name COLLATE NOCASE");
        versionNames = names("Song version", "versions", QStringLiteral("name"), "created_at DESC");
    });
    const QString tags = CatalogueSchema::tagsText(song.tags);

    catalogue.database->write([&](SQLite::Database& db) {
        // The stored song is what a queued save goes on from; a save that queues nothing never reads it.
        std::optional<SongRecord> stored;
        if (queueForSync) {
            auto query = Sql::prepare(db, QStringLiteral("SELECT payload FROM songs WHERE id = ?"), {song.id});
            if (query.executeStep()) {
                // A stored row that cannot be read would otherwise block every later save of the song;
                // the record being saved replaces it.
                try {
                    stored = CataloguePayload::decode<SongRecord>(Sql::bytes(query.getColumn("payload")));
                } catch (const Json::DecodingError& error) {
                    qWarning().noquote() << "Replacing the unreadable stored row of song" << Text::uuidText(song.id)
                                         << "-" << error.message();
                }
            }
        }

        auto upsert = Sql::prepare(
            db,
            QStringLiteral("INSERT INTO songs(id, owner_id, title, status, tags_text, current_role, created_at, "
                           "updated_at, last_opened_at, payload) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                           "ON CONFLICT(id) DO UPDATE SET owner_id = excluded.owner_id, title = excluded.title, "
                           "status = excluded.status, tags_text = excluded.tags_text, "
                           "current_role = excluded.current_role, created_at = excluded.created_at, "
                           "updated_at = excluded.updated_at, last_opened_at = excluded.last_opened_at, "
                           "payload = excluded.payload RETURNING rowid"),
            {song.id, song.ownerID, song.title, rawValue(song.status), tags, rawValue(song.currentRole), song.createdAt,
             song.updatedAt, song.lastOpenedAt, payload});
        upsert.executeStep();
        const long long songRow = upsert.getColumn(0).getInt64();
        // The search row shares the song row's key: replacing it is a lookup, not a scan of every search row.
        // Replacing takes every word of the song out of the index and puts it back, which most saves (a chord, a
        // note, a section's place) need not pay for: a row that already holds these texts is left as it is.
        const QString contributors = contributorNames.join(u' ');
        const QString versions = versionNames.join(u' ');
        if (!CatalogueSchema::searchRowHolds(songRow, song, tags, lyrics, contributors, versions, db)) {
            Sql::execute(db, QStringLiteral("DELETE FROM songs_fts WHERE rowid = ?"), {songRow});
            CatalogueSchema::insertSearchRow(songRow, song, tags, lyrics, contributors, versions, db);
        }
        CatalogueSchema::writeListingRow(song, db);

        if (queueForSync) {
            const PendingSongSave pending{song, stored ? stored->document : song.document,
                                          stored ? stored->revision : song.revision};
            const QDateTime now = catalogue.now();
            CatalogueOutbox::insertItem(OutboxItem{Text::newUuid(), song.id, OutboxOperation::saveDocument,
                                                   CataloguePayload::encode(pending), 0, now, now},
                                        db);
        }
    });
}

void deleteSong(Catalogue& catalogue, QUuid id)
{
    catalogue.database->write([&](SQLite::Database& db) {
        Sql::execute(db, QStringLiteral("DELETE FROM songs_fts WHERE rowid = (SELECT rowid FROM songs WHERE id = ?)"),
                     {id});
        Sql::execute(db, QStringLiteral("DELETE FROM songs WHERE id = ?"), {id});
    });
}

bool markSongOpened(Catalogue& catalogue, QUuid id, long long revision, const QDateTime& openedAt)
{
    // The date goes in as the very text the record's own coding writes, so that the stored bytes stay those of
    // the record as encoded: equal records keep identical payloads.
    const QString openedText = QString::fromUtf8(
        Json::write(toJson(openedAt, CataloguePayload::writingDates()), Json::WriteOptions{true, false, false}));
    const QString owner = rawValue(SongRole::owner);
    return catalogue.database->write([&](SQLite::Database& db) {
        // Both fields are required in a record that reads: a payload without them, or that is not JSON, is
        // left for a whole save to replace rather than given fields in the wrong place. A record at another
        // revision went another way than the package (the cloud's copy, say) and is not the package's.
        Sql::execute(db,
                     QStringLiteral("UPDATE songs SET last_opened_at = ?1, current_role = ?2, payload = CAST("
                                    "json_replace(CAST(payload AS TEXT), '$.lastOpenedAt', json(?3), "
                                    "'$.currentRole', ?2) AS BLOB) WHERE id = ?4 AND CASE WHEN "
                                    "json_valid(CAST(payload AS TEXT)) THEN "
                                    "json_type(CAST(payload AS TEXT), '$.revision') = 'integer' AND "
                                    "json_extract(CAST(payload AS TEXT), '$.revision') = ?5 AND "
                                    "json_type(CAST(payload AS TEXT), '$.lastOpenedAt') IN ('integer', 'real') AND "
                                    "json_type(CAST(payload AS TEXT), '$.currentRole') = 'text' ELSE 0 END"),
                     {openedAt, owner, openedText, id, revision});
        if (db.getChanges() == 0) return false;
        Sql::execute(db,
                     QStringLiteral("UPDATE song_listing_rows SET last_opened_at = ?, current_role = ? "
                                    "WHERE song_id = ?"),
                     {openedAt, owner, id});
        return true;
    });
}

}  // namespace zoduze::CatalogueSongs
