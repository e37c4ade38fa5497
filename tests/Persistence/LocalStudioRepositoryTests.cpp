/*
 * Checks the song catalogue's SQLite file over its life: creation, reopening, damage, locks and
 * upgrades from earlier schemas. Upgrade tests share one course: migrate a new file up to a named
 * earlier step, write rows as that schema held them, close the connection, then open a repository,
 * which runs the remaining migrations, and compare what it finds. Damage tests overwrite bytes of
 * a closed file and follow what successive openings do with it. Connections are closed by scope or
 * reset before the file is changed by hand or handed on, and the steps depend on that order.
 */
#include "CatalogueTestSupport.h"

#include "Domain/Coding/Text.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Song/SongVersion.h"
#include "Persistence/CatalogueFileError.h"
#include "Persistence/internal/CatalogueSchema.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <thread>

using namespace zoduze;
using CatalogueTest::column;
using zoduze::testing::writeFile;

namespace {

using namespace std::chrono_literals;

// Compared in this order with what a catalogue records as applied, and its size serves as the
// expected count. A new migration therefore needs its name added at the end. Several tests also
// pass one of these names to the migrator to stop at an earlier schema.
const QStringList migrationNames{"studio-v1",
                                 "studio-v2-search-facts",
                                 "studio-v3-file-project-index",
                                 "studio-v4-ideas",
                                 "studio-v5-library-index",
                                 "studio-v6-package-stamps",
                                 "studio-v7-song-listing-rows",
                                 "studio-v8-search-prefixes",
                                 "studio-v9-version-names",
                                 "studio-v10-song-saves",
                                 "studio-v11-lyric-parts",
                                 "studio-v12-saves-held-by-row",
                                 "studio-v13-resolved-conflicts",
                                 "studio-v14-record-parts"};

// Looks into a catalogue file through a connection of its own.
SQLite::Database inspect(const QString& path)
{
    // Without the create flag, a missing file makes this throw instead of leaving a new empty
    // database that would confuse the test.
    return SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE);
}

// The titles of All Songs by name that a search finds.
QStringList titlesFound(LocalStudioRepository& repository, const QString& search)
{
    // Sorting by name makes the expected lists independent of the songs' dates, so the tests can
    // write them in title order.
    SongLibraryQuery query;
    query.filter = SongLibraryFilter::all();
    query.sort = SongLibrarySort::name;
    query.search = search;
    QStringList titles;
    for (const SongListingRow& row : repository.listSongRows(query).result()) titles.append(row.title);
    return titles;
}

