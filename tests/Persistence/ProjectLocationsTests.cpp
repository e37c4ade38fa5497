/*
 * Checks how the catalogue ties songs to their package files and takes in what those packages
 * hold. Most tests run on an in-memory repository with one stored song, act through the public
 * calls, and then read the tables directly, because the number of row writes and the exact stored
 * bytes matter as much as the values returned. A save is identified by a mark whose lineage lists
 * stamps newest first; that list decides whether an arriving package continues the catalogue's
 * song or was made apart from it. Temporary triggers count row writes, so a test clears their
 * table after its own preparation and before the step it measures.
 */
#include "CatalogueTestSupport.h"

#include "Domain/Coding/Text.h"
#include "Persistence/CatalogueRecordError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <functional>

using namespace zoduze;
using CatalogueTest::date;

namespace {

class ProjectLocations : public ::testing::Test {
protected:
    // The song has to be stored first, because a location can be registered only for a song the
    // catalogue knows.
    ProjectLocations() { repository.saveSong(song, false).waitForFinished(); }

    // The clock set here becomes the location's last-seen time and stays set afterwards, so later
    // calls in the same test run at that time too.
    void registerAt(double seconds, const QString& path, std::optional<bool> isPinned)
    {
        LocalStudioRepositoryTestAccess::setNow(repository, date(seconds));
        repository.registerProjectLocation(song.id, path, isPinned).waitForFinished();
    }

    QStringList rows(const char* sql) { return CatalogueTest::rows(repository, sql); }

    // The mark of a copy of `record`'s package made from the save the catalogue's copy comes from; a song the
    // catalogue knows no save of is first given one, holding it as it is stored.
    SongSaveMark madeFromLastSave(const SongRecord& record)
    {
        SongSaveMark last = repository.lastPackageSave(record.id).result();
        // An empty lineage means that no save is known. The record passed in is then written as
        // the first save, so it has to equal the stored song, or this would change the catalogue.
        if (last.lineage.isEmpty()) {
            last = SongSaveMark{{Text::newUuid()}, QString()};
            repository.savePackagedSong(record, false, {}, last).waitForFinished();
        }
        // The new stamp goes in front of the known ones: a last save with lineage [A] gives [B,
        // A]. Finding A behind B is what shows the copy to be a later save of the catalogue's own.
        // The mark is just returned, not stored.
        return SongSaveMark{QList<QUuid>{Text::newUuid()} + last.lineage, QString()};
    }

    LocalStudioRepository repository{LocalStudioRepository::InMemory{}};
    SongRecord song = CatalogueTest::song(QStringLiteral("Harbour"), {}, {}, 100);
};

}  // namespace

TEST_F(ProjectLocations, AnAbsentPinKeepsTheStoredFlag)
{
    // The steps act on the same row, so the order matters: the first absent pin creates the row
    // unpinned, while the one after true has to leave the 1 in place.
    const struct {
        std::optional<bool> isPinned;
        const char* stored;
    } steps[] = {{std::nullopt, "0"}, {true, "1"}, {std::nullopt, "1"}, {false, "0"}};
    double seconds = 10;
    for (const auto& step : steps) {
        registerAt(seconds++, QStringLiteral("/songs/Harbour"), step.isPinned);
        EXPECT_EQ(rows("SELECT is_pinned FROM project_locations"), QStringList{step.stored});
    }
    EXPECT_EQ(rows("SELECT coalesce(bookmark, 'NULL') FROM project_locations"), QStringList{"NULL"});
}

