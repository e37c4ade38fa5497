// An open song never loses an edit to an operation of the library, is never written back over a newer copy
// of itself, and stays gone once deleted.
#include "Exports/StudioExportService.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/StudioTestFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QSet>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#include <atomic>

namespace zoduze {
namespace {

using testing::documentWithLyric;
using testing::firstLyric;
using testing::runFor;
using testing::StudioTestFixture;

// Reads the package itself through the model's own project store and blocks until the read is
// done. Checks made with it see what a write really left behind, and not what the workspace or the
// catalogue believes was saved.
ZoduzeProjectV1 packageAt(StudioAppModel& model, const QString& path)
{
    return TestAccess::projectStore(model)->read(path).result();
}

// Gives an empty string when the catalogue has no location for the song, so a path comparison
// fails cleanly instead of reading an empty optional.
QString registeredPath(StudioAppModel& model, QUuid songID)
{
    return TestAccess::repository(model)->projectPath(songID).result().value_or(QString());
}

// Waits for the load to end and for the song to be there, because the tests dereference song()
// straight away. The check is an EXPECT since a fatal assertion cannot be used in a function that
// returns a value; after a failed wait the workspace is still returned.
std::shared_ptr<SongWorkspaceModel> loadedWorkspace(StudioTestFixture& fixture, QUuid songID)
{
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(songID);
    EXPECT_TRUE(fixture.waitFor([&] { return !workspace->isLoading() && workspace->song(); }));
    return workspace;
}

// A fixture whose next package write, once armed, runs `duringWrite` on the main thread while the package is
// staged: the writer types while an operation writes.
struct TypingDuringAWrite {
    StudioTestFixture fixture;
    // Has to be set before `armed`, since calling an empty std::function throws.
    std::function<void()> duringWrite;
    // Atomic because the main thread sets it while the writing thread reads and clears it.
    std::atomic<bool> armed = false;

    // The hook is put into the environment here, before a test asks the fixture for its app model.
    // Both lambdas keep `this`, so the object must stay where it was made for as long as the
    // fixture can write.
    TypingDuringAWrite()
    {
        fixture.adjustEnvironment = [this](StudioAppModel::Environment& environment) {
            environment.projectWriteCheckpoint = [this](ZoduzeProjectWriteCheckpoint point) {
                // The point is tested first, so that an earlier checkpoint of the same write does
                // not use up the arming. The exchange lets a single write through: the save caused
                // by the typed edit reaches this line too, finds the flag cleared and goes on
                // without typing again.
                if (point != ZoduzeProjectWriteCheckpoint::stagedAndValidated || !armed.exchange(false)) return;
                // The writing thread is held here until the main thread has run the edit, so the
                // edit is sure to fall between staging and the rest of the write. This needs the
                // checkpoint to be reached on another thread than the app model's, as a blocking
                // queued call to one's own thread deadlocks, and the main thread has to go on
                // handling events meanwhile.
                QMetaObject::invokeMethod(
                    &fixture.appModel(), [this] { duringWrite(); }, Qt::BlockingQueuedConnection);
            };
        };
    }
};

// Nothing runs the event loop between the release of the workspace and the first checks, so a
// delayed save could not pass here: letting go of the last reference has to start the save by
// itself.
TEST(AppModelOpenSongSafety, AnEditPendingWhenTheLastHolderLetsGoIsSaved)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const QString path = registeredPath(model, song.id);
    std::shared_ptr<SongWorkspaceModel> workspace = loadedWorkspace(fixture, song.id);
    // A weak reference shows whether someone else still holds the workspace, without keeping it
    // alive as a second shared pointer would.
    const std::weak_ptr<SongWorkspaceModel> released = workspace;

    workspace->updateSongTitle(QStringLiteral("Harbour Lights"));
    workspace.reset();  // well inside the save delay, as when the song's last window closes

    EXPECT_TRUE(released.expired()) << "the registry keeps no workspace alive by itself";
    EXPECT_EQ(packageAt(model, path).song.title, QStringLiteral("Harbour Lights"));
    // One edit gives one save and so one step in the revision. An edit written twice, once by the
    // delay and once by the release, would show up here as a higher number.
    EXPECT_EQ(packageAt(model, path).song.revision, 2);
    EXPECT_EQ(TestAccess::repository(model)->song(song.id).result()->title, QStringLiteral("Harbour Lights"));

    // The next request makes a fresh workspace, which finds the saved song.
    const std::shared_ptr<SongWorkspaceModel> again = loadedWorkspace(fixture, song.id);
    EXPECT_EQ(again->song()->title, QStringLiteral("Harbour Lights"));
}

// Covers both outcomes of saving all open songs at once: first the packages take the edits, then
// every package write is made to fail and the catalogue has to hold the text instead.
TEST(AppModelOpenSongSafety, SavingTheOpenSongsWritesEveryPendingEditOrKeepsItInTheCatalogue)
{
    StudioTestFixture fixture;
    // Switched on the main thread and read wherever the package is written, hence atomic.
    std::atomic<bool> failWrites = false;
    fixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
        // The checkpoint's argument is ignored, so while the flag is set a write fails at the
        // first checkpoint it reaches, and the package that was there before stays as it was.
        environment.projectWriteCheckpoint = [&](ZoduzeProjectWriteCheckpoint) {
            if (failWrites) throw ZoduzeProjectPackageError::coordinationFailed(QStringLiteral("disk full"));
        };
    };
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord first = fixture.addSong(QStringLiteral("First"));
    const SongRecord second = fixture.addSong(QStringLiteral("Second"));
    const auto one = loadedWorkspace(fixture, first.id);
    const auto two = loadedWorkspace(fixture, second.id);

    one->updateSongTitle(QStringLiteral("First, edited"));
    two->updateSongTitle(QStringLiteral("Second, edited"));
    // Both songs have an unsaved title at this moment, and one call has to write the two of them.
    // An empty result means that there is nothing to report to the writer.
    EXPECT_EQ(StudioTestFixture::run(model.saveOpenWorkspaces()), std::nullopt);
    EXPECT_EQ(packageAt(model, registeredPath(model, first.id)).song.title, QStringLiteral("First, edited"));
    EXPECT_EQ(packageAt(model, registeredPath(model, second.id)).song.title, QStringLiteral("Second, edited"));

