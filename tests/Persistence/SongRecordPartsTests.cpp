#include "CatalogueTestSupport.h"

#include "Domain/Coding/Text.h"
#include "Persistence/internal/CataloguePayload.h"
#include "Persistence/internal/CatalogueRecordParts.h"
#include "Persistence/internal/CatalogueSchema.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <functional>

using namespace zoduze;
using CatalogueTest::column;
using CatalogueTest::date;
using CatalogueTest::line;

namespace {

// A song long enough for its record to lie in parts: `lines` lines of a verse, each with its own words.
SongRecord longSong(const QString& title, int lines, std::optional<QString> key = std::nullopt)
{
    QList<SongLine> verse;
    for (int index = 0; index < lines; ++index)
        verse.append(line(QStringLiteral("line %1 of the tide that turns and turns again").arg(index),
                          index % 4 == 0 ? QStringLiteral("Am") : QString()));
    return CatalogueTest::song(title, {QStringLiteral("sea")}, verse, 1e9, std::move(key));
}

QList<SongLine>& verseOf(SongRecord& song)
{
    return song.document.blocks.first().section()->lines;
}

QString& lyricOf(SongRecord& song, qsizetype lineIndex)
{
    return verseOf(song)[lineIndex].segments.first().lyric;
}

class SongRecordParts : public ::testing::Test {
protected:
    // Every part the catalogue holds, as key and bytes.
    QSet<QString> parts()
    {
        const QStringList all = rowsOf("SELECT key || ':' || hex(bytes) FROM song_record_parts");
        return QSet<QString>(all.begin(), all.end());
    }

    QStringList rowsOf(const char* sql) { return CatalogueTest::rows(*repository, sql); }

    // The song's record as a connection of its own reads it through SQL, without the catalogue's memory of its saves.
    QByteArray recordReadApart(const QUuid& songID)
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        auto row = Sql::prepare(db,
                                QStringLiteral("SELECT %1 FROM songs WHERE id = ?")
                                    .arg(CatalogueRecordParts::recordSql(QStringLiteral("songs"))),
                                {songID});
        return row.executeStep() ? Sql::bytes(row.getColumn(0)) : QByteArray();
    }

    void expectStored(const SongRecord& song)
    {
        EXPECT_EQ(repository->song(song.id).result(), song);
        EXPECT_EQ(recordReadApart(song.id), CataloguePayload::encode(song));
    }

    QTemporaryDir temporary;
    QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    std::optional<LocalStudioRepository> repository{std::in_place, path};
};

}  // namespace

