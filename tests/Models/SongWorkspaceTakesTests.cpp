/*
 * Drives a song workspace through recording, importing, editing and removing takes, then compares
 * what the model shows with three places read separately: the catalogue, the song's package and
 * the audio folders on disk. TakesSong prepares a stored song, usually with a package, and opens
 * it. A recording starts in the incoming folder beside a journal file and becomes a take when
 * stopped. Several tests hold or break a package write through the fixture's write hook, which
 * fixes the order of overlapping work. The last test repeats the recording path through the whole
 * application's fixture.
 */
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include "Domain/Coding/Text.h"
#include "common/StudioTestFixture.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

namespace zoduze {
namespace {

using testing::FakeCaptureDevice;
using testing::firstLyric;
using testing::waitUntil;
using testing::WorkspaceFixture;

// Waits in a running event loop until the coroutine ends. decltype(auto) hands on exactly what
// waitFor returns, so the helper serves tasks with a bool result and tasks with none.
template <typename Task>
decltype(auto) run(Task&& task)
{
    return QCoro::waitFor(std::forward<Task>(task));
}

void feedTone(FakeCaptureDevice::Controls& microphone, double seconds)
{
    testing::feedMicrophone(microphone, seconds);
}

// Hidden files are listed too, so a leftover whose name starts with a dot still counts. A folder
// that was never created gives an empty list, the same as an empty one.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Keeps the order of the takes, so comparing two of these lists checks their order as well as
// their members.
QList<QUuid> idsOf(const QList<SongTake>& takes)
{
    QList<QUuid> ids;
    for (const SongTake& take : takes) ids.append(take.id);
    return ids;
}

// Awaits `task` and then sets `ended`.
QCoro::Task<> noteTheEnd(QCoro::Task<bool> task, bool& ended)
{
    // The task is taken by value so that it lives in this coroutine's frame while it is awaited.
    // Its bool is dropped, as the caller wants to know when it ended, not how. `ended` is a
    // reference and must outlive the coroutine.
    co_await task;
    ended = true;
}

// An open song of the fixture, with a registered package unless asked otherwise.
struct TakesSong {
    // Declared before the model, and so destroyed after it: the model works with the recorder,
    // playback and stores that the fixture owns.
    WorkspaceFixture fixture;
    QString packagePath;
    std::unique_ptr<SongWorkspaceModel> model;

    // The order matters: `adjust` changes the record before it is stored and packaged, so both
    // copies agree, and the model is opened last so that it loads the finished state. Without a
    // package `packagePath` stays empty, and package() has nothing to read.
    explicit TakesSong(bool withPackage = true, const std::function<void(SongRecord&)>& adjust = {})
    {
        SongRecord song = fixture.song();
        if (adjust) adjust(song);
        fixture.store(song);
        if (withPackage) packagePath = fixture.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, song));
        model = fixture.open();
    }

    // Half a second of a tone as a WAV outside the store, as a person would pick it.
    QString audioFile(const QString& name = QStringLiteral("Guitar idea.wav")) const
    {
        const QString path = fixture.folder.filePath(name);
        // 22050 frames at 44100 a second give the half second.
        testing::writeAudioFile(path, testing::wav16, 44100, 1, 22050, testing::sine(440, 44100));
        return path;
    }

    SongTake import(const QString& name = QStringLiteral("Guitar idea.wav"))
    {
        EXPECT_TRUE(run(model->importAudio(audioFile(name), TakeSource::imported)));
        // Relies on a new take being put at the front of the list.
        return model->takes().first();
    }

    void record(double seconds = 0.5)
    {
        run(model->startRecording());
        EXPECT_TRUE(fixture.recorder.isRecording());
        feedTone(fixture.microphone, seconds);
        // The result of stopping is not checked here, so a test whose package write is meant to
        // fail can use this helper too.
        run(model->stopRecording());
    }

    QString incoming() const { return fixture.audioStore->incomingPath(); }
    QString songFolder() const { return fixture.audioStore->rootPath() + u'/' + Text::uuidText(fixture.songID); }
    // package() and catalogued() read from the stores and block until the result is there. They
    // show what was written, not what the model holds in memory.
    ZoduzeProjectV1 package() const { return fixture.projectStore->read(packagePath).result(); }
    QList<SongTake> catalogued() const { return fixture.repository->takes(fixture.songID).result(); }
};

