#include "Models/AppModel/StudioAppModel.h"

#include "AppModelTestAccess.h"
#include "Domain/Coding/Text.h"
#include "Persistence/CatalogueTestSupport.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/StudioTestFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPromise>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace zoduze {
namespace {

using testing::StudioTestFixture;

IdeaRecordV1 idea(const QString& text, bool archived = false)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
    return IdeaRecordV1::make(1, Text::newUuid(), now, now, std::nullopt, text, {}, {}, std::nullopt, {},
                              IdeaSource::quickCapture, std::nullopt, std::nullopt,
                              archived ? std::optional(now) : std::nullopt);
}

QSet<QUuid> indexedIdeaIDs(StudioAppModel& model)
{
    QSet<QUuid> ids;
    for (const IdeaRecordV1& indexed : TestAccess::repository(model)->listIdeas({QString(), true}).result())
        ids.insert(indexed.id);
    return ids;
}

QSet<QUuid> songIDs(const QList<SongListingRow>& songs)
{
    QSet<QUuid> ids;
    for (const SongListingRow& song : songs) ids.insert(song.id);
    return ids;
}

// Appends to a file of a package, so that it no longer matches its checksums.
void damage(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(" ");
}

TEST(AppModelLibrary, DerivesTheProjectSetsFromTheRegisteredLocations)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    EXPECT_TRUE(model.pinnedSongIDs().isEmpty());
    EXPECT_TRUE(model.projectFileSongIDs().isEmpty());
    EXPECT_TRUE(model.unavailableProjectSongIDs().isEmpty());

    const SongRecord gone = StudioTestFixture::makeSong(QStringLiteral("Gone"));
    const SongRecord here = StudioTestFixture::makeSong(QStringLiteral("Here"));
    const SongRecord draft = StudioTestFixture::makeSong(QStringLiteral("Draft"));
    const QString gonePackage = fixture.writeSongPackage(gone);
    fixture.writeSongPackage(here);
    TestAccess::repository(model)->saveSong(draft, false).waitForFinished();
    TestAccess::repository(model)->setProjectPinned(gone.id, true).waitForFinished();
    ASSERT_TRUE(QDir(gonePackage).removeRecursively());

    StudioTestFixture::run(model.refreshLibrary());

    EXPECT_EQ(songIDs(model.songs()), (QSet{gone.id, here.id, draft.id}));
    EXPECT_EQ(model.projectFileSongIDs(), (QSet{gone.id, here.id}));
    EXPECT_EQ(model.unavailableProjectSongIDs(), QSet{gone.id});
    EXPECT_EQ(model.pinnedSongIDs(), QSet{gone.id});
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

TEST(AppModelLibrary, AFailingIdeaReadKeepsTheNewSongsAndShowsTheError)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const IdeaRecordV1 kept = idea(QStringLiteral("harbour lights"));
    TestAccess::repository(model)->saveIdea(kept).waitForFinished();
    StudioTestFixture::run(model.refreshLibrary());
    ASSERT_EQ(model.ideas(), QList{kept});

    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    fixture.writeSongPackage(song);
    LocalStudioRepositoryTestAccess::onConnection(*TestAccess::repository(model),
                                                  [](SQLite::Database& db) { db.exec("DROP TABLE ideas"); });
    StudioTestFixture::run(model.refreshLibrary());

    EXPECT_EQ(songIDs(model.songs()), QSet{song.id});
    EXPECT_EQ(model.ideas(), QList{kept});
    // The locations were not read: the new package is not in the sets yet.
    EXPECT_TRUE(model.projectFileSongIDs().isEmpty());
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("The library ran into a problem")))
        << model.errorMessage()->toStdString();
}