TEST_F(ProjectLocations, PathIsStandardisedWithoutResolvingLinks)
{
    QTemporaryDir temporary;
    const QString real = temporary.filePath(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/Harbour.zoduze")));
    ASSERT_TRUE(QFile::link(real, temporary.filePath(QStringLiteral("link"))));

    // The dot, the "x/.." pair and the closing slash go, although no folder x exists, so the path
    // is tidied as text. The link stays in the path; resolving it would put "real" in its place.
    registerAt(10, temporary.filePath(QStringLiteral("link/./x/../Harbour.zoduze/")), std::nullopt);
    const QString expected = temporary.filePath(QStringLiteral("link/Harbour.zoduze"));
    EXPECT_EQ(rows("SELECT package_path FROM project_locations"), QStringList{expected});
    EXPECT_EQ(repository.projectPath(song.id).result(), expected);
}

TEST_F(ProjectLocations, ListsMostRecentlySeenFirstAndForgets)
{
    const SongRecord other = CatalogueTest::song(QStringLiteral("Other"), {}, {}, 50);
    repository.saveSong(other, false).waitForFinished();
    registerAt(10, QStringLiteral("/songs/Old"), true);
    LocalStudioRepositoryTestAccess::setNow(repository, date(20));
    repository.registerProjectLocation(other.id, QStringLiteral("/songs/Other"), std::nullopt).waitForFinished();
    // A second registration replaces the song's path and time but keeps the pin set at /songs/Old,
    // since no pin is given. That leaves one row per song, with time 30 listed before time 20.
    registerAt(30, QStringLiteral("/songs/Harbour"), std::nullopt);

    EXPECT_EQ(repository.projectLocations().result(),
              (QList<LocalProjectLocation>{{song.id, QStringLiteral("/songs/Harbour"), true, date(30)},
                                           {other.id, QStringLiteral("/songs/Other"), false, date(20)}}));
    // What a listing reads of them: which songs have a package, and which are pinned.
    const ProjectFileMarks marks = repository.projectFileMarks().result();
    EXPECT_EQ(marks.withPackages, (QSet<QUuid>{song.id, other.id}));
    EXPECT_EQ(marks.pinned, QSet<QUuid>{song.id});

    repository.setProjectPinned(other.id, true).waitForFinished();
    repository.removeProjectLocation(other.id).waitForFinished();
    // Removing a location that is already gone is no error, unlike pinning one that does not
    // exist.
    repository.removeProjectLocation(other.id).waitForFinished();
    EXPECT_EQ(repository.projectPath(other.id).result(), std::nullopt);

    // Deleting the song takes its location with it, so neither the listing nor the marks can name
    // a song that is gone.
    repository.deleteSong(song.id).waitForFinished();
    EXPECT_TRUE(repository.projectLocations().result().isEmpty());
    EXPECT_TRUE(repository.projectFileMarks().result().withPackages.isEmpty());
}

TEST_F(ProjectLocations, PinningOrRegisteringAnUnknownSongIsReported)
{
    // The song is stored but has no location, so there is no row to carry the pin. The failure has
    // to be reported, and the check after it shows that no row was made up for it.
    try {
        repository.setProjectPinned(song.id, true).waitForFinished();
        FAIL() << "pinning a song without a location reported success";
    } catch (const CatalogueRecordError& error) {
        EXPECT_EQ(error.kind(), CatalogueRecordError::Kind::projectLocationMissing);
    }
    EXPECT_TRUE(rows("SELECT song_id FROM project_locations").isEmpty());

    EXPECT_THROW(repository.registerProjectLocation(QUuid::createUuid(), QStringLiteral("/x"), true).waitForFinished(),
                 DatabaseError);
}

TEST_F(ProjectLocations, APackagesContentIsTakenInWithItsSongWrittenOnceAndItsStampRemembered)
{
    QTemporaryDir temporary;
    const QString package = temporary.filePath(QStringLiteral("Harbour.vtr"));
    registerAt(10, package, std::nullopt);
    // Has to come before the triggers are set, because it saves the song when no save is known,
    // and that write would be counted.
    const SongSaveMark mark = madeFromLastSave(song);
    // Temporary tables and triggers belong to one SQLite connection, so they are created on the
    // repository's own. Inserts and updates of songs each leave one row in song_writes, which
    // makes its row count the number of writes.
    LocalStudioRepositoryTestAccess::onConnection(repository, [](SQLite::Database& db) {
        db.exec("CREATE TEMP TABLE song_writes(n INTEGER)");
        db.exec("CREATE TEMP TRIGGER song_updated AFTER UPDATE ON songs BEGIN INSERT INTO song_writes VALUES (1); END");
        db.exec(
            "CREATE TEMP TRIGGER song_inserted AFTER INSERT ON songs BEGIN INSERT INTO song_writes VALUES (1); END");
    });

    SongRecord edited = song;
    edited.title = QStringLiteral("Harbour, edited elsewhere");
    Contributor contributor;
    contributor.id = QUuid::createUuid();
    contributor.songID = song.id;
    contributor.displayName = QStringLiteral("Ada");
    const ZoduzeProjectV1 project = ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, edited,
                                                          {CatalogueTest::version(song, 200, QStringLiteral("Demo")),
                                                           CatalogueTest::version(song, 300, QStringLiteral("Live"))},
                                                          {}, {contributor});
    // The path equals the registered one, which is why the stamp is taken along. The edited title,
    // two versions and one contributor all arrive in this call, and still the song's row may be
    // written just once.
    repository.adoptPackage(PackageArrival{project, std::nullopt, mark, package, QStringLiteral("stamp")})
        .waitForFinished();

    EXPECT_EQ(rows("SELECT count(*) FROM song_writes"), QStringList{"1"});
    EXPECT_EQ(repository.song(song.id).result(), edited);
    EXPECT_EQ(repository.versions(song.id).result().size(), 2);
    EXPECT_EQ(repository.contributors(song.id).result().size(), 1);
    // The search row was made after the versions and contributors were in.
    EXPECT_EQ(rows("SELECT versions || '|' || contributors FROM songs_fts"), QStringList{"Live Demo|Ada"});
    EXPECT_EQ(repository.projectLocations().result().front().packageStamp, QStringLiteral("stamp"));

    // Registered again at its path the package keeps its stamp; anywhere else it has none.
    registerAt(20, package, true);
    EXPECT_EQ(repository.projectLocations().result().front().packageStamp, QStringLiteral("stamp"));
    // A stamp describes the package at one path, so a move drops it; kept, it would vouch for a
    // file that was not looked at.
    registerAt(30, temporary.filePath(QStringLiteral("Moved.vtr")), std::nullopt);
    EXPECT_EQ(repository.projectLocations().result().front().packageStamp, std::nullopt);
    // A stamp for a location the song has left is not taken.
    repository.adoptPackage(PackageArrival{project, std::nullopt, mark, package, QStringLiteral("late")})
        .waitForFinished();
    EXPECT_EQ(repository.projectLocations().result().front().packageStamp, std::nullopt);
}