QStringList recoveryFolders(const QString& catalogueFolder)
{
    // A folder that does not exist gives an empty list, so tests can read an empty result as
    // "nothing was ever set aside".
    return QDir(catalogueFolder + QStringLiteral("/Cache Recovery")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// A song's row as a catalogue of an earlier schema holds it: its columns and its whole record, nothing else.
void insertSongRowAsEarlierSchemas(SQLite::Database& db, const SongRecord& record)
{
    // Names the created_at column, which the first schema does not have yet, so the test that
    // starts from that schema uses an insert of its own. No search row, listing row or part is
    // written here; a test that needs one adds it.
    Sql::execute(db,
                 QStringLiteral("INSERT INTO songs(id, owner_id, title, status, tags_text, current_role, "
                                "created_at, updated_at, last_opened_at, payload) "
                                "VALUES (?, ?, ?, 'writing', '', 'owner', ?, ?, ?, ?)"),
                 {record.id, record.ownerID, record.title, record.createdAt, record.updatedAt, record.lastOpenedAt,
                  CataloguePayload::encode(record)});
}

}  // namespace

TEST(LocalStudioRepository, NewCatalogueHasTheWholeSchema)
{
    QTemporaryDir temporary;
    // None of the three folders exists, so opening the repository has to make them before SQLite
    // can create the file.
    const QString path = temporary.filePath(QStringLiteral("not/yet/there/studio.sqlite"));
    {
        LocalStudioRepository repository(path);
    }

    auto db = inspect(path);
    EXPECT_EQ(column(db, "SELECT name FROM applied_migrations"), migrationNames);
    // FTS5 keeps its index in ordinary tables named after the virtual one, such as songs_fts_data;
    // the second condition leaves those out, and the first leaves out the virtual tables
    // themselves. What remains is the catalogue's own tables.
    EXPECT_EQ(column(db,
                     "SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%' "
                     "AND name NOT LIKE '%fts_%' AND name <> 'applied_migrations' ORDER BY name"),
              (QStringList{"catalogue_pending_work", "conflicts", "contributors", "feedback", "ideas", "outbox",
                           "project_locations", "resolved_conflicts", "review_links", "song_last_saves",
                           "song_listing_rows", "song_members", "song_record_parts", "song_saved_songs", "songs",
                           "split_proposals", "sync_state", "takes", "versions"}));
    // Names that begin with sqlite_ belong to the indexes SQLite makes by itself for primary keys
    // and unique constraints.
    EXPECT_EQ(
        column(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
        (QStringList{"conflicts_song_created_idx",
                     "contributors_song_name_idx",
                     "feedback_open_song_idx",
                     "feedback_song_created_idx",
                     "ideas_archived_modified_idx",
                     "ideas_converted_song_idx",
                     "ideas_modified_idx",
                     "outbox_ready_idx",
                     "project_locations_pinned_idx",
                     "resolved_conflicts_song_idx",
                     "review_links_active_idx",
                     "review_links_song_created_idx",
                     "song_members_user_role_idx",
                     "song_saved_songs_in_row_idx",
                     "songs_listing_created_idx",
                     "songs_listing_name_idx",
                     "songs_listing_updated_idx",
                     "songs_role_updated_idx",
                     "songs_status_updated_idx",
                     "split_proposals_active_song_idx",
                     "split_proposals_song_created_idx",
                     "takes_song_created_idx",
                     "takes_upload_state_idx",
                     "versions_song_created_idx"}));
    EXPECT_EQ(column(db, "SELECT name FROM pragma_table_info('songs_fts')"),
              (QStringList{"song_id", "title", "tags", "lyrics", "contributors", "musical_key", "status", "versions"}));
    EXPECT_EQ(column(db, "SELECT name FROM pragma_table_info('ideas_fts')"),
              (QStringList{"idea_id", "title", "body", "tags", "chords"}));
    // The quotes are doubled because the pattern stands inside an SQL string. The count must be 2:
    // with a different tokenizer on one table, a search for "cafe" could find "Café" among the
    // ideas but not among the songs.
    EXPECT_EQ(column(db,
                     "SELECT count(*) FROM sqlite_master WHERE name IN ('songs_fts', 'ideas_fts') "
                     "AND sql LIKE '%tokenize=''unicode61 remove_diacritics 2''%'"),
              QStringList{"2"});
    // SQLite puts a column added by ALTER TABLE at the end. The first schema lacks created_at, so
    // it comes last here too, since a new catalogue is built by running the same migrations in
    // turn.
    EXPECT_EQ(column(db, "SELECT name FROM pragma_table_info('songs')").last(), QStringLiteral("created_at"));
    // A single row is expected, with nothing synchronised yet. The ifnull calls keep a NULL from
    // turning the whole joined text into NULL.
    EXPECT_EQ(column(db,
                     "SELECT singleton || '|' || ifnull(cursor, 'NULL') || '|' || ifnull(last_success_at, 'NULL') "
                     "FROM sync_state"),
              QStringList{"1|NULL|NULL"});
    // Write-ahead logging is recorded in the file itself, so this separate connection sees the
    // mode the repository chose.
    EXPECT_EQ(column(db, "PRAGMA journal_mode"), QStringList{"wal"});
}

TEST(LocalStudioRepository, ReopeningRunsNoMigration)
{
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    {
        LocalStudioRepository repository(path);
    }
    // SQLite raises schema_version at each change to the schema, so an equal number afterwards
    // proves that no table or index was touched. The temporary database is destroyed at the end of
    // this statement, so its connection is closed before the repository opens again.
    const QStringList before = column(*std::make_unique<SQLite::Database>(inspect(path)), "PRAGMA schema_version");
    {
        LocalStudioRepository repository(path);
    }
    auto db = inspect(path);
    EXPECT_EQ(column(db, "PRAGMA schema_version"), before);
    // Adding a row to applied_migrations would not change schema_version, so a migration recorded
    // twice has to be caught by this count.
    EXPECT_EQ(column(db, "SELECT count(*) FROM applied_migrations"),
              QStringList{QString::number(migrationNames.size())});
}

TEST(LocalStudioRepository, SchemaRefusesWhatItMust)
{
    LocalStudioRepository repository(LocalStudioRepository::InMemory{});
    // A database in memory belongs to the connection that made it. These checks must therefore run
    // on the repository's own connection, not through inspect.
    LocalStudioRepositoryTestAccess::onConnection(repository, [](SQLite::Database& db) {
        // SQLite has no write-ahead log for a database in memory; it reports "memory" whatever
        // mode was asked for.
        EXPECT_EQ(column(db, "PRAGMA journal_mode"), QStringList{"memory"});
        EXPECT_EQ(column(db, "SELECT count(*) FROM songs"), QStringList{"0"});
        EXPECT_EQ(column(db, "SELECT count(*) FROM applied_migrations"),
                  QStringList{QString::number(migrationNames.size())});

        // Fills just the columns that need a value, so each refusal below comes from the title and
        // from nothing else in the row.
        const auto insertSong = [&](const QString& id, const QString& title) {
            Sql::execute(db,
                         QStringLiteral("INSERT INTO songs(id, owner_id, title, status, current_role, updated_at, "
                                        "last_opened_at, payload) VALUES (?, 'O', ?, 'idea', 'owner', 0, 0, x'')"),
                         {id, title});
        };
        // The limit lies exactly between these two: a title of 180 characters is stored and one of
        // 181 is refused. A null title is refused as well.
        insertSong(QStringLiteral("S"), QString(180, u'a'));
        EXPECT_THROW(insertSong(QStringLiteral("T"), QString(181, u'a')), SQLite::Exception);
        EXPECT_THROW(insertSong(QStringLiteral("U"), QString()), SQLite::Exception);
        // Foreign keys are enforced on the catalogue's connection.
        EXPECT_THROW(db.exec("INSERT INTO takes VALUES ('K', 'missing', 0, 'local', x'')"), SQLite::Exception);

        const QString hash(64, u'h');
        // P1 and P2 share the song, the hash and a NULL in the fourth column, and the second is
        // refused. P3 has the same song and hash but 5 in that column, and is accepted. Uniqueness
        // therefore applies among the rows that hold NULL there.
        Sql::execute(db, QStringLiteral("INSERT INTO split_proposals VALUES ('P1', 'S', 0, NULL, ?, x'')"), {hash});
        EXPECT_THROW(
            Sql::execute(db, QStringLiteral("INSERT INTO split_proposals VALUES ('P2', 'S', 1, NULL, ?, x'')"), {hash}),
            SQLite::Exception);
        Sql::execute(db, QStringLiteral("INSERT INTO split_proposals VALUES ('P3', 'S', 2, 5, ?, x'')"), {hash});

        // Removing the song takes its take and both stored proposals with it. The outbox row names
        // the same song but must outlive it, so that work already queued is not lost along with
        // the record.
        db.exec("INSERT INTO takes VALUES ('K', 'S', 0, 'local', x'');"
                "INSERT INTO outbox(id, aggregate_id, operation, payload, next_attempt_at, created_at) "
                "VALUES ('X', 'S', 'upsertSong', x'', 0, 0);"
                "DELETE FROM songs WHERE id = 'S';");
        EXPECT_EQ(column(db, "SELECT count(*) FROM takes"), QStringList{"0"});
        EXPECT_EQ(column(db, "SELECT count(*) FROM split_proposals"), QStringList{"0"});
        EXPECT_EQ(column(db, "SELECT count(*) FROM outbox"), QStringList{"1"});
    });
}

TEST(LocalStudioRepository, DefaultFileLiesInTheApplicationSupportFolder)
{
    const QString path = LocalStudioRepository::defaultDatabasePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Zazadu Vodoro/studio.sqlite")));
    // Just the parent of the application's folder has to exist. The folder itself may be missing,
    // since asking for the path is not the same as opening the catalogue.
    EXPECT_TRUE(QFileInfo(QFileInfo(path).absolutePath()).dir().exists());
}

TEST(LocalStudioRepository, SetsADamagedCatalogueAsideAndStartsAfresh)
{
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    // 28 characters repeated 40 times make 1120 bytes, more than the 100 of an SQLite header, and
    // they do not begin with SQLite's signature. SQLite therefore reads the file and reports that
    // it is no database, rather than treating it as empty.
    const QByteArray garbage = QByteArray("this is not a database file ").repeated(40);
    writeFile(path, garbage);
    // The log has to move together with its catalogue. Left behind, it would lie beside the new
    // file under the very name SQLite looks for.
    writeFile(path + QStringLiteral("-wal"), "log");

    auto first = LocalStudioRepository::openRecoveringCache(path);
    ASSERT_TRUE(first.repository);
    ASSERT_TRUE(first.quarantinedCacheDirectory);
    const QDir quarantine(*first.quarantinedCacheDirectory);
    // The folder lies in "Cache Recovery" next to the catalogue and is named by a UUID in
    // capitals, which gives each quarantine a place of its own.
    EXPECT_EQ(quarantine.absolutePath(),
              QDir(temporary.filePath(QStringLiteral("Cache Recovery/") + quarantine.dirName())).absolutePath());
    EXPECT_TRUE(Text::parseUuid(quarantine.dirName()).has_value());
    EXPECT_EQ(quarantine.dirName(), quarantine.dirName().toUpper());
    // Tested with contains rather than for equality, because further side files of the database
    // may have been moved too.
    const QStringList moved = quarantine.entryList(QDir::Files, QDir::Name);
    EXPECT_TRUE(moved.contains(QStringLiteral("studio.sqlite")) && moved.contains(QStringLiteral("studio.sqlite-wal")))
        << moved.join(u' ').toStdString();
    QFile movedLog(quarantine.filePath(QStringLiteral("studio.sqlite-wal")));
    ASSERT_TRUE(movedLog.open(QIODevice::ReadOnly));
    EXPECT_EQ(movedLog.readAll(), QByteArray("log"));
    QFile movedFile(quarantine.filePath(QStringLiteral("studio.sqlite")));
    ASSERT_TRUE(movedFile.open(QIODevice::ReadOnly));
    // Both files must arrive byte for byte, so that whatever can still be recovered from them is
    // not lost.
    EXPECT_EQ(movedFile.readAll(), garbage);
    // The original path now holds a new catalogue, brought through all the migrations.
    EXPECT_EQ(column(*std::make_unique<SQLite::Database>(inspect(path)), "SELECT count(*) FROM applied_migrations"),
              QStringList{QString::number(migrationNames.size())});

    // A healthy catalogue opens without a quarantine folder; a second damage gets a folder of its own.
    EXPECT_FALSE(LocalStudioRepository::openRecoveringCache(path).quarantinedCacheDirectory);
    // The repository must let go of the file before it is overwritten. The log and shared-memory
    // files are removed as well, so that the next opening judges the damaged file alone; removing
    // one that is already gone just returns false.
    first.repository.reset();
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    writeFile(path, garbage);
    const auto second = LocalStudioRepository::openRecoveringCache(path);
    ASSERT_TRUE(second.quarantinedCacheDirectory);
    EXPECT_NE(*second.quarantinedCacheDirectory, *first.quarantinedCacheDirectory);
    EXPECT_EQ(recoveryFolders(temporary.path()).size(), 2);
    // The second quarantine must leave the first folder as it was.
    EXPECT_EQ(quarantine.entryList(QDir::Files, QDir::Name), moved);
}

// A damaged page that the opening never reads: the catalogue opens, the library fails, and the next
// opening sets the file aside as it would one that failed to open, with the bytes it had when the damage
// was found.
TEST(LocalStudioRepository, DamageFoundAfterOpeningIsSetAsideAtTheNextOpening)
{
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    {
        // Closing the last connection folds the write-ahead log into the main file. Without that,
        // the pages on disk might be out of date, and a newer copy in the log could hide the
        // damage done below.
        LocalStudioRepository repository(path);
        for (int i = 0; i < 3; ++i)
            repository.saveSong(CatalogueTest::song(QStringLiteral("Song %1").arg(i), {}, {}, 100 + i), false)
                .waitForFinished();
    }
    long long rootPage = 0;
    long long pageSize = 0;
    {
        auto db = inspect(path);
        // The root page of the songs table is the first one read when the table is scanned, so
        // damage there is certain to be met by a listing.
        rootPage =
            db.execAndGet("SELECT rootpage FROM sqlite_schema WHERE type = 'table' AND name = 'songs'").getInt64();
        pageSize = db.execAndGet("PRAGMA page_size").getInt64();
    }
    // Page 1 holds the database header and the schema. Damage there would be noticed by the
    // opening itself, which is not the case under test.
    ASSERT_GT(rootPage, 1);
    QByteArray damaged;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Pages are counted from 1, so page 5 of a file with 4096-byte pages would begin at byte 4
        // * 4096 = 16384.
        ASSERT_TRUE(file.seek((rootPage - 1) * pageSize));
        file.write(QByteArray(16, '\xff'));  // no b-tree page starts with this type
        file.seek(0);
        // The whole file as it stands after the damage, kept to compare with what is set aside
        // later.
        damaged = file.readAll();
    }

    auto opened = LocalStudioRepository::openRecoveringCache(path);
    EXPECT_FALSE(opened.quarantinedCacheDirectory);
    try {
        opened.repository->listSongs(SongLibraryQuery{}).waitForFinished();
        // FAIL returns from the test at once, so a listing that wrongly succeeds does not run on
        // into the checks below.
        FAIL() << "listed songs from a damaged page";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_CORRUPT);
    }
    // The rest of the run goes on with what still reads; what it writes is kept beside the damaged file.
    const IdeaRecordV1 idea = IdeaRecordV1::make(zoduzeIdeaSchemaVersion, QUuid::createUuid(), CatalogueTest::date(1),
                                                 CatalogueTest::date(1), std::nullopt, QStringLiteral("hum"), {}, {},
                                                 std::nullopt, {}, IdeaSource::quickCapture);
    // Ideas live in tables of their own, on other pages than the damaged one, so this save can
    // still go through.
    EXPECT_NO_THROW(opened.repository->saveIdea(idea).waitForFinished());
    // Ends the run that met the damage. The next opening is then the one that has to act on it.
    opened.repository.reset();

    const auto reopened = LocalStudioRepository::openRecoveringCache(path);
    ASSERT_TRUE(reopened.quarantinedCacheDirectory);
    const QDir quarantine(*reopened.quarantinedCacheDirectory);
    QFile moved(quarantine.filePath(QStringLiteral("studio.sqlite")));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    // The idea saved after the damage must not have changed the main file; it lies in the log that
    // was moved along with it. Comparing inside EXPECT_TRUE keeps a failure from printing the
    // whole file.
    EXPECT_TRUE(moved.readAll() == damaged);
    EXPECT_TRUE(quarantine.exists(QStringLiteral("studio.sqlite-wal")));
    // The new catalogue starts without songs, since the three saved ones went aside with the
    // damaged file.
    EXPECT_TRUE(reopened.repository->listSongs(SongLibraryQuery{}).result().isEmpty());

    // The damage counts once: a further opening finds a sound catalogue and makes no second
    // folder.
    EXPECT_FALSE(LocalStudioRepository::openRecoveringCache(path).quarantinedCacheDirectory);
    EXPECT_EQ(recoveryFolders(temporary.path()).size(), 1);
}