    // A package the save cannot reach does not stop the ending: the text waits in the catalogue.
    failWrites = true;
    two->updateSongTitle(QStringLiteral("Second, again"));
    // The result is empty again although a package write failed, because the edit is not lost: the
    // workspace reports the failure as its state, and the catalogue has the new title.
    EXPECT_EQ(StudioTestFixture::run(model.saveOpenWorkspaces()), std::nullopt);
    EXPECT_EQ(two->saveState().kind, LocalSaveState::Kind::failed);
    EXPECT_EQ(TestAccess::repository(model)->song(second.id).result()->title, QStringLiteral("Second, again"));
    // The package still has the title of the last write that worked, which shows that the failed
    // write did not leave it half changed.
    EXPECT_EQ(packageAt(model, registeredPath(model, second.id)).song.title, QStringLiteral("Second, edited"));
}

// The attach writes the song with a new section while the window changes the title. Each side
// starts from the same song, so whichever is written last would drop the other's change unless the
// two are brought together.
TEST(AppModelOpenSongSafety, TypingDuringAnAttachKeepsTheEditAndTheAttachment)
{
    TypingDuringAWrite typing;
    StudioAppModel& model = typing.fixture.loadedAppModel();
    const SongRecord song = typing.fixture.addSong(QStringLiteral("Harbour"));
    const QString path = registeredPath(model, song.id);
    const IdeaRecordV1 idea = typing.fixture.addIdea(QStringLiteral("Tide"), QStringLiteral("Low tide line"));
    const auto workspace = loadedWorkspace(typing.fixture, song.id);
    // Runs on the main thread in the middle of the attach, through the hook armed below.
    typing.duringWrite = [&] { workspace->updateSongTitle(QStringLiteral("Typed meanwhile")); };

    // Armed after the song, the idea and the workspace are ready; otherwise one of the writes that
    // prepare them would use up the single shot.
    typing.armed = true;
    ASSERT_TRUE(StudioTestFixture::run(model.attachIdea(idea, SongListingRow::of(song))))
        << model.errorMessage().value_or("").toStdString();
    // The typed title needs a save of its own after the attach, and the package is not worth
    // reading until that one is through.
    ASSERT_TRUE(typing.fixture.waitFor([&] { return workspace->saveState().kind == LocalSaveState::Kind::saved; }));
    runFor(200);  // a save of the song as it was before the attach would come now

    // Returns nothing so that fatal assertions can be used inside. Such an assertion leaves this
    // lambda and not the whole test, so the remaining places are still checked.
    const auto holdsBoth = [&](const SongRecord& record) {
        SCOPED_TRACE(record.revision);
        EXPECT_EQ(record.title, QStringLiteral("Typed meanwhile"));
        ASSERT_TRUE(record.attachedIdeas && record.attachedIdeas->size() == 1);
        EXPECT_EQ(record.attachedIdeas->front().ideaID, idea.id);
        // The attach adds exactly one section to those the song had before, and the line below
        // finds it at the end, labelled with the idea's title.
        ASSERT_EQ(record.document.sections().size(), song.document.sections().size() + 1);
        EXPECT_EQ(record.document.sections().last().label, QStringLiteral("Imported Idea — Tide"));
    };
    {
        SCOPED_TRACE("package");
        holdsBoth(packageAt(model, path).song);
    }
    {
        SCOPED_TRACE("catalogue");
        holdsBoth(*TestAccess::repository(model)->song(song.id).result());
    }
    {
        SCOPED_TRACE("workspace");
        holdsBoth(*workspace->song());
    }
}

// The same race as with an attach, for a change of status: the archive operation and the window
// each write the song, and neither may undo the other.
TEST(AppModelOpenSongSafety, TypingDuringArchivingKeepsTheEditAndTheStatus)
{
    TypingDuringAWrite typing;
    StudioAppModel& model = typing.fixture.loadedAppModel();
    const SongRecord song = typing.fixture.addSong(QStringLiteral("Harbour"));
    const QString path = registeredPath(model, song.id);
    const auto workspace = loadedWorkspace(typing.fixture, song.id);
    typing.duringWrite = [&] { workspace->updateSongTitle(QStringLiteral("Typed meanwhile")); };

    typing.armed = true;
    StudioTestFixture::run(model.archive(song.id));
    // The message is dereferenced only when the assertion fails, and in that case there is one.
    ASSERT_FALSE(model.errorMessage()) << model.errorMessage()->toStdString();
    ASSERT_TRUE(typing.fixture.waitFor([&] { return workspace->saveState().kind == LocalSaveState::Kind::saved; }));
    // Leaves time for a late save that still carries the song from before the archiving, which
    // would put the old status back.
    runFor(200);

    // The package, the catalogue and the window are read separately, as an edit or a status lost
    // in just one of them would come back with the next save or the next load.
    for (const SongRecord& record :
         {packageAt(model, path).song, *TestAccess::repository(model)->song(song.id).result(), *workspace->song()}) {
        EXPECT_EQ(record.title, QStringLiteral("Typed meanwhile"));
        EXPECT_EQ(record.status, SongStatus::archived);
    }
}

// The open window stands at revision 2 while the copy being opened stands at 5. The window has to
// take over the copy's state before it saves again, or its next save would replace newer work with
// older.
TEST(AppModelOpenSongSafety, OpeningASecondCopyOfAnOpenSongNeverWritesAnOlderRevisionOverIt)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    song.revision = 2;
    const QString original = fixture.writeSongPackage(song);
    const auto workspace = loadedWorkspace(fixture, song.id);

    // A copy of the package, elsewhere, that moved on to revision 5 with a new title.
    SongRecord moved = song;
    moved.revision = 5;
    moved.title = QStringLiteral("Harbour (studio copy)");
    const QString copy = fixture.home.filePath(QStringLiteral("Elsewhere/Harbour.vtr"));
    QDir().mkpath(QFileInfo(copy).path());
    // A package is a folder, so it is copied as a whole with its attributes, and the copy has the
    // same song ID as the original. The newer revision is then written into that copy.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), original, copy}), 0);
    TestAccess::projectStore(model)
        ->write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, moved), std::nullopt, copy)
        .waitForFinished();

    ASSERT_EQ(StudioTestFixture::run(model.openProject(copy)), song.id)
        << model.errorMessage().value_or("").toStdString();
    // Opening returns the song's ID, but the workspace may take up the copy's content a little
    // later, so the revision is waited for.
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song()->revision == 5; }))
        << "the open song goes on from the copy it now lives in";
    EXPECT_EQ(workspace->song()->title, QStringLiteral("Harbour (studio copy)"));

    // Taken after the workspace has moved on to revision 5, so the edit below is made to the
    // copy's text. Saving a document fetched earlier would test something else.
    ZoduzeSongDocumentV1 edited = workspace->song()->document;
    edited.blocks.first().section()->lines.first().segments.first().lyric = QStringLiteral("typed in the window");
    workspace->updateDocument(edited);
    StudioTestFixture::run(workspace->saveImmediately());
    // 5 + 1 = 6: the save counts on from the copy. A window that had gone on from its own revision
    // 2 would have arrived at 3.
    ASSERT_EQ(workspace->saveState(), LocalSaveState::saved(6));

    const SongRecord written = packageAt(model, copy).song;
    EXPECT_EQ(written.revision, 6);
    EXPECT_EQ(written.title, QStringLiteral("Harbour (studio copy)"));
    EXPECT_EQ(written.document, edited);
    EXPECT_EQ(packageAt(model, original).song.revision, 2) << "the package left behind is not written";
}