// Opening a package takes all of it in at once: a song the catalogue lacks is written before the rows that
// hang off it and once after them, never once more per version or credit.
TEST_F(ProjectLocations, AnOpenedPackageIsTakenInWithItsSongWrittenAtMostTwice)
{
    QTemporaryDir temporary;
    const QString package = temporary.filePath(QStringLiteral("Harbour.vtr"));
    LocalStudioRepositoryTestAccess::onConnection(repository, [](SQLite::Database& db) {
        db.exec("CREATE TEMP TABLE song_writes(n INTEGER)");
        db.exec("CREATE TEMP TRIGGER song_updated AFTER UPDATE ON songs BEGIN INSERT INTO song_writes VALUES (1); END");
        db.exec(
            "CREATE TEMP TRIGGER song_inserted AFTER INSERT ON songs BEGIN INSERT INTO song_writes VALUES (1); END");
    });
    struct Row {
        const char* name;
        bool stored;
        const char* writes;
    };
    for (const Row row : {Row{"a song the catalogue lacks", false, "2"}, Row{"a stored song", true, "1"}}) {
        SCOPED_TRACE(row.name);
        const SongRecord opened = CatalogueTest::song(QStringLiteral("Opened"), {}, {}, 100);
        if (row.stored) repository.saveSong(opened, false).waitForFinished();
        // The rows helper runs any statement, here to forget the preparing save, so that the count
        // covers the adoption alone.
        rows("DELETE FROM song_writes");
        Contributor contributor;
        contributor.id = QUuid::createUuid();
        contributor.songID = opened.id;
        contributor.displayName = QStringLiteral("Ada");
        QList<SongVersion> versions;
        // Created at 200 to 219, so V19 is the newest and comes first in the search text.
        for (int n = 0; n < 20; ++n)
            versions.append(CatalogueTest::version(opened, 200 + n, QStringLiteral("V%1").arg(n)));
        // Passed beside the project and with another time than the take inside it, so the check on
        // takes can tell which of the two was stored.
        const SongTake restored = CatalogueTest::take(opened.id, 400);
        const ZoduzeProjectV1 project = ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, opened.id, opened, versions,
                                                              {CatalogueTest::take(opened.id, 500)}, {contributor});

        repository.adoptPackage(PackageArrival{project, QList{restored}}).waitForFinished();

        EXPECT_EQ(rows("SELECT count(*) FROM song_writes"), QStringList{row.writes});
        EXPECT_EQ(repository.song(opened.id).result(), opened);
        EXPECT_EQ(repository.versions(opened.id).result().size(), 20);
        // Only the takes given, not the package's own list.
        EXPECT_EQ(repository.takes(opened.id).result(), QList{restored});
        // The versions are cut to their first six characters: "V19 V18 …" becomes "V19 V1", enough
        // to prove the newest-first order without spelling out twenty names.
        const QStringList search = rows(
            qPrintable(QStringLiteral("SELECT contributors || '|' || substr(versions, 1, 6) FROM songs_fts WHERE "
                                      "rowid = (SELECT rowid FROM songs WHERE id = '%1')")
                           .arg(Text::uuidText(opened.id))));
        EXPECT_EQ(search, QStringList{"Ada|V19 V1"});
        EXPECT_TRUE(repository.pendingOutbox(500).result().isEmpty());

        // Taken in again with one more version: the new one is added, the stored ones stay as first written.
        ZoduzeProjectV1 again = project;
        // A version the catalogue already holds is matched and left alone, so this new name has to
        // be lost: the last entry, the oldest, is still V0 as first stored, while the added one,
        // created at 300, leads the list.
        again.versions.first().name = QStringLiteral("Renamed elsewhere");
        again.versions.append(CatalogueTest::version(opened, 300, QStringLiteral("Newest")));
        repository.adoptPackage(PackageArrival{again}).waitForFinished();
        const QList<SongVersion> stored = repository.versions(opened.id).result();
        ASSERT_EQ(stored.size(), 21);
        EXPECT_EQ(stored.first().name, QStringLiteral("Newest"));
        EXPECT_EQ(stored.last(), versions.first());

        // Its stamp is remembered once its location is.
        LocalStudioRepositoryTestAccess::setNow(repository, date(10));
        // No location exists yet, so this stamp is dropped without an error, and the registration
        // after it does not pick it up.
        repository.rememberPackageStamp(opened.id, package, QStringLiteral("early")).waitForFinished();
        repository.registerProjectLocation(opened.id, package, std::nullopt).waitForFinished();
        EXPECT_EQ(repository.projectLocation(opened.id).result()->packageStamp, std::nullopt);
        repository.rememberPackageStamp(opened.id, package, QStringLiteral("stamp")).waitForFinished();
        EXPECT_EQ(repository.projectLocation(opened.id).result()->packageStamp, QStringLiteral("stamp"));
    }
}