// The listing rows are made from the records: damage in them alone costs no song, and the catalogue is
// mended where it lies rather than set aside.
TEST(LocalStudioRepository, DamagedListingRowsAloneAreMadeAgainFromTheRecords)
{
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    QList<SongRecord> songs;
    {
        LocalStudioRepository repository(path);
        for (int i = 0; i < 3; ++i) {
            songs.append(CatalogueTest::song(QStringLiteral("Song %1").arg(i), {}, {}, 100 + i));
            repository.saveSong(songs.last(), false).waitForFinished();
        }
    }
    {
        auto db = inspect(path);
        // The same kind of damage as in the test before, but in the table of listing rows, whose
        // contents can be made again from the records. The songs table stays intact.
        const long long rootPage =
            db.execAndGet("SELECT rootpage FROM sqlite_schema WHERE name = 'song_listing_rows'").getInt64();
        const long long pageSize = db.execAndGet("PRAGMA page_size").getInt64();
        ASSERT_GT(rootPage, 1);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((rootPage - 1) * pageSize));
        file.write(QByteArray(16, '\xff'));
    }
    SongLibraryQuery everySong;
    everySong.filter = SongLibraryFilter::all();
    everySong.sort = SongLibrarySort::name;

    // Built from the records, not read back from the catalogue, so both runs are measured against
    // something the damage cannot touch. "Song 0" to "Song 2" were saved in name order, so the
    // list already has the order the query asks for.
    QList<SongListingRow> expected;
    for (const SongRecord& song : songs) expected.append(SongListingRow::of(song));
    {
        // The run that finds the damage lists the songs from their records.
        CatalogueTest::CapturedWarnings warnings;
        auto damaged = LocalStudioRepository::openRecoveringCache(path);
        EXPECT_EQ(damaged.repository->listSongRows(everySong).result(), expected);
        // Fetching in parts goes another way to the same answer: put together, the parts must
        // equal the listing made in one go, damage or not.
        EXPECT_EQ(CatalogueTest::inParts(damaged.repository->listSongRowsInParts(everySong, 1)).rows, expected);
    }
    // Starts a new capture once the first run's is gone, so the message checked below can only
    // come from the opening that mends the catalogue.
    CatalogueTest::CapturedWarnings warnings;
    const auto mended = LocalStudioRepository::openRecoveringCache(path);
    EXPECT_FALSE(mended.quarantinedCacheDirectory);
    EXPECT_TRUE(recoveryFolders(temporary.path()).isEmpty());
    EXPECT_TRUE(warnings.anyContains(QStringLiteral("listing rows"))) << warnings.texts().join(u'\n').toStdString();
    EXPECT_EQ(mended.repository->listSongRows(everySong).result(), expected);
    EXPECT_EQ(mended.repository->listSongs(everySong).result().size(), 3);
    // This check reads through the whole database, so "ok" means the overwritten page is no longer
    // part of any table, and not merely that the listing gets round it.
    EXPECT_EQ(CatalogueTest::rows(*mended.repository, "PRAGMA integrity_check"), QStringList{"ok"});
    // Mending must leave no file of this name beside the catalogue.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-damaged")));
}

