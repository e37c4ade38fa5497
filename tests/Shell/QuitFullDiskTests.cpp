// With the disk full, or a save its disk never answers, Quit and the signals still end the program within their
// bound. What no disk took is kept in memory (the writer, when it was they who asked, is told first and may stay),
// and the next start gives it back to the song.
#include "Foundation/FileError.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/UnwrittenSongs.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Shell/QuitSignals.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "common/FileSizeLimit.h"
#include "common/MemoryNavigationStore.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>

namespace zoduze::testing {
namespace {

// No file grows past this while the disk is full: the catalogue's log is longer than that as soon as it holds a
// song, so none of its writes fits, while the few kilobytes of one song's text kept in memory do.
constexpr rlim_t fullDiskBytes = 64 * 1024;

// The package store's disk: its writes refused for want of space, or held until released, as a disk that stopped
// answering holds them. Shared with the store's thread.
struct PackageDisk {
    std::atomic<bool> full = false;
    std::mutex mutex;
    std::condition_variable answered;
    bool stuck = false;

    void checkpoint(const QString& package)
    {
        if (full) throw FileError(FileError::Kind::write, package + QStringLiteral("/song.json"), ENOSPC);
        std::unique_lock lock(mutex);
        answered.wait_for(lock, std::chrono::seconds(60), [this] { return !stuck; });
    }
    void answer()
    {
        {
            const std::lock_guard lock(mutex);
            stuck = false;
        }
        answered.notify_all();
    }
};

ZoduzeSongDocumentV1 withFirstLyric(ZoduzeSongDocumentV1 document, const QString& lyric)
{
    document.blocks.first().section()->lines.first().segments.first().lyric = lyric;
    return document;
}

QString firstLyricOf(const SongRecord& song)
{
    return song.document.blocks.first().section()->lines.first().segments.first().lyric;
}

// The song "Harbour" open in a window of its own, over a package disk the test fills or stops.
struct SongOverAFullDisk {
    StudioTestFixture fixture;
    std::shared_ptr<PackageDisk> disk = std::make_shared<PackageDisk>();
    std::unique_ptr<ZazaduVodoroApp> app;
    SongRecord song;
    QString path;
    SongWindowRoot* window = nullptr;

    SongOverAFullDisk()
    {
        fixture.adjustEnvironment = [disk = disk](StudioAppModel::Environment& environment) {
            environment.projectWriteCheckpoint = [disk](ZoduzeProjectWriteCheckpoint) { disk->checkpoint({}); };
        };
        song = fixture.addSong(QStringLiteral("Harbour"));
        StudioAppModel& model = fixture.loadedAppModel();
        path = *TestAccess::repository(model)->projectPath(song.id).result();
        // Past the first start: no profile sheet stands in front of the windows.
        LocalWriterProfileV1 profile = StudioTestFixture::makeProfile(QStringLiteral("Ada"), QStringLiteral("Ada"));
        profile.id = model.localWriterID();
        EXPECT_TRUE(StudioTestFixture::run(model.saveLocalProfile(profile, std::nullopt)));
        app = std::make_unique<ZazaduVodoroApp>(model, QVariantMap{}, std::make_shared<MemoryNavigationStore>());
        window = qobject_cast<SongWindowRoot*>(app->openSongWindow(ProjectWindowRequest{Text::newUuid(), song.id}));
        EXPECT_TRUE(window && StudioTestFixture::waitFor([&] { return window->model()->song().has_value(); }));
    }
    ~SongOverAFullDisk() { disk->answer(); }

    // Types `lyric` into the song's first line and waits for its save to fail, as the banner then says.
    void typeOnTheFullDisk(const QString& lyric)
    {
        disk->full = true;
        SongWorkspaceModel& model = *window->model();
        model.updateDocument(withFirstLyric(model.song()->document, lyric));
        EXPECT_TRUE(StudioTestFixture::waitFor(
            [&] { return model.saveState().kind == LocalSaveState::Kind::failed && model.isIdle(); }));
    }

    // Runs the program until it ends, with a signal or a key to end it given once it runs; 1 when it runs on for a
    // minute.
    static int runUntilItEnds(const std::function<void()>& askToEnd)
    {
        QTimer::singleShot(0, askToEnd);
        QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
        return QApplication::exec();
    }

    // Whether the catalogue or the package holds `lyric`.
    bool onADiskOfTheSong(const QString& lyric)
    {
        const std::optional<SongRecord> catalogued = TestAccess::repository(fixture.appModel())->song(song.id).result();
        const SongRecord packaged = TestAccess::projectStore(fixture.appModel())->read(path).result().song;
        return (catalogued && firstLyricOf(*catalogued) == lyric) || firstLyricOf(packaged) == lyric;
    }
};

// The edits kept in memory for the song, oldest first.
QStringList keptLyrics(const QUuid& songID)
{
    QStringList lyrics;
    for (const UnwrittenSongs::Kept& kept : UnwrittenSongs::kept()) {
        if (kept.edits.song.id == songID) lyrics.append(firstLyricOf(kept.edits.song));
    }
    return lyrics;
}

// The ending's question, while it shows.
QMessageBox* shownQuestion()
{
    auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return question && question->objectName() == u"quit-unwritten" && question->isVisible() ? question : nullptr;
}

// Answers the ending's question each time it shows, by keyboard, with the answers given in turn; what each said.
struct QuestionAnswerer {
    QStringList answers;  // "stay" or "quit"
    QStringList asked;
    // What the writer does next, a moment after staying.
    std::function<void()> afterStaying;
    QPointer<QMessageBox> answered;
    QTimer poll;

