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

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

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

// The floor of a re-save, none of the program's code: a package's files hard-linked into a new folder beside
// it, every file and folder flushed as a careful copy flushes them, then the new folder renamed into the
// package's place, the parent flushed and the old folder removed. False when a step failed.
bool flushPath(const std::filesystem::path& path, bool folder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return false;
    const bool flushed = ::fsync(fd) == 0;
    return ::close(fd) == 0 && flushed;
}

bool linkedPackageCopy(const std::filesystem::path& package)
{
    namespace fs = std::filesystem;
    const fs::path parent = package.parent_path();
    const fs::path fresh = parent / ("." + package.filename().string() + ".linked");
    const fs::path old = parent / ("." + package.filename().string() + ".old");
    std::error_code error;
    fs::remove_all(fresh, error);
    fs::remove_all(old, error);
    if (!fs::create_directory(fresh, error)) return false;
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    for (auto entry = fs::recursive_directory_iterator(package, error); !error && entry != fs::end(entry);
         entry.increment(error)) {
        const fs::path target = fresh / entry->path().lexically_relative(package);
        if (entry->is_directory()) {
            if (!fs::create_directory(target, error)) return false;
            folders.push_back(target);
        } else {
            fs::create_hard_link(entry->path(), target, error);
            files.push_back(target);
        }
        if (error) return false;
    }
    if (error) return false;
    folders.push_back(fresh);
    for (const fs::path& file : files) {
        if (!flushPath(file, false)) return false;
    }
    for (const fs::path& folder : folders) {
        if (!flushPath(folder, true)) return false;
    }
    fs::rename(package, old, error);
    if (!error) fs::rename(fresh, package, error);
    if (error || !flushPath(parent, true)) return false;
    fs::remove_all(old, error);
    return !error;
}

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
// Beside it the same store saves once more, so that `afterRestartRatio` compares the two under the same
// load: the first save after a restart over a save in the same process. The floor (linkedPackageCopy)
// re-saves a copy of the same package, with the same files and sizes, in a folder of its own, before or
// after the timed save by turns: `floor_ms` is its time and `ratio` the timed save's over it.
void BM_ProjectPackageResaveAfterRestart(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    SavedSong song(int(state.range(0)));
    // A copy of its own, not links to the song's files: linking those would change their stat data, and
    // with them what the store's record of digests vouches for.
    const std::filesystem::path floorPackage = std::filesystem::path(song.dir.path().toStdString()) / "Floor"
        / "Song.vtr";
    std::error_code copyError;
    std::filesystem::create_directories(floorPackage.parent_path(), copyError);
    std::filesystem::copy(song.destination.toStdString(), floorPackage, std::filesystem::copy_options::recursive,
                          copyError);
    if (copyError || !linkedPackageCopy(floorPackage)) {
        state.SkipWithError("cannot copy the package for the floor");
        return;
    }
    const auto floor = [&] {
        const auto start = Clock::now();
        if (!linkedPackageCopy(floorPackage)) state.SkipWithError("the floor's re-save failed");
        return Clock::now() - start;
    };
    Clock::duration afterRestart{};
    Clock::duration sameProcess{};
    Clock::duration floorTime{};
    std::int64_t runs = 0;
    for (auto _ : state) {
        const bool floorFirst = runs % 2 == 1;
        if (floorFirst) floorTime += floor();
        auto store = std::make_unique<ZoduzeProjectPackageStore>();
        const auto start = Clock::now();
        song.resave(*store);
        const auto restarted = Clock::now();
        song.resave(*store);
        sameProcess += Clock::now() - restarted;
        afterRestart += restarted - start;
        store.reset();
        state.SetIterationTime(std::chrono::duration<double>(restarted - start).count());
        if (!floorFirst) floorTime += floor();
        ++runs;
    }
    if (runs == 0) return;
    state.counters["audioMB"] = double(state.range(0));
    state.counters["sameProcessMs"] = std::chrono::duration<double, std::milli>(sameProcess).count() / double(runs);
    state.counters["afterRestartRatio"] = std::chrono::duration<double>(afterRestart).count()
        / std::chrono::duration<double>(sameProcess).count();
    state.counters["floor_ms"] = std::chrono::duration<double, std::milli>(floorTime).count() / double(runs);
    state.counters["ratio"] = std::chrono::duration<double>(afterRestart).count()
        / std::chrono::duration<double>(floorTime).count();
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
    ->UseManualTime()
    ->MinTime(2.0);
