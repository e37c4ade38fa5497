#pragma once

#include "Audio/AudioFileStore.h"
#include "Audio/MusicalSketchPlayer.h"
#include "Audio/StudioAudioRecorder.h"
#include "Audio/TakePlaybackController.h"
#include "Domain/Coding/Text.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Projects/LocalWriterProfile.h"
#include "Domain/Projects/PendingRecording.h"
#include "Domain/Projects/ZoduzeProject.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/ZoduzeSongDocument.h"
#include "Foundation/AppPaths.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/AudioFixtures.h"
#include "common/FakeCaptureDevice.h"
#include "common/FakeCloudServices.h"
#include "common/FakeTakePlayer.h"
#include "common/FakeToneOutput.h"
#include "common/ModelTestAccess.h"
#include "common/RecordingFileManagerService.h"
#include "common/TestHome.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtCore/qtestsupport_core.h>

#include <qcoro/qcorotask.h>

#ifdef ZV_TEST_WIDGETS
#include "Views/Workspace/SongWindowRoot.h"
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zoduze::testing {

// The application as a test runs it: the real application model over the test's own home (its catalogue,
// stores and settings file), with the fake devices of tests/common through the model's environment, and
// songs written as ".vtr" packages into the home. The model is made on first use, so a test can prepare the
// home (settings, files in the application data folder) and the fakes before the model opens them.
class StudioTestFixture {
public:
    StudioTestFixture() = default;
    ~StudioTestFixture()
    {
        // The windows go first: they hold the song models the application model hands out.
        for (const QPointer<QObject>& window : std::as_const(m_windows)) delete window.data();
        m_model.reset();
    }
    StudioTestFixture(const StudioTestFixture&) = delete;
    StudioTestFixture& operator=(const StudioTestFixture&) = delete;

    TestHome home;
    FakeCaptureDevice::Controls microphone;
    FakeTakePlayers players;
    // Every tone output a workspace made, in order; each lives as long as its workspace.
    QList<FakeToneOutput*> toneOutputs;
    std::shared_ptr<RecordingFileManagerService> fileManager = std::make_shared<RecordingFileManagerService>();
    // The cloud of every model and workspace made, so that no call leaves the process; a test gives the
    // model a configuration and a cloud session through `adjustEnvironment` for the workspaces to use it.
    std::shared_ptr<FakeCloudServices> cloud = std::make_shared<FakeCloudServices>();
    // Applied to the environment of every model made after the fakes are in: a test's own write checkpoints
    // or cloud state.
    std::function<void(StudioAppModel::Environment&)> adjustEnvironment;

    StudioAppModel::Environment environment()
    {
        StudioAppModel::Environment environment{
            .makeCaptureDevice = [this] { return std::make_unique<FakeCaptureDevice>(microphone); },
            .makeTakePlayer = players.factory(),
            .makeToneOutput =
                [this] {
                    auto output = std::make_unique<FakeToneOutput>();
                    toneOutputs.append(output.get());
                    return output;
                },
            .fileManager = fileManager,
            .cloudServices = cloud,
        };
        if (adjustEnvironment) adjustEnvironment(environment);
        return environment;
    }

    // The model, made on first use; its start-up may still be running.
    StudioAppModel& appModel()
    {
        if (!m_model) m_model = std::make_unique<StudioAppModel>(environment());
        return *m_model;
    }

    // The model once its start-up has ended.
    StudioAppModel& loadedAppModel()
    {
        StudioAppModel& model = appModel();
        EXPECT_TRUE(waitFor([&] { return !model.isLoading() && !model.isReconcilingProjects(); }))
            << "start-up did not end";
        return model;
    }

    // A new model over the same home, as the program's next run would make it. Waits for the old one's
    // start-up first, so that nothing of it is still at work on the home.
    StudioAppModel& restartAppModel()
    {
        if (m_model) loadedAppModel();
        m_model.reset();
        toneOutputs.clear();
        return loadedAppModel();
    }

    // The limit is generous: under the sanitizers on a loaded machine a song can take several seconds to open,
    // and a condition that holds returns at once.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMilliseconds = 30000)
    {
        return QTest::qWaitFor(condition, timeoutMilliseconds);
    }

    // Runs a model operation, or any awaitable, to its end in a nested event loop.
    template <typename Awaitable>
    static decltype(auto) run(Awaitable&& awaitable)
    {
        return QCoro::waitFor(std::forward<Awaitable>(awaitable));
    }

    // "<home>/.qttest/share/Zazadu Vodoro", where the model's catalogue and stores live.
    static QString applicationSupportPath() { return AppPaths::current()->applicationSupport; }

    // Writes a file, making its missing folders first. Returns its path.
    static QString placeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
        return path;
    }

    // A song of one verse, owned by `ownerID` (a new id when none is given).
    static SongRecord makeSong(const QString& title, QUuid ownerID = {})
    {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
        return SongRecord::make(Text::newUuid(), ownerID.isNull() ? Text::newUuid() : ownerID, title,
                                SongStatus::writing, {}, SongRole::owner, now, now, now, ZoduzeSongDocumentV1::blank(),
                                1);
    }

    // A writer profile as the profile screens hand it to the model.
    static LocalWriterProfileV1 makeProfile(const QString& displayName, std::optional<QString> creditName,
                                            WriterPrimaryRole role = WriterPrimaryRole::songwriter)
    {
        LocalWriterProfileV1 result;
        result.id = Text::newUuid();
        result.displayName = displayName;
        result.creditName = std::move(creditName);
        result.primaryRole = role;
        result.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
        result.updatedAt = result.createdAt;
        return result;
    }

    // Writes the song as "<home>/Projects/<title>-<UUID>.vtr" with `takes`, whose originals lie in the model's
    // audio store, then stores the song in the catalogue and registers the package as its location, as
    // opening a project does. Returns the package's path.
    QString writeSongPackage(const SongRecord& song, const QList<SongTake>& takes = {})
    {
        StudioAppModel& model = loadedAppModel();
        const QString folder = home.filePath(QStringLiteral("Projects"));
        QDir().mkpath(folder);
        const QString path = folder + u'/' + song.title + u'-' + Text::uuidText(song.id) + QStringLiteral(".vtr");
        TestAccess::projectStore(model)
            ->write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song, {}, takes),
                    TestAccess::audioStore(model)->rootPath(), path)
            .waitForFinished();
        TestAccess::repository(model)->saveSong(song, false).waitForFinished();
        for (const SongTake& take : takes) TestAccess::repository(model)->saveTake(take, false).waitForFinished();
        TestAccess::repository(model)->registerProjectLocation(song.id, path, std::nullopt).waitForFinished();
        return path;
    }

    // A take of `song` whose original (a few bytes, not real audio) lies in the model's audio store, ready to be
    // written with the song by writeSongPackage(); takes made later sort first, as the catalogue lists them.
    SongTake placeTake(const SongRecord& song, const QString& label, std::optional<TakeIntent> intent = std::nullopt)
    {
        const QByteArray bytes = "original of " + label.toUtf8();
        SongTake take;
        take.id = Text::newUuid();
        take.songID = song.id;
        take.createdBy = song.ownerID;
        take.label = label;
        take.fileName = Text::uuidText(take.id) + QStringLiteral(".wav");
        take.relativeLocalPath = Text::uuidText(song.id) + u'/' + take.fileName;
        take.mimeType = QStringLiteral("audio/wav");
        take.byteCount = bytes.size();
        take.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        take.intent = intent;
        take.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000 + 1000 * ++m_placedTakes, Qt::UTC);
        placeFile(TestAccess::audioStore(loadedAppModel())->rootPath() + u'/' + take.relativeLocalPath, bytes);
        return take;
    }

    // Writes the song's package as writeSongPackage() does and refreshes the library, so that it is listed.
    SongRecord addSong(const QString& title)
    {
        SongRecord song = makeSong(title);
        writeSongPackage(song);
        run(loadedAppModel().refreshLibrary());
        return song;
    }

    // A song whose document is read from ChordPro `text`, written as writeSongPackage() does (not listed until
    // the library is refreshed).
    SongRecord addChordProSong(const QString& title, const QString& text)
    {
        SongRecord song = makeSong(title);
        song.document = ChordPro::parse(text).document;
        writeSongPackage(song);
        return song;
    }

    // A text idea written as its package and catalogued, as a committed capture leaves it; the library lists
    // it after the next refresh. Returns the idea as stored.
    IdeaRecordV1 addIdea(const QString& title, const QString& text)
    {
        StudioAppModel& model = loadedAppModel();
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
        const IdeaRecordV1 idea = IdeaRecordV1::make(zoduzeIdeaSchemaVersion, Text::newUuid(), now, now, title, text,
                                                     {}, {}, std::nullopt, {}, IdeaSource::quickCapture);
        IdeaRecordV1 written = TestAccess::ideaStore(model)->write(idea, {}, {}).result();
        TestAccess::repository(model)->saveIdea(written).waitForFinished();
        return written;
    }

    // Hands the fake microphone `seconds` of a 440 Hz tone, as feedMicrophone() below does.
    void feedMicrophone(double seconds);

    // The song's one workspace model from the application model's registry, as every window of the song gets
    // it; made on the first request, it loads the song by itself.
    std::shared_ptr<SongWorkspaceModel> workspaceModel(QUuid songID)
    {
        std::shared_ptr<SongWorkspaceModel> workspace = loadedAppModel().makeWorkspaceModel(songID);
        EXPECT_NE(workspace, nullptr);
        return workspace;
    }

