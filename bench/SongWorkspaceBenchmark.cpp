// A song workspace over a 300-line song whose package holds 200 MB of takes:
//   BM_WorkspaceSave            the time from an edit to `saved` (the save asked for at once, so the 75 ms
//                               wait of a debounced save is left out). Beside each timed save the same song
//                               without takes saves too, untimed by the framework; `ratioToNoTakes` compares
//                               the two, and should stay at most 2: a save must not copy the takes again.
//   BM_WorkspaceSecondLoad      a load of a workspace that has loaded once, with the re-seed from the package.
//   BM_WorkspaceSaveVersions/V  the save that a pause in typing makes, from the edit to `saved`, of a 100-line
//                               song with V versions and no takes. Beside each timed save the same song
//                               without versions saves too, untimed: `ratioToNoVersions` compares the two and
//                               should stay near 1, as a save writes only the song and what changed.
//   BM_WorkspaceTypingSave      the save that follows one typed letter in line 1,000 of a 2,000-line song without
//                               takes, asked for at once: `cpu_ms`, the processor time of every thread per save
//                               (what a writer typing at a steady pace pays for each key's save), and of the
//                               calling (window's) thread, the package store's and the catalogue's.
#include "Audio/AudioFileStore.h"
#include "Domain/Song/SongDocumentEditor.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "ThreadTimes.h"
#include "WorkspaceDevices.h"

#include "common/AudioFixtures.h"
#include "common/FakeToneOutput.h"

#include <QDir>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

using namespace zoduze;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int takeCount = 4;
constexpr int takesMegabytes = 200;

// `megabytes` of varied bytes, so that no layer below can shortcut them.
QByteArray audioBytes(int megabytes, int seed)
{
    QByteArray bytes(qsizetype(megabytes) << 20, '\0');
    for (qsizetype i = 0; i < bytes.size(); i += 64) bytes[i] = char(seed * 31 + i / 64);
    return bytes;
}

// One song in its own catalogue and stores, kept in a package with `megabytes` of takes, opened in a
// workspace.
struct OpenSong : bench::WorkspaceDevices {
    std::shared_ptr<LocalStudioRepository> repository = std::make_shared<LocalStudioRepository>(
        folder.filePath("studio.sqlite"));
    std::shared_ptr<AudioFileStore> audioStore = std::make_shared<AudioFileStore>(folder.filePath("Audio"));
    std::shared_ptr<ZoduzeProjectPackageStore> projectStore = std::make_shared<ZoduzeProjectPackageStore>();
    std::unique_ptr<SongWorkspaceModel> model;
    int edits = 0;

    explicit OpenSong(int megabytes, int versions = 0, int lines = 300)
    {
        const QUuid songID = QUuid::createUuid();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const SongRecord song = SongRecord::make(songID, QUuid::createUuid(), QStringLiteral("Harbour Lights"),
                                                 SongStatus::writing, {}, SongRole::owner, now, now, now,
                                                 bench::harbourDocument(lines), 1);
        const QString sources = folder.filePath("Sources");
        QDir().mkpath(sources);
        QList<SongTake> takes;
        for (int i = 0; megabytes > 0 && i < takeCount; ++i) {
            SongTake take;
            take.id = QUuid::createUuid();
            take.songID = songID;
            take.createdBy = song.ownerID;
            take.fileName = QStringLiteral("Take %1.m4a").arg(i + 1);
            take.label = take.fileName;
            take.relativeLocalPath = take.fileName;
            take.mimeType = QStringLiteral("audio/mp4");
            const QByteArray audio = audioBytes(megabytes / takeCount, i);
            take.byteCount = audio.size();
            take.sha256 = testing::digest(audio);
            testing::writeFile(sources + QLatin1Char('/') + take.fileName, audio);
            take.createdAt = now;
            takes.append(take);
        }
        const QString package = folder.filePath("Harbour Lights.vtr");
        repository->saveSong(song, false).waitForFinished();
        ZoduzeProjectPackageStore()
            .write(ZoduzeProjectV1::make(1, std::nullopt, song, bench::versionsOf(song, versions), takes), sources,
                   package)
            .waitForFinished();
        repository->registerProjectLocation(songID, package, std::nullopt).waitForFinished();
        QDir(sources).removeRecursively();  // the workspace works from the originals the load restores

        model = makeWorkspace(songID, repository, audioStore, projectStore);
        QCoro::waitFor(model->load());
    }