// A song at revision 2 open in a loaded workspace, and a copy of its package elsewhere that moved on to
// revision 5 with a new first lyric line.
// Once armed, the next package write runs `duringWrite` on the main thread while the package is staged.
struct SongWithANewerCopy {
    StudioTestFixture fixture;
    // The state the window opened, at revision 2. It is the common ground against which changes on
    // both sides are told apart.
    SongRecord song;
    QString original;
    // The newer state, at revision 5. It differs from `song` in the first lyric line and the tags
    // but has the same title, so a title typed in the window meets no rival change while a typed
    // lyric does.
    SongRecord moved;
    QString copy;
    std::shared_ptr<SongWorkspaceModel> workspace;
    std::function<void()> duringWrite;
    std::atomic<bool> armed = false;

    // The order matters: the hook goes in before the app model is made, and the workspace is
    // loaded from the original before the newer copy exists, so the window knows nothing of
    // revision 5. `armed` is still false, so the writes made here pass the hook untouched.
    SongWithANewerCopy()
    {
        fixture.adjustEnvironment = [this](StudioAppModel::Environment& environment) {
            environment.projectWriteCheckpoint = [this](ZoduzeProjectWriteCheckpoint point) {
                if (point != ZoduzeProjectWriteCheckpoint::stagedAndValidated || !armed.exchange(false)) return;
                QMetaObject::invokeMethod(
                    &fixture.appModel(), [this] { duringWrite(); }, Qt::BlockingQueuedConnection);
            };
        };
        StudioAppModel& model = fixture.loadedAppModel();
        song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
        song.revision = 2;
        song.document = documentWithLyric(song.document, QStringLiteral("the tide came in"));
        original = fixture.writeSongPackage(song);
        workspace = loadedWorkspace(fixture, song.id);
        moved = song;
        moved.revision = 5;
        moved.document = documentWithLyric(song.document, QStringLiteral("the tide went out"));
        // A field the tests never type into, so its arrival in the merged song shows that the
        // copy's own changes were kept.
        moved.tags = {QStringLiteral("studio")};
        copy = fixture.home.filePath(QStringLiteral("Elsewhere/Harbour.vtr"));
        QDir().mkpath(QFileInfo(copy).path());
        // A copy of the package, saved on from there: the newer copy was made from the window's song.
        EXPECT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), original, copy}), 0);
        // Waited for, since a test may open or read the copy as soon as the constructor returns.
        TestAccess::projectStore(model)
            ->write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, moved), std::nullopt, copy)
            .waitForFinished();
    }

    StudioAppModel& model() { return fixture.appModel(); }

    // Being idle is not enough, as an edit may still be waiting for its save; the state must have
    // left both unsaved and saving. A failed save also counts as settled, so callers have to check
    // the outcome themselves. Gives false when the wait runs out.
    bool settled()
    {
        return fixture.waitFor([&] {
            return workspace->isIdle() && workspace->saveState().kind != LocalSaveState::Kind::unsaved
                && workspace->saveState().kind != LocalSaveState::Kind::saving;
        });
    }
};

