#pragma once

#include "Domain/Song/SongListingRow.h"

#include <QString>

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Reading the catalogue's stored listing rows column by column, straight from SQLite's own calls: a listing
// reads a dozen columns of every song, so the wrapper's per-column costs add up.
namespace zoduze::CatalogueSongs {

// What a library row shows of a song, from its listing row: every column in the table's order.
inline const QString listingRowColumns = QStringLiteral(
    "r.song_id, r.owner_id, r.title, r.status, r.tags, r.current_role, r.created_at, r.updated_at, "
    "r.last_opened_at, r.musical_key, r.tempo_bpm, r.next_step_note, r.has_writing");
inline const QString listingRowJoin = QStringLiteral(" CROSS JOIN song_listing_rows AS r ON r.song_id = songs.id");
// How many columns `listingRowColumns` names, and whether one of them stores a number (the dates, the tempo and
// whether the song has writing) rather than text.
constexpr std::size_t listingRowColumnCount = 13;
constexpr bool isListingNumberColumn(std::size_t column)
{
    return column == 6 || column == 7 || column == 8 || column == 10 || column == 12;
}

// The text of a column's stored bytes.
inline QString storedText(std::string_view stored)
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

}  // namespace zoduze::CatalogueSongs