TEST(AppModelLibrary, ABurstOfQueryChangesRefreshesOnceWithTheLastQuery)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord harbour = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    TestAccess::repository(model)->saveSong(harbour, false).waitForFinished();
    TestAccess::repository(model)
        ->saveSong(StudioTestFixture::makeSong(QStringLiteral("Window")), false)
        .waitForFinished();

    int refreshes = 0;
    QObject::connect(&model, &StudioAppModel::songsChanged, [&] { ++refreshes; });
    for (const char* search : {"Win", "Wind", "Harbour"}) {
        SongLibraryQuery query = model.query();
        query.search = QString::fromUtf8(search);
        model.setQuery(query);
        model.scheduleLibraryRefresh();
    }
    EXPECT_EQ(refreshes, 0);
    ASSERT_TRUE(fixture.waitFor([&] { return refreshes > 0; }));
    QTest::qWait(int(StudioAppModel::libraryRefreshDelay.count()) * 2);

    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(songIDs(model.songs()), QSet{harbour.id});
}

// A long list comes in a first page and then whole; when the writer types on in between, nothing of the
// older query reaches the screen after the newer query's list.
TEST(AppModelLibrary, AnOlderQuerysSongsNeverLandAfterANewerQuerys)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const int rivers = 150;
    for (int i = 0; i < rivers; ++i)
        TestAccess::repository(model)
            ->saveSong(StudioTestFixture::makeSong(QStringLiteral("River %1").arg(i)), false)
            .waitForFinished();
    QSet<QUuid> nights;
    for (int i = 0; i < 3; ++i) {
        const SongRecord night = StudioTestFixture::makeSong(QStringLiteral("Night %1").arg(i));
        TestAccess::repository(model)->saveSong(night, false).waitForFinished();
        nights.insert(night.id);
    }
    const auto search = [&](const char* text) {
        SongLibraryQuery query = model.query();
        query.filter = SongLibraryFilter::all();
        query.search = QString::fromUtf8(text);
        model.setQuery(query);
    };

    search("Night");
    StudioTestFixture::run(model.refreshLibrary());
    ASSERT_EQ(songIDs(model.songs()), nights);

    QList<QSet<QUuid>> landed;
    std::optional<QCoro::Task<bool>> newer;
    QObject::connect(&model, &StudioAppModel::songsChanged, [&] {
        landed.append(songIDs(model.songs()));
        // The writer types on as soon as the first page of "River" is shown, while the rest is still read.
        if (!newer) {
            search("Night");
            newer.emplace(model.refreshLibrary());
        }
    });
    search("River");
    StudioTestFixture::run(model.refreshLibrary());
    ASSERT_TRUE(newer);
    StudioTestFixture::run(std::move(*newer));

    ASSERT_GE(landed.size(), 2);
    EXPECT_GT(landed.first().size(), 0);
    EXPECT_LT(landed.first().size(), rivers) << "the first page comes before every song is read";
    EXPECT_EQ(landed.last(), nights);
    const auto firstNight = std::find(landed.begin(), landed.end(), nights);
    EXPECT_TRUE(std::all_of(firstNight, landed.end(), [&](const QSet<QUuid>& ids) { return ids == nights; }));
    EXPECT_EQ(songIDs(model.songs()), nights);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