// The registered location changes from the original to the copy without the workspace being told,
// so the workspace finds out when it saves. It then has to merge: what the window changed since
// revision 2 is laid over the copy's revision 5.
TEST(AppModelOpenSongSafety, AnOpenSongWhosePackageMovedUnderItCarriesItsEditsOntoTheNewOne)
{
    // Exactly one of the two optionals is set in each row. The checks rely on it: without a typed
    // title, the typed lyric is dereferenced.
    struct Row {
        const char* name;
        std::optional<const char*> typedTitle;
        std::optional<const char*> typedLyric;
    };
    const Row rows[] = {
        {"a title typed", "Typed", std::nullopt},
        {"the same lyric line typed", std::nullopt, "the tide stood still"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SongWithANewerCopy setup;
        StudioAppModel& model = setup.model();
        const auto& workspace = setup.workspace;
        // Registered elsewhere behind the workspace's back, as a start-up pass would do.
        TestAccess::repository(model)
            ->registerProjectLocation(setup.song.id, setup.copy, std::nullopt)
            .waitForFinished();

        if (row.typedTitle) workspace->updateSongTitle(QString::fromUtf8(*row.typedTitle));
        if (row.typedLyric)
            workspace->updateDocument(
                documentWithLyric(workspace->song()->document, QString::fromUtf8(*row.typedLyric)));
        ASSERT_TRUE(setup.settled());

        // The merged save follows the copy, 5 + 1 = 6, and not the window's own revision 2.
        EXPECT_EQ(workspace->saveState(), LocalSaveState::saved(6));
        const SongRecord written = packageAt(model, setup.copy).song;
        EXPECT_EQ(written.revision, 6);
        EXPECT_EQ(written.tags, setup.moved.tags) << "what the window did not touch is the copy's";
        // The catalogue has to hold the very record that the package holds, revision included, or
        // the two would disagree at the next load.
        EXPECT_EQ(*TestAccess::repository(model)->song(setup.song.id).result(), written);
        if (row.typedTitle) {
            EXPECT_EQ(written.title, QString::fromUtf8(*row.typedTitle));
            EXPECT_EQ(firstLyric(written.document), QStringLiteral("the tide went out"));
            // The title was changed in the window alone and the lyric in the copy alone, so each
            // change is taken and there is nothing to choose.
            EXPECT_TRUE(workspace->conflicts().isEmpty());
        } else {
            // Both changed the line: the window's text is the working one, and the copy's is kept beside it
            // as a conflict to resolve.
            EXPECT_EQ(firstLyric(written.document), QString::fromUtf8(*row.typedLyric));
            ASSERT_EQ(workspace->conflicts().size(), 1);
            const ConflictDraft& draft = workspace->conflicts().front();
            EXPECT_EQ(firstLyric(draft.remoteDocument), QStringLiteral("the tide went out"));
            EXPECT_EQ(firstLyric(draft.localDocument), QString::fromUtf8(*row.typedLyric));
            // The draft names the revision the window's text was merged onto, which is the copy's
            // 5 and neither the 2 the window began with nor the 6 it was saved as.
            EXPECT_EQ(draft.baseRevision, 5);
            ASSERT_EQ(draft.conflicts.size(), 1);
            EXPECT_EQ(draft.conflicts.front().remoteText, QStringLiteral("the tide went out"));
        }
    }
}

// Opening the copy has to deal with an edit that is still waiting for its save. The edit is first
// written to the package being left and then carried over to the copy that becomes the song's
// home.
TEST(AppModelOpenSongSafety, AnEditPendingWhenAnotherCopyIsOpenedLandsInThatCopy)
{
    SongWithANewerCopy setup;
    StudioAppModel& model = setup.model();
    // Not waited for, so the title is still unsaved when the copy is opened.
    setup.workspace->updateSongTitle(QStringLiteral("Typed"));

    ASSERT_EQ(StudioTestFixture::run(model.openProject(setup.copy)), setup.song.id)
        << model.errorMessage().value_or("").toStdString();
    ASSERT_TRUE(setup.settled());

    EXPECT_EQ(registeredPath(model, setup.song.id), setup.copy);
    const SongRecord written = packageAt(model, setup.copy).song;
    // Counted from the copy's 5. The save made into the old package beforehand does not add to it.
    EXPECT_EQ(written.revision, 6);
    EXPECT_EQ(written.title, QStringLiteral("Typed"));
    // The title comes from the window and the lyric from the copy, as neither side changed what
    // the other did.
    EXPECT_EQ(firstLyric(written.document), QStringLiteral("the tide went out"));
    EXPECT_EQ(*setup.workspace->song(), written);
    EXPECT_EQ(packageAt(model, setup.original).song.title, QStringLiteral("Typed"))
        << "the package left behind was saved before it was let go";
}

// Unlike opening a copy, an import replaces the song in its present package. The window's text
// then gives way, but it has to stay available in a draft.
TEST(AppModelOpenSongSafety, ImportingTheSongOverItsOwnPackageKeepsTheOpenWindowsEdits)
{
    SongWithANewerCopy setup;
    StudioAppModel& model = setup.model();
    // The newer copy handed over as a song package.
    const QString source = setup.fixture.home.filePath(QStringLiteral("Exchange/Harbour.zoduzesong"));
    QDir().mkpath(QFileInfo(source).path());
    StudioHandoff handoff;
    // The newer state has the title \"Harbour\", so the title typed below and the imported one can
    // be told apart in the result.
    handoff.song = setup.moved;
    StudioExportService::write(StudioExportFormat::zoduzeSong, handoff, TestAccess::audioStore(model)->rootPath(),
                               source, true, true);
    setup.workspace->updateSongTitle(QStringLiteral("Typed"));

    ASSERT_EQ(StudioTestFixture::run(model.importSong(source, setup.original)), setup.song.id)
        << model.errorMessage().value_or("").toStdString();
    ASSERT_TRUE(setup.settled());

    // The window's edit is saved first; the import, which names no save it was made from, then takes the song's
    // place as the writer asked, and what the window had written waits beside it in a draft.
    const SongRecord written = packageAt(model, setup.original).song;
    // Compared with the revision found in the package instead of a fixed number: what matters is
    // that the window and the package agree on it.
    EXPECT_EQ(setup.workspace->saveState(), LocalSaveState::saved(written.revision));
    EXPECT_EQ(written.title, QStringLiteral("Harbour"));
    EXPECT_EQ(firstLyric(written.document), QStringLiteral("the tide went out"));
    EXPECT_EQ(*TestAccess::repository(model)->song(setup.song.id).result(), written);
    const QList<ConflictDraft> drafts = TestAccess::repository(model)->conflicts(setup.song.id).result();
    ASSERT_EQ(drafts.size(), 1);
    // The local side of the draft is the text the window had before the import, the old lyric line
    // included, though the writer typed only a title.
    EXPECT_EQ(firstLyric(drafts.first().localDocument), QStringLiteral("the tide came in"));
    // The draft can list more than one difference, and the lyric differs here as well, so the
    // title is searched for instead of being expected first.
    EXPECT_TRUE(std::any_of(drafts.first().conflicts.cbegin(), drafts.first().conflicts.cend(),
                            [](const MergeConflict& conflict) { return conflict.localText == u"Typed"; }));
    EXPECT_EQ(setup.workspace->conflicts(), drafts) << "the window shows the draft";
}

// A pending save is dangerous after a deletion, since writing it would create the package or the
// catalogue row anew. Both ways out of the library are tried, and the workspace is kept alive past
// the deletion so that it has every chance to write.
TEST(AppModelOpenSongSafety, ADeletedSongStaysGoneThoughAWindowOfItHadAnEditPending)
{
    for (const bool unavailable : {false, true}) {
        SCOPED_TRACE(unavailable ? "removing an unavailable song" : "deleting a song");
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
        const QString path = registeredPath(model, song.id);
        const auto workspace = loadedWorkspace(fixture, song.id);
        // Counted and not merely noted, so that a signal sent twice would be seen as well.
        int ended = 0;
        QObject::connect(workspace.get(), &SongWorkspaceModel::ended, workspace.get(), [&] { ++ended; });

        workspace->updateSongTitle(QStringLiteral("Typed just before"));
        if (unavailable) {
            // The package is removed behind the library's back first, which is what makes the song
            // an unavailable one.
            QDir(path).removeRecursively();
            StudioTestFixture::run(model.removeUnavailableProjectFromLibrary(song.id));
        } else {
            StudioTestFixture::run(model.deleteProject(song.id));
        }
        ASSERT_FALSE(model.errorMessage()) << model.errorMessage()->toStdString();
        EXPECT_EQ(ended, 1) << "its windows are told to close";
        EXPECT_TRUE(workspace->hasEnded());

        // Later edits and saves of the ended workspace write nothing.
        workspace->updateSongTitle(QStringLiteral("Typed after"));
        StudioTestFixture::run(workspace->saveImmediately());
        // Longer than the call itself needs: a save left on a timer gets the chance to fire before
        // the package and the row are looked for.
        runFor(200);
        EXPECT_FALSE(QFileInfo::exists(path)) << "no save brings the package back";
        EXPECT_FALSE(TestAccess::repository(model)->song(song.id).result()) << "no save brings the row back";
        EXPECT_FALSE(TestAccess::repository(model)->projectPath(song.id).result());
        // The test still holds the ended workspace, so a lookup of living workspaces could hand it
        // out again. A window given that one would show a song whose edits go nowhere.
        EXPECT_NE(model.makeWorkspaceModel(song.id), workspace) << "a new request does not find the ended workspace";
    }
}

// Replacing the catalogue must not empty the library. The packages that still exist are registered
// again, the pin survives, and the one that has gone is left out without an error.
TEST(AppModelOpenSongSafety, ARebuiltCatalogueRegistersThePackagesItKnewAgain)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord kept = fixture.addSong(QStringLiteral("Harbour"));
    const SongRecord pinned = fixture.addSong(QStringLiteral("Meadow"));
    const SongRecord gone = fixture.addSong(QStringLiteral("Gone"));
    StudioTestFixture::run(model.setPinned(pinned.id, true));
    // Takes the package away while the catalogue still lists the song, so the rebuild meets a
    // location that leads nowhere.
    QDir(registeredPath(model, gone.id)).removeRecursively();
    // Found damaged during this run: the next start sets the catalogue aside and makes a new one.
    StudioTestFixture::placeFile(LocalStudioRepository::defaultDatabasePath() + QStringLiteral("-damaged"), "");

    // From here on the checks use `rebuilt` and no longer `model`, which stands for the app model
    // before the restart.
    StudioAppModel& rebuilt = fixture.restartAppModel();

    // Shows that the catalogue really was replaced. Without this the checks below could be met by
    // the old catalogue simply being opened again.
    ASSERT_TRUE(rebuilt.storageRecoveryMessage());
    // Gathered in a set because the order of the listing is not part of the promise.
    QSet<QUuid> listed;
    for (const SongListingRow& song : rebuilt.songs()) listed.insert(song.id);
    EXPECT_EQ(listed, (QSet<QUuid>{kept.id, pinned.id})) << "every package still there is in the library again";
    EXPECT_EQ(rebuilt.pinnedSongIDs(), QSet<QUuid>{pinned.id});
    EXPECT_EQ(TestAccess::repository(rebuilt)->song(kept.id).result()->title, QStringLiteral("Harbour"));
    EXPECT_FALSE(rebuilt.errorMessage());
}

}  // namespace
}  // namespace zoduze

