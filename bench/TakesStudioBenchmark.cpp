// The Takes mode with 40 takes on screen, one of them playing:
//   BM_TakesModeTick            one 80 ms tick of the playback controller: the playhead moves, the playing
//                               take's card and waveform follow and the window repaints what changed. Target:
//                               under 2 ms on one core.
#include "Audio/AudioFileStore.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Views/Takes/TakesStudioView.h"
#include "WorkspaceDevices.h"

#include "common/AudioFixtures.h"
#include "common/FakeToneOutput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace zoduze;

namespace {

constexpr int takeCount = 40;
constexpr int peaks = 256;

// A song of 40 catalogued takes of three minutes, each with a full waveform, two markers and a loop region,
// opened in a workspace and shown in the Takes mode.
struct TakesOnScreen : bench::WorkspaceDevices {
    std::shared_ptr<LocalStudioRepository> repository = std::make_shared<LocalStudioRepository>(
        folder.filePath("studio.sqlite"));
    std::shared_ptr<AudioFileStore> audioStore = std::make_shared<AudioFileStore>(folder.filePath("Audio"));
    std::unique_ptr<SongWorkspaceModel> model;
    std::unique_ptr<TakesStudioView> view;

    explicit TakesOnScreen(int count = takeCount)
    {
        const QUuid songID = QUuid::createUuid();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const SongRecord song = SongRecord::make(songID, QUuid::createUuid(), QStringLiteral("Harbour Lights"),
                                                 SongStatus::writing, {}, SongRole::owner, now, now, now,
                                                 ZoduzeSongDocumentV1::blank(), 1);
        repository->saveSong(song, false).waitForFinished();
        QDir().mkpath(audioStore->rootPath());
        for (int i = 0; i < count; ++i) {
            SongTake take;
            take.id = QUuid::createUuid();
            take.songID = songID;
            take.createdBy = song.ownerID;
            take.fileName = QStringLiteral("Take %1.m4a").arg(i + 1);
            take.label = take.fileName;
            take.relativeLocalPath = take.fileName;
            take.mimeType = QStringLiteral("audio/mp4");
            take.byteCount = 2'800'000;
            take.durationSeconds = 180;
            take.source = i % 2 ? TakeSource::imported : TakeSource::recording;
            for (int p = 0; p < peaks; ++p) take.waveform.append(float(0.5 + 0.5 * std::sin(p * 0.21 + i)));
            take.markers = {{QUuid::createUuid(), 12, QStringLiteral("Verse"), std::nullopt, std::nullopt},
                            {QUuid::createUuid(), 64, QStringLiteral("Chorus"), std::nullopt, std::nullopt}};
            take.loopRegions = {{QUuid::createUuid(), 30, 45, QStringLiteral("Loop 1")}};
            take.createdAt = now.addSecs(i);
            testing::writeFile(audioStore->rootPath() + u'/' + take.relativeLocalPath, "original");
            repository->saveTake(take, false).waitForFinished();
        }
        model = std::make_unique<SongWorkspaceModel>(
            songID, repository, audioStore, recorder, playback, std::make_shared<ZoduzeProjectPackageStore>(),
            StudioSession{QUuid::createUuid(), {}, QStringLiteral("Writer"), true}, std::nullopt,
            QStringLiteral("Writer"), QStringLiteral("Songwriter"), std::nullopt, nullptr,
            [] { return std::make_unique<testing::FakeToneOutput>(); });
        QCoro::waitFor(model->load());
        view = std::make_unique<TakesStudioView>(*model);
        view->resize(1200, 900);
        view->show();
        QApplication::processEvents();
        const QFuture<void> playing = playback.toggle(model->takes().constFirst(), *audioStore);
        while (!playing.isFinished()) QApplication::processEvents();
        QApplication::processEvents();
    }
};

void BM_TakesModeTick(benchmark::State& state)
{
    TakesOnScreen screen;
    if (screen.model->takes().size() != takeCount || !screen.playback.activeTakeID()) {
        state.SkipWithError("the takes did not load or play");
        return;
    }
    testing::PlayerLog& player = *screen.players.players.last();
    for (auto _ : state) {
        player.time += 0.08;
        if (player.time > 170) player.time = 0;
        screen.playback.tick();
        QApplication::processEvents();
    }
    state.counters["takes"] = takeCount;
}

// Switching to the Takes mode of a song with 50 takes: the view is made and shown, and its cards come in
// slices. The timed figure is the longest single event (the making and first showing, then each turn of the
// event loop until every card is there); "events" counts them. Target: no event over 50 ms.
void BM_TakesModeSwitchLongestEvent(benchmark::State& state)
{
    constexpr int manyTakes = 50;
    TakesOnScreen screen(manyTakes);
    if (screen.model->takes().size() != manyTakes) {
        state.SkipWithError("the takes did not load");
        return;
    }
    const auto allCards = [&] {
        for (const SongTake& take : screen.model->takes())
            if (!screen.view->card(take.id)) return false;
        return true;
    };
    double events = 0;
    double first = 0;
    double made = 0;
    double shown = 0;
    for (auto _ : state) {
        screen.view.reset();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        screen.view = std::make_unique<TakesStudioView>(*screen.model);
        made += double(clock.nsecsElapsed());
        screen.view->resize(1200, 900);
        screen.view->show();
        shown += double(clock.nsecsElapsed());
        QApplication::processEvents();
        qint64 longest = clock.nsecsElapsed();
        first += double(longest);
        int count = 1;
        while (!allCards() && count < 10'000) {
            clock.restart();
            QApplication::processEvents();
            longest = std::max(longest, clock.nsecsElapsed());
            ++count;
        }
        events += count;
        state.SetIterationTime(double(longest) / 1e9);
    }
    state.counters["events"] = events / double(state.iterations());
    state.counters["first_ms"] = first / double(state.iterations()) / 1e6;
    state.counters["made_ms"] = made / double(state.iterations()) / 1e6;
    state.counters["shown_ms"] = shown / double(state.iterations()) / 1e6;
    state.counters["takes"] = manyTakes;
}

}  // namespace

BENCHMARK(BM_TakesModeSwitchLongestEvent)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_TakesModeTick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