// The songs of a long list that stay are never taken off screen to come back a moment later: a first page the
// list shown already begins with leaves it whole, and the rest of a list that begins with what shows follows it.
TEST(AppModelLibrary, ALongListShownStaysWholeAndGrowsAtItsEnd)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const int songs = 150;
    for (int i = 0; i < songs; ++i)
        TestAccess::repository(model)
            ->saveSong(StudioTestFixture::makeSong(QStringLiteral("River %1").arg(i)), false)
            .waitForFinished();
    const auto list = [&](SongLibraryFilter filter) {
        SongLibraryQuery query = model.query();
        query.filter = filter;
        model.setQuery(query);
        StudioTestFixture::run(model.refreshLibrary());
    };
    list(SongLibraryFilter::recent());
    ASSERT_EQ(model.songs().size(), 100);
    const QList<SongListingRow> recent = model.songs();

    QList<qsizetype> changed;
    QList<qsizetype> extended;
    QObject::connect(&model, &StudioAppModel::songsChanged, [&] { changed.append(model.songs().size()); });
    QObject::connect(&model, &StudioAppModel::songsExtended, [&] { extended.append(model.songs().size()); });
    list(SongLibraryFilter::all());
    ASSERT_EQ(model.songs().size(), songs);
    EXPECT_EQ(model.songs().mid(0, recent.size()), recent) << "all songs list the recent ones first";
    EXPECT_EQ(changed, QList<qsizetype>{120}) << "the first page replaces the recent songs";
    EXPECT_EQ(extended, QList<qsizetype>{songs}) << "every song follows the first page";

    changed.clear();
    extended.clear();
    const QList<SongListingRow> every = model.songs();
    list(SongLibraryFilter::all());
    EXPECT_EQ(changed, QList<qsizetype>{}) << "the same songs again leave the list as it is";
    EXPECT_EQ(extended, QList<qsizetype>{});
    EXPECT_EQ(model.songs(), every);
}

// The rest of a list comes in parts while it is read: the songs shown stay as far as the new list begins with
// them, its own songs follow from where it parts from them, and a part that restarts the list is compared again
// from its start.
TEST(AppModelLibrary, EverySongOfAListReadInPartsEndsAsTheListWithTheSongsItBeganWithKept)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    QHash<QChar, SongListingRow> made;
    const auto rows = [&](const char* names) {
        QList<SongListingRow> list;
        for (const char* name = names; *name; ++name) {
            SongListingRow& row = made[QChar::fromLatin1(*name)];
            if (row.id.isNull()) {
                row.id = QUuid::createUuid();
                row.title = QString(QChar::fromLatin1(*name));
            }
            list.append(row);
        }
        return list;
    };
    const auto titles = [](const QList<SongListingRow>& list) {
        QString text;
        for (const SongListingRow& row : list) text += row.title;
        return text;
    };
    struct Part {
        const char* names;
        bool restarts = false;
    };
    const struct {
        const char* shown;
        QList<Part> parts;
        const char* listed;
        QList<qsizetype> changed;
        QList<qsizetype> extended;
    } cases[] = {
        {"abcd", {{"ab"}, {"xy"}, {"z"}}, "abxyz", {4}, {5}},
        {"a", {{"ab"}, {"c"}}, "abc", {}, {2, 3}},
        {"abc", {{"ab"}}, "ab", {2}, {}},
        {"ab", {{"ab"}}, "ab", {}, {}},
        {"", {}, "", {}, {}},
        {"abc", {{"ab"}, {"aq", true}}, "aq", {2}, {}},
        {"abc", {{"xb"}, {"a", true}, {"bc"}}, "abc", {2, 1}, {3}},
    };
    for (const auto& each : cases) {
        QPromise<SongListingPart> parts;
        parts.start();
        for (const Part& part : each.parts) parts.addResult(SongListingPart{rows(part.names), part.restarts, nullptr});
        parts.finish();
        QList<qsizetype> changed;
        QList<qsizetype> extended;
        QObject context;
        QObject::connect(&model, &StudioAppModel::songsChanged, &context,
                         [&] { changed.append(model.songs().size()); });
        QObject::connect(&model, &StudioAppModel::songsExtended, &context,
                         [&] { extended.append(model.songs().size()); });
        EXPECT_TRUE(StudioAppModelTestAccess::publishEverySong(model, rows(each.shown), parts.future()));
        EXPECT_EQ(titles(model.songs()), QString::fromLatin1(each.listed)) << each.shown;
        EXPECT_EQ(model.songs(), rows(each.listed)) << each.shown;
        EXPECT_EQ(changed, each.changed) << each.shown;
        EXPECT_EQ(extended, each.extended) << each.shown;
    }

    // A read that fails ends the list with its failure.
    QPromise<SongListingPart> failing;
    failing.start();
    failing.addResult(SongListingPart{rows("a"), false, nullptr});
    failing.addResult(SongListingPart{{}, false, std::make_exception_ptr(std::runtime_error("unreadable"))});
    failing.finish();
    EXPECT_THROW(StudioAppModelTestAccess::publishEverySong(model, {}, failing.future()), std::runtime_error);
}

