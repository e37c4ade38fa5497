// Saving a song rewrites its whole project package. With the take originals linked from the current
// package instead of copied, and their digests known from an earlier save (in this process, or from the
// record a store keeps beside the audio root), a re-save should cost about what a save of a song without
// audio costs, and the first save after a restart about what any other re-save costs.
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include "Domain/ProjectTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace zoduze;

namespace {

// Writes `megabytes` of varied bytes to `path` and returns their digest.
QString writeAudio(const QString& path, int megabytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(1 << 20, '\0');
    for (int m = 0; m < megabytes; ++m) {
        for (qsizetype i = 0; i < chunk.size(); i += 64) chunk[i] = char(m * 7 + i / 64);
        file.write(chunk);
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// A song whose `megabytes` of take audio are split over two takes, saved once (the first save copies
// the audio).
struct SavedSong {
    QTemporaryDir dir;
    QString audioRoot = dir.path() + "/Audio";
    QString destination = dir.path() + "/Song.vtr";
    ZoduzeProjectV1 project;

    explicit SavedSong(int megabytes)
    {
        fixtures::ProjectIDs ids;
        project = fixtures::sampleProject(ids);
        project.attachments.clear();
        project.takes.append(project.takes.first());
        project.takes.last().id = Text::newUuid();
        for (qsizetype i = 0; i < project.takes.size(); ++i) {
            SongTake& take = project.takes[i];
            take.fileName = QStringLiteral("Take %1.m4a").arg(i + 1);
            take.relativeLocalPath = QStringLiteral("Takes/") + take.fileName;
            take.sha256 = writeAudio(audioRoot + "/" + take.relativeLocalPath, megabytes / 2);
            take.byteCount = qint64(megabytes / 2) << 20;
        }
        ZoduzeProjectPackageStore().write(project, audioRoot, destination).waitForFinished();
    }

    // An edit between saves, then the save.
    void resave(ZoduzeProjectPackageStore& store)
    {
        project.song.revision += 1;
        store.write(project, audioRoot, destination).waitForFinished();
    }
};

// Arguments: megabytes of take audio. One store saves again and again, as in one session.
void BM_ProjectPackageResave(benchmark::State& state)
{
    SavedSong song(int(state.range(0)));
    ZoduzeProjectPackageStore store;
    song.resave(store);  // this store learns the digests
    for (auto _ : state) song.resave(store);
    state.counters["audioMB"] = double(state.range(0));
}

// Arguments: megabytes of take audio. Each timed save is the first of a fresh store, as after a restart.
// Beside it the same store saves once more, untimed by the framework, so that `afterRestartRatio`
// compares the two under the same load: the first save after a restart over a save in the same process.
void BM_ProjectPackageResaveAfterRestart(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    SavedSong song(int(state.range(0)));
    Clock::duration afterRestart{};
    Clock::duration sameProcess{};
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<ZoduzeProjectPackageStore>();
        state.ResumeTiming();
        const auto start = Clock::now();
        song.resave(*store);
        const auto restarted = Clock::now();
        state.PauseTiming();
        song.resave(*store);
        sameProcess += Clock::now() - restarted;
        afterRestart += restarted - start;
        store.reset();
        state.ResumeTiming();
    }
    state.counters["audioMB"] = double(state.range(0));
    state.counters["sameProcessMs"] = std::chrono::duration<double, std::milli>(sameProcess).count()
        / double(state.iterations());
    state.counters["afterRestartRatio"] = std::chrono::duration<double>(afterRestart).count()
        / std::chrono::duration<double>(sameProcess).count();
}

// Arguments: sibling packages in the saved package's folder. Each iteration saves the song in its crowded
// folder, timed, and the same song alone in a folder of its own, untimed by the framework, one right after
// the other with one store, so that `besideSiblingsRatio` compares the two under the same load. A save
// should not care what else its folder holds.
void BM_ProjectPackageSaveBesideSiblings(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    SavedSong crowded(0);
    SavedSong alone(0);
    for (int i = 0; i < state.range(0); ++i) {
        const QString sibling = crowded.dir.path() + QStringLiteral("/Song %1.vtr").arg(i);
        QDir().mkpath(sibling);
        QFile manifest(sibling + QStringLiteral("/manifest.json"));
        if (!manifest.open(QIODevice::WriteOnly)) state.SkipWithError("cannot make the siblings");
    }
    ZoduzeProjectPackageStore store;
    crowded.resave(store);
    alone.resave(store);
    Clock::duration crowdedTime{};
    Clock::duration aloneTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        crowded.resave(store);
        const auto saved = Clock::now();
        alone.resave(store);
        aloneTime += Clock::now() - saved;
        crowdedTime += saved - start;
        state.SetIterationTime(std::chrono::duration<double>(saved - start).count());
    }
    state.counters["siblings"] = double(state.range(0));
    state.counters["aloneMs"] = std::chrono::duration<double, std::milli>(aloneTime).count()
        / double(state.iterations());
    state.counters["besideSiblingsRatio"] = std::chrono::duration<double>(crowdedTime).count()
        / std::chrono::duration<double>(aloneTime).count();
}

}  // namespace

BENCHMARK(BM_ProjectPackageSaveBesideSiblings)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK(BM_ProjectPackageResave)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ProjectPackageResaveAfterRestart)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
