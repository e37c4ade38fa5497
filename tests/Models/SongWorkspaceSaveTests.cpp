#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioSyncEngine.h"

#include "common/InMemoryStudioRemoteAPI.h"
#include "common/StudioTestFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

namespace zoduze {
namespace {

using testing::documentWithLyric;
using testing::firstLyric;
using testing::runFor;
using testing::waitUntil;
using testing::WorkspaceFixture;

bool isSaved(const SongWorkspaceModel& model)
{
    return model.saveState().kind == LocalSaveState::Kind::saved;
}

// A song with a registered package, opened.
struct SavedPackagedSong {
    WorkspaceFixture fixture;
    QString path;
    std::unique_ptr<SongWorkspaceModel> model;

    explicit SavedPackagedSong(long long revision = 1)
    {
        const SongRecord song = fixture.song(revision);
        fixture.store(song);
        path = fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, song, {}, {fixture.take("original")}));
        model = fixture.open();
        fixture.recordSongWrites();
    }

    ZoduzeProjectV1 package() { return fixture.projectStore->read(path).result(); }
};

TEST(SongWorkspaceSave, ABurstOfEditsIsOneSaveAtTheNextRevision)
{
    SavedPackagedSong song;
    auto& model = *song.model;
    for (const char* lyric : {"one", "two", "three"}) {
        model.updateDocument(documentWithLyric(*model.song(), QString::fromUtf8(lyric)));
        EXPECT_EQ(model.saveState(), LocalSaveState::unsaved());
        runFor(20);
    }
    ASSERT_TRUE(waitUntil([&] { return isSaved(model); }));

    EXPECT_EQ(model.saveState(), LocalSaveState::saved(2));
    EXPECT_EQ(model.song()->revision, 2);
    EXPECT_EQ(song.fixture.packageWrites, 1);
    EXPECT_EQ(song.fixture.songWrites(), QList<long long>{2});
    const ZoduzeProjectV1 written = song.package();
    EXPECT_EQ(written.song, *model.song());
    EXPECT_EQ(firstLyric(written.song), QStringLiteral("three"));
    // The catalogue keeps the song as the package coded it: its row decodes to the very song, found by its new words.
    EXPECT_EQ(song.fixture.storedSong(), written.song);
    SongLibraryQuery search;
    search.filter = SongLibraryFilter::all();
    search.search = QStringLiteral("three");
    EXPECT_EQ(song.fixture.repository->listSongs(search).result().size(), 1);
    ASSERT_EQ(written.takes.size(), 1);
    EXPECT_EQ(written.takes.first().id, model.takes().first().id);
}

TEST(SongWorkspaceSave, ASongWithoutAPackageIsSavedInTheCatalogueOnly)
{
    WorkspaceFixture fixture;
    fixture.store(fixture.song(5));
    const auto model = fixture.open();
    fixture.recordSongWrites();

    model->updateDocument(documentWithLyric(*model->song(), QStringLiteral("catalogue only")));
    ASSERT_TRUE(waitUntil([&] { return isSaved(*model); }));

    EXPECT_EQ(model->saveState(), LocalSaveState::saved(6));
    EXPECT_EQ(fixture.songWrites(), QList<long long>{6});
    EXPECT_EQ(fixture.packageWrites, 0);
    EXPECT_EQ(firstLyric(*fixture.storedSong()), QStringLiteral("catalogue only"));
}

// A failed package write leaves the revision alone and shows only in the save state; the catalogue keeps the
// window's text at the revision last written, so that the next start brings it back. Saving at once retries,
// writing the same revision, and has nothing to do once saved.
TEST(SongWorkspaceSave, AFailedPackageWriteIsRetriedAtTheSameRevision)
{
    SavedPackagedSong song;
    auto& model = *song.model;
    const ZoduzeProjectPackageError failure = ZoduzeProjectPackageError::coordinationFailed(
        QStringLiteral("disk full"));
    song.fixture.onPackageWrite = [failure](ZoduzeProjectWriteCheckpoint point) {
        if (point == ZoduzeProjectWriteCheckpoint::stagedAndValidated) throw failure;
    };

    model.updateDocument(documentWithLyric(*model.song(), QStringLiteral("kept")));
    ASSERT_TRUE(waitUntil([&] { return model.saveState().kind == LocalSaveState::Kind::failed; }));
    EXPECT_EQ(model.saveState(),
              LocalSaveState::failed(failure.message()
                                     + " Your latest text is kept in the library until it can be saved there."));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(model.song()->revision, 1);
    EXPECT_EQ(firstLyric(*model.song()), QStringLiteral("kept"));
    EXPECT_EQ(song.fixture.storedSong()->revision, 1);
    EXPECT_EQ(firstLyric(*song.fixture.storedSong()), QStringLiteral("kept"));
    EXPECT_TRUE(model.keepsEveryEdit());
    EXPECT_EQ(song.package().song.revision, 1);

    song.fixture.onPackageWrite = nullptr;
    QCoro::waitFor(model.saveImmediately());
    EXPECT_EQ(model.saveState(), LocalSaveState::saved(2));
    EXPECT_EQ(song.fixture.songWrites(), (QList<long long>{1, 2}));
    EXPECT_EQ(firstLyric(song.package().song), QStringLiteral("kept"));

    QCoro::waitFor(model.saveImmediately());
    EXPECT_EQ(song.fixture.packageWrites, 1);
    EXPECT_EQ(song.fixture.songWrites(), (QList<long long>{1, 2}));
}

