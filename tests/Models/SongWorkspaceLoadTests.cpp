#include "Models/Workspace/LocalProjectAccessError.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include <QDir>
#include <QFileInfo>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

using testing::WorkspaceFixture;

Contributor loadedContributor(QUuid songID, const QString& name)
{
    return {QUuid::createUuid(), songID,       std::nullopt, name,        std::nullopt,
            std::nullopt,        std::nullopt, std::nullopt, std::nullopt};
}

QString unavailable(const QString& path)
{
    return LocalProjectAccessError::projectFileUnavailable(path).message();
}

// Stores the song at revision 1 and registers a package of it at revision 3 with `versions`; gives its path.
QString registerVersionedPackage(WorkspaceFixture& fixture, const QList<SongVersion>& versions)
{
    fixture.store(fixture.song(1));
    return fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, fixture.song(3), versions));
}

// Replaces the song's package from outside at `revision`: the next load takes it in and shows it. Song writes
// must be recorded already.
void expectAPackageReplacedFromOutsideTakenIn(WorkspaceFixture& fixture, SongWorkspaceModel& model, const QString& path,
                                              const QList<SongVersion>& versions, long long revision)
{
    SongRecord replaced = fixture.song(revision);
    replaced.title = QStringLiteral("Replaced from outside");
    ZoduzeProjectPackageStore()
        .write(ZoduzeProjectV1::make(1, std::nullopt, replaced, versions), fixture.audioRoot(), path)
        .waitForFinished();
    QCoro::waitFor(model.load());
    EXPECT_FALSE(fixture.songWrites().isEmpty());
    EXPECT_EQ(model.song()->title, replaced.title);
    EXPECT_EQ(fixture.storedSong()->revision, revision);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

TEST(SongWorkspaceLoad, ASongWithoutAPackageLoadsFromTheCatalogueAloneAndLeavesTheStoresAlone)
{
    WorkspaceFixture fixture;
    const SongRecord song = fixture.song(4);
    fixture.store(song);
    SongTake take = fixture.take("take");
    fixture.repository->saveTake(take, false).waitForFinished();

    const auto model = fixture.open();

    EXPECT_EQ(model->song(), song);
    ASSERT_EQ(model->takes().size(), 1);
    EXPECT_EQ(model->takes().first().id, take.id);
    EXPECT_EQ(model->saveState(), LocalSaveState::saved(4));
    EXPECT_EQ(model->activeSectionID(), song.document.sections().first().id);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(fixture.packageWrites, 0);
    EXPECT_TRUE(QDir(fixture.audioStore->rootPath()).isEmpty());
    // Without a cloud configuration nothing listens for changes.
    EXPECT_FALSE(SongWorkspaceModelTestAccess::isListeningForChanges(*model));
}

TEST(SongWorkspaceLoad, ADeletedPackageGivesItsSentenceAndPublishesNothing)
{
    WorkspaceFixture fixture;
    const SongRecord song = fixture.song();
    fixture.store(song);
    const QString path = fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, song));
    ASSERT_TRUE(QDir(path).removeRecursively());

    const auto model = fixture.open();

    EXPECT_EQ(model->errorMessage(), unavailable(path));
    EXPECT_EQ(model->song(), std::nullopt);
    EXPECT_EQ(model->saveState(), LocalSaveState::saved(1));
    EXPECT_FALSE(model->isLoading());
}