namespace zoduze {
namespace {

// Works on its own copy of the document and changes the key alone. This gives the tests an edit
// that touches neither the title nor a lyric line and so cannot clash with the changes made there.
ZoduzeSongDocumentV1 documentInKey(ZoduzeSongDocumentV1 document, const QString& key)
{
    document.properties.key = key;
    return document;
}

// A song at revision 2 whose package is at `path`, open in a loaded workspace.
struct OpenPackagedSong {
    StudioTestFixture fixture;
    SongRecord song;
    QString path;
    std::shared_ptr<SongWorkspaceModel> workspace;

    // The app model is loaded first, for its effect alone, so that it is running when the package
    // is written and the workspace is requested.
    OpenPackagedSong()
    {
        fixture.loadedAppModel();
        song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
        song.revision = 2;
        song.document = documentWithLyric(song.document, QStringLiteral("the tide came in"));
        path = fixture.writeSongPackage(song);
        workspace = loadedWorkspace(fixture, song.id);
    }

    StudioAppModel& model() { return fixture.appModel(); }

    // Another program's write of `record` at `at` (a folder sync, a copy made in the file manager).
    static void writeElsewhere(const SongRecord& record, const QString& at)
    {
        QDir().mkpath(QFileInfo(at).path());
        ZoduzeProjectPackageStore other;
        other.write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, record.id, record), std::nullopt, at)
            .waitForFinished();
    }

    // Waits for one particular outcome. A save that ends in another state lets the wait run out
    // and gives false, so a test that expects success cannot mistake a failure for it.
    bool settledAs(LocalSaveState::Kind kind)
    {
        return fixture.waitFor([&] { return workspace->isIdle() && workspace->saveState().kind == kind; });
    }
};

}  // namespace

// Two edits stand on either side of the save that opening or importing makes first: the title is
// in that save, the key is typed while it is being written. Opening has to carry both onto the
// copy; importing puts the first in a draft and carries the second.
TEST(AppModelOpenSongSafety, AnEditTypedWhileOpeningOrImportingACopySavesFirstIsCarriedWithTheEditBefore)
{
    for (const bool imports : {false, true}) {
        SCOPED_TRACE(imports ? "import" : "open");
        SongWithANewerCopy setup;
        StudioAppModel& model = setup.model();
        const QString source = setup.fixture.home.filePath(QStringLiteral("Exchange/Harbour.zoduzesong"));
        if (imports) {
            QDir().mkpath(QFileInfo(source).path());
            StudioHandoff handoff;
            handoff.song = setup.moved;
            StudioExportService::write(StudioExportFormat::zoduzeSong, handoff,
                                       TestAccess::audioStore(model)->rootPath(), source, true, true);
        }
        // One edit waits for its save; another is typed while the save made before the copy is read writes.
        setup.workspace->updateSongTitle(QStringLiteral("Typed before"));
        // Called on the main thread while the first save is staged. It edits the document the
        // window shows at that moment, so the key comes on top of the title already typed.
        setup.duringWrite = [&] {
            setup.workspace->updateDocument(documentInKey(setup.workspace->song()->document, QStringLiteral("D")));
        };
        // Armed after the song package has been exported, so that the next project write is the
        // save of the pending title.
        setup.armed = true;

        const std::optional<QUuid> opened = imports ? StudioTestFixture::run(model.importSong(source, setup.original))
                                                    : StudioTestFixture::run(model.openProject(setup.copy));
        ASSERT_EQ(opened, setup.song.id) << model.errorMessage().value_or("").toStdString();
        // The hook clears the flag when it runs. If it were still set, no edit would have been
        // typed during the write and the checks below would prove nothing.
        ASSERT_FALSE(setup.armed) << "the edit was typed during the write";
        ASSERT_TRUE(setup.settled());

        const SongRecord written = packageAt(model, imports ? setup.original : setup.copy).song;
        if (imports) {
            // The import takes the song's place, the edit saved before it waiting in the draft.
            EXPECT_EQ(written.title, QStringLiteral("Harbour"));
            const QList<ConflictDraft> drafts = TestAccess::repository(model)->conflicts(setup.song.id).result();
            ASSERT_EQ(drafts.size(), 1);
            EXPECT_TRUE(
                std::any_of(drafts.first().conflicts.cbegin(), drafts.first().conflicts.cend(),
                            [](const MergeConflict& conflict) { return conflict.localText == u"Typed before"; }));
        } else {
            // If the state just saved were the base of the merge, the title would look unchanged
            // in the window and the copy's \"Harbour\" would win. Measured from the state the two
            // share, it is the window's change and stays.
            EXPECT_EQ(written.title, QStringLiteral("Typed before")) << "the edit before is not taken as the base";
        }
        // The key was typed after the save had taken its content, so it is still the window's
        // unsaved edit in both cases, even where the import replaced the rest of the song.
        EXPECT_EQ(written.document.properties.key, QStringLiteral("D"));
        EXPECT_EQ(firstLyric(written.document), QStringLiteral("the tide went out"));
        EXPECT_EQ(*setup.workspace->song(), written);
        EXPECT_EQ(setup.workspace->saveState(), LocalSaveState::saved(written.revision));
    }
}

