#pragma once

#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioSyncEngine.h"

#include "Persistence/CatalogueTestSupport.h"
#include "common/AudioFixtures.h"
#include "common/EventLoop.h"
#include "common/FakeCaptureDevice.h"
#include "common/FakeTakePlayer.h"
#include "common/FakeToneOutput.h"
#include "common/ModelTestAccess.h"
#include "common/TestHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace zoduze {

class SongWorkspaceModelTestAccess {
public:
    static void setSong(SongWorkspaceModel& model, std::optional<SongRecord> song)
    {
        model.publish(model.d->m_song, std::move(song), &SongWorkspaceModel::songChanged);
    }
    // An edit of fields no view edits directly, made as any edit is: counted, unsaved and its save scheduled.
    static void editSong(SongWorkspaceModel& model, SongRecord song) { model.applySongEdit(std::move(song)); }
    static bool isSyncScheduled(const SongWorkspaceModel& model) { return model.d->m_syncTimer.isActive(); }
    static bool isSaveScheduled(const SongWorkspaceModel& model) { return model.d->m_saveTimer.isActive(); }
    // What the deferred save and sync wait for.
    static std::chrono::milliseconds saveTimerInterval(const SongWorkspaceModel& model)
    {
        return model.d->m_saveTimer.intervalAsDuration();
    }
    static std::chrono::milliseconds syncTimerInterval(const SongWorkspaceModel& model)
    {
        return model.d->m_syncTimer.intervalAsDuration();
    }
    static bool isListeningForChanges(const SongWorkspaceModel& model) { return model.d->m_realtimeWatch.has_value(); }
    // Puts `analysis` in place of the section's cached writing aids, keeping the section it was made for.
    static void replaceCachedWritingAids(SongWorkspaceModel& model, QUuid sectionID, SectionWritingAidAnalysis analysis)
    {
        model.d->m_writingAidCache[sectionID].analysis = std::move(analysis);
    }
    // How many of the section's lines its last analysis read afresh.
    static qsizetype writingAidLinesRead(const SongWorkspaceModel& model, QUuid sectionID)
    {
        return model.d->m_writingAidCache.value(sectionID).readings.linesRead;
    }
};

namespace testing {

// Runs the event loop until `done` holds or five seconds have passed; gives what `done` says last.
inline bool waitUntil(const std::function<bool()>& done)
{
    return eventLoopUntil(done, 5000);
}

// Lets the event loop run for `ms` milliseconds.
inline void runFor(int ms)
{
    const QDeadlineTimer deadline(ms);
    waitUntil([&] { return deadline.hasExpired(); });
}

// A workspace's world: a catalogue in memory, an audio store, a package store whose writes a test can watch
// or fail, all under a temporary folder, and fake devices. `songID` is the song the workspaces open.
struct WorkspaceFixture {
    TestHome home;
    QTemporaryDir folder;
    FakeCaptureDevice::Controls microphone;
    FakeTakePlayers players;
    StudioAudioRecorder recorder{std::make_unique<FakeCaptureDevice>(microphone)};
    TakePlaybackController playback{players.factory()};
    std::shared_ptr<LocalStudioRepository> repository = std::make_shared<LocalStudioRepository>(
        LocalStudioRepository::InMemory{});
    std::shared_ptr<AudioFileStore> audioStore = std::make_shared<AudioFileStore>(folder.filePath("Audio"));
    // Runs on the package store's thread at each checkpoint of a write; may throw to fail it.
    std::function<void(ZoduzeProjectWriteCheckpoint)> onPackageWrite;
    std::atomic<int> packageWrites = 0;
    std::shared_ptr<ZoduzeProjectPackageStore> projectStore = std::make_shared<ZoduzeProjectPackageStore>(
        [this](ZoduzeProjectWriteCheckpoint point) {
            if (onPackageWrite) onPackageWrite(point);
            if (point == ZoduzeProjectWriteCheckpoint::committed) ++packageWrites;
        });
    QUuid songID = QUuid::createUuid();

    std::unique_ptr<SongWorkspaceModel> make(std::shared_ptr<StudioSyncEngine> syncEngine = nullptr)
    {
        const StudioSession local{QUuid::createUuid(), {}, QStringLiteral("Local Writer"), true};
        return std::make_unique<SongWorkspaceModel>(songID, repository, audioStore, recorder, playback, projectStore,
                                                    local, std::nullopt, QStringLiteral("Local Writer"),
                                                    QStringLiteral("Songwriter"), std::nullopt, std::move(syncEngine),
                                                    [] { return std::make_unique<FakeToneOutput>(); });
    }

