#include "CatalogueTestSupport.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/SongListingRow.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <utility>

using namespace zoduze;
using CatalogueTest::date;
using CatalogueTest::line;

namespace {

constexpr double listingNowSeconds = 1'800'000'000;

QList<SongListingRow> rowsOf(const QList<SongRecord>& songs)
{
    QList<SongListingRow> rows;
    for (const SongRecord& song : songs) rows.append(SongListingRow::of(song));
    return rows;
}

SongLibraryQuery listingQuery(SongLibraryFilter filter, const QString& search = QString(),
                              SongLibrarySort sort = SongLibrarySort::recentlyModified)
{
    SongLibraryQuery listingQuery;
    listingQuery.filter = std::move(filter);
    listingQuery.search = search;
    listingQuery.sort = sort;
    return listingQuery;
}

SongDecisionNote note(const QString& body, double at)
{
    return SongDecisionNote{QUuid::createUuid(), body, date(at), std::nullopt, std::nullopt, std::nullopt};
}

// Songs that differ in everything a row shows: tags that hold the stored form's own separators, a key and a
// tempo, a latest note with text or only white space, lines with or without lyrics, another role, archived,
// dates that are one moment or three, an owner shared with the song before or not.
QList<SongRecord> variedSongs()
{
    using CatalogueTest::song;
    QList<SongRecord> songs;
    songs.append(song(QStringLiteral("Harbour"), {QStringLiteral("folk"), QStringLiteral("two\nlines")},
                      {line(QStringLiteral("harbour lights"), QStringLiteral("G"))}, listingNowSeconds - 100,
                      QStringLiteral("G")));
    songs.last().document.properties.tempoBPM = 92.5;
    // Created, changed and opened at the same moment.
    songs.last().updatedAt = songs.last().createdAt;
    songs.last().lastOpenedAt = songs.last().createdAt;
    songs.append(song(QStringLiteral("Window"),
                      {QStringLiteral("back\\slash"), QStringLiteral("ends\\"), QStringLiteral("\\n"), QString()},
                      {line(QStringLiteral("  "), QStringLiteral("Am")), line(QString(), QStringLiteral("C"))},
                      listingNowSeconds - 200, std::nullopt,
                      {note(QStringLiteral("  \n  "), listingNowSeconds - 150),
                       note(QStringLiteral("older"), listingNowSeconds - 190)}));
    // The same owner as the song listed before it; the next song has another.
    songs.last().ownerID = songs.first().ownerID;
    songs.append(song(QStringLiteral("Echo"), {}, {line(QStringLiteral("echo in the hall"))}, listingNowSeconds - 300,
                      std::nullopt, {note(QStringLiteral("\n Fix the bridge \n"), listingNowSeconds - 250)}));
    songs.last().currentRole = SongRole::editor;
    songs.append(song(QStringLiteral("Ember"), {QStringLiteral("folk")}, {line(QStringLiteral("ember glow"))},
                      listingNowSeconds - 400));
    songs.last().status = SongStatus::archived;
    return songs;
}

TEST(SongListingRows, EveryListingGivesTheRowsOfTheSongsTheWholeListingGives)
{
    LocalStudioRepository repository(LocalStudioRepository::InMemory{});
    LocalStudioRepositoryTestAccess::setNow(repository, date(listingNowSeconds));
    QList<SongRecord> songs = variedSongs();
    for (const SongRecord& song : songs) repository.saveSong(song, false).waitForFinished();

    const SongLibraryQuery queries[] = {
        listingQuery(SongLibraryFilter::recent()),
        listingQuery(SongLibraryFilter::all(), QString(), SongLibrarySort::name),
        listingQuery(SongLibraryFilter::all(), QString(), SongLibrarySort::created),
        listingQuery(SongLibraryFilter::archived()),
        listingQuery(SongLibraryFilter::tag(QStringLiteral("folk"))),
        listingQuery(SongLibraryFilter::shared()),
        listingQuery(SongLibraryFilter::recent(), QStringLiteral("harbour")),
        listingQuery(SongLibraryFilter::all(), QStringLiteral("e")),
    };
    const auto expectSameAsWholeListing = [&](const char* when) {
        for (const SongLibraryQuery& each : queries) {
            const QList<SongRecord> whole = repository.listSongs(each).result();
            // Read in parts first, from the file; then whole and as a page, from what was kept where it was.
            EXPECT_EQ(CatalogueTest::inParts(repository.listSongRowsInParts(each, 1)).rows, rowsOf(whole))
                << when << ", filter " << int(each.filter.kind) << ", search \"" << each.search.toStdString() << '"';
            EXPECT_EQ(repository.listSongRows(each).result(), rowsOf(whole))
                << when << ", filter " << int(each.filter.kind) << ", search \"" << each.search.toStdString() << '"';
            // A page is the listing's beginning; a read nobody waits for gives nothing.
            EXPECT_EQ(repository.listSongRows(each, 2).result(), rowsOf(whole).mid(0, 2))
                << when << ", filter " << int(each.filter.kind) << ", search \"" << each.search.toStdString() << '"';
            EXPECT_TRUE(repository.listSongRows(each, std::nullopt, [] { return false; }).result().isEmpty());
        }
    };
    expectSameAsWholeListing("as saved");
    const QList<SongListingRow> all = repository.listSongRows(listingQuery(SongLibraryFilter::all())).result();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].tags, (QStringList{QStringLiteral("folk"), QStringLiteral("two\nlines")}));
    EXPECT_EQ(all[0].tempoBPM, 92.5);
    EXPECT_TRUE(all[0].hasWriting);
    EXPECT_EQ(all[1].tags.size(), 4);
    EXPECT_EQ(all[1].nextStepNote, std::nullopt);
    EXPECT_FALSE(all[1].hasWriting);
    EXPECT_EQ(all[2].nextStepNote, QStringLiteral("Fix the bridge"));

    // A save replaces the row; a deletion takes it away.
    songs[0].title = QStringLiteral("Harbour at night");
    songs[0].updatedAt = date(listingNowSeconds - 50);
    songs[0].document.properties.key = std::nullopt;
    repository.saveSong(songs[0], false).waitForFinished();
    repository.deleteSong(songs[2].id).waitForFinished();
    expectSameAsWholeListing("after a save and a deletion");
    EXPECT_EQ(CatalogueTest::rows(repository, "SELECT count(*) FROM song_listing_rows"), QStringList{"3"});
}

