#include "CatalogueTestSupport.h"

#include "Persistence/internal/Database.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace zoduze;
using CatalogueTest::column;

namespace {

// Foreign key enforcement is a per-connection setting in SQLite, so it is switched on in the hook
// that prepares the connection.
std::unique_ptr<DatabaseConnection> memoryWithForeignKeys()
{
    DatabaseConfiguration configuration;
    configuration.prepareDatabase = [](SQLite::Database& db) { db.exec("PRAGMA foreign_keys = ON"); };
    return DatabaseConnection::openInMemory(configuration);
}

// Sorted by name, so a test can compare the whole list without depending on creation order.
QStringList tables(DatabaseConnection& connection)
{
    return connection.access([](SQLite::Database& db) {
        return column(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    });
}

}  // namespace

TEST(DatabaseConnection, WriteCommitsOrRollsBackWholeAndReadRefusesToWrite)
{
    auto connection = memoryWithForeignKeys();
    connection->write([](SQLite::Database& db) { db.exec("CREATE TABLE notes (body TEXT NOT NULL)"); });

    // The first insert succeeds on its own and the second violates NOT NULL; the count of 0
    // further down shows that the first was undone with it.
    EXPECT_THROW(connection->write([](SQLite::Database& db) {
        Sql::execute(db, QStringLiteral("INSERT INTO notes VALUES (?)"), {QStringLiteral("kept?")});
        Sql::execute(db, QStringLiteral("INSERT INTO notes VALUES (?)"), {nullptr});  // NOT NULL fails
    }),
                 DatabaseError);
    // Both kinds of change are tried, a row and a table, since a read must refuse data and schema
    // changes alike.
    EXPECT_THROW(connection->read([](SQLite::Database& db) { db.exec("INSERT INTO notes VALUES ('x')"); }),
                 DatabaseError);
    EXPECT_THROW(connection->read([](SQLite::Database& db) { db.exec("CREATE TABLE more (body TEXT)"); }),
                 DatabaseError);
    EXPECT_EQ(tables(*connection), QStringList{"notes"});

    const auto count = connection->read(
        [](SQLite::Database& db) { return db.execAndGet("SELECT count(*) FROM notes").getInt(); });
    EXPECT_EQ(count, 0);
    // After a refused read the connection writes again.
    connection->write([](SQLite::Database& db) { db.exec("INSERT INTO notes VALUES ('y')"); });
}

// Statements are prepared once per connection and text, and each use gets a statement of its own: a query run inside
// the loop of the same query, or after a use whose step failed, reads as if it were prepared afresh.
TEST(DatabaseConnection, StatementsArePreparedOnceAndEachUseStandsAlone)
{
    auto connection = memoryWithForeignKeys();
    // Reuse goes by the statement's text, so each text is held once and passed unchanged to every
    // use.
    const QString insert = QStringLiteral("INSERT INTO notes(id, body) VALUES (?, ?)");
    const QString bodyOf = QStringLiteral("SELECT body FROM notes WHERE id >= ? ORDER BY id");
    connection->write([&](SQLite::Database& db) {
        db.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
        for (int id = 1; id <= 3; ++id) Sql::execute(db, insert, {id, QStringLiteral("note %1").arg(id)});
    });
    QStringList seen;
    connection->read([&](SQLite::Database& db) {
        // Both statements have the same text but different arguments. The outer one walks ids 1 to
        // 3 while each inner one starts at 3, giving "note 1/note 3", then "note 2/note 3" and
        // "note 3/note 3". Were they one shared statement, the inner binding would reset the outer
        // loop.
        auto outer = Sql::prepare(db, bodyOf, {1});
        while (outer.executeStep()) {
            auto inner = Sql::prepare(db, bodyOf, {3});
            // ASSERT_TRUE returns from the enclosing function, here the lambda, which therefore
            // must return void.
            ASSERT_TRUE(inner.executeStep());
            seen.append(Sql::text(outer.getColumn(0)) + u'/' + Sql::text(inner.getColumn(0)));
        }
    });
    EXPECT_EQ(seen, (QStringList{"note 1/note 3", "note 2/note 3", "note 3/note 3"}));

    // A use whose step failed leaves nothing behind for the next one.
    EXPECT_THROW(connection->write([&](SQLite::Database& db) {
        // Fails on NOT NULL at the step, after id 4 was bound. The next write uses the same text
        // and the same id, so it succeeds only if neither the row nor the failed state stayed
        // behind.
        Sql::execute(db, insert, {4, nullptr});
    }),
                 DatabaseError);
    connection->write([&](SQLite::Database& db) { Sql::execute(db, insert, {4, QStringLiteral("note 4")}); });
    const auto count = connection->read([](SQLite::Database& db) {
        auto rows = Sql::prepare(db, QStringLiteral("SELECT count(id) FROM notes"));
        rows.executeStep();
        return rows.getColumn(0).getInt();
    });
    EXPECT_EQ(count, 4);

    // Saving the same way again and again, with reads between the saves, prepares nothing more.
    const QString save = QStringLiteral("INSERT INTO notes(body, id) VALUES (?2, ?1)");
    for (int id = 5; id <= 9; ++id) {
        connection->write([&](SQLite::Database& db) { Sql::execute(db, save, {id, QStringLiteral("note")}); });
        connection->read([&](SQLite::Database& db) { EXPECT_TRUE(Sql::prepare(db, bodyOf, {id}).executeStep()); });
    }
    const auto [runs, preparedAgain] = connection->access([&](SQLite::Database& db) {
        // Walks the statements that are still open on the connection; passing null asks for the
        // first. A statement finalized after use would not appear here.
        for (sqlite3_stmt* statement = sqlite3_next_stmt(db.getHandle(), nullptr); statement;
             statement = sqlite3_next_stmt(db.getHandle(), statement)) {
            // The last argument of 0 reads each counter without resetting it.
            if (QString::fromUtf8(sqlite3_sql(statement)) == save)
                return std::pair(sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_RUN, 0),
                                 sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0));
        }
        // Reached when no open statement has that text; zero runs then fails the check below.
        return std::pair(0, 0);
    });
    // Ids 5 to 9 make five saves, all counted on a single statement. Preparing afresh for each
    // save would spread the runs over several statements or leave none to find.
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(preparedAgain, 0);
}