    // A workspace whose first load has ended.
    std::unique_ptr<SongWorkspaceModel> open(std::shared_ptr<StudioSyncEngine> syncEngine = nullptr)
    {
        auto model = make(std::move(syncEngine));
        EXPECT_TRUE(waitUntil([&] { return !model->isLoading(); }));
        return model;
    }

    // The song `songID` at `revision`, with a blank document.
    SongRecord song(long long revision = 1, SongRole role = SongRole::owner) const
    {
        const QDateTime created = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        return SongRecord::make(songID, QUuid::createUuid(), QStringLiteral("Blue Hour"), SongStatus::writing, {}, role,
                                created, created, created, ZoduzeSongDocumentV1::blank(), revision);
    }

    void store(const SongRecord& record) { repository->saveSong(record, false).waitForFinished(); }

    // A take of `songID` whose original (`bytes`) lies under `audioRoot()`.
    SongTake take(const QByteArray& bytes, const QString& name = QStringLiteral("take.wav"))
    {
        SongTake take;
        take.id = QUuid::createUuid();
        take.songID = songID;
        take.createdBy = QUuid::createUuid();
        take.label = name;
        take.fileName = name;
        take.relativeLocalPath = QStringLiteral("Outside/") + take.id.toString(QUuid::WithoutBraces) + name;
        take.mimeType = QStringLiteral("audio/wav");
        take.byteCount = bytes.size();
        take.sha256 = digest(bytes);
        take.createdAt = QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC);
        QDir(audioRoot()).mkpath(QStringLiteral("Outside"));
        writeFile(audioRoot() + QLatin1Char('/') + take.relativeLocalPath, bytes);
        return take;
    }
    QString audioRoot() const { return folder.filePath("Sources"); }

    // Writes `project` as a package and registers it as the song's; gives its path. The song must be stored.
    QString registerPackage(const ZoduzeProjectV1& project, const QString& name = QStringLiteral("Song.vtr"))
    {
        const QString path = folder.filePath(name);
        ZoduzeProjectPackageStore().write(project, audioRoot(), path).waitForFinished();
        repository->registerProjectLocation(songID, path, std::nullopt).waitForFinished();
        return path;
    }

    // The revision of every catalogue write of the song from now on, in order.
    void recordSongWrites()
    {
        LocalStudioRepositoryTestAccess::onConnection(*repository, [](SQLite::Database& db) {
            db.exec("CREATE TEMP TABLE song_writes(revision INTEGER);"
                    "CREATE TEMP TRIGGER song_inserted AFTER INSERT ON songs BEGIN INSERT INTO song_writes "
                    "VALUES (json_extract(CAST(NEW.payload AS TEXT), '$.revision')); END;"
                    "CREATE TEMP TRIGGER song_updated AFTER UPDATE ON songs BEGIN INSERT INTO song_writes "
                    "VALUES (json_extract(CAST(NEW.payload AS TEXT), '$.revision')); END;");
        });
    }
    QList<long long> songWrites()
    {
        QList<long long> revisions;
        LocalStudioRepositoryTestAccess::onConnection(*repository, [&](SQLite::Database& db) {
            SQLite::Statement query(db, "SELECT revision FROM song_writes ORDER BY rowid");
            while (query.executeStep()) revisions.append(query.getColumn(0).getInt64());
        });
        return revisions;
    }

    std::optional<SongRecord> storedSong() { return repository->song(songID).result(); }
};

// A document unlike the blank one: its first line reads `lyric`.
inline ZoduzeSongDocumentV1 documentWithLyric(ZoduzeSongDocumentV1 document, const QString& lyric)
{
    document.blocks.first().section()->lines.first().segments.first().lyric = lyric;
    return document;
}

inline ZoduzeSongDocumentV1 documentWithLyric(const SongRecord& song, const QString& lyric)
{
    return documentWithLyric(song.document, lyric);
}

// The first lyric line of the first section.
inline QString firstLyric(const ZoduzeSongDocumentV1& document)
{
    return document.blocks.first().section()->lines.first().segments.first().lyric;
}

inline QString firstLyric(const SongRecord& song)
{
    return firstLyric(song.document);
}

// `count` versions named "Version 0" … of the song `songID`, each holding `document`, made a second apart.
inline QList<SongVersion> namedVersions(const QUuid& songID, const ZoduzeSongDocumentV1& document,
                                        const QUuid& createdBy, int count)
{
    QList<SongVersion> versions;
    for (int n = 0; n < count; ++n) {
        SongVersion version;
        version.id = QUuid::createUuid();
        version.songID = songID;
        version.name = QStringLiteral("Version %1").arg(n);
        version.document = document;
        version.createdBy = createdBy;
        version.createdAt = QDateTime::fromSecsSinceEpoch(1700000000 + n, Qt::UTC);
        versions.append(version);
    }
    return versions;
}

}  // namespace testing
}  // namespace zoduze