TEST(LocalStudioRepository, LeavesALockedOrOtherwiseFailingCatalogueInPlace)
{
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    // A second program is played by this connection. It creates the file and puts one row in it,
    // by which the test can tell at the end that the file was neither replaced nor emptied.
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    other.exec("CREATE TABLE keepsake (x); INSERT INTO keepsake VALUES (1);");

    // An exclusive transaction on a database that is not in write-ahead mode keeps out readers
    // too, so the repository cannot even look at the schema.
    other.exec("BEGIN EXCLUSIVE");
    try {
        // A short wait of 50 ms keeps the test quick; the lock is held well beyond it, so the
        // attempt is bound to end in SQLITE_BUSY.
        LocalStudioRepository::openRecoveringCache(path, 50ms);
        FAIL() << "opened a locked catalogue";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_BUSY);
        EXPECT_EQ(error.message(),
                  QStringLiteral("The library is in use by another program and stayed locked. Quit any other copy of "
                                 "Zazadu Vodoro and any program that has the library open, then try again."));
    }
    // Frees the file, so the next failure is due to the clashing table and not to the lock.
    other.exec("ROLLBACK");

    // A sound database that a migration cannot build on (a clashing table) is reported, not discarded.
    other.exec("CREATE TABLE songs (x)");
    EXPECT_THROW(LocalStudioRepository::openRecoveringCache(path), DatabaseError);

    EXPECT_TRUE(recoveryFolders(temporary.path()).isEmpty());
    // Both failures must have left the file where it was, with its row, and the connection opened
    // at the start still reads it.
    EXPECT_EQ(column(other, "SELECT x FROM keepsake"), QStringList{"1"});
}

TEST(LocalStudioRepository, WaitsForABriefLockInsteadOfFailing)
{
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // The lock is taken before the thread starts, so the repository is sure to meet it.
    other.exec("CREATE TABLE keepsake (x); BEGIN EXCLUSIVE;");
    std::thread release([&other] {
        std::this_thread::sleep_for(200ms);
        // The connection is used on this thread while the main one is busy opening the repository.
        // The main thread does not touch it again until after the join, so the two never use it at
        // once.
        other.exec("COMMIT");
    });
    // The repository must wait out the 200 ms with its default timeout. Catching exceptions here
    // matters for more than the result: one that escaped before the join would destroy a running
    // thread object and end the whole program.
    EXPECT_NO_THROW(LocalStudioRepository repository(path));
    release.join();
}