TEST(DatabaseConnection, ArgumentsAreBoundNotSpliced)
{
    auto connection = memoryWithForeignKeys();
    // Spliced into the SQL text, this would close the string literal and drop the table; bound, it
    // must come back character for character.
    const QString hostile = QStringLiteral("x'); DROP TABLE notes; --");
    const QUuid id = QUuid::createUuid();
    const auto row = connection->write([&](SQLite::Database& db) {
        db.exec("CREATE TABLE notes (id TEXT, body TEXT, at DOUBLE, flag INTEGER, data BLOB, missing TEXT)");
        // One value for each kind of argument. The byte array is given its length because its
        // first byte is zero, which would otherwise end the string, and the empty optional must be
        // stored as NULL.
        Sql::execute(db, QStringLiteral("INSERT INTO notes VALUES (?, ?, ?, ?, ?, ?)"),
                     {id, hostile, CatalogueTest::date(1.5), true, QByteArray("\0\1", 2), std::optional<QString>()});
        auto query = Sql::prepare(db, QStringLiteral("SELECT * FROM notes"));
        EXPECT_TRUE(query.executeStep());
        return QStringList{Sql::text(query.getColumn("id")),
                           Sql::text(query.getColumn("body")),
                           QString::number(query.getColumn("at").getDouble()),
                           QString::number(query.getColumn("flag").getInt()),
                           QString::fromLatin1(Sql::bytes(query.getColumn("data")).toHex()),
                           query.getColumn("missing").isNull() ? QStringLiteral("null") : QStringLiteral("value")};
    });
    // Shows the stored forms: ids are upper-case text without braces, dates are seconds since
    // 1970, and true is 1.
    EXPECT_EQ(row,
              (QStringList{id.toString(QUuid::WithoutBraces).toUpper(), hostile, QStringLiteral("1.5"),
                           QStringLiteral("1"), QStringLiteral("0001"), QStringLiteral("null")}));
}

TEST(DatabaseConnection, IdsAreReadFromTheirThirtySixCharactersAndNothingElse)
{
    const QUuid id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // Either letter case is accepted. Braces, a missing last character, a letter outside the
    // hexadecimal digits, a misplaced hyphen and an empty text each give the null id, and none of
    // them throws.
    const struct {
        const char* stored;
        QUuid expected;
    } cases[] = {
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", id},
        {"0f8fad5b-d9cb-469f-a165-70867728950e", id},
        {"{0f8fad5b-d9cb-469f-a165-70867728950e}", {}},
        {"0f8fad5b-d9cb-469f-a165-70867728950", {}},
        {"0f8fad5b-d9cb-469f-a165-70867728950g", {}},
        {"0f8fad5bd-9cb-469f-a165-70867728950e", {}},
        {"", {}},
    };
    auto connection = memoryWithForeignKeys();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.stored);
        const QUuid read = connection->access([&](SQLite::Database& db) {
            // Selecting the bound argument itself yields a column holding exactly that text, with
            // no table needed.
            auto query = Sql::prepare(db, QStringLiteral("SELECT ?"), {QString::fromLatin1(each.stored)});
            EXPECT_TRUE(query.executeStep());
            return Sql::uuid(query.getColumn(0));
        });
        EXPECT_EQ(read, each.expected);
    }
    // A missing value is no id either.
    EXPECT_TRUE(connection
                    ->access([](SQLite::Database& db) {
                        auto query = Sql::prepare(db, QStringLiteral("SELECT NULL"));
                        EXPECT_TRUE(query.executeStep());
                        return Sql::uuid(query.getColumn(0));
                    })
                    .isNull());
}