TEST_F(ProjectLocations, ABatchOfPackagesIsTakenInPastOneThatFails)
{
    const SongRecord refused = CatalogueTest::song(QStringLiteral("Refused"), {}, {}, 60);
    const SongRecord last = CatalogueTest::song(QStringLiteral("Last"), {}, {}, 70);
    repository.saveSong(refused, false).waitForFinished();
    repository.saveSong(last, false).waitForFinished();
    // Makes the middle package fail inside the database: the trigger aborts the update that would
    // give the song this one title, and lets other updates through.
    LocalStudioRepositoryTestAccess::onConnection(repository, [](SQLite::Database& db) {
        db.exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON songs WHEN NEW.title = 'Refused again' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    // The record is taken by value, so the new title stays in this arrival. The mark is made
    // before the title changes, because making it may save the record, and the catalogue should
    // then still hold the old title.
    const auto arrival = [&](SongRecord record, const char* title) {
        const SongSaveMark mark = madeFromLastSave(record);
        record.title = QString::fromUtf8(title);
        return PackageArrival{ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, record.id, record, {}, {}, {}),
                              std::nullopt, mark, QStringLiteral("/packages/") + record.title};
    };

    const QList<PackageAdoptionResult> outcomes = repository
                                                      .adoptPackages({arrival(song, "Harbour again"),
                                                                      arrival(refused, "Refused again"),
                                                                      arrival(last, "Last again")})
                                                      .result();
    // One outcome per arrival, in the order given. The failure in the middle neither stops the
    // third package nor undoes the first, and the refused song keeps its old title.
    ASSERT_EQ(outcomes.size(), 3);
    EXPECT_FALSE(outcomes[0].failure);
    EXPECT_TRUE(outcomes[1].failure);
    EXPECT_FALSE(outcomes[2].failure);
    EXPECT_EQ(repository.song(song.id).result()->title, QStringLiteral("Harbour again"));
    EXPECT_EQ(repository.song(refused.id).result()->title, QStringLiteral("Refused"));
    EXPECT_EQ(repository.song(last.id).result()->title, QStringLiteral("Last again"));
}

TEST_F(ProjectLocations, AListingThatLooksForThePackagesTellsTheMissingOnes)
{
    QTemporaryDir temporary;
    const SongRecord other = CatalogueTest::song(QStringLiteral("Other"), {}, {}, 50);
    repository.saveSong(other, false).waitForFinished();
    // An empty folder is enough for a package to count as present; Gone.vtr is never created, so
    // it has to be reported missing.
    ASSERT_TRUE(QDir().mkpath(temporary.filePath(QStringLiteral("Here.vtr"))));
    registerAt(10, temporary.filePath(QStringLiteral("Here.vtr")), std::nullopt);
    repository.registerProjectLocation(other.id, temporary.filePath(QStringLiteral("Gone.vtr")), std::nullopt)
        .waitForFinished();

    QHash<QUuid, bool> missing;
    for (const LocalProjectLocation& location : repository.projectLocationsLookingForPackages().result())
        missing.insert(location.songID, location.packageIsMissing);
    EXPECT_EQ(missing, (QHash<QUuid, bool>{{song.id, false}, {other.id, true}}));
    // The plain listing does not look.
    for (const LocalProjectLocation& location : repository.projectLocations().result())
        EXPECT_FALSE(location.packageIsMissing);
}

namespace {

// Counts, in a temporary table, every insert or update of the song rows and the contributor rows.
void countSongAndContributorWrites(LocalStudioRepository& repository)
{
    // Sets up four triggers, one for each pair of table and event. Each writes its table's name,
    // so a sorted read of record_writes shows which records were written and how often: a list of
    // contributors and songs means one write of each.
    LocalStudioRepositoryTestAccess::onConnection(repository, [](SQLite::Database& db) {
        db.exec("CREATE TEMP TABLE record_writes(what TEXT)");
        for (const char* table : {"songs", "contributors"}) {
            for (const char* event : {"INSERT", "UPDATE"}) {
                db.exec(QStringLiteral("CREATE TEMP TRIGGER %1_%2 AFTER %2 ON %1 BEGIN INSERT INTO record_writes "
                                       "VALUES ('%1'); END")
                            .arg(QLatin1String(table), QLatin1String(event))
                            .toStdString());
            }
        }
    });
}

}  // namespace

TEST_F(ProjectLocations, APackageTheCatalogueHoldsAsItIsWritesNoRecordAgain)
{
    countSongAndContributorWrites(repository);
    Contributor contributor;
    contributor.id = QUuid::createUuid();
    contributor.songID = song.id;
    contributor.displayName = QStringLiteral("Ada");
    ZoduzeProjectV1 project = ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song,
                                                    {CatalogueTest::version(song, 200, QStringLiteral("Demo"))}, {},
                                                    {contributor});
    // Each copy is made from the one taken in before it.
    SongSaveMark mark = madeFromLastSave(song);
    // The mark just made saved the song, and the triggers counted that; the table is emptied so
    // that the first adoption is measured alone.
    rows("DELETE FROM record_writes");
    repository.adoptPackage(PackageArrival{project, std::nullopt, mark}).waitForFinished();
    EXPECT_EQ(rows("SELECT what FROM record_writes ORDER BY what"), (QStringList{"contributors", "songs"}));

    struct Step {
        const char* name;
        std::function<void(ZoduzeProjectV1&)> change;
        QStringList writes;
        const char* searched;
    };
    // The changes pile up in one project, so the searched text carries over: "Live" stays once
    // added, and so does "Bo" after the renaming. The same package again may write nothing; a new
    // version writes the song's row but no contributor, and a renamed contributor writes both. The
    // names in writes are in sorted order, as the query returns them.
    const Step steps[] = {
        {"the same package again", [](ZoduzeProjectV1&) {}, {}, "Demo|Ada"},
        {"a version the catalogue lacks",
         [&](ZoduzeProjectV1& p) { p.versions.append(CatalogueTest::version(song, 300, QStringLiteral("Live"))); },
         {"songs"},
         "Live Demo|Ada"},
        {"a contributor renamed",
         [](ZoduzeProjectV1& p) { p.contributors.first().displayName = QStringLiteral("Bo"); },
         {"contributors", "songs"},
         "Live Demo|Bo"},
        {"the song's text alone",
         [](ZoduzeProjectV1& p) { p.song.document.blocks.clear(); },
         {"songs"},
         "Live Demo|Bo"},
        {"the song opened later",
         [](ZoduzeProjectV1& p) { p.song.lastOpenedAt = p.song.lastOpenedAt.addSecs(60); },
         {"songs"},
         "Live Demo|Bo"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        rows("DELETE FROM record_writes");
        step.change(project);
        // Puts a new stamp before the earlier ones, so each arrival is a later save in the same
        // line and not a copy made apart, which would be merged instead.
        mark.lineage.prepend(Text::newUuid());
        repository.adoptPackage(PackageArrival{project, std::nullopt, mark}).waitForFinished();
        EXPECT_EQ(rows("SELECT what FROM record_writes ORDER BY what"), step.writes);
        EXPECT_EQ(repository.song(song.id).result(), project.song);
        EXPECT_EQ(rows("SELECT versions || '|' || contributors FROM songs_fts"), QStringList{step.searched});
    }
}

TEST_F(ProjectLocations, AnOpeningIsNotedInTheStoredRecordKeepingItsBytes)
{
    // A slash, curly and straight quotes, a backslash, an accent, an emoji and a tab can be
    // written in more than one way in JSON or are easily damaged, so the byte comparison below
    // would show any of them being rewritten.
    SongRecord stored = CatalogueTest::song(
        QStringLiteral("Harbour / “Lights” \\ \u00e9 \U0001F3B8 \t end"), {QStringLiteral("a/b")},
        {CatalogueTest::line(QStringLiteral("Salt \"wind\" / é"), QStringLiteral("C"))}, 100);
    // Opening a song also sets its role, so the record starts with a different one; otherwise that
    // change could not be seen.
    stored.currentRole = SongRole::editor;
    stored.revision = 7;
    repository.saveSong(stored, false).waitForFinished();
    const QDateTime openedAt = QDateTime::fromMSecsSinceEpoch(1765900000123, Qt::UTC);

    // The revision passed has to be the one in the stored record, here 7; the next test shows that
    // another is turned down.
    EXPECT_TRUE(repository.markSongOpened(stored.id, 7, openedAt).result());

    SongRecord expected = stored;
    expected.currentRole = SongRole::owner;
    expected.lastOpenedAt = openedAt;
    const QString id = Text::uuidText(stored.id);
    // Byte for byte what saving the record with both fields changed stores.
    EXPECT_EQ(rows(qPrintable(QStringLiteral("SELECT payload FROM songs WHERE id = '%1'").arg(id))),
              QStringList{QString::fromUtf8(CataloguePayload::encode(expected))});
    EXPECT_EQ(repository.song(stored.id).result(), expected);
    // The role and the time stand in the song's row and in its listing row as well, and both have
    // to follow the record. The time is kept in seconds with a fraction: 1765900000123 ms becomes
    // 1765900000.123.
    EXPECT_EQ(rows(qPrintable(QStringLiteral("SELECT current_role || ' ' || last_opened_at FROM songs WHERE id = '%1' "
                                             "UNION ALL SELECT current_role || ' ' || last_opened_at FROM "
                                             "song_listing_rows WHERE song_id = '%1'")
                                  .arg(id))),
              (QStringList{"owner 1765900000.123", "owner 1765900000.123"}));
}

TEST_F(ProjectLocations, AnOpeningIsNotNotedInARecordThatIsNotThePackages)
{
    struct Row {
        const char* name;
        long long revision;
        const char* damage;  // run on the stored row first, when given
    };
    // After the first row, the payload itself is damaged and the call has to refuse instead of
    // patching it. The last one drops the opening brace with substr and puts {"revision":2, in
    // front, so the record names its revision twice; a search that looked for any match would find
    // the later one and accept it.
    const Row cases[] = {
        {"another revision", 2, nullptr},
        {"a record that is not JSON", 1, "UPDATE songs SET payload = CAST('{\"id\":' AS BLOB)"},
        {"a record without its opening time", 1,
         "UPDATE songs SET payload = CAST(json_remove(CAST(payload AS TEXT), "
         "'$.lastOpenedAt') AS BLOB)"},
        {"a revision written as text", 1,
         "UPDATE songs SET payload = CAST(json_set(CAST(payload AS TEXT), '$.revision', '1') AS BLOB)"},
        {"a role that is not text", 1,
         "UPDATE songs SET payload = CAST(json_set(CAST(payload AS TEXT), '$.currentRole', 1) AS BLOB)"},
        {"a revision only within another field", 1,
         "UPDATE songs SET payload = CAST(json_set(json_remove(CAST(payload AS TEXT), '$.revision'), '$.held', "
         "json_object('revision', 1)) AS BLOB)"},
        {"a record naming another revision first", 1,
         "UPDATE songs SET payload = CAST('{\"revision\":2,' || substr(CAST(payload AS TEXT), 2) AS BLOB)"},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        // Saves the intact song again, so that the damage of one row does not reach the next.
        repository.saveSong(song, false).waitForFinished();
        if (row.damage) rows(row.damage);
        // Quoting the payload turns its bytes into text that can be compared even when they are no
        // longer JSON. The listing row is read too, so a refusal that changed just one of the two
        // tables would be caught.
        const QStringList before = rows("SELECT quote(payload) || last_opened_at || current_role FROM songs UNION ALL "
                                        "SELECT last_opened_at || current_role FROM song_listing_rows");

        EXPECT_FALSE(repository.markSongOpened(song.id, row.revision, date(5000)).result());
        EXPECT_EQ(rows("SELECT quote(payload) || last_opened_at || current_role FROM songs UNION ALL "
                       "SELECT last_opened_at || current_role FROM song_listing_rows"),
                  before);
    }
    // A song the catalogue does not know gives false as well, not an error.
    EXPECT_FALSE(repository.markSongOpened(QUuid::createUuid(), 1, date(5000)).result());
}

// What the catalogue remembers of a song's saves stays bounded whatever comes in: the save its song comes from names
// at most its newest 64 stamps, and only the songs of the latest saves are kept, those that came in with another copy
// apart from those this machine wrote, so that a burst of typing does not push them out. The oldest are let go.
TEST_F(ProjectLocations, TheSavesOfASongAreKeptBoundedNewestFirst)
{
    QList<QUuid> history;
    // Prepending keeps the list newest first, the order a lineage has to have: of these 100 stamps
    // the 64 at the front stay.
    for (int n = 0; n < 100; ++n) history.prepend(QUuid::createUuid());
    const ZoduzeProjectV1 project = ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song);
    repository.adoptPackage(PackageArrival{project, std::nullopt, SongSaveMark{history, QStringLiteral("came in")}})
        .waitForFinished();
    EXPECT_EQ(repository.lastPackageSave(song.id).result().lineage, history.first(64));

    QList<QUuid> written;
    for (int n = 0; n < 20; ++n) {
        written.prepend(QUuid::createUuid());
        SongRecord saved = song;
        // The copy is made from the unchanged song in each round, so n + 1 gives revisions 1 to 20
        // above the song's own.
        saved.revision += n + 1;
        // Saves far enough apart that the song of each is kept.
        saved.updatedAt = song.updatedAt.addSecs(3 * (n + 1));
        repository.savePackagedSong(saved, false, {}, SongSaveMark{written + history, QString()}).waitForFinished();
    }
    // The 20 written stamps lead, followed by the newest 44 of those that came in, which makes 64.
    EXPECT_EQ(repository.lastPackageSave(song.id).result().lineage, (written + history).first(64));
    QStringList newestWritten;
    // Of the 20 songs written here the newest 12 stay and the oldest 8 are let go. Both sides are
    // sorted by stamp text, because random ids do not sort in the order they were made.
    for (const QUuid& stamp : written.first(12)) newestWritten.append(Text::uuidText(stamp));
    newestWritten.sort();
    EXPECT_EQ(rows("SELECT stamp FROM song_saved_songs WHERE arrived = 0 ORDER BY stamp"), newestWritten);
    EXPECT_EQ(rows("SELECT stamp FROM song_saved_songs WHERE arrived = 1"),
              QStringList{Text::uuidText(history.first())})
        << "the save that came in stays through the burst";
}