// Each save writes again only the parts whose bytes changed, and the record reads back whole whatever was edited and
// wherever: in its row while it is short, in parts once it is long.
TEST_F(SongRecordParts, EachSaveReadsBackWholeAndRewritesOnlyThePartsItChanged)
{
    SongRecord song = longSong(QStringLiteral("Tides"), 300);
    repository->saveSong(song, false).waitForFinished();
    expectStored(song);
    EXPECT_EQ(rowsOf("SELECT length(payload) FROM songs"), QStringList{"0"});
    EXPECT_GT(parts().size(), 10);

    struct Edit {
        const char* name;
        std::function<void(SongRecord&)> change;
        int partsWrittenAtMost;  // -1: any number
    };
    const Edit edits[] = {
        {"a letter typed in the first line", [](SongRecord& s) { lyricOf(s, 0).insert(3, u'x'); }, 1},
        {"a letter typed in the middle", [](SongRecord& s) { lyricOf(s, 150).append(u'y'); }, 1},
        {"a letter taken out near the end", [](SongRecord& s) { lyricOf(s, 298).chop(1); }, 1},
        {"the title, before the document", [](SongRecord& s) { s.title = QStringLiteral("Tides, again"); }, 1},
        {"letters typed in two places",
         [](SongRecord& s) { lyricOf(s, 10).append(u'a'), lyricOf(s, 200).append(u'b'); }, 2},
        // A save of the writer's: the song's revision and time, which lie after its document, change as well.
        {"a letter typed in the middle, saved as the next revision",
         [](SongRecord& s) {
             lyricOf(s, 150).append(u'c');
             s.revision += 1;
             s.updatedAt = s.updatedAt.addMSecs(125);
         },
         2},
        {"a letter taken out near the start, saved as the next revision",
         [](SongRecord& s) {
             lyricOf(s, 2).chop(1);
             s.revision += 1;
             s.updatedAt = s.updatedAt.addSecs(3600);
         },
         2},
        {"a long paste splits its part", [](SongRecord& s) { lyricOf(s, 100).append(QString(9000, u'w')); }, -1},
        {"the paste taken back", [](SongRecord& s) { lyricOf(s, 100).chop(9000); }, -1},
        {"many lines taken out", [](SongRecord& s) { verseOf(s).remove(20, 150); }, -1},
        {"short enough to lie in its row", [](SongRecord& s) { verseOf(s).remove(5, verseOf(s).size() - 10); }, -1},
        {"long again",
         [](SongRecord& s) {
             SongRecord more = longSong(QStringLiteral("x"), 250);
             verseOf(s).append(verseOf(more));
         },
         -1},
        {"a line inserted at the start", [](SongRecord& s) { verseOf(s).prepend(line(QStringLiteral("first"))); }, 2},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const QSet<QString> before = parts();
        edit.change(song);
        repository->saveSong(song, false).waitForFinished();
        expectStored(song);
        if (edit.partsWrittenAtMost >= 0) {
            EXPECT_LE((parts() - before).size(), edit.partsWrittenAtMost);
        }
    }
    EXPECT_TRUE(rowsOf("SELECT key FROM song_record_parts WHERE length(bytes) > 4000").isEmpty());

    // A catalogue opened afresh knows nothing of the saves before, and reads the parts back.
    const QSet<QString> before = parts();
    repository.reset();
    repository.emplace(path);
    lyricOf(song, 120).append(u'z');
    repository->saveSong(song, false).waitForFinished();
    expectStored(song);
    EXPECT_LE((parts() - before).size(), 1);
}

// A save that fails part-way leaves the record as the save before it stored it, and the next save stores its own
// whole.
TEST_F(SongRecordParts, ASaveThatFailsLeavesThePreviousRecordWhole)
{
    SongRecord song = longSong(QStringLiteral("Tides"), 300);
    repository->saveSong(song, false).waitForFinished();
    const SongRecord saved = song;

    // Stops the save after its record's parts are written, before it ends.
    rowsOf("CREATE TEMP TRIGGER stop_save BEFORE INSERT ON song_listing_rows BEGIN SELECT RAISE(ABORT, 'stopped'); "
           "END");
    lyricOf(song, 150).append(QStringLiteral(" and more"));
    verseOf(song).remove(10, 5);
    EXPECT_THROW(repository->saveSong(song, false).waitForFinished(), DatabaseError);
    rowsOf("DROP TRIGGER stop_save");
    expectStored(saved);

    lyricOf(song, 40).prepend(QStringLiteral("then "));
    repository->saveSong(song, false).waitForFinished();
    expectStored(song);
}

// An opening noted, the key filter, a kept save's song and a deletion reach a record in parts as one in its row.
TEST_F(SongRecordParts, EveryReaderAndWriterOfTheRecordReachesItsParts)
{
    SongRecord song = longSong(QStringLiteral("Tides"), 300, QStringLiteral("G"));
    song.revision = 7;
    song.currentRole = SongRole::editor;
    const QUuid firstSave = QUuid::createUuid();
    repository->savePackagedSong(song, false, {}, SongSaveMark{{firstSave}, QString()}).waitForFinished();
    const SongRecord first = song;

    const QDateTime openedAt = date(2e9);
    EXPECT_TRUE(repository->markSongOpened(song.id, 7, openedAt).result());
    song.currentRole = SongRole::owner;
    song.lastOpenedAt = openedAt;
    expectStored(song);
    // The save the row held is kept as it was, copied from its parts before they changed.
    EXPECT_EQ(LocalStudioRepositoryTestAccess::savedSong(*repository, song.id, firstSave), first);

    const QUuid nextSave = QUuid::createUuid();
    lyricOf(song, 3).append(u'!');
    repository->savePackagedSong(song, false, {}, SongSaveMark{{nextSave, firstSave}, QString()}).waitForFinished();
    EXPECT_EQ(LocalStudioRepositoryTestAccess::savedSong(*repository, song.id, nextSave), song);

    SongLibraryQuery byKey;
    byKey.filter = SongLibraryFilter::all();
    byKey.musicalKeys = {QStringLiteral("g")};
    const QList<SongRecord> found = repository->listSongs(byKey).result();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first(), song);

    repository->deleteSong(song.id).waitForFinished();
    EXPECT_EQ(rowsOf("SELECT count(*) FROM song_record_parts"), QStringList{"0"});
}