// The package is the source of truth: its song, at its revision and owned by the writer whatever role it
// recorded, and its takes with their originals brought into the audio store.
TEST(SongWorkspaceLoad, APackageReseedsTheCatalogueAndIsPublishedAsTheWritersOwn)
{
    WorkspaceFixture fixture;
    fixture.store(fixture.song(1));
    SongRecord packaged = fixture.song(7, SongRole::viewer);
    packaged.title = QStringLiteral("Packaged");
    const SongTake take = fixture.take("original audio");
    const Contributor writer = loadedContributor(fixture.songID, QStringLiteral("Ada"));
    fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, packaged, {}, {take}, {writer}));

    const auto model = fixture.open();

    ASSERT_TRUE(model->song().has_value());
    EXPECT_EQ(model->song()->title, QStringLiteral("Packaged"));
    EXPECT_EQ(model->song()->currentRole, SongRole::owner);
    EXPECT_TRUE(model->canEdit());
    EXPECT_EQ(model->saveState(), LocalSaveState::saved(7));
    EXPECT_EQ(fixture.storedSong()->revision, 7);
    EXPECT_EQ(fixture.storedSong()->title, QStringLiteral("Packaged"));
    EXPECT_EQ(model->contributors(), QList<Contributor>{writer});
    ASSERT_EQ(model->takes().size(), 1);
    const QString restored = fixture.audioStore->rootPath() + QLatin1Char('/')
        + model->takes().first().relativeLocalPath;
    EXPECT_EQ(testing::contents(restored), QByteArray("original audio"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

// Opening a song lists its versions without decoding or checking their documents: one is decoded when it is
// read, and one whose stored record no longer holds a document (not one, or not even JSON inside its
// brackets) says so when it is read; the song and the readable versions go on being saved.
TEST(SongWorkspaceLoad, VersionsAreListedWithoutTheirDocumentsUntilOneIsRead)
{
    WorkspaceFixture fixture;
    const ZoduzeSongDocumentV1 document = testing::documentWithLyric(fixture.song(3), QStringLiteral("kept"));
    const QList<SongVersion> versions = testing::namedVersions(fixture.songID, document, QUuid::createUuid(), 3);
    const QString path = registerVersionedPackage(fixture, versions);
    const auto model = fixture.open();
    const auto listed = [&](const SongVersion& version) {
        for (const SongVersion& each : model->versions()) {
            if (each.id == version.id) return each;
        }
        ADD_FAILURE() << "version not listed";
        return SongVersion{};
    };

    ASSERT_EQ(model->versions().size(), 3);
    for (const SongVersion& version : model->versions()) EXPECT_FALSE(version.document.isDecoded());
    EXPECT_EQ(model->versionDocument(listed(versions[0])), document);
    EXPECT_TRUE(listed(versions[0]).document.isDecoded());
    EXPECT_FALSE(listed(versions[1]).document.isDecoded());
    EXPECT_EQ(model->errorMessage(), std::nullopt);

    // Still JSON, and still a version, but its document no longer reads; and one whose document is no JSON.
    LocalStudioRepositoryTestAccess::onConnection(*fixture.repository, [&](SQLite::Database& db) {
        Sql::execute(db,
                     QStringLiteral("UPDATE versions SET payload = CAST(json_set(CAST(payload AS TEXT), "
                                    "'$.document.blocks', 7) AS BLOB) WHERE id = ?"),
                     {versions[1].id});
        Sql::execute(db,
                     QStringLiteral("UPDATE versions SET payload = CAST(replace(CAST(payload AS TEXT), "
                                    "'\"blocks\":', '\"blocks\":,') AS BLOB) WHERE id = ?"),
                     {versions[2].id});
    });
    QCoro::waitFor(model->load());
    ASSERT_EQ(model->versions().size(), 3);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    for (const SongVersion& unreadable : {versions[1], versions[2]}) {
        SCOPED_TRACE(unreadable.name.toStdString());
        model->setErrorMessage(std::nullopt);
        EXPECT_EQ(model->versionDocument(listed(unreadable)), std::nullopt);
        EXPECT_EQ(model->errorMessage(), Json::DecodingError(QString()).message());
    }
    EXPECT_EQ(model->versionDocument(listed(versions[0])), document);

    model->updateSongTitle(QStringLiteral("Saved after the damage"));
    QCoro::waitFor(model->saveImmediately());
    EXPECT_EQ(model->saveState(), LocalSaveState::saved(4));
    const ZoduzeProjectV1 saved = ZoduzeProjectPackageStore().read(path).result();
    EXPECT_EQ(saved.song.title, QStringLiteral("Saved after the damage"));
    EXPECT_TRUE(std::any_of(saved.versions.cbegin(), saved.versions.cend(),
                            [&](const SongVersion& each) { return each == versions[0]; }));
}

TEST(SongWorkspaceLoad, TheSelectedSectionIsKeptMovedToTheFirstOrCleared)
{
    WorkspaceFixture fixture;
    SongRecord song = fixture.song();
    const QList<SongSection> sections = song.document.sections();
    ASSERT_EQ(sections.size(), 2);
    SongRecord withoutSections = song;
    withoutSections.document.blocks.clear();

    struct Row {
        const char* name;
        SongRecord song;
        std::optional<QUuid> selected;
        std::optional<QUuid> expected;
    };
    const Row rows[] = {
        {"kept", song, sections.last().id, sections.last().id},
        {"gone", song, QUuid::createUuid(), sections.first().id},
        {"none", song, std::nullopt, sections.first().id},
        {"no sections", withoutSections, sections.first().id, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fixture.store(row.song);
        const auto model = fixture.open();
        model->setActiveSectionID(row.selected);
        QCoro::waitFor(model->load());
        EXPECT_EQ(model->activeSectionID(), row.expected);
    }
}

TEST(SongWorkspaceLoad, AnOpenSessionPreselectsTheTakesRecordedDuringIt)
{
    WorkspaceFixture fixture;
    SongTake before = fixture.take("before");
    SongTake recorded = fixture.take("recorded");
    SongTake imported = fixture.take("imported");
    before.source = recorded.source = TakeSource::recording;
    imported.source = TakeSource::imported;
    SongwritingSession session;
    session.id = QUuid::createUuid();
    session.startedAt = QDateTime::fromSecsSinceEpoch(1700000050, Qt::UTC);
    session.startingRevision = 1;
    session.startingTakeIDs = {before.id};
    SongRecord song = fixture.song();
    song.songwritingSessions = QList<SongwritingSession>{session};
    fixture.store(song);
    for (const SongTake& take : {before, recorded, imported})
        fixture.repository->saveTake(take, false).waitForFinished();

    const auto model = fixture.open();

    EXPECT_EQ(model->selectedSessionTakeIDs(), QSet<QUuid>{recorded.id});
}

TEST(SongWorkspaceLoad, AFailingReadKeepsTheListsAfterItAsTheyWere)
{
    WorkspaceFixture fixture;
    fixture.store(fixture.song());
    const Contributor first = loadedContributor(fixture.songID, QStringLiteral("Ada"));
    fixture.repository->saveContributor(first, false).waitForFinished();
    const auto model = fixture.open();

    SongRecord renamed = fixture.song(2);
    renamed.title = QStringLiteral("Renamed");
    fixture.store(renamed);
    const SongTake take = fixture.take("new take");
    fixture.repository->saveTake(take, false).waitForFinished();
    fixture.repository->saveContributor(loadedContributor(fixture.songID, QStringLiteral("Bo")), false)
        .waitForFinished();
    LocalStudioRepositoryTestAccess::onConnection(*fixture.repository,
                                                  [](SQLite::Database& db) { db.exec("DROP TABLE versions"); });

    QCoro::waitFor(model->load());

    EXPECT_EQ(model->song()->title, QStringLiteral("Renamed"));
    ASSERT_EQ(model->takes().size(), 1);
    EXPECT_EQ(model->takes().first().id, take.id);
    EXPECT_EQ(model->contributors(), QList<Contributor>{first});
    EXPECT_TRUE(model->errorMessage().has_value());
    EXPECT_FALSE(model->isLoading());
}

// A package of another song at the registered path would be cached as this song, and this song's next save
// would write over it.
TEST(SongWorkspaceLoad, AnotherSongsPackageAtTheRegisteredPathIsRefused)
{
    WorkspaceFixture fixture;
    const SongRecord song = fixture.song(3);
    fixture.store(song);
    SongRecord other = fixture.song(9);
    other.id = QUuid::createUuid();
    other.title = QStringLiteral("Someone else's");
    const QString path = fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, other));
    fixture.recordSongWrites();

    const auto model = fixture.open();

    EXPECT_EQ(model->errorMessage(), unavailable(path));
    EXPECT_EQ(model->song(), std::nullopt);
    EXPECT_EQ(fixture.songWrites(), QList<long long>{});
    EXPECT_EQ(fixture.storedSong(), song);
    EXPECT_EQ(fixture.repository->song(other.id).result(), std::nullopt);
}

// A package still as the catalogue took it in is not read and cached again by the next load; one that
// changed since is, however the catalogue remembered it.
TEST(SongWorkspaceLoad, AnUnchangedPackageIsNotTakenInAgainButAChangedOneIs)
{
    WorkspaceFixture fixture;
    const QList<SongVersion> versions = testing::namedVersions(fixture.songID, ZoduzeSongDocumentV1::blank(),
                                                               QUuid::createUuid(), 5);
    const QString path = registerVersionedPackage(fixture, versions);
    QTest::qWait(150);  // long enough after the write that its stamp can be trusted
    const auto model = fixture.open();
    ASSERT_EQ(fixture.storedSong()->revision, 3);
    fixture.recordSongWrites();

    QCoro::waitFor(model->load());
    EXPECT_EQ(fixture.songWrites(), QList<long long>{});
    EXPECT_EQ(model->versions().size(), versions.size());

    expectAPackageReplacedFromOutsideTakenIn(fixture, *model, path, versions, 5);
}

// The window's own save leaves the catalogue holding what the package holds, with the package's stamp: the
// next load, however soon after the save, reads only the mark, while a package replaced since is read again.
TEST(SongWorkspaceLoad, AfterTheWindowsOwnSaveTheNextLoadTakesNothingInAgain)
{
    WorkspaceFixture fixture;
    const QList<SongVersion> versions = testing::namedVersions(fixture.songID, ZoduzeSongDocumentV1::blank(),
                                                               QUuid::createUuid(), 3);
    const QString path = registerVersionedPackage(fixture, versions);
    const auto model = fixture.open();
    model->updateSongTitle(QStringLiteral("Saved by the window"));
    QCoro::waitFor(model->saveImmediately());
    ASSERT_EQ(model->saveState(), LocalSaveState::saved(4));
    fixture.recordSongWrites();

    QCoro::waitFor(model->load());
    EXPECT_EQ(fixture.songWrites(), QList<long long>{});
    EXPECT_EQ(model->song()->title, QStringLiteral("Saved by the window"));
    EXPECT_EQ(model->versions().size(), versions.size());

    expectAPackageReplacedFromOutsideTakenIn(fixture, *model, path, versions, 6);
}

}  // namespace
}  // namespace zoduze
