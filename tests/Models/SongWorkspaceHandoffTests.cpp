/*
 * Exercises a workspace model's exports: runs of single formats, the local review pack and the
 * producer pack. A run writes its formats one after another on a worker, so the tests look at file
 * names, contents, the error message and what a run does when the song is edited or disappears
 * halfway. A helper struct opens the song with the test's own worker, which a semaphore can block
 * to fix the moment of such a change. The last test builds both packs from the demo song and
 * validates them.
 */
#include "Exports/StudioExportFormat.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceTestSupport.h"

#include "Exports/LocalReviewPack.h"
#include "Exports/ProducerPack.h"
#include "Exports/StudioExportService.h"
#include "Foundation/SerialExecutor.h"
#include "Models/AppModel/StudioDemoProject.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

using testing::runFor;
using testing::WorkspaceFixture;

// Forwards its argument so that both a fresh task and one moved out of a variable can be waited
// for.
template <typename Task>
decltype(auto) run(Task&& task)
{
    return QCoro::waitFor(std::forward<Task>(task));
}

// Returns the path it was given, so that the call can stand directly where an import expects a
// file.
QString audioFile(const QString& path)
{
    testing::writeAudioFile(path, testing::wav16, 44100, 1, 4410, testing::sine(440, 44100));
    return path;
}

// An open song (unless there is to be none) whose exports run on the test's own worker, so that a test can
// hold them back.
struct HandoffSong {
    WorkspaceFixture fixture;
    // Declared before the model, and so destroyed after it: the model never outlives the worker it
    // exports on.
    SerialExecutor worker{QStringLiteral("test exports")};
    QTemporaryDir destination;
    std::unique_ptr<SongWorkspaceModel> model;

    explicit HandoffSong(bool withSong = true)
    {
        if (withSong) fixture.store(fixture.song());
        model = fixture.open();
        model->useExportWorker(worker);
    }

    // Each call writes and imports the same file name again. After the first call the list holds
    // just that take, so first() is the one imported.
    SongTake importTake()
    {
        const QString file = audioFile(fixture.folder.filePath(QStringLiteral("Verse idea.wav")));
        EXPECT_TRUE(run(model->importAudio(file, TakeSource::imported)));
        return model->takes().first();
    }

    // Keeps the worker busy until the returned semaphore is released once.
    std::shared_ptr<QSemaphore> holdWorker()
    {
        // Starts with no permits, so the job blocks at once, and exports queued later wait behind
        // it. The job shares ownership, which keeps the semaphore alive after the test lets go of
        // it. A test has to release it, or the worker stays blocked.
        auto gate = std::make_shared<QSemaphore>();
        worker.run([gate] { gate->acquire(); });
        return gate;
    }

    // The name a format gets when nothing is in its way, such as blue-hour.pdf. The title has to
    // match that of the fixture's song.
    QString path(StudioExportFormat format) const
    {
        return destination.filePath(StudioExportService::suggestedFileName(QStringLiteral("Blue Hour"), format));
    }
};

TEST(SongWorkspaceHandoff, WithoutASongNothingIsExportedAndNothingIsSaid)
{
    HandoffSong song(false);
    // Set beforehand, so that a request which cleared or replaced the message would show.
    song.model->setErrorMessage(QStringLiteral("Earlier message"));

    EXPECT_FALSE(song.model->handoff());
    EXPECT_TRUE(
        run(song.model->exportFormats({StudioExportFormat::pdf}, song.destination.path(), {}, false, false)).isEmpty());
    EXPECT_FALSE(run(song.model->exportLocalReviewPack(song.destination.path(), QUuid::createUuid(), {})));
    EXPECT_FALSE(run(song.model->exportProducerPack(song.destination.path(), std::nullopt, {})));

    EXPECT_EQ(song.model->errorMessage(), QStringLiteral("Earlier message"));
    EXPECT_TRUE(QDir(song.destination.path()).isEmpty());
}

TEST(SongWorkspaceHandoff, OnlySelectedTakesAreExported)
{
    HandoffSong song;
    const SongTake take = song.importTake();
    // A second take that is never selected: if the selection were ignored, the package would hold
    // two.
    song.importTake();
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "one take selected" : "empty selection");
        const QString folder = song.destination.filePath(selected ? "selected" : "none");
        // Each pass gets its own folder, so the second package does not meet the first one's name.
        QDir().mkpath(folder);
        const QSet<QUuid> selection = selected ? QSet<QUuid>{take.id} : QSet<QUuid>{};

        const QList<QString> written = run(
            song.model->exportFormats({StudioExportFormat::zoduzeSong}, folder, selection, true, false));

        ASSERT_EQ(written.size(), 1);
        const StudioHandoff exported = StudioExportService::readZoduzeSongPackage(written.first());
        // An empty selection exports no takes; it does not stand for all of them.
        ASSERT_EQ(exported.takes.size(), selected ? 1 : 0);
        if (selected) {
            EXPECT_EQ(exported.takes.first().id, take.id);
        }
    }
}

