#pragma once

#include "Foundation/StudioError.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

// The catalogue's small SQL access layer over SQLiteCpp: one connection, read accesses and write
// transactions, statements with positional arguments, and a runner of named ordered migrations.
// A connection has no thread of its own: its owner (an actor) touches it only from its SerialExecutor.
namespace zoduze {

// A failure reported by SQLite, carried with its result codes.
class DatabaseError : public StudioError {
public:
    DatabaseError(int extendedResultCode, QString sqliteMessage);
    static DatabaseError from(const SQLite::Exception& exception);

    QString message() const override;
    // The primary result code (SQLITE_BUSY, SQLITE_CORRUPT, ...).
    int resultCode() const { return m_extendedResultCode & 0xff; }
    int extendedResultCode() const { return m_extendedResultCode; }
    const QString& sqliteMessage() const { return m_sqliteMessage; }

private:
    int m_extendedResultCode;
    QString m_sqliteMessage;
};

namespace Sql {

// One positional argument of a statement. Every value that comes from outside reaches SQLite this way,
// never inside the SQL text.
class Argument {
public:
    Argument(std::nullptr_t) {}
    Argument(int value)
        : m_value(static_cast<long long>(value))
    {
    }
    Argument(long value)
        : m_value(static_cast<long long>(value))
    {
    }
    Argument(long long value)
        : m_value(value)
    {
    }
    Argument(bool value)
        : m_value(static_cast<long long>(value ? 1 : 0))
    {
    }
    Argument(double value)
        : m_value(value)
    {
    }
    Argument(const QString& value)
        : m_value(value)
    {
    }
    Argument(const char*) = delete;  // say which: text (QString) or bytes (QByteArray)
    Argument(const QByteArray& value)
        : m_value(value)
    {
    }
    Argument(const QUuid& value);      // upper-case text
    Argument(const QDateTime& value);  // seconds since 1970
    template <typename T>
    Argument(const std::optional<T>& value)
    {
        if (value) *this = Argument(*value);
    }

    void bind(SQLite::Statement& statement, int index) const;
    void bind(sqlite3_stmt* statement, int index) const;

private:
    std::variant<std::monostate, long long, double, QString, QByteArray> m_value;
};

using Arguments = QList<Argument>;

class StatementCache;

// A prepared statement. One prepared within an access of a connection (DatabaseConnection::read, write or access)
// goes back to that connection when it goes, reset and with its arguments cleared, and the next statement of the
// same text is taken from there instead of being prepared again: a save runs the same statements each time, and
// preparing them cost about as much as running them.
class Statement : public SQLite::Statement {
public:
    Statement(SQLite::Statement&& prepared, StatementCache* cache) noexcept;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

private:
    StatementCache* m_cache;
};

// Prepares `sql` and binds the arguments to ?1, ?2, ...
Statement prepare(SQLite::Database& db, const QString& sql, const Arguments& arguments = {});
// Runs one statement that returns no rows.
void execute(SQLite::Database& db, const QString& sql, const Arguments& arguments = {});

// Column readers for rows read by name: `statement.getColumn("payload")`.
QString text(const SQLite::Column& column);
QByteArray bytes(const SQLite::Column& column);
// An id stored as its 36 characters, read from the column's own bytes; null for anything else.
QUuid uuid(const SQLite::Column& column);
QUuid uuid(std::string_view stored);

}  // namespace Sql

struct DatabaseConfiguration {
    // Names the connection in diagnostics; may be empty.
    QString label;
    // Runs on the connection before its first use, such as the pragmas every connection needs.
    std::function<void(SQLite::Database&)> prepareDatabase;
    // How long a statement waits for another connection's lock before failing with SQLITE_BUSY.
    std::chrono::milliseconds busyTimeout{5000};
    // Runs when an access of the open connection fails because the file is damaged (SQLITE_CORRUPT or
    // SQLITE_NOTADB), after its transaction has ended and before the error is thrown on; may be empty.
    std::function<void(SQLite::Database&, const DatabaseError&)> damageFound;
};

class DatabaseConnection {
public:
    // Opens the database file at `path`, creating it when missing, and runs the preparation step.
    // Throws DatabaseError.
    static std::unique_ptr<DatabaseConnection> open(const QString& path, const DatabaseConfiguration& configuration);
    // A private database that lives in memory and disappears with the connection.
    static std::unique_ptr<DatabaseConnection> openInMemory(const DatabaseConfiguration& configuration);

    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;
    ~DatabaseConnection();

