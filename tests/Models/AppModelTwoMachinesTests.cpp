// A song saved on two machines: a copy that the other machine wrote from an earlier state, delivered into this
// machine's package or beside it, never replaces the text this machine saved, whatever its revision and clock.
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/StudioTestFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

namespace zoduze {
namespace {

using testing::documentWithLyric;
using testing::firstLyric;
using testing::StudioTestFixture;

// A song open in this machine's window, its package also on another machine as it was when the window opened.
struct SongOnTwoMachines {
    StudioTestFixture fixture;
    SongRecord song;
    QString path;
    QString otherMachine;
    std::shared_ptr<SongWorkspaceModel> workspace;
    // Run on the package store's thread when the next package write, once armed, has staged and verified the new
    // package and not yet put it in place.
    std::function<void()> duringWrite;
    std::atomic<bool> armed = false;

    SongOnTwoMachines()
    {
        fixture.adjustEnvironment = [this](StudioAppModel::Environment& environment) {
            environment.projectWriteCheckpoint = [this](ZoduzeProjectWriteCheckpoint point) {
                if (point == ZoduzeProjectWriteCheckpoint::stagedAndValidated && armed.exchange(false)) duringWrite();
            };
        };
        fixture.loadedAppModel();
        song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
        song.revision = 2;
        song.document = documentWithLyric(song.document, QStringLiteral("the tide came in"));
        path = fixture.writeSongPackage(song);
        workspace = fixture.workspaceModel(song.id);
        EXPECT_TRUE(fixture.waitFor([&] { return !workspace->isLoading() && workspace->song(); }));
        otherMachine = fixture.home.filePath(QStringLiteral("Other machine/Harbour.vtr"));
        QDir().mkpath(QFileInfo(otherMachine).path());
        EXPECT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), path, otherMachine}), 0);
    }

    StudioAppModel& model() { return fixture.appModel(); }

    // The other machine's own save of its copy, going on from what it last read there.
    void saveOnOtherMachine(const std::function<void(ZoduzeProjectV1&)>& edit)
    {
        ZoduzeProjectPackageStore store;
        ZoduzeMarkedProject read = store.readMarked(otherMachine, song.id).result();
        edit(read.project);
        store.writeMarked(read.project, std::nullopt, otherMachine, read.mark).waitForFinished();
    }

    // The folder sync puts the other machine's copy at `at`, in place of whatever was there.
    void deliverTo(const QString& at)
    {
        QDir(at).removeRecursively();
        QDir().mkpath(QFileInfo(at).path());
        ASSERT_EQ(std::rename(QFile::encodeName(otherMachine).constData(), QFile::encodeName(at).constData()), 0);
    }

    bool settledSaved()
    {
        return fixture.waitFor(
            [&] { return workspace->isIdle() && workspace->saveState().kind == LocalSaveState::Kind::saved; });
    }
};

}  // namespace