TEST(SongWorkspaceHandoff, ARunStopsAtItsFirstFailureAndKeepsWhatWasWritten)
{
    // In each row the first format succeeds, the second fails and the third must not be reached.
    // The first row's message stays empty here because it needs the imported take's file name.
    struct Row {
        const char* what;
        QList<StudioExportFormat> formats;
        bool missingOriginal;
        QString message;
    };
    const Row rows[] = {
        {"the second export fails",
         {StudioExportFormat::chordPro, StudioExportFormat::zoduzeSong, StudioExportFormat::plainText},
         true,
         {}},
        // Both JSON formats are named "<title>.json": the second would replace the first's file.
        {"two formats share a file name",
         {StudioExportFormat::songJSON, StudioExportFormat::metadataJSON, StudioExportFormat::plainText},
         false,
         QStringLiteral("Two export formats in this run would write the same file: blue-hour.json.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HandoffSong song;
        const SongTake take = song.importTake();
        QString message = row.message;
        if (row.missingOriginal) {
            // The song package of the second format is asked to carry an original that is gone.
            QFile::remove(song.fixture.audioStore->rootPath() + u'/' + take.relativeLocalPath);
            message = StudioExportService::ExportError::missingOriginalTake(take.fileName).message();
        }

        const QList<QString> written = run(
            song.model->exportFormats(row.formats, song.destination.path(), {take.id}, true, false));

        // The clash of names stops the run only when the second format's turn comes, so the first
        // file is already there. Within one run a clash is an error, whereas a file from before
        // the run makes the export pick a numbered name.
        EXPECT_EQ(written, QList<QString>{song.path(row.formats[0])});
        EXPECT_EQ(song.model->errorMessage(), message);
        EXPECT_FALSE(QFileInfo::exists(song.path(row.formats[2])));
        // The first format's file is on disk as that format wrote it.
        StudioHandoff exported = *song.model->handoff();
        exported.takes = {take};
        EXPECT_EQ(testing::contents(written.first()), StudioExportService::data(row.formats[0], exported, false));
    }
}

TEST(SongWorkspaceHandoff, AFileThatWasThereBeforeIsNeverReplaced)
{
    HandoffSong song;
    const QString earlier = song.path(StudioExportFormat::pdf);
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("another song's sheet");
    file.close();
    // A folder counts as taken too: blue-hour.pdf is a file and blue-hour-2.pdf a folder, so the
    // export goes to blue-hour-3.pdf.
    QDir().mkpath(song.destination.filePath(QStringLiteral("blue-hour-2.pdf")));

    const QList<QString> written = run(
        song.model->exportFormats({StudioExportFormat::pdf}, song.destination.path(), {}, false, false));

    EXPECT_EQ(written, QList<QString>{song.destination.filePath(QStringLiteral("blue-hour-3.pdf"))});
    EXPECT_EQ(testing::contents(earlier), QByteArray("another song's sheet"));
    EXPECT_FALSE(song.model->errorMessage());
}

TEST(SongWorkspaceHandoff, OnlyTheSongPackageIsWrittenAsAFolder)
{
    HandoffSong song;
    QList<StudioExportFormat> formats;
    // Walks the raw values from 0, which needs an enum without gaps that ends at creditsCSV; a
    // format added after that one would not be covered. metadataJSON is left out because it shares
    // its file name with songJSON, which would stop the run.
    for (int raw = 0; raw <= int(StudioExportFormat::creditsCSV); ++raw)
        if (StudioExportFormat(raw) != StudioExportFormat::metadataJSON) formats.append(StudioExportFormat(raw));

    const QList<QString> written = run(song.model->exportFormats(formats, song.destination.path(), {}, false, false));

    ASSERT_FALSE(song.model->errorMessage()) << song.model->errorMessage()->toStdString();
    // Has to hold before the loop, which indexes both lists together.
    ASSERT_EQ(written.size(), formats.size());
    for (qsizetype i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(ExportFormat::id(formats[i]).toStdString());
        EXPECT_EQ(written[i], song.path(formats[i]));
        EXPECT_EQ(QFileInfo(written[i]).isDir(), formats[i] == StudioExportFormat::zoduzeSong);
        EXPECT_TRUE(QFileInfo::exists(written[i]));
    }
}

TEST(SongWorkspaceHandoff, LaterFormatsSeeEditsButKeepTheFirstTitle)
{
    HandoffSong song;
    // Blocked before the run starts, so the first format cannot be written before the edits below.
    const auto gate = song.holdWorker();
    auto exporting = song.model->exportFormats({StudioExportFormat::plainText, StudioExportFormat::markdown},
                                               song.destination.path(), {}, false, false);
    // The window goes on while the first format waits for the worker.
    runFor(30);
    // By now the first format has taken its content and only waits to be written, so these edits
    // can reach the second alone.
    song.model->updateSongTitle(QStringLiteral("Renamed"));
    song.model->updateDocument(testing::documentWithLyric(*song.model->song(), QStringLiteral("late line")));
    gate->release();

    const QList<QString> written = run(std::move(exporting));

    // Both names come from the title at the start of the run, even though the second file's text
    // already says "Renamed".
    EXPECT_EQ(written,
              (QList<QString>{song.path(StudioExportFormat::plainText), song.path(StudioExportFormat::markdown)}));
    EXPECT_FALSE(testing::contents(written[0]).contains("late line"));
    EXPECT_TRUE(testing::contents(written[1]).contains("late line"));
    EXPECT_TRUE(testing::contents(written[1]).contains("Renamed"));
}

TEST(SongWorkspaceHandoff, ARunEndsQuietlyWhenTheSongIsGone)
{
    HandoffSong song;
    const auto gate = song.holdWorker();
    auto exporting = song.model->exportFormats({StudioExportFormat::plainText, StudioExportFormat::markdown},
                                               song.destination.path(), {}, false, false);
    runFor(30);
    // Takes the song away between the formats: the first already has its content, and the second
    // finds no song to export.
    SongWorkspaceModelTestAccess::setSong(*song.model, std::nullopt);
    gate->release();

    const QList<QString> written = run(std::move(exporting));

    // The waiting format is still written and reported, and the run then ends without a message.
    EXPECT_EQ(written, QList<QString>{song.path(StudioExportFormat::plainText)});
    EXPECT_FALSE(song.model->errorMessage());
    EXPECT_FALSE(QFileInfo::exists(song.path(StudioExportFormat::markdown)));
}

TEST(SongWorkspaceHandoff, BothPacksAreWrittenFromTheDemoSongWithOneTake)
{
    WorkspaceFixture f;
    SerialExecutor worker;
    QTemporaryDir destination;
    ZoduzeProjectV1 demo = StudioDemoProject::make(QUuid::createUuid(), QStringLiteral("Demo Writer"));
    // Set before the model is opened, so that the fixture works on the demo song.
    f.songID = demo.song.id;
    const SongTake take = f.audioStore
                              ->importAudio(audioFile(f.folder.filePath("Demo take.wav")), demo.song.id,
                                            demo.song.ownerID, std::nullopt, TakeSource::recording)
                              .result();
    ASSERT_FALSE(demo.versions.isEmpty());
    // A reference into the demo project, so the loop that saves the versions below stores this one
    // with the take selected.
    SongVersion& version = demo.versions.first();
    version.selectedTakeIDs = {take.id};
    f.store(demo.song);
    for (const SongVersion& v : demo.versions) f.repository->saveVersion(v, false).waitForFinished();
    for (const Contributor& c : demo.contributors) f.repository->saveContributor(c, false).waitForFinished();
    for (const SplitProposal& p : demo.splitProposals) f.repository->saveSplitProposal(p, false).waitForFinished();
    f.repository->saveTake(take, false).waitForFinished();
    // Opened after all the saves have finished, so that the model loads the demo song complete
    // with its take.
    auto model = f.open();
    model->useExportWorker(worker);
    ASSERT_EQ(model->takes().size(), 1);

    // The review pack is made from a named version, while the producer pack below is asked for
    // without one.
    const std::optional<QString> review = run(
        model->exportLocalReviewPack(destination.path(), version.id, QSet<QUuid>{take.id}));
    const std::optional<QString> producer = run(
        model->exportProducerPack(destination.path(), std::nullopt, QSet<QUuid>{take.id}));

    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    for (const std::optional<QString>& pack : {review, producer}) {
        ASSERT_TRUE(pack);
        EXPECT_EQ(QFileInfo(*pack).absolutePath(), QDir(destination.path()).absolutePath());
        // Searches the whole pack, so the test does not depend on where a pack keeps its audio.
        // The matching hash shows that the original was copied unchanged.
        QDirIterator files(*pack, {QStringLiteral("*.wav")}, QDir::Files, QDirIterator::Subdirectories);
        ASSERT_TRUE(files.hasNext());
        EXPECT_EQ(AudioFileStore::sha256(files.next()), take.sha256);
    }
    // The validators report a bad pack by throwing, so coming back at all is the result being
    // checked.
    EXPECT_NO_THROW(LocalReviewPackExporter{}.validate(*review));
    EXPECT_NO_THROW(ProducerPackExporter{}.validate(*producer));

    // A pack that cannot be made says why and gives nothing.
    EXPECT_FALSE(run(model->exportLocalReviewPack(destination.path(), QUuid::createUuid(), {})));
    // The new id belongs to no version, and the message names the review pack as the one that
    // failed.
    EXPECT_EQ(model->errorMessage(), ExportPackError::versionNotFound(ExportPackError::Pack::review).message());
}

}  // namespace
}  // namespace zoduze