TEST(SongListingRows, TheMigrationGivesEveryReadableSongItsRow)
{
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("catalogue.sqlite"));
    const QList<SongRecord> songs = variedSongs();
    {
        auto connection = DatabaseConnection::open(path, {});
        LocalStudioRepository::migrator().migrate(*connection, QStringLiteral("studio-v6-package-stamps"));
        connection->write([&](SQLite::Database& db) {
            const auto insert = [&](const SongRecord& song, const QByteArray& payload) {
                Sql::execute(db,
                             QStringLiteral("INSERT INTO songs(id, owner_id, title, status, tags_text, current_role, "
                                            "created_at, updated_at, last_opened_at, payload) "
                                            "VALUES (?, ?, ?, ?, '', ?, ?, ?, ?, ?)"),
                             {song.id, song.ownerID, song.title, rawValue(song.status), rawValue(song.currentRole),
                              song.createdAt, song.updatedAt, song.lastOpenedAt, payload});
            };
            for (const SongRecord& song : songs) insert(song, CataloguePayload::encode(song));
            insert(CatalogueTest::song(QStringLiteral("Damaged"), {}, {}, listingNowSeconds),
                   QByteArray("not a record"));
        });
        // The migration itself decodes nothing: the opening, which waits for it, stays short.
        LocalStudioRepository::migrator().migrate(*connection);
        const int filled = connection->read(
            [](SQLite::Database& db) { return db.execAndGet("SELECT count(*) FROM song_listing_rows").getInt(); });
        EXPECT_EQ(filled, 0);
    }

    CatalogueTest::CapturedWarnings warnings;
    const SongLibraryQuery everySong = listingQuery(SongLibraryFilter::all(), QString(), SongLibrarySort::name);
    {
        // The first listing after the opening already has every readable song.
        LocalStudioRepository repository(path);
        const QList<SongListingRow> rows = repository.listSongRows(everySong).result();
        const QList<SongRecord> whole = repository.listSongs(everySong).result();
        EXPECT_EQ(whole.size(), 3);
        EXPECT_EQ(rows, rowsOf(whole));
        EXPECT_EQ(repository.listSongRows(listingQuery(SongLibraryFilter::archived())).result(),
                  QList{SongListingRow::of(songs[3])});
        EXPECT_EQ(CatalogueTest::rows(repository, "SELECT count(*) FROM catalogue_pending_work"), QStringList{"0"});
    }
    // A row removed behind the catalogue's back is made again at the next opening.
    {
        auto connection = DatabaseConnection::open(path, {});
        connection->write([&](SQLite::Database& db) {
            Sql::execute(db, QStringLiteral("DELETE FROM song_listing_rows WHERE song_id = ?"), {songs[0].id});
        });
    }
    LocalStudioRepository reopened(path);
    EXPECT_EQ(reopened.listSongRows(everySong).result(), rowsOf(reopened.listSongs(everySong).result()));
    EXPECT_EQ(reopened.listSongRows(everySong).result().size(), 3);
}