// Here the registered path stays the same and the content under it is exchanged. The save has to
// recognise that the package is no longer the one the window read, and merge instead of writing
// over it.
TEST(AppModelOpenSongSafety, ACopyPutInThePackagesPlaceIsMergedWithTheWindowsEditsNotWrittenOver)
{
    struct Row {
        const char* name;
        const char* theirTitle;  // the copy's, beside its lyric "the tide went out"
        std::optional<const char*> typedTitle;
        std::optional<const char*> typedLyric;
        long long theirRevision;
    };
    // The third row is the hard one: the foreign package has revision 2, just like the window's
    // song, so comparing revision numbers would show no change at all. Only the content gives it
    // away.
    const Row rows[] = {
        {"one save ahead, the same line typed", "Harbour", std::nullopt, "the tide stood still", 3},
        {"one save ahead, the title changed on both sides", "Harbour (studio)", "Typed", std::nullopt, 3},
        {"the same revision, another field typed", "Harbour", "Typed", std::nullopt, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OpenPackagedSong setup;
        const auto& workspace = setup.workspace;
        SongRecord theirs = setup.song;
        theirs.revision = row.theirRevision;
        theirs.title = QString::fromUtf8(row.theirTitle);
        theirs.document = documentWithLyric(setup.song.document, QStringLiteral("the tide went out"));
        // Written after the workspace was loaded and before the edit, so the window still works
        // from the old text when it comes to save.
        OpenPackagedSong::writeElsewhere(theirs, setup.path);

        if (row.typedTitle) workspace->updateSongTitle(QString::fromUtf8(*row.typedTitle));
        if (row.typedLyric)
            workspace->updateDocument(
                documentWithLyric(workspace->song()->document, QString::fromUtf8(*row.typedLyric)));
        ASSERT_TRUE(setup.settledAs(LocalSaveState::Kind::saved));

        const SongRecord written = packageAt(setup.model(), setup.path).song;
        // One step on from what was found in the package: 3 becomes 4, and in the row with equal
        // revisions 2 becomes 3.
        EXPECT_EQ(written.revision, row.theirRevision + 1);
        EXPECT_EQ(*workspace->song(), written);
        // A typed title wins in the working song; without one the other side's title is taken. The
        // lyric on the next line follows the same rule.
        EXPECT_EQ(written.title, QString::fromUtf8(row.typedTitle.value_or(row.theirTitle)));
        EXPECT_EQ(firstLyric(written.document), QString::fromUtf8(row.typedLyric.value_or("the tide went out")));
        // Each typed lyric meets the other side's new lyric on the same line. A title clashes when
        // theirs differs from the \"Harbour\" both started with. So the first two rows give a
        // conflict, and the third, with a title typed against a changed lyric, gives none.
        const bool bothChangedOnePlace = row.typedLyric || QString::fromUtf8(row.theirTitle) != setup.song.title;
        ASSERT_EQ(workspace->conflicts().size(), bothChangedOnePlace ? 1 : 0);
        if (!bothChangedOnePlace) continue;
        // The other side's value is kept beside the window's, to be chosen.
        const ConflictDraft draft = workspace->conflicts().front();
        ASSERT_EQ(draft.conflicts.size(), 1);
        EXPECT_EQ(draft.baseRevision, row.theirRevision);
        if (row.typedLyric) {
            EXPECT_EQ(draft.conflicts.front().remoteText, QStringLiteral("the tide went out"));
            EXPECT_EQ(firstLyric(draft.remoteDocument), QStringLiteral("the tide went out"));
            // Choosing a side is tried with the title conflict; the lyric row ends here.
            continue;
        }
        const std::optional<MergeConflict> title = SongWorkspaceModel::titleConflict(draft);
        ASSERT_TRUE(title);
        EXPECT_EQ(title->localText, QStringLiteral("Typed"));
        EXPECT_EQ(title->remoteText, QStringLiteral("Harbour (studio)"));
        // Takes the other side's document and title. Status and tags are left empty because this
        // draft has no conflict in them.
        ASSERT_TRUE(StudioTestFixture::run(
            workspace->resolveConflict(draft, draft.remoteDocument, {title->remoteText, std::nullopt, std::nullopt})));
        // The choice has to reach the package too, and not just clear the conflict in the window.
        EXPECT_EQ(packageAt(setup.model(), setup.path).song.title, QStringLiteral("Harbour (studio)"));
        EXPECT_TRUE(workspace->conflicts().isEmpty());
    }
}

// Status and tags have no text that could be merged line by line. The window's values are
// therefore saved, and both sides' values are kept together in one draft, from which a whole side
// can be chosen.
TEST(AppModelOpenSongSafety, AStatusAndTagsChangedOnBothSidesKeepTheOtherSidesValuesToChooseFrom)
{
    OpenPackagedSong setup;
    const auto& workspace = setup.workspace;
    SongRecord theirs = setup.song;
    theirs.revision = 3;
    theirs.status = SongStatus::complete;
    theirs.tags = {QStringLiteral("demo")};
    OpenPackagedSong::writeElsewhere(theirs, setup.path);

    // Starts from the song the window shows, so that status and tags are the only differences
    // between it and the state both sides share.
    SongRecord mine = *workspace->song();
    mine.status = SongStatus::review;
    mine.tags = {QStringLiteral("ballad"), QStringLiteral("slow")};
    SongWorkspaceModelTestAccess::editSong(*workspace, mine);
    ASSERT_TRUE(setup.settledAs(LocalSaveState::Kind::saved));

    const SongRecord written = packageAt(setup.model(), setup.path).song;
    EXPECT_EQ(written.status, SongStatus::review);
    EXPECT_EQ(written.tags, mine.tags);
    ASSERT_EQ(workspace->conflicts().size(), 1) << "the other side's status and tags are kept";
    const ConflictDraft draft = workspace->conflicts().front();
    // One conflict for the status and one for the tags. The tag lists count as a single value each
    // and are not joined into one.
    EXPECT_EQ(draft.conflicts.size(), 2);
    EXPECT_FALSE(SongWorkspaceModel::titleConflict(draft));
    // The three places are title, status and tags. The title is empty on both sides because nobody
    // changed it.
    const SongWorkspaceModel::SongFieldValues mineKept{std::nullopt, SongStatus::review, mine.tags};
    const SongWorkspaceModel::SongFieldValues theirsKept{std::nullopt, SongStatus::complete, theirs.tags};
    // False asks for the window's side of the draft, true for the other side's.
    EXPECT_EQ(SongWorkspaceModel::songFields(draft, false), mineKept);
    EXPECT_EQ(SongWorkspaceModel::songFields(draft, true), theirsKept);

    // Hands the other side's fields back just as the draft gives them, which is how a choice of
    // the whole side is made.
    ASSERT_TRUE(StudioTestFixture::run(
        workspace->resolveConflict(draft, draft.remoteDocument, SongWorkspaceModel::songFields(draft, true))));
    const SongRecord chosen = packageAt(setup.model(), setup.path).song;
    EXPECT_EQ(chosen.status, SongStatus::complete);
    EXPECT_EQ(chosen.tags, theirs.tags);
    EXPECT_TRUE(workspace->conflicts().isEmpty());
}

// The package is moved away while the window is open. The save must fail openly and not create a
// second package at the old place, and the text has to last until the song is located again.
TEST(AppModelOpenSongSafety, ASaveFindingItsPackageGoneSaysSoAndLocatingTheMovedCopyKeepsTheNewerText)
{
    OpenPackagedSong setup;
    StudioAppModel& model = setup.model();
    const auto& workspace = setup.workspace;
    const QString moved = setup.fixture.home.filePath(QStringLiteral("Moved/Harbour.vtr"));
    QDir().mkpath(QFileInfo(moved).path());
    // The folder is renamed without the library knowing, so the registered path now leads nowhere.
    ASSERT_TRUE(QDir().rename(setup.path, moved));

    workspace->updateDocument(documentWithLyric(workspace->song()->document, QStringLiteral("typed after the move")));
    // Waits for the failure itself, so the message below belongs to a finished save and not to one
    // still under way.
    ASSERT_TRUE(setup.settledAs(LocalSaveState::Kind::failed));
    EXPECT_EQ(workspace->saveState().message,
              "The project file is unavailable at " + setup.path
                  + ". Reopen or locate the .vtr project from the library. Older .zoduze projects remain supported.");
    EXPECT_FALSE(QFileInfo::exists(setup.path)) << "no package is made again where the song was";
    EXPECT_EQ(firstLyric(*workspace->song()), QStringLiteral("typed after the move"));
    EXPECT_EQ(firstLyric(*TestAccess::repository(model)->song(setup.song.id).result()),
              QStringLiteral("typed after the move"))
        << "the catalogue keeps the text too";

    // Located again, the moved package (still holding the text before) takes the window's newer text.
    ASSERT_TRUE(StudioTestFixture::run(model.locateProject(setup.song.id, moved)))
        << model.errorMessage().value_or("").toStdString();
    ASSERT_TRUE(setup.settledAs(LocalSaveState::Kind::saved));
    EXPECT_EQ(firstLyric(*workspace->song()), QStringLiteral("typed after the move"));
    const SongRecord written = packageAt(model, moved).song;
    EXPECT_EQ(firstLyric(written), QStringLiteral("typed after the move"));
    // The moved package was still at revision 2, so the one save that reaches it makes it 3; the
    // failed attempt leaves no gap in the package's numbering.
    EXPECT_EQ(written.revision, 3);
    EXPECT_FALSE(QFileInfo::exists(setup.path));
}

// With the window closed, the catalogue alone has the text of the failed save. Locating the
// package then depends on whether it changed since: if not, the text is written into it; if it
// did, the package stands and the text goes into a draft.
TEST(AppModelOpenSongSafety, LocatingTheMovedPackageAfterTheWindowClosedKeepsTheTextItsFailedSaveLeft)
{
    for (const bool movedOn : {false, true}) {
        SCOPED_TRACE(movedOn ? "the moved copy took a save of its own" : "the moved copy as the window last wrote it");
        OpenPackagedSong setup;
        StudioAppModel& model = setup.model();
        const QUuid songID = setup.song.id;
        const QString moved = setup.fixture.home.filePath(QStringLiteral("Moved/Harbour.vtr"));
        QDir().mkpath(QFileInfo(moved).path());
        ASSERT_TRUE(QDir().rename(setup.path, moved));
        setup.workspace->updateDocument(
            documentWithLyric(setup.workspace->song()->document, QStringLiteral("typed after the move")));
        ASSERT_TRUE(setup.settledAs(LocalSaveState::Kind::failed));
        // Drops the test's reference, so locating the song below finds no open window to take the
        // text from.
        setup.workspace.reset();  // the song's window closes
        if (movedOn) {
            SongRecord theirs = setup.song;
            // One save on from the revision 2 the window had written, with another title and
            // another lyric, as someone working on the moved copy would leave it.
            theirs.revision = 3;
            theirs.title = QStringLiteral("Harbour (studio)");
            theirs.document = documentWithLyric(setup.song.document, QStringLiteral("the tide went out"));
            OpenPackagedSong::writeElsewhere(theirs, moved);
        }

        ASSERT_TRUE(StudioTestFixture::run(model.locateProject(songID, moved)))
            << model.errorMessage().value_or("").toStdString();

        const SongRecord written = packageAt(model, moved).song;
        const SongRecord listed = *TestAccess::repository(model)->song(songID).result();
        const QList<ConflictDraft> drafts = TestAccess::repository(model)->conflicts(songID).result();
        // Whichever text won, the catalogue and the package have to end up with the same revision
        // and the same lyric.
        EXPECT_EQ(listed.revision, written.revision);
        EXPECT_EQ(firstLyric(listed), firstLyric(written));
        if (!movedOn) {
            EXPECT_EQ(firstLyric(written), QStringLiteral("typed after the move")) << "carried onto the package";
            // The package's own 2 plus the one save that carried the text onto it.
            EXPECT_EQ(written.revision, 3);
            EXPECT_TRUE(drafts.isEmpty());
        } else {
            EXPECT_EQ(firstLyric(written), QStringLiteral("the tide went out"));
            EXPECT_EQ(written.title, QStringLiteral("Harbour (studio)"));
            ASSERT_EQ(drafts.size(), 1) << "the text the package lacks is kept to choose from";
            EXPECT_EQ(firstLyric(drafts.front().localDocument), QStringLiteral("typed after the move"));
            EXPECT_EQ(firstLyric(drafts.front().remoteDocument), QStringLiteral("the tide went out"));
        }
        // A new window must show what was settled without one: the same lyric as the package and
        // as many conflicts as the catalogue keeps.
        const std::shared_ptr<SongWorkspaceModel> again = loadedWorkspace(setup.fixture, songID);
        EXPECT_EQ(firstLyric(*again->song()), firstLyric(written));
        EXPECT_EQ(again->conflicts().size(), drafts.size());
    }
}

// Makes a new ID at each call, so two credits made here are separate people to the merge even
// though they share the song and the role.
Contributor creditNamed(QUuid songID, const QString& name)
{
    return Contributor{QUuid::createUuid(),      songID,       std::nullopt, name,        std::nullopt,
                       QStringLiteral("Writer"), std::nullopt, std::nullopt, std::nullopt};
}

// Credits and versions lie in the package beside the song, and saving one writes the package. That
// write has to add its change to what is there now and not put the package back as the window last
// saw it.
TEST(AppModelOpenSongSafety, CreditAndVersionWritesCarryTheirChangeOntoACopyPutInThePackagesPlace)
{
    for (const bool writesVersion : {false, true}) {
        // Tried with the window's own revision 2 and with one ahead, since a foreign save with an
        // equal number cannot be noticed by the revision alone.
        for (const long long theirRevision : {2LL, 3LL}) {
            SCOPED_TRACE((writesVersion ? "a version, " : "a credit, ") + std::to_string(theirRevision));
            OpenPackagedSong setup;
            const auto& workspace = setup.workspace;
            // A folder sync delivers a collaborator's save of the same song, with a lyric and a credit of theirs.
            SongRecord theirs = setup.song;
            theirs.revision = theirRevision;
            theirs.document = documentWithLyric(setup.song.document, QStringLiteral("the tide went out"));
            // Written out here because the shared helper stores a song record alone, and this
            // package needs a credit of the other side as well.
            ZoduzeProjectPackageStore()
                .write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, theirs.id, theirs, {}, {},
                                             {creditNamed(theirs.id, QStringLiteral("Their co-writer"))}),
                       std::nullopt, setup.path)
                .waitForFinished();

            // No text is typed in this test, so the credit or the version is the one thing that
            // brings the window to write.
            const bool written = writesVersion
                ? StudioTestFixture::run(workspace->createVersion(QStringLiteral("Harbour demo"), std::nullopt, {}))
                : StudioTestFixture::run(
                    workspace->saveContributor(creditNamed(setup.song.id, QStringLiteral("Our co-writer"))));
            ASSERT_TRUE(written) << workspace->errorMessage().value_or("").toStdString();
            ASSERT_TRUE(setup.settledAs(LocalSaveState::Kind::saved));

            const ZoduzeProjectV1 package = packageAt(setup.model(), setup.path);
            EXPECT_EQ(firstLyric(package.song), QStringLiteral("the tide went out")) << "their lyric stays";
            QStringList credits;
            for (const Contributor& credit : package.contributors) credits.append(credit.displayName);
            // Sorted so that the comparison depends on which credits are there and not on the
            // order the merge left them in.
            credits.sort();
            const QStringList expectedCredits = writesVersion
                ? QStringList{QStringLiteral("Their co-writer")}
                : QStringList{QStringLiteral("Our co-writer"), QStringLiteral("Their co-writer")};
            EXPECT_EQ(credits, expectedCredits);
            // Fatal because the check below reads the first version, which must exist by then.
            ASSERT_EQ(package.versions.size(), writesVersion ? 1 : 0);
            if (writesVersion) {
                EXPECT_EQ(package.versions.front().name, QStringLiteral("Harbour demo"));
            }
            // The window has to take over the other side's lyric as well. If it kept its old text,
            // the next edit would be made to a song the package no longer holds.
            EXPECT_EQ(firstLyric(*workspace->song()), QStringLiteral("the tide went out"));
        }
    }
}