TEST(AppModelLibrary, StartUpRefreshesTheCatalogueFromEachPackageOnce)
{
    StudioTestFixture fixture;
    fixture.loadedAppModel();
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    fixture.writeSongPackage(song);
    const SongRecord missing = StudioTestFixture::makeSong(QStringLiteral("Missing"));
    ASSERT_TRUE(QDir(fixture.writeSongPackage(missing)).removeRecursively());
    SongRecord stale = song;
    stale.title = QStringLiteral("Stale title");
    TestAccess::repository(fixture.appModel())->saveSong(stale, false).waitForFinished();

    StudioAppModel& model = fixture.restartAppModel();

    // The package is the source of truth; a missing one is skipped and stays registered.
    EXPECT_EQ(TestAccess::repository(model)->song(song.id).result(), song);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(model.unavailableProjectSongIDs(), QSet{missing.id});
    EXPECT_EQ(model.projectFileSongIDs(), (QSet{song.id, missing.id}));

    // Once per run.
    TestAccess::repository(model)->saveSong(stale, false).waitForFinished();
    StudioAppModelTestAccess::reconcileProjectIndex(model);
    EXPECT_EQ(TestAccess::repository(model)->song(song.id).result(), stale);
}

TEST(AppModelLibrary, ADamagedProjectPackageIsReportedAndEveryOtherPackageIsStillReconciled)
{
    StudioTestFixture fixture;
    fixture.loadedAppModel();
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    fixture.writeSongPackage(song);
    SongRecord stale = song;
    stale.title = QStringLiteral("Stale title");
    TestAccess::repository(fixture.appModel())->saveSong(stale, false).waitForFinished();
    // Registered last, so listed first.
    const QString damaged = fixture.writeSongPackage(StudioTestFixture::makeSong(QStringLiteral("Window")));
    damage(damaged + QStringLiteral("/song.json"));

    StudioAppModel& model = fixture.restartAppModel();

    EXPECT_EQ(TestAccess::repository(model)->song(song.id).result(), song);
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Some indexed projects could not be refreshed: ")))
        << model.errorMessage()->toStdString();
    EXPECT_TRUE(model.errorMessage()->contains(QFileInfo(damaged).fileName())) << model.errorMessage()->toStdString();
}

TEST(AppModelLibrary, APackageOfAnotherSongIsNotTakenForTheSongRegisteredThere)
{
    StudioTestFixture fixture;
    StudioAppModel& first = fixture.loadedAppModel();
    const SongRecord registered = StudioTestFixture::makeSong(QStringLiteral("Registered"));
    const QString package = fixture.writeSongPackage(registered);
    // Another song's package now lies at the registered path, as after a copy over it.
    const SongRecord other = StudioTestFixture::makeSong(QStringLiteral("Other"));
    ASSERT_TRUE(QDir(package).removeRecursively());
    TestAccess::projectStore(first)
        ->write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, other.id, other, {}, {}),
                TestAccess::audioStore(first)->rootPath(), package)
        .waitForFinished();

    StudioAppModel& model = fixture.restartAppModel();

    EXPECT_EQ(TestAccess::repository(model)->song(registered.id).result(), registered);
    EXPECT_EQ(TestAccess::repository(model)->song(other.id).result(), std::nullopt);
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Some indexed projects could not be refreshed: ")))
        << model.errorMessage()->toStdString();
}