// Catalogues from before the listing rows whose song rows hold records that do not all stand for their row.
// Only a record that reads and names its own row's song gives a row; the others are reported, and the filling
// ends at the first opening whatever it met.
TEST(SongListingRows, TheFillingListsOnlyRecordsOfTheirOwnRowAndAlwaysEnds)
{
    const SongRecord harbour = CatalogueTest::song(QStringLiteral("Harbour"), {}, {}, listingNowSeconds - 100);
    const SongRecord window = CatalogueTest::song(QStringLiteral("Window"), {}, {}, listingNowSeconds - 200);
    const SongRecord unstored = CatalogueTest::song(QStringLiteral("Unstored"), {}, {}, listingNowSeconds - 300);
    SongRecord impostor = harbour;  // another record under Harbour's id
    impostor.title = QStringLiteral("Impostor");
    const QList<SongRecord> records{harbour, window, unstored, impostor};

    struct StoredRow {
        int song;                   // whose row: its id, title and dates
        std::optional<int> record;  // the record it holds; absent for bytes that do not read
    };
    struct Case {
        const char* name;
        QList<StoredRow> rows;
        QList<int> listed;
    };
    const Case cases[] = {
        {"every record readable", {{0, 0}, {1, 1}}, {0, 1}},
        {"a record that does not read", {{0, 0}, {1, std::nullopt}}, {0}},
        {"a record naming a song no row has", {{0, 0}, {1, 2}}, {0}},
        {"two records naming one song", {{0, 0}, {1, 3}}, {0}},
        {"the impostor stored first", {{1, 3}, {0, 0}}, {0}},
    };
    const SongLibraryQuery everySong = listingQuery(SongLibraryFilter::all(), QString(), SongLibrarySort::name);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QTemporaryDir temporary;
        const QString path = temporary.filePath(QStringLiteral("catalogue.sqlite"));
        {
            auto connection = DatabaseConnection::open(path, {});
            LocalStudioRepository::migrator().migrate(*connection, QStringLiteral("studio-v6-package-stamps"));
            connection->write([&](SQLite::Database& db) {
                for (const StoredRow& row : each.rows) {
                    const SongRecord& song = records[row.song];
                    const QByteArray payload = row.record ? CataloguePayload::encode(records[*row.record])
                                                          : QByteArray("not a record");
                    Sql::execute(
                        db,
                        QStringLiteral("INSERT INTO songs(id, owner_id, title, status, tags_text, current_role, "
                                       "created_at, updated_at, last_opened_at, payload) "
                                       "VALUES (?, ?, ?, ?, '', ?, ?, ?, ?, ?)"),
                        {song.id, song.ownerID, song.title, rawValue(song.status), rawValue(song.currentRole),
                         song.createdAt, song.updatedAt, song.lastOpenedAt, payload});
                }
            });
        }
        QList<SongListingRow> expected;
        for (int index : each.listed) expected.append(SongListingRow::of(records[index]));

        CatalogueTest::CapturedWarnings warnings;
        for (const char* opening : {"first opening", "next opening"}) {
            SCOPED_TRACE(opening);
            LocalStudioRepository repository(path);
            EXPECT_EQ(CatalogueTest::inParts(repository.listSongRowsInParts(everySong, 1)).rows, expected);
            EXPECT_EQ(repository.listSongRows(everySong).result(), expected);
            EXPECT_EQ(rowsOf(repository.listSongs(everySong).result()), expected) << "the whole records agree";
            EXPECT_EQ(CatalogueTest::rows(repository, "SELECT count(*) FROM catalogue_pending_work"), QStringList{"0"});
        }
        for (const StoredRow& row : each.rows) {
            if (each.listed.contains(row.song) && row.record == row.song) continue;
            EXPECT_TRUE(warnings.anyContains(Text::uuidText(records[row.song].id)))
                << warnings.texts().join(u'\n').toStdString();
        }
    }
}

