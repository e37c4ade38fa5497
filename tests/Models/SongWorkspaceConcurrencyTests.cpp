#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include <QMetaObject>

#include <gtest/gtest.h>

#include <atomic>

namespace zoduze {
namespace {

using testing::documentWithLyric;
using testing::firstLyric;
using testing::waitUntil;
using testing::WorkspaceFixture;

// A song with a registered package, opened, whose first package write runs `duringWrite` on the main thread
// while the package is being written.
struct SongBeingWritten {
    WorkspaceFixture fixture;
    QString path;
    std::unique_ptr<SongWorkspaceModel> model;
    std::function<void()> duringWrite;
    std::atomic<bool> interrupted = false;

    SongBeingWritten()
    {
        const SongRecord song = fixture.song();
        fixture.store(song);
        path = fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, song));
        model = fixture.open();
        fixture.recordSongWrites();
        fixture.onPackageWrite = [this](ZoduzeProjectWriteCheckpoint point) {
            if (point != ZoduzeProjectWriteCheckpoint::stagedAndValidated || interrupted.exchange(true)) return;
            QMetaObject::invokeMethod(
                model.get(), [this] { duringWrite(); }, Qt::BlockingQueuedConnection);
        };
    }

    void edit(const QString& lyric) { model->updateDocument(documentWithLyric(*model->song(), lyric)); }
    ZoduzeProjectV1 package() { return fixture.projectStore->read(path).result(); }
};

TEST(SongWorkspaceConcurrency, AnEditDuringASaveIsSavedNextAtTheRevisionAfter)
{
    SongBeingWritten song;
    song.duringWrite = [&] { song.edit(QStringLiteral("second")); };

    song.edit(QStringLiteral("first"));
    ASSERT_TRUE(waitUntil([&] { return song.model->saveState() == LocalSaveState::saved(3); }));

    EXPECT_EQ(firstLyric(*song.model->song()), QStringLiteral("second"));
    EXPECT_EQ(song.fixture.songWrites(), (QList<long long>{2, 3}));
    EXPECT_EQ(song.fixture.packageWrites, 2);
    const ZoduzeProjectV1 package = song.package();
    EXPECT_EQ(package.song.revision, 3);
    EXPECT_EQ(firstLyric(package.song), QStringLiteral("second"));
}

TEST(SongWorkspaceConcurrency, SavingAtOnceDuringASaveWritesBothEdits)
{
    SongBeingWritten song;
    std::optional<QCoro::Task<bool>> savedAtOnce;
    song.duringWrite = [&] {
        song.edit(QStringLiteral("second"));
        savedAtOnce.emplace(song.model->saveImmediately());
    };

    song.edit(QStringLiteral("first"));
    ASSERT_TRUE(waitUntil([&] { return savedAtOnce.has_value(); }));
    QCoro::waitFor(*savedAtOnce);

    EXPECT_EQ(song.model->saveState(), LocalSaveState::saved(3));
    EXPECT_EQ(song.model->song()->revision, 3);
    EXPECT_EQ(firstLyric(song.package().song), QStringLiteral("second"));
    EXPECT_EQ(song.fixture.songWrites(), (QList<long long>{2, 3}));
    // The save that the second edit scheduled finds nothing left to write.
    testing::runFor(150);
    EXPECT_EQ(song.fixture.packageWrites, 2);
}

// A load first writes the edit it finds; when that fails, the edit stays in memory with the failure shown,
// and only the lists are refreshed.
TEST(SongWorkspaceConcurrency, ALoadKeepsAnUnsavedEdit)
{
    for (const bool saveFails : {false, true}) {
        SCOPED_TRACE(saveFails);
        WorkspaceFixture fixture;
        fixture.store(fixture.song());
        fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, fixture.song()));
        const auto model = fixture.open();
        const ZoduzeProjectPackageError failure = ZoduzeProjectPackageError::coordinationFailed(QStringLiteral("gone"));
        if (saveFails) fixture.onPackageWrite = [failure](ZoduzeProjectWriteCheckpoint) { throw failure; };
        const Contributor added{QUuid::createUuid(), fixture.songID, std::nullopt, QStringLiteral("Ada"), std::nullopt,
                                std::nullopt,        std::nullopt,   std::nullopt, std::nullopt};
        fixture.repository->saveContributor(added, false).waitForFinished();

        model->updateDocument(documentWithLyric(*model->song(), QStringLiteral("unsaved")));
        QCoro::waitFor(model->load());

        EXPECT_EQ(firstLyric(*model->song()), QStringLiteral("unsaved"));
        EXPECT_EQ(model->contributors(), QList<Contributor>{added});
        if (saveFails) {
            EXPECT_EQ(model->saveState().kind, LocalSaveState::Kind::failed);
            EXPECT_TRUE(model->saveState().message.startsWith(failure.message()))
                << model->saveState().message.toStdString();
            EXPECT_EQ(model->song()->revision, 1);
        } else {
            EXPECT_EQ(model->saveState(), LocalSaveState::saved(2));
            EXPECT_EQ(firstLyric(*fixture.storedSong()), QStringLiteral("unsaved"));
        }
    }
}

// Each load re-seeds the catalogue from the package and remembers the package's stamp once more (the
// catalogue here never keeps it, which would spare a load the re-seed); a load asked for while another waits
// for its turn shares that one, and the workspace reports loading until the last one ends.
TEST(SongWorkspaceConcurrency, ALoadAskedForWhileAnotherWaitsJoinsIt)
{
    WorkspaceFixture fixture;
    fixture.store(fixture.song());
    fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, fixture.song()));
    LocalStudioRepositoryTestAccess::onConnection(*fixture.repository, [](SQLite::Database& db) {
        db.exec("CREATE TEMP TABLE reseeds(n INTEGER)");
        db.exec("CREATE TEMP TRIGGER forget_stamp AFTER UPDATE OF package_stamp ON project_locations "
                "WHEN NEW.package_stamp IS NOT NULL BEGIN INSERT INTO reseeds VALUES (1); "
                "UPDATE project_locations SET package_stamp = NULL WHERE song_id = NEW.song_id; END");
    });
    const auto reseeds = [&] {
        long long count = 0;
        LocalStudioRepositoryTestAccess::onConnection(*fixture.repository, [&](SQLite::Database& db) {
            count = db.execAndGet("SELECT count(*) FROM reseeds").getInt64();
        });
        return count;
    };
    QList<bool> loadingSeen;

    const auto model = fixture.make();  // its first load has begun
    QObject::connect(model.get(), &SongWorkspaceModel::isLoadingChanged, model.get(),
                     [&] { loadingSeen.append(model->isLoading()); });
    QCoro::Task<> waiting = model->load();
    QCoro::Task<> joining = model->load();
    QCoro::waitFor(joining);
    EXPECT_TRUE(waiting.isReady());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(loadingSeen, QList<bool>{false});
    EXPECT_EQ(reseeds(), 2);
}

}  // namespace
}  // namespace zoduze