// While the writer types, the song of the latest save is the one the song's row holds, not a copy beside it; a copy
// is kept every few seconds of the song's own time, the songs between are let go. Whatever else replaces the row
// copies the save it held first, so that save still reads as it was. A copy of the package made apart from a save
// whose song was let go merges from an older save both come from, losing no word of either side.
TEST_F(ProjectLocations, WrittenSavesAreHeldByTheRowAndCopiedEveryFewSeconds)
{
    using CatalogueTest::line;
    SongRecord typed = CatalogueTest::song(
        QStringLiteral("Tide"), {},
        {line(QStringLiteral("first")), line(QStringLiteral("middle")), line(QStringLiteral("last"))}, 100);
    const QDateTime start = typed.updatedAt;
    // Changes the first segment of one line in place, leaving the other lines equal between saves,
    // so that the merge at the end can tell which side touched which line.
    const auto lyric = [](SongRecord& record, int index, const QString& text) {
        record.document.blocks.first().section()->lines[index].segments.first().lyric = text;
    };
    QList<QUuid> history;
    QList<SongRecord> saved;
    // A quarter of a second apart: the first line typed in, then the second.
    const auto typeAndSave = [&](int lineIndex, const QString& text, double secondsFromStart) {
        lyric(typed, lineIndex, text);
        typed.revision += 1;
        typed.updatedAt = start.addMSecs(qint64(secondsFromStart * 1000));
        history.prepend(QUuid::createUuid());
        repository.savePackagedSong(typed, false, {}, SongSaveMark{history, QString()}).waitForFinished();
        saved.append(typed);
    };
    // Saves 0 to 5 fall at 0 to 1.25 seconds and saves 6 to 9 at 1.5 to 2.25 seconds. Save 0 is
    // copied, save 8 at 2.0 seconds is the next one far enough on, and save 9 is the one the row
    // holds.
    for (int n = 0; n < 6; ++n) typeAndSave(0, QStringLiteral("first %1").arg(n), 0.25 * n);
    for (int n = 6; n < 10; ++n) typeAndSave(1, QStringLiteral("middle %1").arg(n), 0.25 * n);
    const QList<QUuid> stamps(history.crbegin(), history.crend());  // in the order saved

    const QString songID = Text::uuidText(typed.id);
    // Rows without a payload are left out, because such a row stands for a save whose song is not
    // kept beside the stamp.
    const auto keptRows = [&] {
        return rows(qPrintable(QStringLiteral("SELECT count(*) FROM song_saved_songs WHERE song_id = '%1' AND "
                                              "length(payload) > 0")
                                   .arg(songID)))
            .first()
            .toInt();
    };
    // The first save's song, and the one two seconds on, are copied; the last is the row's.
    EXPECT_EQ(keptRows(), 2);
    const auto savedAs = [&](int n) {
        return LocalStudioRepositoryTestAccess::savedSong(repository, typed.id, stamps[n]);
    };
    EXPECT_EQ(savedAs(9), saved[9]);
    EXPECT_EQ(savedAs(8), saved[8]);
    EXPECT_EQ(savedAs(0), saved[0]);
    // Save 5, at 1.25 seconds, lies between the two copies, so its stamp is still in the lineage
    // but its song can no longer be read.
    EXPECT_EQ(savedAs(5), std::nullopt);

    // A copy made apart from save 5, with its last line changed there: merged from save 0, the latest both come from
    // whose song is kept, it keeps what each side wrote.
    SongRecord apart = saved[5];
    lyric(apart, 2, QStringLiteral("last line changed elsewhere"));
    apart.revision = 40;
    // The history runs newest first, so index 0 is save 9 and index 4 is save 5; mid(4) therefore
    // leaves out saves 6 to 9, which this copy never saw.
    const QList<QUuid> apartHistory = QList<QUuid>{QUuid::createUuid()} + history.mid(4);  // its save, then 5 to 0
    const std::optional<SongAdoption> adoption =
        repository
            .adoptPackage(PackageArrival{ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, apart.id, apart),
                                         std::nullopt, SongSaveMark{apartHistory, QString()}})
            .result();
    ASSERT_TRUE(adoption);
    // The arriving lineage lacks saves 6 to 9 and the catalogue's lacks the new stamp, so neither
    // side continues the other.
    EXPECT_EQ(adoption->descent(), SongDescent::apart);
    EXPECT_FALSE(adoption->draft()) << "a base older than the newest save merges without a conflict";
    const SongRecord merged = *repository.song(typed.id).result();
    const QList<SongLine>& lines = merged.document.blocks.first().section()->lines;
    // Measured against save 0, both sides hold the same "first 5", the catalogue alone changed the
    // middle line and the arriving copy alone the last one, so no line has two different changes
    // to choose between.
    EXPECT_EQ(lines[0].plainText(), u"first 5");
    EXPECT_EQ(lines[1].plainText(), u"middle 9");
    EXPECT_EQ(lines[2].plainText(), u"last line changed elsewhere");
}