TEST(LocalStudioRepository, FolderThatCannotBeMadeIsReported)
{
    QTemporaryDir temporary;
    // A plain file stands where the path needs a folder, so making the folder fails before any
    // database is opened. The error is therefore of the file kind, not a DatabaseError.
    writeFile(temporary.filePath(QStringLiteral("blocker")), "a file where a folder should be");
    EXPECT_THROW(
        LocalStudioRepository::openRecoveringCache(temporary.filePath(QStringLiteral("blocker/studio.sqlite"))),
        CatalogueFileError);
}

TEST(LocalStudioRepository, CatalogueAtFirstVersionGainsSearchRowsAndCreationDates)
{
    using namespace CatalogueTest;
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));

    SongDecisionNote note{QUuid::createUuid(), QStringLiteral("Keep the bridge short"), date(5), {}, {}, {}};
    // The fractions .5 and .25 can be held exactly in binary, so the dates can be compared for
    // equality at the end, without a tolerance.
    const SongRecord first = song(
        QStringLiteral("Harbour Lights"), {QStringLiteral("Folk"), QStringLiteral("Sea")},
        {line(QStringLiteral("Down by the "), QStringLiteral("G")), line(QStringLiteral("water"))}, 1700000000.5,
        QStringLiteral("G"), {note});
    const SongRecord second = song(QStringLiteral("Quiet"), {}, {line(QString())}, 1600000000.25);
    {
        auto connection = DatabaseConnection::open(path, {});
        // Stops after the first migration, which leaves the file as the earliest schema had it.
        LocalStudioRepository::migrator().migrate(*connection, QStringLiteral("studio-v1"));
        connection->write([&](SQLite::Database& db) {
            const auto insert = [&](const QUuid& id, const QByteArray& payload) {
                // The columns hold the title "T" and dates of 0, unlike the records in the
                // payloads. Values such as "Harbour Lights" in the upgraded catalogue can
                // therefore have come only from decoding the payload.
                Sql::execute(
                    db,
                    QStringLiteral("INSERT INTO songs(id, owner_id, title, status, current_role, updated_at, "
                                   "last_opened_at, payload) VALUES (?, 'O', 'T', 'writing', 'owner', 0, 0, ?)"),
                    {id, payload});
            };
            insert(first.id, CataloguePayload::encode(first));
            insert(second.id, CataloguePayload::encode(second));
            // Unreadable: stays as it is, without a search row, and does not stop the others.
            insert(QUuid::createUuid(), QByteArray("{\"id\": 12"));
            // Inserted as Bo, then Ann, while the search row is expected to say "Ann Bo": names
            // are put in order, not taken as they were stored.
            for (const char* name : {"Bo", "Ann"}) {
                Sql::execute(db, QStringLiteral("INSERT INTO contributors VALUES (?, ?, ?, x'')"),
                             {QUuid::createUuid(), first.id, QString::fromLatin1(name)});
            }
            const auto version = [&](const QString& name) {
                return CataloguePayload::encode(SongVersion{
                    QUuid::createUuid(), first.id, name, std::nullopt, 1, first.document, {}, first.ownerID, date(7)});
            };
            // The middle one cannot be read: it gives no name, and the song keeps its search row.
            for (const QByteArray& payload : {version(QStringLiteral("Demo")), QByteArray(R"({"name":"Lost"})"),
                                              version(QStringLiteral("Final / Mix"))}) {
                Sql::execute(db, QStringLiteral("INSERT INTO versions VALUES (?, ?, 0, ?)"),
                             {QUuid::createUuid(), first.id, payload});
            }
        });
        // Makes sure the file really is at the first version; otherwise the upgrade below would
        // prove nothing.
        ASSERT_EQ(DatabaseMigrator::appliedMigrations(*connection), QStringList{"studio-v1"});
    }

    {
        // Opening runs the remaining migrations, and closing at once leaves the file free for
        // inspection.
        LocalStudioRepository repository(path);
    }

    auto db = inspect(path);
    EXPECT_EQ(column(db, "SELECT name FROM applied_migrations"), migrationNames);
    auto row = [&](const SongRecord& song) {
        auto query = Sql::prepare(db,
                                  QStringLiteral("SELECT title, tags, lyrics, contributors, musical_key, status, "
                                                 "versions FROM songs_fts WHERE song_id = ?"),
                                  {song.id});
        QStringList values;
        // A song without a search row gives an empty list, which then fails the comparison with a
        // readable message.
        if (query.executeStep()) {
            for (int i = 0; i < 7; ++i) values.append(Sql::text(query.getColumn(i)));
        }
        return values;
    };
    // Lines of lyrics are joined by line breaks, followed by the text of the decision note, so
    // songs can be found by their notes too. Tags are in lower case, and the status is the word
    // shown to the user, not the stored "writing". The version that does not read leaves no gap
    // between "Demo" and "Final / Mix".
    EXPECT_EQ(row(first),
              (QStringList{"Harbour Lights", "folk sea", "Down by the \nwater\nKeep the bridge short", "Ann Bo", "G",
                           "Writing", "Demo Final / Mix"}));
    // A song with a single empty line and no tags or key still gets a row, with empty texts in
    // place of NULL.
    EXPECT_EQ(row(second), (QStringList{"Quiet", "", "", "", "", "Writing", ""}));
    // Three songs were inserted, and the one that cannot be read has no search row.
    EXPECT_EQ(column(db, "SELECT count(*) FROM songs_fts"), QStringList{"2"});

    auto createdAt = [&](const SongRecord& song) {
        auto query = Sql::prepare(db, QStringLiteral("SELECT created_at FROM songs WHERE id = ?"), {song.id});
        EXPECT_TRUE(query.executeStep());
        return query.getColumn(0).getDouble();
    };
    EXPECT_EQ(createdAt(first), 1700000000.5);
    EXPECT_EQ(createdAt(second), 1600000000.25);
    // The unreadable record keeps its bytes and is the one song without a creation date, as there
    // was nothing to take the date from.
    EXPECT_EQ(column(db, "SELECT payload FROM songs WHERE created_at IS NULL"), QStringList{"{\"id\": 12"});
}