// The reverse of opening a newer copy: the copy is behind the window, so the window's text is the
// one to keep and is written into the copy.
TEST(AppModelOpenSongSafety, OpeningAnOlderCopyOfAnOpenSongCarriesTheWindowsTextOntoIt)
{
    OpenPackagedSong setup;
    StudioAppModel& model = setup.model();
    const auto& workspace = setup.workspace;
    SongRecord older = setup.song;
    // Below the window's revision 2, and with a lyric the window does not have, so it is plain
    // which text survived.
    older.revision = 1;
    older.document = documentWithLyric(setup.song.document, QStringLiteral("an early draft"));
    const QString copy = setup.fixture.home.filePath(QStringLiteral("Backup/Harbour.vtr"));
    OpenPackagedSong::writeElsewhere(older, copy);

    ASSERT_EQ(StudioTestFixture::run(model.openProject(copy)), setup.song.id)
        << model.errorMessage().value_or("").toStdString();
    ASSERT_TRUE(setup.settledAs(LocalSaveState::Kind::saved));

    EXPECT_EQ(firstLyric(*workspace->song()), QStringLiteral("the tide came in")) << "the window keeps its text";
    const SongRecord written = packageAt(model, copy).song;
    EXPECT_EQ(firstLyric(written), QStringLiteral("the tide came in"));
    // Counted from the higher of the two revisions: the window's 2 gives 3, where the copy's 1
    // would have given 2.
    EXPECT_EQ(written.revision, 3);
    EXPECT_EQ(*TestAccess::repository(model)->song(setup.song.id).result(), written);
}

}  // namespace zoduze
