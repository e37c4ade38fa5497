#include "Persistence/internal/Database.h"

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Coding/Text.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zoduze {

DatabaseError::DatabaseError(int extendedResultCode, QString sqliteMessage)
    : m_extendedResultCode(extendedResultCode)
    , m_sqliteMessage(std::move(sqliteMessage))
{
}

DatabaseError DatabaseError::from(const SQLite::Exception& exception)
{
    // SQLiteCpp reports its own misuse (a missing column name, say) with -1: keep it as a generic error.
    int code = exception.getExtendedErrorCode();
    if (code <= 0) code = exception.getErrorCode() > 0 ? exception.getErrorCode() : SQLITE_ERROR;
    return DatabaseError(code, QString::fromUtf8(exception.what()));
}

QString DatabaseError::message() const
{
    // A record read from a package or a file can break the catalogue's checks: the person who imported it
    // reads what is wrong with it, not SQLite's words.
    // SQLite's exception does not always carry the extended code, so the check is known by its message.
    if (resultCode() == SQLITE_CONSTRAINT && m_sqliteMessage.startsWith(u"CHECK constraint failed")) {
        if (m_sqliteMessage.contains(u"length(title)"))
            return QStringLiteral("The library cannot keep this song: its title must be 1 to 180 characters long.");
        if (m_sqliteMessage.contains(u"proposal_hash"))
            return QStringLiteral("The library cannot keep this song: one of its split proposals is damaged.");
        return QStringLiteral("The library cannot keep this record: it holds a value the library does not allow.");
    }
    // Every other failure is said in the writer's words, with what to do about it; SQLite's own words are
    // for the program's developers and stay in sqliteMessage().
    switch (resultCode()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("The library is in use by another program and stayed locked. Quit any other copy of "
                              "Zazadu Vodoro and any program that has the library open, then try again.");
    case SQLITE_FULL:
        return QStringLiteral("The library couldn’t be saved because the disk is full. Free some space, then try "
                              "again.");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
        return QStringLiteral("The library couldn’t be opened or changed because its file or folder can’t be "
                              "written. Check that you may write to the Zazadu Vodoro folder in your data folder, "
                              "then try again.");
    case SQLITE_IOERR:
        return QStringLiteral("The library couldn’t be read or written because of a disk error. Check the disk, "
                              "then try again.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("The library file is damaged. Quit Zazadu Vodoro and open it again: it sets the "
                              "damaged file aside and rebuilds the library from your projects.");
    case SQLITE_NOMEM:
        return QStringLiteral("There wasn’t enough memory to finish this change to the library. Close other "
                              "programs, then try again.");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("The library cannot keep this record: it clashes with a record the library already "
                              "holds.");
    default:
        return QStringLiteral("The library ran into a problem it couldn’t get past (error %1). Try again; if it "
                              "keeps happening, quit Zazadu Vodoro and open it again.")
            .arg(resultCode());
    }
}

namespace Sql {

Argument::Argument(const QUuid& value)
    : m_value(Text::uuidText(value))
{
}

Argument::Argument(const QDateTime& value)
    : m_value(Json::secondsSince1970(value))
{
}

void Argument::bind(SQLite::Statement& statement, int index) const
{
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                statement.bind(index);
            } else if constexpr (std::is_same_v<T, long long>) {
                statement.bind(index, static_cast<int64_t>(value));
            } else if constexpr (std::is_same_v<T, double>) {
                statement.bind(index, value);
            } else if constexpr (std::is_same_v<T, QString>) {
                statement.bind(index, value.toStdString());
            } else {
                statement.bind(index, static_cast<const void*>(value.constData()), int(value.size()));
            }
        },
        m_value);
}

void Argument::bind(sqlite3_stmt* statement, int index) const
{
    const int result = std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return sqlite3_bind_null(statement, index);
            } else if constexpr (std::is_same_v<T, long long>) {
                return sqlite3_bind_int64(statement, index, value);
            } else if constexpr (std::is_same_v<T, double>) {
                return sqlite3_bind_double(statement, index, value);
            } else if constexpr (std::is_same_v<T, QString>) {
                const QByteArray text = value.toUtf8();
                return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else {
                return sqlite3_bind_blob(statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            }
        },
        m_value);
    if (result != SQLITE_OK) throw SQLite::Exception(sqlite3_db_handle(statement), result);
}