TEST(AppModelLibrary, StartUpReadsAPackageAgainOnlyWhenItChanged)
{
    StudioTestFixture fixture;
    fixture.loadedAppModel();
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    const QString package = fixture.writeSongPackage(song);
    // A package changed within the file system's last clock ticks is read again at the next start, so
    // the first start below must come after them to remember the package as it is.
    const qint64 written = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return QDateTime::currentMSecsSinceEpoch() > written + 250; }));
    fixture.restartAppModel();
    SongRecord stale = song;
    stale.title = QStringLiteral("Stale title");
    TestAccess::repository(fixture.appModel())->saveSong(stale, false).waitForFinished();

    // Unchanged: not read, so the catalogue keeps what it holds.
    StudioAppModel& unchanged = fixture.restartAppModel();
    EXPECT_EQ(TestAccess::repository(unchanged)->song(song.id).result(), stale);

    // Written again elsewhere: read, and its song taken in.
    SongRecord edited = song;
    edited.title = QStringLiteral("Edited elsewhere");
    TestAccess::projectStore(unchanged)
        ->write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, edited, {}, {}),
                TestAccess::audioStore(unchanged)->rootPath(), package)
        .waitForFinished();
    StudioAppModel& changed = fixture.restartAppModel();
    EXPECT_EQ(TestAccess::repository(changed)->song(song.id).result(), edited);
    EXPECT_EQ(changed.errorMessage(), std::nullopt);
}

TEST(AppModelLibrary, StartUpMakesTheIdeaIndexMatchThePackagesOnce)
{
    StudioTestFixture fixture;
    StudioAppModel& first = fixture.loadedAppModel();
    // Packages without rows and rows without packages, active and archived alike.
    const IdeaRecordV1 packaged = TestAccess::ideaStore(first)->write(idea(QStringLiteral("packaged")), {}).result();
    const IdeaRecordV1 packagedArchived =
        TestAccess::ideaStore(first)->write(idea(QStringLiteral("packaged, archived"), true), {}).result();
    const IdeaRecordV1 indexed = idea(QStringLiteral("indexed"));
    const IdeaRecordV1 indexedArchived = idea(QStringLiteral("indexed, archived"), true);
    TestAccess::repository(first)->saveIdea(indexed).waitForFinished();
    TestAccess::repository(first)->saveIdea(indexedArchived).waitForFinished();

    StudioAppModel& model = fixture.restartAppModel();

    EXPECT_EQ(indexedIdeaIDs(model), (QSet{packaged.id, packagedArchived.id}));
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    // Once per run.
    const IdeaRecordV1 later = idea(QStringLiteral("later"));
    TestAccess::repository(model)->saveIdea(later).waitForFinished();
    StudioAppModelTestAccess::reconcileIdeaIndex(model);
    EXPECT_TRUE(indexedIdeaIDs(model).contains(later.id));
}