// Starting and stopping say whether they were done: a recording refused while another song records, this
// song's own recording started (and asked again while it runs), and kept as a take when stopped.
TEST(SongWorkspaceRecording, StartingAndStoppingSayWhetherTheyWereDone)
{
    TakesSong song;
    WorkspaceFixture& f = song.fixture;
    // The fixture opens whichever song `songID` names, so swapping the identifier for a moment
    // gives a second workspace for a different song. Both share the one recorder, which is why the
    // first one's recording blocks the second.
    const QUuid mine = std::exchange(f.songID, QUuid::createUuid());
    const auto other = f.open();
    f.songID = mine;
    EXPECT_TRUE(run(other->startRecording()));
    EXPECT_FALSE(run(song.model->startRecording()));
    EXPECT_FALSE(run(song.model->stopRecording()));
    // Frees the shared recorder; until then this song's start would be refused.
    f.recorder.cancel();

    EXPECT_TRUE(run(song.model->startRecording()));
    EXPECT_TRUE(run(song.model->startRecording())) << "this song records already";
    feedTone(f.microphone, 0.5);
    EXPECT_TRUE(run(song.model->stopRecording()));
    // One take after two starts: the repeated start answered true without beginning a second
    // recording.
    EXPECT_EQ(song.model->takes().size(), 1);
    EXPECT_FALSE(run(song.model->stopRecording())) << "nothing records";
}