    // One edit, saved at once; false when the save failed.
    bool editAndSave()
    {
        ZoduzeSongDocumentV1 document = model->song()->document;
        document.blocks.first().section()->lines.first().segments.first().lyric = QStringLiteral("Edit %1").arg(
            ++edits);
        model->updateDocument(document);
        QCoro::waitFor(model->saveImmediately());
        return model->saveState().kind == LocalSaveState::Kind::saved;
    }
};

void BM_WorkspaceSave(benchmark::State& state)
{
    OpenSong withTakes(takesMegabytes);
    OpenSong withoutTakes(0);
    if (!withTakes.editAndSave() || !withoutTakes.editAndSave()) state.SkipWithError("the first save failed");
    Clock::duration timedWithout{};
    Clock::duration timedWith{};
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!withTakes.editAndSave()) state.SkipWithError("a save failed");
        timedWith += Clock::now() - start;
        state.PauseTiming();
        const auto plainStart = Clock::now();
        withoutTakes.editAndSave();
        timedWithout += Clock::now() - plainStart;
        state.ResumeTiming();
    }
    state.counters["takesMB"] = takesMegabytes;
    state.counters["noTakesMs"] = std::chrono::duration<double, std::milli>(timedWithout).count()
        / double(state.iterations());
    state.counters["ratioToNoTakes"] = std::chrono::duration<double>(timedWith).count()
        / std::chrono::duration<double>(timedWithout).count();
}

void BM_WorkspaceSecondLoad(benchmark::State& state)
{
    OpenSong song(takesMegabytes);
    for (auto _ : state) QCoro::waitFor(song.model->load());
    if (song.model->errorMessage()) state.SkipWithError(song.model->errorMessage()->toStdString().c_str());
    state.counters["takesMB"] = takesMegabytes;
}

void BM_WorkspaceSaveVersions(benchmark::State& state)
{
    OpenSong withVersions(0, int(state.range(0)), 100);
    OpenSong withoutVersions(0, 0, 100);
    if (!withVersions.editAndSave() || !withoutVersions.editAndSave()) state.SkipWithError("the first save failed");
    Clock::duration timedWith{};
    Clock::duration timedWithout{};
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!withVersions.editAndSave()) state.SkipWithError("a save failed");
        timedWith += Clock::now() - start;
        state.PauseTiming();
        const auto plainStart = Clock::now();
        withoutVersions.editAndSave();
        timedWithout += Clock::now() - plainStart;
        state.ResumeTiming();
    }
    state.counters["versions"] = double(state.range(0));
    state.counters["noVersionsMs"] = std::chrono::duration<double, std::milli>(timedWithout).count()
        / double(state.iterations());
    state.counters["ratioToNoVersions"] = std::chrono::duration<double>(timedWith).count()
        / std::chrono::duration<double>(timedWithout).count();
}

void BM_WorkspaceTypingSave(benchmark::State& state)
{
    constexpr int lines = 2000;
    OpenSong song(0, 0, lines);
    const SongSection& section = *song.model->song()->document.blocks[lines / 20].section();
    const QUuid sectionID = section.id;
    const QUuid lineID = section.lines.first().id;
    const QString text = section.lines.first().inlineChordText();
    if (!song.editAndSave()) state.SkipWithError("the first save failed");
    const double start = bench::cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double windowStart = bench::cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    const double packageStart = bench::threadsCpuMilliseconds(bench::packageThread);
    const double catalogueStart = bench::threadsCpuMilliseconds(bench::catalogueThread);
    int saves = 0;
    for (auto _ : state) {
        // A letter typed, then taken back: the line's words change as a writer's do.
        const QString typed = saves % 2 == 0 ? text + QStringLiteral("s") : text;
        song.model->updateDocument(
            SongDocumentEditor::replacingLineText(song.model->song()->document, sectionID, lineID, typed));
        QCoro::waitFor(song.model->saveImmediately());
        if (song.model->saveState().kind != LocalSaveState::Kind::saved) state.SkipWithError("a save failed");
        ++saves;
    }
    state.counters["cpu_ms"] = (bench::cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - start) / double(saves);
    state.counters["ui_cpu_ms"] = (bench::cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - windowStart) / double(saves);
    state.counters["package_cpu_ms"] = (bench::threadsCpuMilliseconds(bench::packageThread) - packageStart)
        / double(saves);
    state.counters["catalogue_cpu_ms"] = (bench::threadsCpuMilliseconds(bench::catalogueThread) - catalogueStart)
        / double(saves);
}

}  // namespace

BENCHMARK(BM_WorkspaceTypingSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(15.0);
BENCHMARK(BM_WorkspaceSaveVersions)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_WorkspaceSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_WorkspaceSecondLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