// The catalogue's keep of a failed save covers the edits typed before it, not those typed after: a window closing
// then saves first, and the catalogue ends up holding the later text.
TEST(SongWorkspaceSave, AnEarlierKeepInTheCatalogueDoesNotCoverLaterEdits)
{
    SavedPackagedSong song;
    auto& model = *song.model;
    // The package no longer reads: every save of it fails.
    testing::writeFile(song.path + QStringLiteral("/song.json"), "{\"id\":");

    model.updateDocument(documentWithLyric(*model.song(), QStringLiteral("first typing")));
    ASSERT_TRUE(waitUntil([&] { return model.isIdle() && model.saveState().kind == LocalSaveState::Kind::failed; }));
    ASSERT_EQ(firstLyric(*song.fixture.storedSong()), QStringLiteral("first typing"));
    EXPECT_TRUE(model.keepsEveryEdit());

    model.updateDocument(documentWithLyric(*model.song(), QStringLiteral("second typing")));
    EXPECT_FALSE(model.keepsEveryEdit()) << "the catalogue holds the first typing only";
    // What closing the window does when not every edit is kept.
    EXPECT_FALSE(QCoro::waitFor(model.saveImmediately()));
    EXPECT_EQ(firstLyric(*song.fixture.storedSong()), QStringLiteral("second typing"));
    EXPECT_TRUE(model.keepsEveryEdit());
}

TEST(SongWorkspaceSave, AViewersEditChangesNothing)
{
    WorkspaceFixture fixture;
    fixture.store(fixture.song(1, SongRole::viewer));
    const auto model = fixture.open();
    fixture.recordSongWrites();
    const SongRecord before = *model->song();
    ASSERT_FALSE(model->canEdit());

    model->updateDocument(documentWithLyric(before, QStringLiteral("not mine")));
    model->updateSongTitle(QStringLiteral("Not mine"));
    runFor(150);

    EXPECT_EQ(model->song(), before);
    EXPECT_EQ(model->saveState(), LocalSaveState::saved(1));
    EXPECT_EQ(fixture.songWrites(), QList<long long>{});
}

TEST(SongWorkspaceSave, ASyncFollowsASaveOnlyWithAnEngine)
{
    for (const bool withEngine : {false, true}) {
        SCOPED_TRACE(withEngine);
        WorkspaceFixture fixture;
        fixture.store(fixture.song());
        std::shared_ptr<StudioSyncEngine> engine;
        if (withEngine)
            engine = std::make_shared<StudioSyncEngine>(fixture.repository,
                                                        std::make_shared<testing::InMemoryStudioRemoteAPI>(),
                                                        fixture.audioStore->rootPath());
        const auto model = fixture.open(engine);
        model->updateDocument(documentWithLyric(*model->song(), QStringLiteral("synced?")));
        QCoro::waitFor(model->saveImmediately());
        EXPECT_EQ(model->saveState(), LocalSaveState::saved(2));
        EXPECT_EQ(SongWorkspaceModelTestAccess::isSyncScheduled(*model), withEngine);
    }
}

TEST(SongWorkspaceSave, TitlesAreFittedToWhatTheCatalogueKeeps)
{
    const QString accentedE = QStringLiteral("e\u0301");
    struct Row {
        const char* name;
        QString entered;
        QString stored;
    };
    const Row rows[] = {
        {"empty", QString(), QStringLiteral("Untitled song")},
        // No sheet could show a title of white space alone.
        {"white space only", QStringLiteral(" \t\u3000 "), QStringLiteral("Untitled song")},
        {"untrimmed", QStringLiteral("  Blue  "), QStringLiteral("  Blue  ")},
        {"200 characters", QString(200, QLatin1Char('a')), QString(180, QLatin1Char('a'))},
        // 180 characters of two code points each: cut until at most 180 code points remain.
        {"decomposed accents", accentedE.repeated(180), accentedE.repeated(90)},
    };
    WorkspaceFixture fixture;
    fixture.store(fixture.song());
    const auto model = fixture.open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        model->updateSongTitle(row.entered);
        EXPECT_EQ(model->song()->title, row.stored);
        QCoro::waitFor(model->saveImmediately());
        EXPECT_TRUE(isSaved(*model));
        EXPECT_EQ(fixture.storedSong()->title, row.stored);
    }
}