TEST(SongWorkspaceRecording, ARecordingOfAnotherContextCanBeNeitherReplacedNorStopped)
{
    // Each row starts a recording that is not this song's; a workspace it needs for that is kept open.
    struct Row {
        const char* what;
        // Returns the workspace that must stay alive while its recording runs, or null where the
        // recorder is started directly and no window is involved.
        std::function<std::unique_ptr<SongWorkspaceModel>(WorkspaceFixture&)> startOther;
    };
    const Row rows[] = {
        {"another song's window",
         [](WorkspaceFixture& f) {
             const QUuid mine = std::exchange(f.songID, QUuid::createUuid());
             auto other = f.open();
             run(other->startRecording());
             f.songID = mine;
             return other;
         }},
        {"an idea with the same identifier",
         [](WorkspaceFixture& f) {
             // The context holds this song's own identifier but is of the idea kind, so a check
             // that compared identifiers alone would wrongly take the recording for this song's.
             f.recorder.start(f.audioStore->incomingPath(), RecordingContext::idea(f.songID));
             return std::unique_ptr<SongWorkspaceModel>();
         }},
        {"a recording without a context",
         [](WorkspaceFixture& f) {
             // With no context there is nothing to match, and the recording still counts as
             // someone else's.
             f.recorder.start(f.audioStore->incomingPath(), std::nullopt);
             return std::unique_ptr<SongWorkspaceModel>();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WorkspaceFixture f;
        auto model = f.open();
        const auto otherWindow = row.startOther(f);
        ASSERT_TRUE(f.recorder.isRecording());
        // Context and journal bytes are noted before the two refused calls, so the checks below
        // can show that neither call touched the running recording.
        const std::optional<RecordingContext> context = f.recorder.recordingContext();
        const QString journal = PendingRecording::sidecarPath(*f.recorder.recordingPath());
        const QByteArray journalBytes = testing::contents(journal);

        run(model->startRecording());
        EXPECT_EQ(model->errorMessage(), QStringLiteral("Another song is already recording in a different window."));
        // Cleared so that the message checked next can come from the stop alone.
        model->setErrorMessage(std::nullopt);
        run(model->stopRecording());
        EXPECT_EQ(model->errorMessage(), QStringLiteral("This recording belongs to another open song."));

        EXPECT_TRUE(f.recorder.isRecording());
        EXPECT_EQ(f.recorder.recordingContext(), context);
        EXPECT_EQ(testing::contents(journal), journalBytes);
        f.recorder.cancel();
    }
}

TEST(SongWorkspaceRecording, StartingAgainWhileThisSongRecordsLeavesTheRecordingAlone)
{
    TakesSong song;
    run(song.model->startRecording());
    feedTone(song.fixture.microphone, 0.2);
    const QString path = *song.fixture.recorder.recordingPath();
    const QByteArray journal = testing::contents(PendingRecording::sidecarPath(path));

    run(song.model->startRecording());

    EXPECT_FALSE(song.model->errorMessage());
    EXPECT_EQ(song.fixture.recorder.recordingPath(), path);
    EXPECT_EQ(testing::contents(PendingRecording::sidecarPath(path)), journal);
    // Two files are the recording and its journal. A second recording would have added to them.
    EXPECT_EQ(filesIn(song.incoming()).size(), 2);
    song.fixture.recorder.cancel();
}

TEST(SongWorkspaceRecording, AStoppedRecordingIsTheFirstTakeAndLeavesNothingInIncoming)
{
    WorkspaceFixture f;
    const SongRecord record = f.song();
    f.store(record);
    const SongTake older = f.take("older take bytes");
    const QString packagePath = f.registerPackage(ZoduzeProjectV1::make(1, std::nullopt, record, {}, {older}));
    auto model = f.open();
    ASSERT_EQ(idsOf(model->takes()), QList<QUuid>{older.id});
    QList<QList<QUuid>> published;
    // Notes the order of the takes at each signal, so the states passed through on the way can be
    // checked and not just the last one.
    QObject::connect(model.get(), &SongWorkspaceModel::takesChanged, [&] { published.append(idsOf(model->takes())); });

    run(model->startRecording());
    feedTone(f.microphone, 0.5);
    run(model->stopRecording());

    EXPECT_FALSE(model->errorMessage());
    ASSERT_EQ(model->takes().size(), 2);
    const SongTake take = model->takes().first();
    EXPECT_EQ(take.source, TakeSource::recording);
    EXPECT_EQ(published.first(), (QList<QUuid>{take.id, older.id}));  // first already before the catalogue
    EXPECT_TRUE(filesIn(f.audioStore->incomingPath()).isEmpty());
    // The path is relative to the store's root and begins with the song's own folder, so the root
    // has to be put in front to reach the file.
    EXPECT_TRUE(take.relativeLocalPath.startsWith(Text::uuidText(f.songID) + u'/'));
    EXPECT_TRUE(QFile::exists(f.audioStore->rootPath() + u'/' + take.relativeLocalPath));
    const QList<QUuid> packaged = idsOf(f.projectStore->read(packagePath).result().takes);
    // Compared as sets, because the order of takes inside the package is not part of this test.
    // The catalogue below is compared as a list, newest first.
    EXPECT_EQ(QSet<QUuid>(packaged.cbegin(), packaged.cend()), (QSet<QUuid>{take.id, older.id}));
    EXPECT_EQ(idsOf(f.repository->takes(f.songID).result()), (QList<QUuid>{take.id, older.id}));
    EXPECT_FALSE(f.recorder.isRecording());
}

TEST(SongWorkspaceRecording, OnlyARecordingDuringAnOpenSessionJoinsTheSessionSelection)
{
    // An identifier, a start time and a starting revision are filled in and no end is given, which
    // is enough for the model to treat the session as open.
    const auto openSession = [](SongRecord& song) {
        SongwritingSession session;
        session.id = QUuid::createUuid();
        session.startedAt = song.createdAt;
        session.startingRevision = song.revision;
        song.songwritingSessions = QList<SongwritingSession>{session};
    };
    struct Row {
        const char* what;
        bool sessionOpen;
        bool recorded;
        bool selected;
    };
    const Row rows[] = {
        {"recording during a session", true, true, true},
        {"import during a session", true, false, false},
        {"recording without a session", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The nullptr branch becomes an empty function, which TakesSong tests for and skips,
        // leaving the song without a session.
        TakesSong song(true, row.sessionOpen ? std::function<void(SongRecord&)>(openSession) : nullptr);
        const QSet<QUuid> before = song.model->selectedSessionTakeIDs();
        if (row.recorded) song.record();
        else song.import();
        ASSERT_EQ(song.model->takes().size(), 1);
        const QUuid id = song.model->takes().first().id;
        EXPECT_EQ(song.model->selectedSessionTakeIDs().contains(id), row.selected);
        // Checking the size as well as the member shows that the new take joined the selection and
        // did not push out what was there: it grows by one for a recording in a session and by
        // nothing otherwise.
        EXPECT_EQ(song.model->selectedSessionTakeIDs().size(), before.size() + (row.selected ? 1 : 0));
    }
}

TEST(SongWorkspaceTakes, AnEditedTakeSitsLastUntilTheCatalogueOrderReturns)
{
    TakesSong song;
    const SongTake first = song.import(QStringLiteral("First.wav"));
    SongTake newest = song.import(QStringLiteral("Second.wav"));
    ASSERT_EQ(idsOf(song.model->takes()), (QList<QUuid>{newest.id, first.id}));
    QList<QList<QUuid>> published;
    QObject::connect(song.model.get(), &SongWorkspaceModel::takesChanged,
                     [&] { published.append(idsOf(song.model->takes())); });

    newest.label = QStringLiteral("Keeper vocal");
    newest.intent = TakeIntent::keeper;
    run(song.model->saveTake(newest));

    ASSERT_FALSE(published.isEmpty());
    // The first signal carries the edited take at the end, {first, newest}. The reload from the
    // catalogue then brings back newest first, which the next line sees.
    EXPECT_EQ(published.first(), (QList<QUuid>{first.id, newest.id}));
    EXPECT_EQ(idsOf(song.model->takes()), (QList<QUuid>{newest.id, first.id}));
    EXPECT_EQ(song.model->takes().first(), newest);
    EXPECT_EQ(song.catalogued().first(), newest);
    const QList<SongTake> packaged = song.package().takes;
    ASSERT_EQ(packaged.size(), 2);
    // Looked up by identifier, since the package's order is not assumed. indexOf gives -1 for a
    // missing take, and the assertion below stops the test before that is used as an index.
    const qsizetype at = idsOf(packaged).indexOf(newest.id);
    ASSERT_GE(at, 0);
    const SongTake& written = packaged[at];
    EXPECT_EQ(written.label, newest.label);
    EXPECT_EQ(written.intent, newest.intent);
}

// The program ends right after a take's new name was asked for, while the song itself holds nothing unsaved:
// the save that quitting waits for comes after the name's write, so the name is in the package once it returns.
TEST(SongWorkspaceTakes, SavingImmediatelyWaitsForATakeEditAskedForBefore)
{
    TakesSong song;
    SongTake take = song.import();
    // Clears anything unsaved in the song first. Otherwise the later save would have work of its
    // own, and its waiting would say nothing about the rename.
    run(song.model->saveImmediately());
    ASSERT_EQ(song.model->saveState().kind, LocalSaveState::Kind::saved);
    // The name's package write is held until the save has been asked for.
    QSemaphore release;
    std::atomic<bool> held = false;
    song.fixture.onPackageWrite = [&](ZoduzeProjectWriteCheckpoint point) {
        // exchange(true) returns false once, so the first write to reach this checkpoint is held
        // and later ones pass. Without it the save's own write could wait for a permit that never
        // comes.
        if (point == ZoduzeProjectWriteCheckpoint::stagedAndValidated && !held.exchange(true)) release.acquire();
    };
    take.label = QStringLiteral("Kitchen vocal");
    auto renaming = song.model->saveTake(take);
    // From here on the rename is known to be stopped in the middle of its package write, so the
    // save asked for next really does come second.
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    bool saved = false;
    QCoro::Task<bool> asked = song.model->saveImmediately();
    QCoro::Task<> saving = noteTheEnd(std::move(asked), saved);
    // Keeps events running for a while, so a save that did not wait for the rename would have the
    // chance to end and set `saved`.
    testing::runFor(50);
    EXPECT_FALSE(saved) << "the save ended before the name was written";
    release.release();
    // The save alone is awaited before the package is read. The rename's task is awaited at the
    // very end, so it cannot be what made the name appear in time.
    run(std::move(saving));

    const QList<SongTake> packaged = song.package().takes;
    ASSERT_EQ(packaged.size(), 1);
    EXPECT_EQ(packaged.first().label, QStringLiteral("Kitchen vocal"));
    EXPECT_TRUE(run(std::move(renaming)));
}

TEST(SongWorkspaceTakes, RemovingATakeStopsPlaybackOnlyWhenThatTakePlays)
{
    for (const bool removePlaying : {true, false}) {
        SCOPED_TRACE(removePlaying ? "the playing take" : "another take");
        TakesSong song;
        const SongTake playing = song.import(QStringLiteral("Playing.wav"));
        const SongTake other = song.import(QStringLiteral("Other.wav"));
        const QFuture<void> toggling = song.fixture.playback.toggle(playing, *song.fixture.audioStore);
        // Playback starts asynchronously. Removing the take before it is active would not test the
        // stop at all.
        ASSERT_TRUE(waitUntil([&] { return toggling.isFinished(); }));
        ASSERT_EQ(song.fixture.playback.activeTakeID(), playing.id);
        const SongTake removed = removePlaying ? playing : other;
        const SongTake kept = removePlaying ? other : playing;

        run(song.model->removeTake(removed));

        EXPECT_FALSE(song.model->errorMessage());
        // Removing the playing take leaves no active take; removing the other one leaves `playing`
        // active.
        EXPECT_EQ(song.fixture.playback.activeTakeID(), removePlaying ? std::nullopt : std::optional(playing.id));
        EXPECT_EQ(idsOf(song.model->takes()), QList<QUuid>{kept.id});
        EXPECT_EQ(idsOf(song.catalogued()), QList<QUuid>{kept.id});
        EXPECT_EQ(idsOf(song.package().takes), QList<QUuid>{kept.id});
        // Removal reaches the audio file as well as the model, the catalogue and the package,
        // while the kept take's file stays.
        EXPECT_FALSE(QFile::exists(song.fixture.audioStore->rootPath() + u'/' + removed.relativeLocalPath));
        EXPECT_TRUE(QFile::exists(song.fixture.audioStore->rootPath() + u'/' + kept.relativeLocalPath));
    }
}

TEST(SongWorkspaceTakes, ASongWithoutAPackageStillCataloguesItsTakes)
{
    TakesSong song(false);
    const SongTake take = song.import();
    EXPECT_EQ(song.catalogued(), QList<SongTake>{take});
    // With no package registered the write is skipped rather than tried and failed, so there is no
    // error either.
    EXPECT_EQ(song.fixture.packageWrites, 0);
    EXPECT_FALSE(song.model->errorMessage());
}

TEST(SongWorkspaceTakes, WithoutASessionAnImportCopiesNothing)
{
    WorkspaceFixture f;
    f.store(f.song());
    // Built by hand, with nothing given for the optional arguments, to get a model without a
    // session. This is the session that carries the user, not a songwriting session: other tests
    // import without one of those and succeed.
    SongWorkspaceModel model(f.songID, f.repository, f.audioStore, f.recorder, f.playback, f.projectStore, std::nullopt,
                             std::nullopt, QString(), QString(), std::nullopt, nullptr,
                             [] { return std::make_unique<testing::FakeToneOutput>(); });
    // The import must be judged on a loaded model, so that its refusal is not merely due to
    // loading still going on.
    ASSERT_TRUE(waitUntil([&] { return !model.isLoading(); }));
    const QString file = f.folder.filePath("Idea.wav");
    testing::writeAudioFile(file, testing::wav16, 44100, 1, 4410, testing::sine(440, 44100));

    // The refusal is silent: the call returns false, sets no message and does not even create the
    // song's folder.
    EXPECT_FALSE(run(model.importAudio(file, TakeSource::imported)));

    EXPECT_FALSE(model.errorMessage());
    EXPECT_TRUE(model.takes().isEmpty());
    EXPECT_FALSE(QDir(f.audioStore->rootPath() + u'/' + Text::uuidText(f.songID)).exists());
}

TEST(SongWorkspaceTakes, AFailedWriteThroughLeavesNoCopyInTheStoreAndTheRecordingForRecovery)
{
    TakesSong song;
    // Throws at whichever checkpoint comes first and stays in place, so no package write in this
    // test can succeed. The text of the exception is what the model shows as its error.
    song.fixture.onPackageWrite = [](ZoduzeProjectWriteCheckpoint) { throw std::runtime_error("The disk is full."); };

    song.record();

    EXPECT_EQ(song.model->errorMessage(), QStringLiteral("The disk is full."));
    EXPECT_TRUE(song.model->takes().isEmpty());
    EXPECT_TRUE(song.catalogued().isEmpty());
    // The copy made for the song is taken back when the write fails, so no audio is left there
    // without a take that refers to it.
    EXPECT_TRUE(filesIn(song.songFolder()).isEmpty());
    // The recording and its journal wait in "Incoming" to be recovered.
    EXPECT_EQ(filesIn(song.incoming()).size(), 2);
    // The two files count as one recording to recover, since the journal belongs to the audio
    // beside it.
    EXPECT_EQ(AudioFileStore::pendingRecordings(song.incoming()).size(), 1);
}

TEST(SongWorkspaceTakes, AnImportOverlappingASaveKeepsBothInThePackage)
{
    TakesSong song;
    // The import's package write is held until the edit's save has been asked for.
    QSemaphore release;
    std::atomic<bool> held = false;
    song.fixture.onPackageWrite = [&](ZoduzeProjectWriteCheckpoint point) {
        // Holds the first write alone, which is the import's. The edit's save must be able to pass
        // this point later without waiting.
        if (point == ZoduzeProjectWriteCheckpoint::stagedAndValidated && !held.exchange(true)) release.acquire();
    };
    auto importing = song.model->importAudio(song.audioFile(), TakeSource::imported);
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    // The edit comes after the import's package was staged, so that package cannot contain it. The
    // save has to add the lyric and still keep the take.
    song.model->updateDocument(testing::documentWithLyric(*song.model->song(), QStringLiteral("edited meanwhile")));
    auto saving = song.model->saveImmediately();
    testing::runFor(50);
    release.release();

    EXPECT_TRUE(run(std::move(importing)));
    run(std::move(saving));

    ASSERT_EQ(song.model->takes().size(), 1);
    const ZoduzeProjectV1 written = song.package();
    // Take and lyric are checked in the same package. If either write started from an outdated
    // copy, one of the two would be missing.
    EXPECT_EQ(idsOf(written.takes), QList<QUuid>{song.model->takes().first().id});
    EXPECT_EQ(firstLyric(written.song), QStringLiteral("edited meanwhile"));
}

TEST(SongWorkspaceRecordingEndToEnd, TwoSecondsFromTheMicrophoneLandInThePackageAndTheCatalogue)
{
    testing::StudioTestFixture app;
    const SongRecord song = testing::StudioTestFixture::makeSong(QStringLiteral("Night Drive"));
    const QString packagePath = app.writeSongPackage(song);
    const std::shared_ptr<SongWorkspaceModel> workspace = app.workspaceModel(song.id);
    ASSERT_TRUE(app.waitFor([&] { return !workspace->isLoading(); }));

    run(workspace->startRecording());
    // TestAccess reaches the recorder, package store and repository of the running application, so
    // these checks concern the objects the workspace really uses.
    ASSERT_TRUE(TestAccess::recorder(app.loadedAppModel()).isRecording());
    feedTone(app.microphone, 2.0);
    run(workspace->stopRecording());

    // The message after << is evaluated when the assertion fails, and that is when the optional
    // holds a value to read.
    ASSERT_FALSE(workspace->errorMessage()) << workspace->errorMessage()->toStdString();
    ASSERT_EQ(workspace->takes().size(), 1);
    const SongTake take = workspace->takes().first();
    // A length from 1.9 to 2.1 seconds passes. A missing duration counts as 0, which is 2 away and
    // fails.
    EXPECT_NEAR(take.durationSeconds.value_or(0), 2.0, 0.1);
    const ZoduzeProjectV1 package = TestAccess::projectStore(app.loadedAppModel())->read(packagePath).result();
    ASSERT_EQ(package.takes.size(), 1);
    EXPECT_EQ(package.takes.first().id, take.id);
    EXPECT_EQ(package.takes.first().sha256, take.sha256);
    EXPECT_EQ(TestAccess::repository(app.loadedAppModel())->takes(song.id).result(), QList<SongTake>{take});
}

}  // namespace
}  // namespace zoduze