    const QString& label() const { return m_label; }

    // Accesses do not nest: one operation makes one read or one write access.

    // One read-only transaction around `work(db)`: a work that writes fails, and what it wrote is rolled back.
    template <typename F>
    auto read(F&& work) -> std::invoke_result_t<F&, SQLite::Database&>
    {
        return reported([&] {
            ReadScope scope(*m_db);
            return thenEnd(work, [&] { scope.requireNothingWritten(); });
        });
    }

    // One write transaction around `work(db)`: committed when the work returns, rolled back when it throws.
    template <typename F>
    auto write(F&& work) -> std::invoke_result_t<F&, SQLite::Database&>
    {
        return reported([&] {
            WriteScope scope(*m_db);
            return thenEnd(work, [&] { scope.commit(); });
        });
    }

    // The connection without a transaction around it, for work that manages its own (migrations).
    template <typename F>
    auto access(F&& work) -> std::invoke_result_t<F&, SQLite::Database&>
    {
        return reported([&] { return work(*m_db); });
    }

private:
    DatabaseConnection(std::unique_ptr<SQLite::Database> db, const DatabaseConfiguration& configuration);

    // What `work(db)` gives, once `end` has ended its transaction.
    template <typename F, typename End>
    auto thenEnd(F& work, End&& end) -> std::invoke_result_t<F&, SQLite::Database&>
    {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, SQLite::Database&>>) {
            work(*m_db);
            end();
        } else {
            auto result = work(*m_db);
            end();
            return result;
        }
    }

    // As translated, and a failure that shows the file damaged is reported to the configuration first.
    template <typename F>
    auto reported(F&& work) -> std::invoke_result_t<F&>
    {
        const StatementsServed served(*m_statements);
        try {
            return translated(work);
        } catch (const DatabaseError& error) {
            noteFailure(error);
            throw;
        }
    }
    void noteFailure(const DatabaseError& error);

    // SQLiteCpp's own exception becomes our typed error, so callers catch StudioError alone.
    template <typename F>
    static auto translated(F&& work) -> std::invoke_result_t<F&>
    {
        try {
            return work();
        } catch (const SQLite::Exception& exception) {
            throw DatabaseError::from(exception);
        }
    }

    // Makes the connection's statements the ones Sql::prepare takes from on this thread while it lives.
    class StatementsServed {
    public:
        explicit StatementsServed(Sql::StatementCache& statements);
        ~StatementsServed();
        StatementsServed(const StatementsServed&) = delete;
        StatementsServed& operator=(const StatementsServed&) = delete;

    private:
        Sql::StatementCache* m_previous;
    };

    class ReadScope {
    public:
        explicit ReadScope(SQLite::Database& db);
        ~ReadScope();
        // Throws as SQLite refuses a write to a read-only database when the transaction wrote.
        void requireNothingWritten() const;

    private:
        SQLite::Database& m_db;
    };

    class WriteScope {
    public:
        explicit WriteScope(SQLite::Database& db);
        ~WriteScope();
        void commit();

    private:
        SQLite::Database& m_db;
        bool m_committed = false;
    };

    std::unique_ptr<SQLite::Database> m_db;
    // Declared after the database, so that its statements are finalized before the database closes.
    std::unique_ptr<Sql::StatementCache> m_statements;
    QString m_label;
    std::function<void(SQLite::Database&, const DatabaseError&)> m_damageFound;
};

// Named migrations applied in the order they were registered. Each runs in its own transaction with
// foreign keys unenforced until a whole-database check just before the commit; its name is recorded
// in the same transaction, so a failed migration leaves no trace and is retried at the next opening.
class DatabaseMigrator {
public:
    using Migration = std::function<void(SQLite::Database&)>;

    void registerMigration(const QString& name, Migration migration);

    // Applies every registered migration not yet recorded, stopping after `upTo` when it is given.
    // Throws DatabaseError, or whatever a migration throws.
    void migrate(DatabaseConnection& connection, const std::optional<QString>& upTo = std::nullopt) const;

    // The names recorded in the database, in the order they were applied.
    static QStringList appliedMigrations(DatabaseConnection& connection);

private:
    struct Entry {
        QString name;
        Migration migration;
    };
    QList<Entry> m_migrations;
};

}  // namespace zoduze