TEST(AppModelTwoMachines, ACopyWrittenApartIsMergedWithTheWindowsSavedTextWhateverItsRevisionAndClock)
{
    enum class Route { openProject, reread, locateMoved };
    struct Row {
        const char* name;
        int windowSaves;  // from revision 2
        long long otherRevision;
        bool otherClockAhead;
        bool windowRetitles;
        Route route;
    };
    const Row rows[] = {
        {"a higher revision, opened over the package", 1, 7, false, false, Route::openProject},
        {"the same revision, read again by the window", 1, 3, false, false, Route::reread},
        {"a lower revision, located after the package moved", 3, 3, false, false, Route::locateMoved},
        {"a lower revision from a clock running a day ahead, located", 3, 3, true, false, Route::locateMoved},
        {"the title changed on both machines", 1, 4, false, true, Route::openProject},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SongOnTwoMachines setup;
        const auto& workspace = setup.workspace;
        for (int save = 1; save <= row.windowSaves; ++save) {
            if (row.windowRetitles) workspace->updateSongTitle(QStringLiteral("Harbour (this machine)"));
            workspace->updateDocument(
                documentWithLyric(*workspace->song(), QStringLiteral("this machine's line %1").arg(save)));
            ASSERT_TRUE(setup.settledSaved());
        }
        const QString typed = firstLyric(*workspace->song());
        ASSERT_EQ(workspace->song()->revision, 2 + row.windowSaves);

        setup.saveOnOtherMachine([&](ZoduzeProjectV1& project) {
            SongRecord& theirs = project.song;
            theirs.revision = row.otherRevision;
            theirs.title = QStringLiteral("Harbour (other machine)");
            theirs.document = documentWithLyric(theirs, QStringLiteral("the other machine's line"));
            if (row.otherClockAhead) theirs.updatedAt = QDateTime::currentDateTimeUtc().addDays(1);
        });
        StudioAppModel& model = setup.model();
        QString packagePath = setup.path;
        switch (row.route) {
        case Route::openProject:
            setup.deliverTo(setup.path);
            ASSERT_EQ(StudioTestFixture::run(model.openProject(setup.path)), setup.song.id);
            break;
        case Route::reread:
            setup.deliverTo(setup.path);
            StudioTestFixture::run(workspace->load());
            break;
        case Route::locateMoved:
            packagePath = setup.fixture.home.filePath(QStringLiteral("Moved/Harbour.vtr"));
            QDir(setup.path).removeRecursively();
            setup.deliverTo(packagePath);
            ASSERT_TRUE(StudioTestFixture::run(model.locateProject(setup.song.id, packagePath)));
            break;
        }
        ASSERT_TRUE(setup.settledSaved()) << model.errorMessage().value_or("").toStdString();

        // Both machines' changes are in the package: the line changed on both as this machine has it, with the
        // other machine's kept in a draft to choose from; the title only the other machine changed as it has it.
        const SongRecord written = TestAccess::projectStore(model)->read(packagePath).result().song;
        EXPECT_EQ(*workspace->song(), written);
        EXPECT_EQ(firstLyric(written), typed);
        EXPECT_GT(written.revision, std::max<long long>(row.otherRevision, 2 + row.windowSaves));
        EXPECT_EQ(written.title,
                  row.windowRetitles ? QStringLiteral("Harbour (this machine)")
                                     : QStringLiteral("Harbour (other machine)"));
        ASSERT_EQ(workspace->conflicts().size(), 1);
        const ConflictDraft draft = workspace->conflicts().front();
        EXPECT_EQ(firstLyric(draft.remoteDocument), QStringLiteral("the other machine's line"));
        EXPECT_EQ(firstLyric(draft.localDocument), typed);
        if (row.windowRetitles) {
            const std::optional<MergeConflict> title = SongWorkspaceModel::titleConflict(draft);
            ASSERT_TRUE(title);
            EXPECT_EQ(title->remoteText, QStringLiteral("Harbour (other machine)"));
        }
    }
}

// The usual way: the other machine went on from this machine's last save, so its copy is taken as it is, even at a
// lower revision (a machine may count revisions its own way); and the window's next save goes on from it.
TEST(AppModelTwoMachines, ACopyMadeFromTheWindowsLastSaveIsTakenWhole)
{
    SongOnTwoMachines setup;
    const auto& workspace = setup.workspace;
    setup.saveOnOtherMachine([](ZoduzeProjectV1& project) {
        SongRecord& theirs = project.song;
        theirs.revision = 1;
        theirs.document = documentWithLyric(theirs, QStringLiteral("the other machine's line"));
    });
    setup.deliverTo(setup.path);
    StudioTestFixture::run(workspace->load());
    ASSERT_TRUE(setup.settledSaved());
    EXPECT_EQ(firstLyric(*workspace->song()), QStringLiteral("the other machine's line"));
    EXPECT_TRUE(workspace->conflicts().isEmpty());

    workspace->updateSongTitle(QStringLiteral("Harbour, again"));
    ASSERT_TRUE(setup.settledSaved());
    const SongRecord written = TestAccess::projectStore(setup.model())->read(setup.path).result().song;
    EXPECT_EQ(firstLyric(written), QStringLiteral("the other machine's line"));
    EXPECT_EQ(written.title, QStringLiteral("Harbour, again"));
}