TEST(DatabaseMigrator, AppliesMissingMigrationsInOrderAndRollsBackAFailedOneEntirely)
{
    auto connection = memoryWithForeignKeys();
    // Captured by reference, so clearing it later changes how the already registered third
    // migration behaves.
    bool failThird = true;
    int secondRuns = 0;
    DatabaseMigrator migrator;
    migrator.registerMigration(QStringLiteral("one"), [](SQLite::Database& db) { db.exec("CREATE TABLE a (x)"); });
    migrator.registerMigration(QStringLiteral("two"), [&](SQLite::Database& db) {
        ++secondRuns;
        db.exec("CREATE TABLE b (x)");
    });
    migrator.registerMigration(QStringLiteral("three"), [&](SQLite::Database& db) {
        // Creates the table before failing, so that its absence afterwards proves the schema
        // change was rolled back too.
        db.exec("CREATE TABLE c (x)");
        if (failThird) db.exec("INSERT INTO no_such_table VALUES (1)");
    });

    EXPECT_THROW(migrator.migrate(*connection), DatabaseError);
    // The first two were committed in their own right, so the failure of the third does not undo
    // them.
    EXPECT_EQ(DatabaseMigrator::appliedMigrations(*connection), (QStringList{"one", "two"}));
    EXPECT_FALSE(tables(*connection).contains(QStringLiteral("c")));

    failThird = false;
    // Runs only the third, as the first two are recorded as applied; the counter staying at 1
    // shows that the second was not repeated.
    migrator.migrate(*connection);
    EXPECT_EQ(DatabaseMigrator::appliedMigrations(*connection), (QStringList{"one", "two", "three"}));
    EXPECT_EQ(secondRuns, 1);
    migrator.migrate(*connection);
    EXPECT_EQ(secondRuns, 1);
}

TEST(DatabaseMigrator, ChecksForeignKeysBeforeCommitAndEnforcesThemAgainAfterwards)
{
    auto connection = memoryWithForeignKeys();
    DatabaseMigrator migrator;
    // The child row comes before its parent, so immediate enforcement would refuse the first
    // insert even though the finished state is valid.
    migrator.registerMigration(QStringLiteral("parents"), [](SQLite::Database& db) {
        db.exec("CREATE TABLE parent (id TEXT PRIMARY KEY);"
                "CREATE TABLE child (parent_id TEXT REFERENCES parent(id));"
                // Out of order on purpose: only the state at commit counts.
                "INSERT INTO child VALUES ('p');"
                "INSERT INTO parent VALUES ('p');");
    });
    migrator.registerMigration(QStringLiteral("orphan"),
                               [](SQLite::Database& db) { db.exec("INSERT INTO child VALUES ('missing')"); });

    // Caught by hand because EXPECT_THROW alone would not check the result code. FAIL leaves the
    // test, so the later checks run only after the expected error.
    try {
        migrator.migrate(*connection);
        FAIL() << "the orphan row was committed";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
    }
    EXPECT_EQ(DatabaseMigrator::appliedMigrations(*connection), QStringList{"parents"});
    // The orphan row is gone while the row from the committed migration stays, and enforcement is
    // on again even though the last migration failed.
    connection->access([](SQLite::Database& db) {
        EXPECT_EQ(column(db, "SELECT parent_id FROM child"), QStringList{"p"});
        EXPECT_EQ(db.execAndGet("PRAGMA foreign_keys").getInt(), 1);
    });
}

// What the writer reads of a failure of the catalogue is a sentence that says what to do, never SQLite's own
// words or numbers alone, whatever the failure.
TEST(DatabaseError, EveryFailureReadsAsASentence)
{
    // Mostly primary result codes, with two extended ones at the end. Those carry the primary code
    // in their low byte, so a lookup by exact primary value alone would not match them.
    for (const int code : {SQLITE_ERROR,   SQLITE_INTERNAL,   SQLITE_PERM,          SQLITE_ABORT,      SQLITE_BUSY,
                           SQLITE_LOCKED,  SQLITE_NOMEM,      SQLITE_READONLY,      SQLITE_INTERRUPT,  SQLITE_IOERR,
                           SQLITE_CORRUPT, SQLITE_FULL,       SQLITE_CANTOPEN,      SQLITE_PROTOCOL,   SQLITE_SCHEMA,
                           SQLITE_TOOBIG,  SQLITE_CONSTRAINT, SQLITE_MISMATCH,      SQLITE_MISUSE,     SQLITE_AUTH,
                           SQLITE_RANGE,   SQLITE_NOTADB,     SQLITE_BUSY_SNAPSHOT, SQLITE_IOERR_WRITE}) {
        SCOPED_TRACE(code);
        // The same SQLite text goes in with each code, so the last check catches any code whose
        // message passes that text through.
        const QString message = DatabaseError(code, QStringLiteral("database is locked")).message();
        EXPECT_TRUE(message.startsWith(u"The ") || message.startsWith(u"There ")) << message.toStdString();
        EXPECT_TRUE(message.endsWith(u'.')) << message.toStdString();
        EXPECT_FALSE(message.contains(u"SQLite") || message.contains(u"database is locked")) << message.toStdString();
    }
}