// A catalogue whose long records lie whole in their rows opens with every song, its search and its kept saves as
// they were; each song's next saves move its record into parts.
TEST(SongRecordPartsMigration, ACatalogueBeforePartsKeepsEverySongAndMovesEachOnItsNextSave)
{
    QTemporaryDir temporary;
    const QString path = temporary.filePath(QStringLiteral("studio.sqlite"));
    SongRecord record = longSong(QStringLiteral("Harbour"), 300);
    lyricOf(record, 7) = QStringLiteral("anchor down");
    const QUuid keptSave = QUuid::createUuid();
    {
        auto connection = DatabaseConnection::open(path, {});
        LocalStudioRepository::migrator().migrate(*connection, QStringLiteral("studio-v13-resolved-conflicts"));
        connection->write([&](SQLite::Database& db) {
            Sql::execute(db,
                         QStringLiteral("INSERT INTO songs(id, owner_id, title, status, tags_text, current_role, "
                                        "created_at, updated_at, last_opened_at, payload) "
                                        "VALUES (?, ?, ?, 'writing', '', 'owner', ?, ?, ?, ?)"),
                         {record.id, record.ownerID, record.title, record.createdAt, record.updatedAt,
                          record.lastOpenedAt, CataloguePayload::encode(record)});
            CatalogueSchema::insertSearchRow(1, record, std::nullopt, std::nullopt, QString(), QString(), db);
            Sql::execute(db, QStringLiteral("INSERT INTO song_last_saves(song_id, history, digest) VALUES (?, ?, '')"),
                         {record.id, Text::uuidText(keptSave)});
            Sql::execute(
                db,
                QStringLiteral("INSERT INTO song_saved_songs(song_id, stamp, arrived, digest, payload, in_row) "
                               "SELECT id, ?, 0, '', x'', 1 FROM songs"),
                {keptSave});
        });
    }

    LocalStudioRepository repository(path);
    EXPECT_EQ(repository.song(record.id).result(), record);
    const auto titlesFound = [&](const QString& search) {
        SongLibraryQuery query;
        query.filter = SongLibraryFilter::all();
        query.search = search;
        QStringList titles;
        for (const SongListingRow& row : repository.listSongRows(query).result()) titles.append(row.title);
        return titles;
    };
    EXPECT_EQ(titlesFound(QStringLiteral("anchor")), QStringList{"Harbour"});
    EXPECT_EQ(CatalogueTest::rows(repository, "SELECT count(*) FROM song_record_parts"), QStringList{"0"});

    const SongRecord before = record;
    lyricOf(record, 7) = QStringLiteral("beacon bright");
    record.revision += 1;
    repository.savePackagedSong(record, false, {}, SongSaveMark{{QUuid::createUuid(), keptSave}, QString()})
        .waitForFinished();
    EXPECT_EQ(repository.song(record.id).result(), record);
    EXPECT_EQ(CatalogueTest::rows(repository, "SELECT length(payload) FROM songs"), QStringList{"0"});
    EXPECT_EQ(titlesFound(QStringLiteral("beacon")), QStringList{"Harbour"});
    EXPECT_TRUE(titlesFound(QStringLiteral("anchor")).isEmpty());
    // The save the row held before the upgrade is copied from the row as it was.
    EXPECT_EQ(LocalStudioRepositoryTestAccess::savedSong(repository, record.id, keptSave), before);
}