namespace {

// The cache the accesses of a connection on this thread take their statements from.
thread_local StatementCache* servingCache = nullptr;

}  // namespace

// A connection's prepared statements while nobody uses them, by their text. A statement is taken out while it is
// used, so that the same text prepared twice at once (a query run inside the loop of another) gives two statements.
class StatementCache {
public:
    explicit StatementCache(SQLite::Database& db)
        : m_db(db)
    {
    }

    static StatementCache* serving(const SQLite::Database& db)
    {
        return servingCache && servingCache->m_db.getHandle() == db.getHandle() ? servingCache : nullptr;
    }
    static StatementCache* serve(StatementCache* cache) { return std::exchange(servingCache, cache); }

    std::optional<SQLite::Statement> take(const std::string& sql)
    {
        const auto found = m_free.find(sql);
        if (found == m_free.end() || found->second.empty()) return std::nullopt;
        std::optional<SQLite::Statement> statement(std::move(found->second.back()));
        found->second.pop_back();
        --m_count;
        return statement;
    }

    // Keeps `statement` for its text's next use, unless it is spent (moved out, or its last step failed: it is
    // finalized then, as every statement was before) or enough are kept.
    void giveBack(SQLite::Statement& statement) noexcept
    {
        // One that names its columns by "*" is not kept: prepared again after the schema changed, it could have
        // other columns than the ones it was first prepared with, which the statement counts once.
        const std::string& sql = statement.getQuery();
        if (sql.empty() || sql.find('*') != std::string::npos || m_count >= maximumKept) return;
        if (statement.tryReset() != SQLITE_OK) return;
        try {
            statement.clearBindings();
            std::vector<SQLite::Statement>& kept = m_free[statement.getQuery()];
            kept.push_back(std::move(statement));
            ++m_count;
        } catch (...) {
            // Not kept: it is finalized as it goes.
        }
    }

private:
    // Far more than the statements a connection runs over and over; a text made anew each time (a list of
    // arguments of varying length) is prepared each time once the cache is full.
    static constexpr int maximumKept = 128;

    SQLite::Database& m_db;
    std::unordered_map<std::string, std::vector<SQLite::Statement>> m_free;
    int m_count = 0;
};

Statement::Statement(SQLite::Statement&& prepared, StatementCache* cache) noexcept
    : SQLite::Statement(std::move(prepared))
    , m_cache(cache)
{
}

Statement::Statement(Statement&& other) noexcept
    : SQLite::Statement(std::move(other))
    , m_cache(std::exchange(other.m_cache, nullptr))
{
}

Statement::~Statement()
{
    if (m_cache) m_cache->giveBack(*this);
}

Statement prepare(SQLite::Database& db, const QString& sql, const Arguments& arguments)
{
    StatementCache* cache = StatementCache::serving(db);
    const std::string text = sql.toStdString();
    std::optional<SQLite::Statement> kept = cache ? cache->take(text) : std::nullopt;
    Statement statement(kept ? std::move(*kept) : SQLite::Statement(db, text), cache);
    for (qsizetype i = 0; i < arguments.size(); ++i) arguments[i].bind(statement, int(i + 1));
    return statement;
}

void execute(SQLite::Database& db, const QString& sql, const Arguments& arguments)
{
    auto statement = prepare(db, sql, arguments);
    statement.exec();
}

QString text(const SQLite::Column& column)
{
    return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
}

QByteArray bytes(const SQLite::Column& column)
{
    return QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
}

QUuid uuid(const SQLite::Column& column)
{
    return uuid(std::string_view(static_cast<const char*>(column.getBlob()), std::size_t(column.getBytes())));
}