TEST(LocalStudioRepository, CatalogueBeforeKeyedSearchRowsFindsEverySongAfterwards)
{
    using namespace CatalogueTest;
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));

    const QStringList words{"anchor", "beacon", "compass", "driftwood"};
    QList<SongRecord> songs;
    for (int i = 0; i < words.size(); ++i) {
        // Each song has a word of its own and shares "harbour" with the rest, so a search can show
        // both that a row belongs to the right song and that none is missing.
        songs.append(
            song(QStringLiteral("Song %1").arg(i), {}, {line(QStringLiteral("harbour ") + words[i])}, 1700000000 + i));
    }
    {
        auto connection = DatabaseConnection::open(path, {});
        LocalStudioRepository::migrator().migrate(*connection, QStringLiteral("studio-v4-ideas"));
        connection->write([&](SQLite::Database& db) {
            for (const SongRecord& record : songs) insertSongRowAsEarlierSchemas(db, record);
            // Search rows as the earlier schema wrote them: found through their id column, in an order of
            // their own; the last song has none.
            for (qsizetype i = songs.size() - 2; i >= 0; --i) {
                // No rowid is given, so the rows are numbered as they are written. The loop runs
                // backwards from index 2, so search rows 1, 2 and 3 belong to songs 2, 1 and 0,
                // while the songs themselves have rows 1, 2 and 3 in the opposite order. A search
                // that matched the two by rowid without the upgrade would return "Song 0" for
                // "compass".
                Sql::execute(
                    db,
                    QStringLiteral("INSERT INTO songs_fts(song_id, title, tags, lyrics, contributors, "
                                   "musical_key, status, versions) VALUES (?, ?, '', ?, '', '', 'Writing', '')"),
                    {songs[i].id, songs[i].title, QStringLiteral("harbour ") + words[i]});
            }
        });
    }

    LocalStudioRepository repository(path);
    const auto found = [&](const QString& search) { return titlesFound(repository, search); };
    // The word "driftwood" belongs to the song that had no search row, so this also shows that the
    // upgrade makes the missing one.
    for (int i = 0; i < words.size(); ++i)
        EXPECT_EQ(found(words[i]), QStringList{songs[i].title}) << words[i].toStdString();
    EXPECT_EQ(found(QStringLiteral("harbour")), (QStringList{"Song 0", "Song 1", "Song 2", "Song 3"}));
    // Joined on both the rowid and the id: all 4 songs count only if each search row sits under
    // its song's own number and names the same song.
    EXPECT_EQ(rows(repository,
                   "SELECT count(*) FROM songs JOIN songs_fts ON songs_fts.rowid = songs.rowid "
                   "AND songs_fts.song_id = songs.id"),
              QStringList{"4"});
}

// A catalogue of the previous version: its search rows carry texts that only they hold (the contributors and
// versions of the save that wrote them), and one song whose record no longer reads keeps its row all the same.
TEST(LocalStudioRepository, CatalogueBeforeSearchPrefixesKeepsEverySearchRow)
{
    using namespace CatalogueTest;
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    const QList<SongRecord> songs{
        song(QStringLiteral("Harbour Lights"), {QStringLiteral("Demo")}, {line(QStringLiteral("hold the line"))}, 1e9),
        song(QStringLiteral("Highway Song"), {}, {line(QStringLiteral("héron at dawn"))}, 1e9 + 100),
        song(QStringLiteral("Ember"), {}, {line(QStringLiteral("don't let go"))}, 1e9 + 200),
    };
    // Includes the rowid, so a row that kept its texts but moved to another number would show as a
    // difference.
    const char* const everySearchRow = "SELECT rowid || '|' || song_id || '|' || title || '|' || tags || '|' || lyrics "
                                       "|| '|' || contributors || '|' || musical_key || '|' || status || '|' || "
                                       "versions FROM songs_fts ORDER BY rowid";
    QStringList before;
    {
        auto connection = DatabaseConnection::open(path, {});
        LocalStudioRepository::migrator().migrate(*connection, QStringLiteral("studio-v7-song-listing-rows"));
        connection->write([&](SQLite::Database& db) {
            for (qsizetype i = 0; i < songs.size(); ++i) {
                const SongRecord& record = songs[i];
                // The rowid is set by hand to i + 1 and used again for the search row, because
                // from this schema on the two tables belong together by that number.
                Sql::execute(db,
                             QStringLiteral("INSERT INTO songs(rowid, id, owner_id, title, status, tags_text, "
                                            "current_role, created_at, updated_at, last_opened_at, payload) "
                                            "VALUES (?, ?, ?, ?, 'writing', '', 'owner', ?, ?, ?, ?)"),
                             {i + 1, record.id, record.ownerID, record.title, record.createdAt, record.updatedAt,
                              record.lastOpenedAt,
                              i == 2 ? QByteArray("no longer a record") : CataloguePayload::encode(record)});
                // The contributor and the version name go into the search row alone, with nothing
                // in the contributors or versions tables. A migration that rebuilt the rows from
                // the tables would lose them.
                CatalogueSchema::insertSearchRow(i + 1, record, std::nullopt, std::nullopt, QStringLiteral("Ana Lima"),
                                                 QStringLiteral("Rough mix"), db);
                if (i != 2) CatalogueSchema::writeListingRow(record, db);
            }
            // Clears what the migrations so far left to be done, so that any work pending at the
            // opening comes from the later ones.
            Sql::execute(db, QStringLiteral("DELETE FROM catalogue_pending_work"));
            before = column(db, everySearchRow);
        });
    }
    // Guards against an empty comparison: if no search row had been written, before and after
    // would agree without proving anything.
    ASSERT_EQ(before.size(), 3);

    CapturedWarnings unreadableRecord;
    LocalStudioRepository repository(path);
    EXPECT_EQ(rows(repository, everySearchRow), before);
    // The prefixes, left by the migration to the work after the opening, are there before any other call; the
    // index agrees with the rows it was made from.
    EXPECT_EQ(rows(repository, "SELECT count(*) FROM catalogue_pending_work"), QStringList{"0"});
    EXPECT_EQ(rows(repository, "SELECT sql LIKE '%prefix=''1 2 3''%' FROM sqlite_schema WHERE name = 'songs_fts'"),
              QStringList{"1"});
    // This insert is a command to FTS5, not a row. It compares the index with the stored texts and
    // fails with an error where they differ.
    EXPECT_NO_THROW(rows(repository, "INSERT INTO songs_fts(songs_fts) VALUES ('integrity-check')"));
    const auto found = [&](const QString& search) { return titlesFound(repository, search); };
    // One, two and three letters are kept prefixes; longer ones are not.
    const std::pair<const char*, QStringList> searches[] = {
        {"h", {"Harbour Lights", "Highway Song"}},
        {"he", {"Highway Song"}},
        {"hol", {"Harbour Lights"}},
        {"harbo", {"Harbour Lights"}},
        {"an", {"Harbour Lights", "Highway Song"}},
        {"rough m", {"Harbour Lights", "Highway Song"}},
        {"x", {}},
    };
    // For "h", the first song matches by "Harbour" and "hold" and the second by "Highway" and
    // "héron". The search "rough m" needs both a word starting with "rough" and one starting with
    // "m", which "Rough mix" gives. "Ember" has the same contributor and version texts, yet never
    // appears, since its record cannot be read and so gives no listing row.
    for (const auto& [search, titles] : searches) EXPECT_EQ(found(QString::fromUtf8(search)), titles) << search;
    // Saved again, a song's search row is replaced, not doubled.
    repository.saveSong(songs[0], false).waitForFinished();
    EXPECT_EQ(rows(repository, "SELECT count(*) FROM songs_fts"), QStringList{"3"});
    // The new save builds the row from the tables, where this song has no contributor, so "Ana
    // Lima" is gone from it. The second song was not saved again and still has her name.
    EXPECT_EQ(found(QStringLiteral("ana")), QStringList{"Highway Song"});
}