// With the song's window closed, the catalogue holds this machine's last save; locating the moved package, now the
// other machine's copy, tells which side went on from which by their saves, not by whose clock is ahead.
TEST(AppModelTwoMachines, LocatingACopyWrittenApartAfterTheWindowClosedKeepsThisMachinesTextWhateverTheClocks)
{
    for (const int clockDays : {1, -1}) {
        SCOPED_TRACE(clockDays > 0 ? "the other machine's clock runs ahead" : "the other machine's clock runs behind");
        SongOnTwoMachines setup;
        StudioAppModel& model = setup.model();
        const QUuid songID = setup.song.id;
        setup.workspace->updateDocument(
            documentWithLyric(*setup.workspace->song(), QStringLiteral("this machine's line")));
        ASSERT_TRUE(setup.settledSaved());
        setup.workspace.reset();  // the song's window closes

        setup.saveOnOtherMachine([&](ZoduzeProjectV1& project) {
            SongRecord& theirs = project.song;
            theirs.revision = 3;
            theirs.document = documentWithLyric(theirs, QStringLiteral("the other machine's line"));
            theirs.updatedAt = QDateTime::currentDateTimeUtc().addDays(clockDays);
        });
        const QString moved = setup.fixture.home.filePath(QStringLiteral("Moved/Harbour.vtr"));
        QDir(setup.path).removeRecursively();
        setup.deliverTo(moved);
        ASSERT_TRUE(StudioTestFixture::run(model.locateProject(songID, moved)))
            << model.errorMessage().value_or("").toStdString();

        const SongRecord written = TestAccess::projectStore(model)->read(moved).result().song;
        EXPECT_EQ(firstLyric(*TestAccess::repository(model)->song(songID).result()), firstLyric(written));
        const QList<ConflictDraft> drafts = TestAccess::repository(model)->conflicts(songID).result();
        ASSERT_EQ(drafts.size(), 1) << "neither side's line is dropped";
        const QSet<QString> lines{firstLyric(drafts.front().localDocument), firstLyric(drafts.front().remoteDocument)};
        EXPECT_EQ(lines,
                  QSet<QString>({QStringLiteral("this machine's line"), QStringLiteral("the other machine's line")}));
        EXPECT_TRUE(lines.contains(firstLyric(written)));
    }
}

// A version saved on each machine: both are in the package after the merge, and in the window's list.
TEST(AppModelTwoMachines, AVersionSavedOnEachMachineIsKeptBoth)
{
    SongOnTwoMachines setup;
    const auto& workspace = setup.workspace;
    ASSERT_TRUE(
        StudioTestFixture::run(workspace->createVersion(QStringLiteral("This machine's demo"), std::nullopt, {})));
    ASSERT_TRUE(setup.settledSaved());
    setup.saveOnOtherMachine([&](ZoduzeProjectV1& project) {
        project.song.revision = 4;
        project.versions.append(SongVersion{Text::newUuid(),
                                            project.song.id,
                                            QStringLiteral("Other machine's demo"),
                                            std::nullopt,
                                            3,
                                            SongVersionDocument(project.song.document),
                                            {},
                                            project.song.ownerID,
                                            QDateTime::currentDateTimeUtc()});
    });
    setup.deliverTo(setup.path);
    StudioTestFixture::run(workspace->load());
    ASSERT_TRUE(setup.settledSaved());

    QStringList inPackage;
    for (const SongVersion& version : TestAccess::projectStore(setup.model())->read(setup.path).result().versions)
        inPackage.append(version.name);
    inPackage.sort();
    EXPECT_EQ(inPackage, QStringList({"Other machine's demo", "This machine's demo"}));
    EXPECT_EQ(workspace->versions().size(), 2);
}

// The other machine's copy, one save ahead of this machine's package, lands in the package's place while the
// window's save is staged, after the save checked the place: the copy is not removed, and the window's typed line is
// carried onto it and saved there.
TEST(AppModelTwoMachines, ACopyLandingWhileTheWindowsSaveIsStagedIsKeptAndTheTypedLineCarriedOntoIt)
{
    SongOnTwoMachines setup;
    const auto& workspace = setup.workspace;
    setup.saveOnOtherMachine([](ZoduzeProjectV1& project) {
        project.song.revision = 3;
        project.song.title = QStringLiteral("Harbour (other machine)");
    });
    setup.duringWrite = [&] {
        QDir(setup.path).removeRecursively();
        QDir().rename(setup.otherMachine, setup.path);
    };
    setup.armed = true;
    workspace->updateDocument(documentWithLyric(*workspace->song(), QStringLiteral("typed while it landed")));
    ASSERT_TRUE(setup.settledSaved());
    ASSERT_FALSE(setup.armed) << "the copy landed during the save";

    const SongRecord written = TestAccess::projectStore(setup.model())->read(setup.path).result().song;
    EXPECT_EQ(written.title, QStringLiteral("Harbour (other machine)")) << "the copy was written over";
    EXPECT_EQ(firstLyric(written), QStringLiteral("typed while it landed"));
    EXPECT_EQ(written.revision, 4);
    EXPECT_EQ(*workspace->song(), written);
    EXPECT_EQ(QDir(QFileInfo(setup.path).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QFileInfo(setup.path).fileName()}));
}

}  // namespace zoduze