// A listing row that SQLite reads but that stands for no song the record could give stays out of no listing:
// the next opening makes it again from the record, as it makes a missing one.
TEST(SongListingRows, AListingRowThatDoesNotReadIsMadeAgainAtTheNextOpening)
{
    struct Damage {
        const char* name;
        const char* sql;
    };
    const Damage damages[] = {
        {"a status no song has", "UPDATE song_listing_rows SET status = 'lost' WHERE song_id = ?"},
        {"a role no writer has", "UPDATE song_listing_rows SET current_role = 'boss' WHERE song_id = ?"},
        {"a huge date", "UPDATE song_listing_rows SET updated_at = 1e300 WHERE song_id = ?"},
        {"a date before the year one", "UPDATE song_listing_rows SET created_at = -1e300 WHERE song_id = ?"},
        {"a date in words", "UPDATE song_listing_rows SET last_opened_at = 'yesterday' WHERE song_id = ?"},
        {"a tempo in words", "UPDATE song_listing_rows SET tempo_bpm = 'fast' WHERE song_id = ?"},
        {"an owner that is no id", "UPDATE song_listing_rows SET owner_id = 'nobody' WHERE song_id = ?"},
    };
    const SongLibraryQuery everySong = listingQuery(SongLibraryFilter::all(), QString(), SongLibrarySort::name);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        QTemporaryDir temporary;
        const QString path = temporary.filePath(QStringLiteral("catalogue.sqlite"));
        const SongRecord harbour = CatalogueTest::song(QStringLiteral("Harbour"), {}, {}, listingNowSeconds - 100);
        const SongRecord window = CatalogueTest::song(QStringLiteral("Window"), {}, {}, listingNowSeconds - 200);
        {
            LocalStudioRepository repository(path);
            repository.saveSong(harbour, false).waitForFinished();
            repository.saveSong(window, false).waitForFinished();
        }
        {
            auto connection = DatabaseConnection::open(path, {});
            connection->write(
                [&](SQLite::Database& db) { Sql::execute(db, QString::fromLatin1(damage.sql), {window.id}); });
        }
        const QList<SongListingRow> expected{SongListingRow::of(harbour), SongListingRow::of(window)};
        CatalogueTest::CapturedWarnings warnings;
        for (const char* opening : {"first opening", "next opening"}) {
            SCOPED_TRACE(opening);
            LocalStudioRepository repository(path);
            EXPECT_EQ(CatalogueTest::inParts(repository.listSongRowsInParts(everySong, 1)).rows, expected);
            EXPECT_EQ(repository.listSongRows(everySong).result(), expected);
            EXPECT_EQ(rowsOf(repository.listSongs(everySong).result()), expected);
        }
        EXPECT_TRUE(warnings.anyContains(Text::uuidText(window.id))) << warnings.texts().join(u'\n').toStdString();

        // Damaged while the catalogue is open: left out, with a warning, whether the list is read whole or in
        // parts (whose rows are made on a thread of their own).
        LocalStudioRepository repository(path);
        LocalStudioRepositoryTestAccess::onConnection(
            repository, [&](SQLite::Database& db) { Sql::execute(db, QString::fromLatin1(damage.sql), {window.id}); });
        warnings.clear();
        EXPECT_EQ(CatalogueTest::inParts(repository.listSongRowsInParts(everySong, 1)).rows,
                  QList<SongListingRow>{SongListingRow::of(harbour)});
        EXPECT_TRUE(warnings.anyContains(Text::uuidText(window.id))) << warnings.texts().join(u'\n').toStdString();
        // Another order, so that the rows are read from the file again rather than taken from that listing.
        warnings.clear();
        EXPECT_EQ(repository.listSongRows(listingQuery(SongLibraryFilter::all(), QString(), SongLibrarySort::created))
                      .result(),
                  QList<SongListingRow>{SongListingRow::of(harbour)});
        EXPECT_TRUE(warnings.anyContains(Text::uuidText(window.id))) << warnings.texts().join(u'\n').toStdString();
    }
}