// A catalogue from before versions kept their names beside their records: each stored version is given its name,
// and the songs are still found by their versions' names once they are saved again. A version whose payload does
// not read gets none and is left out of the search row with a warning, as before.
TEST(LocalStudioRepository, CatalogueBeforeVersionNamesStillFindsSongsByTheirVersions)
{
    using namespace CatalogueTest;
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    const SongRecord record = song(QStringLiteral("Harbour Lights"), {}, {line(QStringLiteral("hold the line"))}, 1e9);
    // The dates rise by 10 from one version to the next, so the checks that order by created_at
    // have a definite sequence.
    const SongVersion rough = version(record, 1e9 + 10, QStringLiteral("Rough mix"));
    const SongVersion bridge = version(record, 1e9 + 20, QStringLiteral("Bridge idea"));
    {
        auto connection = DatabaseConnection::open(path, {});
        LocalStudioRepository::migrator().migrate(*connection, QStringLiteral("studio-v8-search-prefixes"));
        connection->write([&](SQLite::Database& db) {
            insertSongRowAsEarlierSchemas(db, record);
            // The columns are listed by name because this schema has no column for the version's
            // name yet, and leaving it out keeps the insert plain about that.
            const QString insert = QStringLiteral(
                "INSERT INTO versions(id, song_id, created_at, payload) VALUES (?, ?, ?, ?)");
            Sql::execute(db, insert, {rough.id, record.id, rough.createdAt, CataloguePayload::encode(rough)});
            Sql::execute(db, insert, {bridge.id, record.id, bridge.createdAt, QByteArray("no longer a record")});
            Sql::execute(db, QStringLiteral("DELETE FROM catalogue_pending_work"));
        });
    }

    LocalStudioRepository repository(path);
    // The migration reads the name out of the payload. Where the payload does not decode, the name
    // stays NULL, shown here as "-", and the version itself is kept.
    EXPECT_EQ(rows(repository, "SELECT coalesce(name, '-') FROM versions ORDER BY created_at"),
              (QStringList{"Rough mix", "-"}));
    {
        CapturedWarnings unreadableVersion;
        // No search row was written for this song above, so what the searches below find was put
        // there by this save.
        repository.saveSong(record, false).waitForFinished();
        // The warning has to name the version by its id, as its name cannot be read.
        EXPECT_TRUE(unreadableVersion.anyContains(Text::uuidText(bridge.id)));
    }
    EXPECT_EQ(titlesFound(repository, QStringLiteral("rough")), QStringList{"Harbour Lights"});
    EXPECT_EQ(titlesFound(repository, QStringLiteral("bridge")), QStringList{});
    // A version stored from now on keeps its name beside it.
    const SongVersion demo = version(record, 1e9 + 30, QStringLiteral("Demo take"));
    // Storing a version must refresh the song's search row by itself: the song is not saved again
    // before "demo" is looked for.
    repository.saveVersion(demo, false).waitForFinished();
    EXPECT_EQ(titlesFound(repository, QStringLiteral("demo")), QStringList{"Harbour Lights"});
    EXPECT_EQ(rows(repository, "SELECT name FROM versions WHERE name IS NOT NULL ORDER BY created_at"),
              (QStringList{"Rough mix", "Demo take"}));
}