namespace zoduze {

// Two machines, each with the song open, type on the same line. The conflict one finds goes into the song's package
// with its save: the other takes that save whole (it went on from its own) and shows the same draft; the draft
// resolved there goes back with the next save, and the first machine sees it resolved.
TEST(AppModelTwoMachines, AConflictTravelsWithThePackageAndSoDoesItsResolution)
{
    const auto land = [](const QString& from, const QString& at) {
        const QString copy = at + QStringLiteral(".landing");
        QDir(copy).removeRecursively();
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, copy}), 0);
        QDir(at).removeRecursively();
        ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(at).constData()), 0);
    };
    // Machine A, then machine B, each with its own home; the song's package goes from one to the other.
    StudioTestFixture a;
    a.loadedAppModel();
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    song.document = documentWithLyric(song.document, QStringLiteral("the tide came in"));
    const QString onA = a.writeSongPackage(song);
    std::shared_ptr<SongWorkspaceModel> windowA = a.workspaceModel(song.id);
    ASSERT_TRUE(a.waitFor([&] { return !windowA->isLoading() && windowA->song(); }));
    StudioTestFixture b;
    b.loadedAppModel();
    const QString onB = b.home.filePath(QStringLiteral("Harbour.vtr"));
    land(onA, onB);
    ASSERT_EQ(StudioTestFixture::run(b.appModel().openProject(onB)), song.id);
    std::shared_ptr<SongWorkspaceModel> windowB = b.workspaceModel(song.id);
    ASSERT_TRUE(b.waitFor([&] { return !windowB->isLoading() && windowB->song(); }));
    const auto settled = [&](const std::shared_ptr<SongWorkspaceModel>& window) {
        return StudioTestFixture::waitFor([&] {
            return window->isIdle() && !window->isLoading() && window->saveState().kind == LocalSaveState::Kind::saved;
        });
    };

    windowA->updateDocument(documentWithLyric(*windowA->song(), QStringLiteral("the tide came in on A")));
    windowB->updateDocument(documentWithLyric(*windowB->song(), QStringLiteral("the tide came in on B")));
    ASSERT_TRUE(settled(windowA));
    ASSERT_TRUE(settled(windowB));

    // B's save reaches A: A keeps its words and holds B's in a draft, which its save writes into the package.
    land(onB, onA);
    StudioTestFixture::run(windowA->load());
    ASSERT_TRUE(settled(windowA));
    EXPECT_EQ(firstLyric(*windowA->song()), QStringLiteral("the tide came in on A"));
    ASSERT_EQ(windowA->conflicts().size(), 1);
    const ConflictDraft draft = windowA->conflicts().first();

    // A's save reaches B, which takes it whole, and shows the same draft with B's words in it.
    land(onA, onB);
    StudioTestFixture::run(windowB->load());
    ASSERT_TRUE(settled(windowB));
    EXPECT_EQ(firstLyric(*windowB->song()), QStringLiteral("the tide came in on A"));
    ASSERT_EQ(windowB->conflicts().size(), 1);
    EXPECT_EQ(windowB->conflicts().first(), draft);
    EXPECT_EQ(TestAccess::repository(b.appModel())->conflicts(song.id).result(), QList{draft});

    // B resolves it, choosing its own words; its save carries the resolution back to A.
    const bool remoteIsB = firstLyric(draft.remoteDocument) == QStringLiteral("the tide came in on B");
    const ZoduzeSongDocumentV1 chosen = remoteIsB ? draft.remoteDocument : draft.localDocument;
    ASSERT_TRUE(StudioTestFixture::run(
        windowB->resolveConflict(draft, chosen, SongWorkspaceModel::songFields(draft, remoteIsB))));
    ASSERT_TRUE(settled(windowB));
    EXPECT_TRUE(windowB->conflicts().isEmpty());
    land(onB, onA);
    StudioTestFixture::run(windowA->load());
    ASSERT_TRUE(settled(windowA));
    EXPECT_TRUE(windowA->conflicts().isEmpty()) << "the draft resolved on B is resolved on A";
    EXPECT_TRUE(TestAccess::repository(a.appModel())->conflicts(song.id).result().isEmpty());
    EXPECT_EQ(firstLyric(*windowA->song()), QStringLiteral("the tide came in on B"));
}

}  // namespace zoduze