// Counts the statements the catalogue's connection runs whose text holds `part`, while it lives.
class StatementCount {
public:
    StatementCount(LocalStudioRepository& repository, QString part)
        : m_repository(repository)
        , m_part(std::move(part))
    {
        LocalStudioRepositoryTestAccess::onConnection(m_repository, [this](SQLite::Database& db) {
            sqlite3_trace_v2(db.getHandle(), SQLITE_TRACE_STMT, &StatementCount::trace, this);
        });
    }
    ~StatementCount()
    {
        LocalStudioRepositoryTestAccess::onConnection(
            m_repository, [](SQLite::Database& db) { sqlite3_trace_v2(db.getHandle(), 0, nullptr, nullptr); });
    }

    int count()
    {
        QMutexLocker lock(&m_mutex);
        return m_count;
    }

private:
    static int trace(unsigned, void* context, void*, void* sql)
    {
        auto* self = static_cast<StatementCount*>(context);
        QMutexLocker lock(&self->m_mutex);
        if (QString::fromUtf8(static_cast<const char*>(sql)).contains(self->m_part)) ++self->m_count;
        return 0;
    }

    LocalStudioRepository& m_repository;
    QString m_part;
    QMutex m_mutex;
    int m_count = 0;
};

}  // namespace

// Each order of the library, without a search and with one that finds every song, walks the songs along an
// index of that order: SQLite never sorts the whole library first, whatever its size.
TEST(SongListingRows, EveryOrderWalksItsIndexInsteadOfSortingTheLibrary)
{
    LocalStudioRepository repository(LocalStudioRepository::InMemory{});
    LocalStudioRepositoryTestAccess::setNow(repository, date(listingNowSeconds));
    for (const SongRecord& song : variedSongs()) repository.saveSong(song, false).waitForFinished();

    struct Traced {
        QMutex mutex;
        QStringList statements;
    } traced;
    const auto trace = [](unsigned, void* context, void*, void* sql) {
        auto* into = static_cast<Traced*>(context);
        const QString text = QString::fromUtf8(static_cast<const char*>(sql));
        QMutexLocker lock(&into->mutex);
        if (text.contains(QStringLiteral("song_listing_rows")) && !into->statements.contains(text))
            into->statements.append(text);
        return 0;
    };
    LocalStudioRepositoryTestAccess::onConnection(
        repository, [&](SQLite::Database& db) { sqlite3_trace_v2(db.getHandle(), SQLITE_TRACE_STMT, trace, &traced); });
    for (SongLibrarySort sort : {SongLibrarySort::recentlyModified, SongLibrarySort::created, SongLibrarySort::name}) {
        for (const QString& search : {QString(), QStringLiteral("writing")}) {
            repository.listSongRows(listingQuery(SongLibraryFilter::all(), search, sort)).waitForFinished();
            repository.listSongRows(listingQuery(SongLibraryFilter::recent(), search, sort), 120).waitForFinished();
        }
    }
    LocalStudioRepositoryTestAccess::onConnection(
        repository, [](SQLite::Database& db) { sqlite3_trace_v2(db.getHandle(), 0, nullptr, nullptr); });

    QMutexLocker lock(&traced.mutex);
    // Two statements per order: with and without a limit.
    EXPECT_EQ(traced.statements.size(), 6);
    for (const QString& statement : traced.statements) {
        SCOPED_TRACE(statement.toStdString());
        QStringList plan;
        LocalStudioRepositoryTestAccess::onConnection(repository, [&](SQLite::Database& db) {
            SQLite::Statement explain(db, (QStringLiteral("EXPLAIN QUERY PLAN ") + statement).toStdString());
            while (explain.executeStep()) plan.append(Sql::text(explain.getColumn("detail")));
        });
        ASSERT_FALSE(plan.isEmpty());
        EXPECT_TRUE(plan.first().startsWith(QStringLiteral("SCAN songs USING COVERING INDEX songs_listing_")))
            << plan.join(u'\n').toStdString();
        EXPECT_FALSE(plan.join(u'\n').contains(QStringLiteral("TEMP B-TREE"))) << plan.join(u'\n').toStdString();
    }
}