// A catalogue from before the saves of each song's package were kept beside it: a song whose package's lineage an
// earlier run remembered after its stamp comes from that lineage's latest save (its newest 64 stamps), and holds
// what that save held, unless the stamp was of the catalogue's text gone on beyond its package (no stat data in
// front), whose save's song is not known. A stamp without a lineage gives no save.
TEST(LocalStudioRepository, CatalogueBeforeKeptSavesTakesEachSongsLastSaveFromItsStamp)
{
    using namespace CatalogueTest;
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    const SongRecord taken = song(QStringLiteral("Taken in"), {}, {line(QStringLiteral("as the package had it"))}, 1e9);
    const SongRecord beyond = song(QStringLiteral("Gone on"), {}, {line(QStringLiteral("never reached it"))}, 1e9);
    const SongRecord plain = song(QStringLiteral("Earlier build"), {}, {}, 1e9);
    QList<QUuid> history;
    // 70 stamps, six more than the 64 that are kept, so the cut shows in the result.
    for (int n = 0; n < 70; ++n) history.append(QUuid::createUuid());
    QStringList stamps;
    for (const QUuid& stamp : history) stamps.append(Text::uuidText(stamp));
    const QString lineage = u'|' + stamps.join(u',');
    {
        auto connection = DatabaseConnection::open(path, {});
        LocalStudioRepository::migrator().migrate(*connection, QStringLiteral("studio-v9-version-names"));
        connection->write([&](SQLite::Database& db) {
            const QString insert = QStringLiteral(
                "INSERT INTO project_locations(song_id, package_path, is_pinned, last_seen_at, package_stamp) "
                "VALUES (?, ?, 0, 0, ?)");
            // Three forms of stamp. The first has stat data, the digest "abc" after "#" and the
            // lineage after "|". The second begins directly with "|", so no stat data stands in
            // front. The third has stat data alone. The part before "|" decides whether the save's
            // song is known, and the part after it gives the lineage.
            for (const auto& [record, stamp] :
                 {std::pair{taken, QStringLiteral("1:2:3:4:5/1:2:3:4:5#abc") + lineage}, std::pair{beyond, lineage},
                  std::pair{plain, QStringLiteral("1:2:3:4:5/1:2:3:4:5")}}) {
                insertSongRowAsEarlierSchemas(db, record);
                Sql::execute(db, insert, {record.id, QStringLiteral("/songs/") + record.title, stamp});
            }
        });
    }

    LocalStudioRepository repository(path);
    const SongSaveMark takenSave = repository.lastPackageSave(taken.id).result();
    // The list runs from the newest stamp to the oldest, so the first 64 are kept and the last 6
    // are dropped. The digest is the text between "#" and "|".
    EXPECT_EQ(takenSave.lineage, history.first(64));
    EXPECT_EQ(takenSave.digest, QStringLiteral("abc"));
    EXPECT_EQ(repository.lastPackageSave(beyond.id).result().lineage, history.first(64));
    EXPECT_TRUE(repository.lastPackageSave(plain.id).result().lineage.isEmpty());
    // Just the first song has a save whose contents are known to equal the catalogue's record; for
    // the other two nothing may be kept as if it were.
    EXPECT_EQ(rows(repository, "SELECT count(*) FROM song_saved_songs"), QStringList{"1"});

    // A copy made from the taken-in song's last save is taken as it is; one made from the last save of the song gone
    // on beyond it is taken too, with what the catalogue held kept whole in a draft (no song of that save is known
    // to merge from).
    for (const SongRecord& record : {taken, beyond}) {
        SCOPED_TRACE(record.title.toStdString());
        // Differs from the catalogue's record in its title alone, so a later check can show the
        // new title beside an unchanged document.
        SongRecord theirs = record;
        theirs.title = QStringLiteral("Their title");
        // The arriving copy puts one new stamp in front of the history, so the last save known
        // here is its direct ancestor. That is what makes it count as newer rather than as a
        // separate line of work.
        const std::optional<SongAdoption> adoption =
            repository
                .adoptPackage(PackageArrival{ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, record.id, theirs),
                                             std::nullopt, SongSaveMark{QList{QUuid::createUuid()} + history, {}}})
                .result();
        ASSERT_TRUE(adoption);
        EXPECT_EQ(adoption->descent(), SongDescent::newer);
        const bool wasTakenIn = record.id == taken.id;
        EXPECT_FALSE(adoption->writesBack());
        EXPECT_EQ(repository.song(record.id).result()->title, theirs.title);
        EXPECT_EQ(repository.song(record.id).result()->document, record.document);
        // The first song's catalogue text equals its last save, so nothing is lost by taking the
        // copy. For the second there is no such proof, and what the catalogue held is kept as one
        // conflict.
        EXPECT_EQ(repository.conflicts(record.id).result().size(), wasTakenIn ? 0 : 1);
    }
}

// A catalogue of the previous version keeps each song's lyrics in its search row and a copy of every kept save's
// song: its songs are found by their lyrics as before, a save moves a song's lyrics into their parts, and the saves
// it kept still read as they were.
TEST(LocalStudioRepository, CatalogueBeforeLyricPartsFindsItsSongsAndKeepsItsSaves)
{
    using namespace CatalogueTest;
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    SongRecord record = song(QStringLiteral("Harbour"), {}, {line(QStringLiteral("anchor down"))}, 1e9);
    const QUuid keptSave = QUuid::createUuid();
    {
        auto connection = DatabaseConnection::open(path, {});
        LocalStudioRepository::migrator().migrate(*connection, QStringLiteral("studio-v10-song-saves"));
        connection->write([&](SQLite::Database& db) {
            insertSongRowAsEarlierSchemas(db, record);
            // The rowid is copied from the songs table, since search rows of this schema are
            // matched to their songs by it. The lyrics are written into the row itself, as this
            // version did.
            Sql::execute(db,
                         QStringLiteral("INSERT INTO songs_fts(rowid, song_id, title, tags, lyrics, contributors, "
                                        "musical_key, status, versions) SELECT rowid, id, title, '', 'anchor down', "
                                        "'', '', 'Writing', '' FROM songs"));
            // The history names the same save that is stored with its song just below, so that
            // song belongs to the last known save.
            Sql::execute(db, QStringLiteral("INSERT INTO song_last_saves(song_id, history, digest) VALUES (?, ?, '')"),
                         {record.id, Text::uuidText(keptSave)});
            // The payload is copied inside the database from the song's own row, so the kept save
            // starts out equal to the record, and reading it back can be compared with the record
            // from before the edit.
            Sql::execute(db,
                         QStringLiteral("INSERT INTO song_saved_songs(song_id, stamp, arrived, digest, payload) "
                                        "SELECT id, ?, 0, '', payload FROM songs"),
                         {keptSave});
        });
    }

    LocalStudioRepository repository(path);
    // Searched before anything is saved: the lyrics still lie in the search row, and the search
    // has to look there as well as in the parts.
    EXPECT_EQ(titlesFound(repository, QStringLiteral("anchor")), QStringList{"Harbour"});

    // The copy must be taken before the edit. It is what the kept save is expected to give back at
    // the end.
    const SongRecord before = record;
    record.document.blocks.first().section()->lines.first().segments.first().lyric = QStringLiteral("beacon bright");
    record.revision += 1;
    // The mark lists the new save first and the kept one behind it, so the older save stays in the
    // song's lineage.
    repository.savePackagedSong(record, false, {}, SongSaveMark{{QUuid::createUuid(), keptSave}, QString()})
        .waitForFinished();
    EXPECT_EQ(titlesFound(repository, QStringLiteral("beacon")), QStringList{"Harbour"});
    EXPECT_TRUE(titlesFound(repository, QStringLiteral("anchor")).isEmpty());
    // The words now lie in the song's parts, so the column in the search row has to be empty. Left
    // filled, it would go on finding the song by "anchor", a word it no longer contains.
    EXPECT_EQ(rows(repository, "SELECT lyrics FROM songs_fts"), QStringList{""});
    // The kept save must still give the old lyrics, even though the song it was copied from has
    // changed and its parts are stored differently.
    EXPECT_EQ(LocalStudioRepositoryTestAccess::savedSong(repository, record.id, keptSave), before);
}