// A caller learns from saving at once whether the song was written, without reading the save state: a refused
// write, a write that goes through, and a save with nothing left to write.
TEST(SongWorkspaceSave, SavingAtOnceSaysWhetherTheSongWasWritten)
{
    SavedPackagedSong song;
    auto& model = *song.model;
    song.fixture.onPackageWrite = [](ZoduzeProjectWriteCheckpoint point) {
        if (point == ZoduzeProjectWriteCheckpoint::stagedAndValidated)
            throw ZoduzeProjectPackageError::coordinationFailed(QStringLiteral("disk full"));
    };
    model.updateDocument(documentWithLyric(*model.song(), QStringLiteral("kept")));
    EXPECT_FALSE(QCoro::waitFor(model.saveImmediately()));

    song.fixture.onPackageWrite = nullptr;
    EXPECT_TRUE(QCoro::waitFor(model.saveImmediately()));
    EXPECT_EQ(model.saveState(), LocalSaveState::saved(2));
    EXPECT_TRUE(QCoro::waitFor(model.saveImmediately())) << "nothing left to write";
}

TEST(SongWorkspaceSave, TheLargestRevisionIsNotSaved)
{
    constexpr long long largest = std::numeric_limits<long long>::max();
    SavedPackagedSong song(largest);
    auto& model = *song.model;
    ASSERT_EQ(model.saveState(), LocalSaveState::saved(largest));

    model.updateDocument(documentWithLyric(*model.song(), QStringLiteral("one more")));
    QCoro::waitFor(model.saveImmediately());

    EXPECT_EQ(model.saveState(),
              LocalSaveState::failed(
                  QStringLiteral("This song has reached the highest revision number and cannot be saved.")));
    EXPECT_EQ(model.song()->revision, largest);
    EXPECT_EQ(song.fixture.packageWrites, 0);
    EXPECT_EQ(song.fixture.songWrites(), QList<long long>{});
}

// A song kept in a package is opened, edited and left; both the package and the catalogue then hold the
// edit at the next revision, and the package still carries the take's original.
TEST(SongWorkspaceSave, AnEditIsInThePackageAndTheCatalogueWhenTheSongIsLeft)
{
    SavedPackagedSong song;
    auto& model = *song.model;

    model.updateDocument(documentWithLyric(*model.song(), QStringLiteral("left behind")));
    QCoro::waitFor(model.saveImmediately());

    const ZoduzeProjectV1 package = song.package();
    EXPECT_EQ(package.song.revision, 2);
    EXPECT_EQ(firstLyric(package.song), QStringLiteral("left behind"));
    ASSERT_EQ(package.takes.size(), 1);
    const std::optional<SongRecord> stored = song.fixture.storedSong();
    EXPECT_EQ(stored->revision, 2);
    EXPECT_EQ(firstLyric(*stored), QStringLiteral("left behind"));
}

}  // namespace
}  // namespace zoduze

namespace zoduze {

// Two song windows typed in in turn: each letter's save codes the one line it changed and knows its song's package
// by the files it wrote last, however recently the other song was saved.
TEST(SongWorkspaceSave, TwoWindowsTypedInInTurnEachCodeOneLine)
{
    std::atomic<int> sections = 0, lines = 0, placeReads = 0;
    testing::StudioTestFixture fixture;
    fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
        environment.projectStagingObserver = [&](StagingStep step) {
            sections += step == StagingStep::sectionCoded;
            lines += step == StagingStep::lineCoded;
            placeReads += step == StagingStep::placeRead;
        };
    };
    fixture.loadedAppModel();
    QList<std::shared_ptr<SongWorkspaceModel>> windows;
    for (const char* title : {"Harbour", "Lanterns"}) {
        const SongRecord song = testing::StudioTestFixture::makeSong(QString::fromUtf8(title));
        fixture.writeSongPackage(song);
        windows.append(fixture.workspaceModel(song.id));
        ASSERT_TRUE(fixture.waitFor([&] { return !windows.last()->isLoading() && windows.last()->song(); }));
    }
    const auto typeAndSave = [&](SongWorkspaceModel& window, const QString& letter) {
        window.updateDocument(documentWithLyric(*window.song(), firstLyric(*window.song()) + letter));
        return fixture.waitFor([&] { return window.isIdle() && isSaved(window); });
    };
    for (const std::shared_ptr<SongWorkspaceModel>& window : windows) ASSERT_TRUE(typeAndSave(*window, "a"));
    for (int round = 0; round < 2; ++round) {
        for (const std::shared_ptr<SongWorkspaceModel>& window : windows) {
            SCOPED_TRACE(window->song()->title.toStdString());
            sections = lines = placeReads = 0;
            ASSERT_TRUE(typeAndSave(*window, "b"));
            EXPECT_EQ(sections, 1);
            EXPECT_EQ(lines, 1);
            EXPECT_EQ(placeReads, 0);
        }
    }
}

}  // namespace zoduze