// Another copy of an idea's package put in its place while the program was closed (a folder sync, a copy put back)
// with other words than this machine stored there: the idea takes the package's words, and this machine's are kept
// as an idea of their own, as an import of another idea under the same id is. A package that moved on only where
// the idea went (archived meanwhile) keeps no copy, and no copy is made twice.
TEST(AppModelLibrary, AnIdeaPackageReplacedByAnotherCopyKeepsThisMachinesWordsBesideIt)
{
    StudioTestFixture fixture;
    StudioAppModel& first = fixture.loadedAppModel();
    const IdeaRecordV1 mine = fixture.addIdea(QStringLiteral("Harbour hook"), QStringLiteral("the lights came on"));
    IdeaRecordV1 archivedElsewhere =
        TestAccess::ideaStore(first)->write(idea(QStringLiteral("filed away")), {}).result();
    TestAccess::repository(first)->saveIdea(archivedElsewhere).waitForFinished();
    {
        ZoduzeIdeaPackageStore elsewhere(fixture.home.filePath(QStringLiteral("Other machine")));
        IdeaRecordV1 theirs = mine;
        theirs.text = QStringLiteral("the lights went out");
        archivedElsewhere.archivedAt = QDateTime::currentDateTimeUtc();
        for (const IdeaRecordV1& copy : {theirs, archivedElsewhere}) {
            elsewhere.write(copy, {}).result();
            ASSERT_TRUE(QDir(TestAccess::ideaStore(first)->packagePath(copy.id)).removeRecursively());
            ASSERT_TRUE(
                QDir().rename(elsewhere.packagePath(copy.id), TestAccess::ideaStore(first)->packagePath(copy.id)));
        }
    }

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "the first start after the copies landed" : "the next start");
        StudioAppModel& model = fixture.restartAppModel();
        EXPECT_EQ(model.errorMessage(), std::nullopt);
        QMultiHash<QString, QUuid> byText;
        for (const IdeaRecordV1& indexed : TestAccess::repository(model)->listIdeas({QString(), true}).result())
            byText.insert(indexed.text, indexed.id);
        EXPECT_EQ(byText.values(QStringLiteral("the lights went out")), QList{mine.id});
        ASSERT_EQ(byText.count(QStringLiteral("the lights came on")), 1) << "this machine's words were lost";
        const QUuid kept = byText.value(QStringLiteral("the lights came on"));
        EXPECT_NE(kept, mine.id);
        EXPECT_EQ(TestAccess::ideaStore(model)->read(kept).result().title, QStringLiteral("Harbour hook"));
        EXPECT_EQ(byText.values(QStringLiteral("filed away")), QList{archivedElsewhere.id});
    }
}

// The same copy landing while the program runs, the idea's sheet open on this machine's words: saving the sheet
// does not write over the copy's words, which are kept as an idea of their own.
TEST(AppModelLibrary, SavingAnIdeaOverAnotherCopyThatTookItsPlaceKeepsThatCopysWords)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const IdeaRecordV1 mine = fixture.addIdea(QStringLiteral("Harbour hook"), QStringLiteral("the lights came on"));
    {
        ZoduzeIdeaPackageStore elsewhere(fixture.home.filePath(QStringLiteral("Other machine")));
        IdeaRecordV1 theirs = mine;
        theirs.text = QStringLiteral("the lights went out");
        elsewhere.write(theirs, {}).result();
        ASSERT_TRUE(QDir(TestAccess::ideaStore(model)->packagePath(mine.id)).removeRecursively());
        ASSERT_TRUE(QDir().rename(elsewhere.packagePath(mine.id), TestAccess::ideaStore(model)->packagePath(mine.id)));
    }
    IdeaRecordV1 edited = mine;
    edited.text = QStringLiteral("the lights came on again");
    ASSERT_TRUE(StudioTestFixture::run(model.saveIdea(edited, {}))) << model.errorMessage().value_or("").toStdString();

    EXPECT_EQ(TestAccess::ideaStore(model)->read(mine.id).result().text, QStringLiteral("the lights came on again"));
    QStringList texts;
    for (const IdeaRecordV1& indexed : TestAccess::repository(model)->listIdeas({QString(), true}).result())
        texts.append(indexed.text);
    texts.sort();
    EXPECT_EQ(texts, QStringList({"the lights came on again", "the lights went out"}));
    // Saved again, with the package as this machine left it, nothing more is kept.
    edited.text = QStringLiteral("the lights came on at last");
    ASSERT_TRUE(StudioTestFixture::run(model.saveIdea(edited, {})));
    EXPECT_EQ(TestAccess::repository(model)->listIdeas({QString(), true}).result().size(), 2);
}