QUuid uuid(std::string_view stored)
{
    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", read in place: a listing reads thousands of them.
    static constexpr std::array<signed char, 256> digits = [] {
        std::array<signed char, 256> table{};
        table.fill(-1);
        for (int c = '0'; c <= '9'; ++c) table[std::size_t(c)] = static_cast<signed char>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c) table[std::size_t(c)] = static_cast<signed char>(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c) table[std::size_t(c)] = static_cast<signed char>(c - 'A' + 10);
        return table;
    }();
    // Where each of the sixteen bytes starts among the characters.
    static constexpr std::array<int, 16> starts{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    if (stored.size() != 36) return {};
    const auto* text = reinterpret_cast<const unsigned char*>(stored.data());
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return {};
    std::array<uchar, 16> bytes{};
    int invalid = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = digits[text[starts[i]]];
        const int low = digits[text[starts[i] + 1]];
        invalid |= high | low;
        bytes[i] = uchar((high & 0xf) << 4 | (low & 0xf));
    }
    if (invalid < 0) return {};
    return QUuid(uint(bytes[0]) << 24 | uint(bytes[1]) << 16 | uint(bytes[2]) << 8 | bytes[3],
                 ushort(bytes[4] << 8 | bytes[5]), ushort(bytes[6] << 8 | bytes[7]), bytes[8], bytes[9], bytes[10],
                 bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
}

}  // namespace Sql

// ---- Connection ----

DatabaseConnection::DatabaseConnection(std::unique_ptr<SQLite::Database> db, const DatabaseConfiguration& configuration)
    : m_db(std::move(db))
    , m_statements(std::make_unique<Sql::StatementCache>(*m_db))
    , m_label(configuration.label)
    , m_damageFound(configuration.damageFound)
{
}

DatabaseConnection::~DatabaseConnection() = default;

DatabaseConnection::StatementsServed::StatementsServed(Sql::StatementCache& statements)
    : m_previous(Sql::StatementCache::serve(&statements))
{
}

DatabaseConnection::StatementsServed::~StatementsServed()
{
    Sql::StatementCache::serve(m_previous);
}

void DatabaseConnection::noteFailure(const DatabaseError& error)
{
    if (!m_damageFound || (error.resultCode() != SQLITE_CORRUPT && error.resultCode() != SQLITE_NOTADB)) return;
    // The damage is what the caller must hear about; a failure while recording it must not replace it.
    try {
        m_damageFound(*m_db, error);
    } catch (...) {
    }
}

namespace {

std::unique_ptr<SQLite::Database> openDatabase(const std::string& filename, const DatabaseConfiguration& configuration)
{
    // A connection is only ever used by one thread at a time (its store's serial executor), so SQLite need not
    // lock it around every call: reading a column costs a lock and an unlock otherwise.
    auto db = std::make_unique<SQLite::Database>(filename,
                                                 SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
                                                 int(configuration.busyTimeout.count()));
    if (configuration.prepareDatabase) configuration.prepareDatabase(*db);
    return db;
}

}  // namespace

std::unique_ptr<DatabaseConnection> DatabaseConnection::open(const QString& path,
                                                             const DatabaseConfiguration& configuration)
{
    return translated([&] {
        return std::unique_ptr<DatabaseConnection>(
            new DatabaseConnection(openDatabase(path.toStdString(), configuration), configuration));
    });
}

std::unique_ptr<DatabaseConnection> DatabaseConnection::openInMemory(const DatabaseConfiguration& configuration)
{
    return translated([&] {
        return std::unique_ptr<DatabaseConnection>(
            new DatabaseConnection(openDatabase(":memory:", configuration), configuration));
    });
}

namespace {

// Runs a statement of the transactions' own, which every access runs, as a prepared statement kept for the next.
void runKept(SQLite::Database& db, const QString& sql)
{
    Sql::prepare(db, sql).exec();
}

// Runs one of them on a path that is already failing, or where a failure changes nothing, without throwing.
void runKeptQuietly(SQLite::Database& db, const QString& sql) noexcept
{
    try {
        runKept(db, sql);
    } catch (...) {
        // Nothing to add to what is already being reported.
    }
}

// Ends whatever transaction is still open; used on paths that are already failing, so its own
// failure is not reported over the first one.
void rollBackQuietly(SQLite::Database& db)
{
    if (!sqlite3_get_autocommit(db.getHandle())) runKeptQuietly(db, QStringLiteral("ROLLBACK"));
}

}  // namespace