// Every way of replacing the song's row other than the writer's next save first copies the save the row held.
TEST_F(ProjectLocations, WhateverReplacesTheRowKeepsTheSaveItHeld)
{
    using CatalogueTest::line;
    // The record is passed by value, so a route can alter its copy while the test keeps the saved
    // one to compare with.
    struct Route {
        const char* name;
        std::function<void(SongRecord)> replace;
    };
    const Route routes[] = {
        {"a record kept beyond its package",
         [&](SongRecord record) {
             record.title = QStringLiteral("Edited beyond its package");
             repository.saveSong(record, false).waitForFinished();
         }},
        {"the song marked opened",
         [&](SongRecord record) {
             EXPECT_TRUE(repository.markSongOpened(record.id, record.revision, date(9e8)).result());
         }},
        {"a copy taken in",
         [&](SongRecord record) {
             // The title may change before the mark is made here: the song already has a save, so
             // the helper reads that lineage and writes nothing.
             record.title = QStringLiteral("From another copy");
             repository
                 .adoptPackage(PackageArrival{ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, record.id, record),
                                              std::nullopt, madeFromLastSave(record)})
                 .waitForFinished();
         }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        // A new song for each route, saved once, so the row alone holds that save when the route
        // replaces it.
        SongRecord record = CatalogueTest::song(QStringLiteral("Held"), {}, {line(QStringLiteral("words"))}, 100);
        const QUuid stamp = QUuid::createUuid();
        repository.savePackagedSong(record, false, {}, SongSaveMark{{stamp}, QString()}).waitForFinished();
        route.replace(record);
        // Proves that the route really changed the row; were it unchanged, the saved song could
        // still be read from there and the next check would show nothing about a copy.
        EXPECT_NE(repository.song(record.id).result(), record);
        EXPECT_EQ(LocalStudioRepositoryTestAccess::savedSong(repository, record.id, stamp), record);
    }
}