// The ideas' packages are read after the library is listed, and the list follows what they bring.
TEST(AppModelLibrary, TheFirstListingDoesNotWaitForTheIdeaPackages)
{
    StudioTestFixture fixture;
    // Left by an earlier run: a package that has no row yet and a row whose package is gone.
    const IdeaRecordV1 indexedOnly = idea(QStringLiteral("indexed only"));
    IdeaRecordV1 packaged;
    {
        ZoduzeIdeaPackageStore packages(ZoduzeIdeaPackageStore::defaultRootPath());
        packaged = packages.write(idea(QStringLiteral("packaged")), {}).result();
        LocalStudioRepository catalogue(LocalStudioRepository::defaultDatabasePath());
        catalogue.saveIdea(indexedOnly).waitForFinished();
    }
    const auto ideaIDs = [](const QList<IdeaRecordV1>& ideas) {
        QSet<QUuid> ids;
        for (const IdeaRecordV1& listed : ideas) ids.insert(listed.id);
        return ids;
    };

    StudioAppModel& model = fixture.appModel();
    std::optional<QSet<QUuid>> firstListing;
    QObject::connect(&model, &StudioAppModel::isLoadingChanged, [&] {
        if (!model.isLoading() && !firstListing) firstListing = ideaIDs(model.ideas());
    });
    fixture.loadedAppModel();

    EXPECT_EQ(firstListing, QSet{indexedOnly.id});
    EXPECT_EQ(ideaIDs(model.ideas()), QSet{packaged.id});
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

// A package that fails to read is still there to be mended: its idea must not vanish from the inbox.
TEST(AppModelLibrary, ADamagedIdeaPackageKeepsItsRowAndIsReported)
{
    StudioTestFixture fixture;
    StudioAppModel& first = fixture.loadedAppModel();
    const IdeaRecordV1 damaged = TestAccess::ideaStore(first)->write(idea(QStringLiteral("damaged")), {}).result();
    TestAccess::repository(first)->saveIdea(damaged).waitForFinished();
    const IdeaRecordV1 readable = TestAccess::ideaStore(first)->write(idea(QStringLiteral("readable")), {}).result();
    TestAccess::repository(first)->saveIdea(idea(QStringLiteral("without a package"))).waitForFinished();
    damage(TestAccess::ideaStore(first)->packagePath(damaged.id) + QStringLiteral("/idea.json"));

    StudioAppModel& model = fixture.restartAppModel();

    EXPECT_EQ(indexedIdeaIDs(model), (QSet{damaged.id, readable.id}));
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Some Ideas could not be refreshed: ")))
        << model.errorMessage()->toStdString();
    EXPECT_GT(model.errorMessage()->size(), QStringLiteral("Some Ideas could not be refreshed: ").size());
}

TEST(AppModelLibrary, ListsInterruptedRecordingsButNotTheOneStillRunning)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    // No "Incoming" folder yet.
    EXPECT_FALSE(QFileInfo::exists(TestAccess::audioStore(model)->incomingPath()));
    EXPECT_TRUE(model.recoverableRecordings().isEmpty());
    EXPECT_TRUE(model.pendingRecordings().isEmpty());
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    const QString interrupted = StudioTestFixture::placeFile(
        TestAccess::audioStore(model)->incomingPath() + QStringLiteral("/Voice Sketch 2020-01-01 10.00.00.m4a"),
        "audio");
    TestAccess::recorder(model).start(TestAccess::audioStore(model)->incomingPath(), std::nullopt);
    ASSERT_TRUE(TestAccess::recorder(model).recordingPath());

    model.refreshRecoveryCandidates();

    EXPECT_EQ(model.recoverableRecordings(), QStringList{interrupted});
    ASSERT_EQ(model.pendingRecordings().size(), 1);
    EXPECT_EQ(model.pendingRecordings().first().audioFileName, QFileInfo(interrupted).fileName());
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    // Once stopped, the recording is offered like any other sketch left in the folder.
    const std::optional<QString> stopped = TestAccess::recorder(model).stop();
    ASSERT_TRUE(stopped);
    model.refreshRecoveryCandidates();
    EXPECT_TRUE(model.recoverableRecordings().contains(*stopped));
}

}  // namespace
}  // namespace zoduze