#ifdef ZV_TEST_WIDGETS
    // A shown song window over the song's one workspace model, as the application opens it; the fixture
    // deletes it at its end, so closing it only hides it.
    SongWindowRoot* openSong(QUuid songID)
    {
        auto* window = new SongWindowRoot(workspaceModel(songID));
        window->resize(1440, 900);
        window->show();
        m_windows.append(window);
        return window;
    }
#endif

private:
    QList<QPointer<QObject>> m_windows;
    int m_placedTakes = 0;
    std::unique_ptr<StudioAppModel> m_model;
};

// Hands `microphone` `seconds` of a 440 Hz tone in blocks of 10 ms, as a device would, while it runs; the
// recorder's level and elapsed time follow at its next meter tick.
inline void feedMicrophone(FakeCaptureDevice::Controls& microphone, double seconds)
{
    const int rate = microphone.format.sampleRate;
    const int channels = microphone.format.channelCount;
    const SampleFunction tone = sine(440, rate);
    const int64_t total = std::llround(seconds * rate);
    std::vector<float> block;
    for (int64_t start = 0; start < total && microphone.running; start += rate / 100) {
        const int64_t frames = std::min<int64_t>(rate / 100, total - start);
        block.resize(size_t(frames * channels));
        for (int64_t frame = 0; frame < frames; ++frame)
            for (int channel = 0; channel < channels; ++channel)
                block[size_t(frame * channels + channel)] = tone(start + frame, channel);
        microphone.events.samples(block.data(), frames);
    }
}

inline void StudioTestFixture::feedMicrophone(double seconds)
{
    testing::feedMicrophone(microphone, seconds);
}

}  // namespace zoduze::testing