// The library reads a page of a search and then every song it finds: the catalogue is matched once for both,
// and again once anything has changed, whether this catalogue wrote it or another connection to the file did.
TEST(SongListingRows, APageAndTheWholeListOfOneSearchMatchTheCatalogueOnceWhileNothingChanges)
{
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    LocalStudioRepository repository(path);
    const auto harbourSong = [](double at) {
        return CatalogueTest::song(QStringLiteral("Song"), {}, {line(QStringLiteral("harbour lights"))}, at);
    };
    for (int i = 0; i < 3; ++i) repository.saveSong(harbourSong(listingNowSeconds - 100 * i), false).waitForFinished();

    // Each word is matched in the search rows and in the lyrics' parts: the search rows' statement counts the times.
    StatementCount matchCount(repository, QStringLiteral("WHERE songs_fts MATCH "));
    const auto matches = [&] { return matchCount.count(); };
    const SongLibraryQuery search = listingQuery(SongLibraryFilter::all(), QStringLiteral("harb"));
    const auto pageThenWhole = [&] {
        const QList<SongListingRow> page = repository.listSongRows(search, 2).result();
        const QList<SongListingRow> whole = repository.listSongRows(search).result();
        EXPECT_EQ(page, whole.mid(0, 2));
        EXPECT_EQ(whole, rowsOf(repository.listSongs(search).result()));
        return whole.size();
    };

    EXPECT_EQ(pageThenWhole(), 3);
    EXPECT_EQ(matches(), 1);

    repository.saveSong(harbourSong(listingNowSeconds - 400), false).waitForFinished();
    const int beforeOwnSave = matches();
    EXPECT_EQ(pageThenWhole(), 4);
    EXPECT_EQ(matches(), beforeOwnSave + 1);

    {
        LocalStudioRepository other(path);
        other.saveSong(harbourSong(listingNowSeconds - 500), false).waitForFinished();
    }
    const int beforeOtherSave = matches();
    EXPECT_EQ(pageThenWhole(), 5);
    EXPECT_EQ(matches(), beforeOtherSave + 1);

    const int beforeOtherText = matches();
    EXPECT_EQ(repository.listSongRows(listingQuery(SongLibraryFilter::all(), QStringLiteral("light"))).result().size(),
              5);
    EXPECT_EQ(matches(), beforeOtherText + 1);
}