// A read is told from a write by what its transaction became, not by switching the connection to query only and
// back: switching it expires every statement the connection prepared, which would all be prepared again after each
// read.
DatabaseConnection::ReadScope::ReadScope(SQLite::Database& db)
    : m_db(db)
{
    runKept(m_db, QStringLiteral("BEGIN DEFERRED"));
}

void DatabaseConnection::ReadScope::requireNothingWritten() const
{
    if (sqlite3_txn_state(m_db.getHandle(), nullptr) == SQLITE_TXN_WRITE)
        throw SQLite::Exception("attempt to write a readonly database", SQLITE_READONLY);
}

DatabaseConnection::ReadScope::~ReadScope()
{
    // Whatever a read wrote is undone; otherwise ending the transaction either way is the same.
    rollBackQuietly(m_db);
}

DatabaseConnection::WriteScope::WriteScope(SQLite::Database& db)
    : m_db(db)
{
    runKept(m_db, QStringLiteral("BEGIN IMMEDIATE"));
}

void DatabaseConnection::WriteScope::commit()
{
    runKept(m_db, QStringLiteral("COMMIT"));
    m_committed = true;
}

DatabaseConnection::WriteScope::~WriteScope()
{
    if (!m_committed) rollBackQuietly(m_db);
}

// ---- Migrations ----

namespace {

const QString migrationsTable = QStringLiteral("applied_migrations");

bool foreignKeysEnabled(SQLite::Database& db)
{
    return db.execAndGet("PRAGMA foreign_keys").getInt() != 0;
}

void setForeignKeys(SQLite::Database& db, bool enabled)
{
    db.exec(enabled ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
}

void checkForeignKeys(SQLite::Database& db)
{
    SQLite::Statement check(db, "PRAGMA foreign_key_check");
    if (check.executeStep()) {
        throw DatabaseError(
            SQLITE_CONSTRAINT_FOREIGNKEY,
            QStringLiteral("FOREIGN KEY constraint failed in table %1").arg(Sql::text(check.getColumn(0))));
    }
}

QStringList recordedNames(SQLite::Database& db)
{
    QStringList names;
    if (!db.tableExists(migrationsTable.toStdString())) return names;
    SQLite::Statement query(db, "SELECT name FROM applied_migrations ORDER BY rowid");
    while (query.executeStep()) names.append(Sql::text(query.getColumn(0)));
    return names;
}

void applyOne(SQLite::Database& db, const QString& name, const DatabaseMigrator::Migration& migration)
{
    // The pragma has no effect inside a transaction, so it is switched around it.
    const bool enforced = foreignKeysEnabled(db);
    setForeignKeys(db, false);
    try {
        db.exec("BEGIN IMMEDIATE");
        migration(db);
        checkForeignKeys(db);
        Sql::execute(db, QStringLiteral("INSERT INTO applied_migrations(name) VALUES (?)"), {name});
        db.exec("COMMIT");
    } catch (...) {
        rollBackQuietly(db);
        sqlite3_exec(db.getHandle(), enforced ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF", nullptr,
                     nullptr, nullptr);
        throw;
    }
    setForeignKeys(db, enforced);
}

}  // namespace

void DatabaseMigrator::registerMigration(const QString& name, Migration migration)
{
    m_migrations.append({name, std::move(migration)});
}

void DatabaseMigrator::migrate(DatabaseConnection& connection, const std::optional<QString>& upTo) const
{
    connection.access([&](SQLite::Database& db) {
        db.exec("CREATE TABLE IF NOT EXISTS applied_migrations (name TEXT PRIMARY KEY NOT NULL)");
        const QStringList recorded = recordedNames(db);
        for (const Entry& entry : m_migrations) {
            if (!recorded.contains(entry.name)) applyOne(db, entry.name, entry.migration);
            if (upTo && entry.name == *upTo) break;
        }
    });
}

QStringList DatabaseMigrator::appliedMigrations(DatabaseConnection& connection)
{
    return connection.access([](SQLite::Database& db) { return recordedNames(db); });
}

}  // namespace zoduze