    explicit QuestionAnswerer(QStringList given)
        : answers(std::move(given))
    {
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QMessageBox* question = shownQuestion();
            // A button pressed by its key clicks a moment later.
            if (!question || question == answered) return;
            answered = question;
            asked.append(question->text());
            if (asked.size() == 1) saveScreenshot(question, QStringLiteral("quit-unwritten-question"));
            const QString answer = answers.value(asked.size() - 1, QStringLiteral("quit"));
            // Escape stays; the Quit button's own key quits.
            if (answer == u"stay") {
                QTest::keyClick(question->windowHandle(), Qt::Key_Escape);
                if (afterStaying) QTimer::singleShot(300, afterStaying);
            } else {
                QTest::keyClick(question->windowHandle(), Qt::Key_Q, Qt::AltModifier);
            }
        });
        poll.start();
    }
};

// Ctrl+Q with the disk full: the writer is told the text cannot be written until space is freed and stays; a
// second Ctrl+Q, answered Quit, ends the program and keeps the text in memory; the next start, with space again,
// gives it back to the song, which saves it to its package.
TEST(QuitFullDisk, CtrlQAsksStaysOrQuitsKeepingTheTextAndTheNextStartGivesItBack)
{
    SongOverAFullDisk song;
    const QString lyric = QStringLiteral("typed with the disk full");
    const int status = withFileSizeLimit(fullDiskBytes, [&] {
        song.typeOnTheFullDisk(lyric);
        QuestionAnswerer answerer({QStringLiteral("stay"), QStringLiteral("quit")});
        const auto ctrlQ = [&song] {
            song.window->activateWindow();
            QTest::keyClick(song.window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        };
        // Once the writer chose to stay, finds the window as it was and asks again, as a writer would.
        answerer.afterStaying = [&] {
            EXPECT_TRUE(song.window->isVisible()) << "staying keeps the song's window";
            ctrlQ();
        };
        const int ended = SongOverAFullDisk::runUntilItEnds(ctrlQ);
        EXPECT_EQ(answerer.asked.size(), 2);
        EXPECT_EQ(answerer.asked.value(0),
                  QStringLiteral("The latest text of “Harbour” cannot be written until space is freed on its disk."));
        // The windows go as the program's end takes them apart, on the same full disk.
        song.app.reset();
        return ended;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(song.onADiskOfTheSong(lyric));
    EXPECT_EQ(keptLyrics(song.song.id), QStringList{lyric});

    song.disk->full = false;
    StudioAppModel& next = song.fixture.restartAppModel();
    EXPECT_TRUE(StudioTestFixture::waitFor([&] {
        return song.onADiskOfTheSong(lyric) && keptLyrics(song.song.id).isEmpty();
    })) << "the next start did not give the text back";
    EXPECT_TRUE(next.errorMessage().value_or(QString()).contains(u"“Harbour”"));
}

// The session ends (or the terminal goes) with the disk full: nobody is asked, the program ends and the text is
// kept in memory; also when the writer's Quit is asking at that moment.
TEST(QuitFullDisk, ASignalEndsWithoutAskingAndKeepsTheText)
{
    for (const bool whileAsking : {false, true}) {
        SCOPED_TRACE(whileAsking ? "while Quit asks" : "alone");
        SongOverAFullDisk song;
        QuitSignals ending([&song] { song.app->endAsTheSystemAsks(); });
        ASSERT_TRUE(ending.isInstalled());
        const QString lyric = QStringLiteral("typed at logout");
        const auto [status, asked] = withFileSizeLimit(fullDiskBytes, [&] {
            song.typeOnTheFullDisk(lyric);
            QStringList questions;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                QMessageBox* question = shownQuestion();
                if (!question || questions.size() == 1) return;
                questions.append(question->text());
                ::raise(SIGTERM);  // the session ends while the writer is asked
            });
            watch.start(20);
            const int ended = SongOverAFullDisk::runUntilItEnds([&] {
                if (whileAsking) song.app->quit();
                else ::raise(SIGTERM);
            });
            return std::pair{ended, questions.size()};
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(asked, whileAsking ? 1 : 0);
        EXPECT_EQ(keptLyrics(song.song.id), QStringList{lyric});
    }
}

// A save whose disk does not answer, with a catalogue that has no room either, holds the ending no longer than the
// save's and the catalogue's bounds: the text is kept in memory and the program ends.
TEST(QuitFullDisk, AStuckSaveHoldsTheEndingNoLongerThanItsBound)
{
    SongOverAFullDisk song;
    QuitSignals ending([&song] { song.app->endAsTheSystemAsks(); });
    ASSERT_TRUE(ending.isInstalled());
    const QString lyric = QStringLiteral("typed as the disk stopped");
    qint64 took = 0;
    const int status = withFileSizeLimit(fullDiskBytes, [&] {
        song.disk->stuck = true;
        SongWorkspaceModel& model = *song.window->model();
        model.updateDocument(withFirstLyric(model.song()->document, lyric));
        EXPECT_TRUE(StudioTestFixture::waitFor([&] { return model.saveState().kind == LocalSaveState::Kind::saving; }));
        QElapsedTimer asked;
        asked.start();
        const int ended = SongOverAFullDisk::runUntilItEnds([] { ::raise(SIGTERM); });
        took = asked.elapsed();
        return ended;
    });
    EXPECT_EQ(status, 0);
    // The saves' wait and the catalogue's are eight seconds; a machine that builds beside the test adds to that, but
    // an ending that waits for the stuck save takes the save's whole minute.
    EXPECT_LT(took, 20000) << "the ending waited for the stuck save";
    EXPECT_EQ(keptLyrics(song.song.id), QStringList{lyric});
}

}  // namespace
}  // namespace zoduze::testing