// The listing last read whole, and a search of it, take their rows from it while nothing has changed, and read
// them from the file again once something has.
TEST(SongListingRows, TheListingLastReadWholeAndItsSearchesTakeTheirRowsFromItWhileNothingChanges)
{
    LocalStudioRepository repository(LocalStudioRepository::InMemory{});
    LocalStudioRepositoryTestAccess::setNow(repository, date(listingNowSeconds));
    QList<SongRecord> songs = variedSongs();
    for (const SongRecord& song : songs) repository.saveSong(song, false).waitForFinished();

    StatementCount listingCount(repository, QStringLiteral("song_listing_rows"));
    const auto listingReads = [&] { return listingCount.count(); };
    const SongLibraryQuery all = listingQuery(SongLibraryFilter::all());
    const SongLibraryQuery search = listingQuery(SongLibraryFilter::all(), QStringLiteral("e"));
    const auto expectFound = [&](const SongLibraryQuery& query) {
        const QList<SongListingRow> whole = rowsOf(repository.listSongs(query).result());
        EXPECT_EQ(repository.listSongRows(query).result(), whole);
        EXPECT_EQ(repository.listSongRows(query, 1).result(), whole.mid(0, 1));
        return whole;
    };

    repository.listSongRows(all).waitForFinished();
    int before = listingReads();
    EXPECT_EQ(expectFound(all).size(), 3);
    EXPECT_EQ(expectFound(search).size(), 2);
    EXPECT_EQ(listingReads(), before);
    // Another order is another listing.
    expectFound(listingQuery(SongLibraryFilter::all(), QStringLiteral("e"), SongLibrarySort::name));
    EXPECT_GT(listingReads(), before);

    // The first song now holds a word the search finds, under a new title.
    songs[0].title = QStringLiteral("Every harbour");
    songs[0].updatedAt = date(listingNowSeconds - 50);
    repository.saveSong(songs[0], false).waitForFinished();
    before = listingReads();
    const QList<SongListingRow> found = expectFound(search);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].title, QStringLiteral("Every harbour"));
    EXPECT_EQ(expectFound(all).value(0).title, QStringLiteral("Every harbour"));
    EXPECT_GT(listingReads(), before);
}

// A listing read in parts hands its rows on a slice at a time as they are read from the file, and the listing
// kept from the last whole read in the same slices without reading the file; a page, the whole list and a
// search of what was kept take their rows across those slices. Nothing comes once the read is no longer wanted.
TEST(SongListingRows, AListingInPartsComesASliceAtATimeFromTheFileAndFromWhatWasKept)
{
    LocalStudioRepository repository(LocalStudioRepository::InMemory{});
    LocalStudioRepositoryTestAccess::setNow(repository, date(listingNowSeconds));
    for (int i = 0; i < 5; ++i)
        repository.saveSong(CatalogueTest::song(QStringLiteral("Song %1").arg(i), {}, {}, 100 + i), false)
            .waitForFinished();
    const SongLibraryQuery all = listingQuery(SongLibraryFilter::all());
    const SongLibraryQuery search = listingQuery(SongLibraryFilter::all(), QStringLiteral("song"));
    const QList<SongListingRow> whole = rowsOf(repository.listSongs(all).result());
    ASSERT_EQ(whole.size(), 5);

    for (const SongLibraryQuery& query : {search, all}) {
        const CatalogueTest::ListingInParts read = CatalogueTest::inParts(repository.listSongRowsInParts(query, 2));
        EXPECT_EQ(read.rows, whole) << query.search.toStdString();
        EXPECT_EQ(read.sizes, (QList<qsizetype>{2, 2, 1})) << query.search.toStdString();
        EXPECT_GE(read.leastBound, whole.size()) << query.search.toStdString();
    }
    StatementCount listingCount(repository, QStringLiteral("song_listing_rows"));
    const CatalogueTest::ListingInParts kept = CatalogueTest::inParts(repository.listSongRowsInParts(all, 2));
    EXPECT_EQ(kept.rows, whole);
    EXPECT_EQ(kept.sizes, (QList<qsizetype>{2, 2, 1}));
    EXPECT_GE(kept.leastBound, whole.size());
    EXPECT_EQ(repository.listSongRows(all, 3).result(), whole.mid(0, 3));
    EXPECT_EQ(repository.listSongRows(all).result(), whole);
    // "Song 1" is the second row of the second slice.
    const SongLibraryQuery one = listingQuery(SongLibraryFilter::all(), QStringLiteral("1"));
    EXPECT_EQ(repository.listSongRows(one).result(), whole.mid(3, 1));
    EXPECT_EQ(CatalogueTest::inParts(repository.listSongRowsInParts(one, 2)).rows, whole.mid(3, 1));
    EXPECT_EQ(listingCount.count(), 0);
    EXPECT_TRUE(repository.listSongRowsInParts(all, 2, [] { return false; }).results().isEmpty());
}
