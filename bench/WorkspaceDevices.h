#pragma once

// What a benchmark's song workspace runs on: a folder of its own and the device fakes of the tests, and the
// long song several benchmarks open.

#include "Audio/AudioFileStore.h"
#include "Audio/StudioAudioRecorder.h"
#include "Audio/TakePlaybackController.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"

#include "common/AudioFixtures.h"
#include "common/FakeCaptureDevice.h"
#include "common/FakeTakePlayer.h"
#include "common/FakeToneOutput.h"
#include "common/HarbourSong.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zoduze::bench {

struct WorkspaceDevices {
    QTemporaryDir folder;
    testing::FakeCaptureDevice::Controls microphone;
    testing::FakeTakePlayers players;
    StudioAudioRecorder recorder{std::make_unique<testing::FakeCaptureDevice>(microphone)};
    TakePlaybackController playback{players.factory()};

    // A workspace over these devices for the song `songID` of `repository`, with the audio in the folder and
    // a writer signed in; not loaded yet.
    std::unique_ptr<SongWorkspaceModel> makeWorkspace(
        QUuid songID, std::shared_ptr<LocalStudioRepository> repository,
        std::shared_ptr<AudioFileStore> audioStore = nullptr,
        std::shared_ptr<ZoduzeProjectPackageStore> projectStore = std::make_shared<ZoduzeProjectPackageStore>())
    {
        if (!audioStore) audioStore = std::make_shared<AudioFileStore>(folder.filePath("Audio"));
        return std::make_unique<SongWorkspaceModel>(
            songID, std::move(repository), std::move(audioStore), recorder, playback, std::move(projectStore),
            StudioSession{QUuid::createUuid(), {}, QStringLiteral("Writer"), true}, std::nullopt,
            QStringLiteral("Writer"), QStringLiteral("Songwriter"), std::nullopt, nullptr,
            [] { return std::make_unique<testing::FakeToneOutput>(); });
    }

    // Stores `document` as a new song of the writer in `repository` and opens its workspace, loaded.
    std::unique_ptr<SongWorkspaceModel> openStoredSong(const std::shared_ptr<LocalStudioRepository>& repository,
                                                       const ZoduzeSongDocumentV1& document)
    {
        const QUuid songID = QUuid::createUuid();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        repository
            ->saveSong(SongRecord::make(songID, QUuid::createUuid(), QStringLiteral("Harbour Lights"),
                                        SongStatus::writing, {}, SongRole::owner, now, now, now, document, 1),
                       false)
            .waitForFinished();
        std::unique_ptr<SongWorkspaceModel> model = makeWorkspace(songID, repository);
        QCoro::waitFor(model->load());
        return model;
    }
};

using testing::harbourDocument;

// The same song with a key, so that its chords read as degrees: the long song the manuscript benchmarks open.
inline ZoduzeSongDocumentV1 keyedHarbourDocument(int lineCount)
{
    ZoduzeSongDocumentV1 document = harbourDocument(lineCount);
    document.properties.key = QStringLiteral("G");
    return document;
}

// The song as a stock text editor holds it: each section's label, then its lines with their chords inline.
inline QString plainTextOf(const ZoduzeSongDocumentV1& document)
{
    QStringList lines;
    for (const SongSection& section : document.sections()) {
        lines.append(section.label);
        for (const SongLine& line : section.lines) lines.append(line.inlineChordText());
    }
    return lines.join(u'\n');
}

// `count` versions of `song`, each holding its document, newest first.
inline QList<SongVersion> versionsOf(const SongRecord& song, int count)
{
    QList<SongVersion> versions;
    for (int n = 0; n < count; ++n) {
        SongVersion version;
        version.id = QUuid::createUuid();
        version.songID = song.id;
        version.name = QStringLiteral("Draft %1").arg(n + 1);
        version.sourceRevision = song.revision;
        version.document = song.document;
        version.createdBy = song.ownerID;
        version.createdAt = song.createdAt.addSecs(-n);
        versions.append(version);
    }
    return versions;
}

// Take `number` of `song` with `bytes` of varied audio (so that no layer below can shortcut them), its
// original written to `sourceFolder` under the take's file name.
inline SongTake takeWithAudio(const SongRecord& song, int number, qsizetype bytes, const QString& sourceFolder)
{
    QByteArray audio(bytes, '\0');
    for (qsizetype i = 0; i < audio.size(); i += 64) audio[i] = char(number * 31 + i / 64);
    SongTake take;
    take.id = QUuid::createUuid();
    take.songID = song.id;
    take.createdBy = song.ownerID;
    take.fileName = QStringLiteral("Take %1.m4a").arg(number);
    take.label = take.fileName;
    take.relativeLocalPath = take.fileName;
    take.mimeType = QStringLiteral("audio/mp4");
    take.byteCount = audio.size();
    take.sha256 = testing::digest(audio);
    take.createdAt = song.createdAt.addSecs(-number);
    QDir().mkpath(sourceFolder);
    testing::writeFile(sourceFolder + u'/' + take.fileName, audio);
    return take;
}

}  // namespace zoduze::bench
