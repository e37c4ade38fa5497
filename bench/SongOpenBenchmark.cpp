// Opening a song after a restart, as the writer waits for it: from the library's open command, through the
// event loop with the application model and its deferred work running, to the end of the first painted frame
// of the song's window with the song loaded in it. Before each timed open the application model starts
// afresh (a new catalogue connection, new package and audio stores, nothing remembered in memory) and ends
// its start-up, untimed, as a new run of the program does.
//   BM_SongOpenAfterRestart/V/T   a 100-line song with V versions and T takes (26 MB of audio for 50 takes).
//                                 Each timed open is paired with an untimed open of the same song bare (its
//                                 floor: no versions, no takes), in turn: `bareMs` is the floor's mean and
//                                 `ratioToBare` the ratio of the two. Target: at most 1.25 for 50 versions and
//                                 1.5 for 50 takes. `bench/run-under-x` runs the 50 versions on an X server.
//   BM_SongVersionsList/V         the part of that open that lists a song's V versions from the catalogue (each
//                                 document left undecoded and unchecked until something reads it), beside its floor
//                                 `plainReadMs`: the same rows' payloads read from the same file with plain
//                                 SQLite, decoding nothing. `documentsMs` is the mean time to read every listed
//                                 document afterwards, as opening the song's Versions page does.
// Each song lives in its own temporary HOME (bench/SongHomes.h), built once per process.
#include "Domain/Coding/Text.h"
#include "Domain/Projects/ZoduzeProject.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "SongHomes.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "WorkspaceDevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

using namespace zoduze;

namespace {

using OpenClock = std::chrono::steady_clock;
using bench::SongHome;
constexpr int songLines = 100;

// From the open command to the song's window painted with the song loaded, as opening a song into a window of
// its own runs; the window is closed afterwards, untimed. Gives the seconds, or a negative number on failure.
double openAndPaint(StudioAppModel& model, QUuid songID, benchmark::State* timing)
{
    const OpenClock::time_point start = OpenClock::now();
    if (QCoro::waitFor(model.openIndexedProject(songID)) != songID) return -1;
    const std::shared_ptr<SongWorkspaceModel> workspace = model.makeWorkspaceModel(songID);
    if (!workspace) return -1;
    QEventLoop loop;
    QObject::connect(workspace.get(), &SongWorkspaceModel::isLoadingChanged, &loop, [&] {
        if (!workspace->isLoading()) loop.quit();
    });
    if (workspace->isLoading()) loop.exec();
    auto window = std::make_unique<SongWindowRoot>(workspace);
    window->resize(1440, 900);
    window->show();
    QCoreApplication::sendPostedEvents();
    window->grab();
    const double seconds = std::chrono::duration<double>(OpenClock::now() - start).count();
    if (timing) timing->PauseTiming();
    const bool loaded = workspace->song().has_value() && !workspace->errorMessage();
    window.reset();
    if (timing) timing->ResumeTiming();
    return loaded ? seconds : -1;
}

void BM_SongOpenAfterRestart(benchmark::State& state)
{
    const int versions = int(state.range(0));
    const int takes = int(state.range(1));
    testing::FakeCaptureDevice::Controls microphone;
    if (const QString failure = SongHome::shared(songLines, versions, takes).failure()
            + SongHome::shared(songLines, 0, 0).failure();
        !failure.isEmpty()) {
        state.SkipWithError(qPrintable(failure));
        return;
    }
    // Each side opens once untimed first, and the two take turns at going first: whichever opens second finds
    // the process warmed by the other (fonts, glyphs, the allocator's memory), which is no part of either.
    const auto openOnce = [&](int versionCount, int takeCount, benchmark::State* timing) {
        if (timing) timing->PauseTiming();
        SongHome& home = SongHome::shared(songLines, versionCount, takeCount);
        auto model = SongHome::startedModel(microphone);
        if (timing) timing->ResumeTiming();
        const double seconds = openAndPaint(*model, home.songID(), timing);
        if (timing) timing->PauseTiming();
        model.reset();
        if (timing) timing->ResumeTiming();
        return seconds;
    };
    if (openOnce(versions, takes, nullptr) < 0 || openOnce(0, 0, nullptr) < 0) {
        state.SkipWithError("an open failed");
        return;
    }
    double timed = 0;
    double bare = 0;
    bool floorFirst = false;
    for (auto _ : state) {
        double floorSeconds = 0;
        if (floorFirst) {
            state.PauseTiming();
            floorSeconds = openOnce(0, 0, nullptr);
            state.ResumeTiming();
        }
        const double seconds = openOnce(versions, takes, &state);
        if (!floorFirst) {
            state.PauseTiming();
            floorSeconds = openOnce(0, 0, nullptr);
            state.ResumeTiming();
        }
        floorFirst = !floorFirst;
        if (seconds < 0 || floorSeconds < 0) {
            state.SkipWithError("an open failed");
            break;
        }
        timed += seconds;
        bare += floorSeconds;
    }
    if (state.iterations() == 0 || bare <= 0) return;
    state.counters["versions"] = versions;
    state.counters["takes"] = takes;
    state.counters["bareMs"] = bare * 1e3 / double(state.iterations());
    state.counters["ratioToBare"] = timed / bare;
}

void BM_SongVersionsList(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("studio.sqlite"));
    LocalStudioRepository repository(path);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const SongRecord song = SongRecord::make(Text::newUuid(), Text::newUuid(), QStringLiteral("Harbour Lights"),
                                             SongStatus::writing, {}, SongRole::owner, now, now, now,
                                             bench::harbourDocument(100), 1);
    repository.saveSong(song, false).waitForFinished();
    for (const SongVersion& version : bench::versionsOf(song, count))
        repository.saveVersion(version, false).waitForFinished();
    SQLite::Database plain(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
    const auto plainRead = [&] {
        SQLite::Statement rows(plain, "SELECT id, payload FROM versions WHERE song_id = ? ORDER BY created_at DESC");
        rows.bind(1, QFile::encodeName(Text::uuidText(song.id)).toStdString());
        qsizetype bytes = 0;
        while (rows.executeStep()) bytes += rows.getColumn(1).getBytes();
        return bytes;
    };
    double listed = 0;
    double floor = 0;
    double documents = 0;
    for (auto _ : state) {
        const OpenClock::time_point start = OpenClock::now();
        const QList<SongVersion> versions = repository.versions(song.id).result();
        listed += std::chrono::duration<double>(OpenClock::now() - start).count();
        state.PauseTiming();
        const OpenClock::time_point readStart = OpenClock::now();
        for (const SongVersion& version : versions) benchmark::DoNotOptimize(version.document->blocks.size());
        documents += std::chrono::duration<double>(OpenClock::now() - readStart).count();
        const OpenClock::time_point floorStart = OpenClock::now();
        benchmark::DoNotOptimize(plainRead());
        floor += std::chrono::duration<double>(OpenClock::now() - floorStart).count();
        if (versions.size() != count) state.SkipWithError("versions missing");
        state.ResumeTiming();
    }
    if (state.iterations() == 0 || floor <= 0) return;
    state.counters["plainReadMs"] = floor * 1e3 / double(state.iterations());
    state.counters["documentsMs"] = documents * 1e3 / double(state.iterations());
    state.counters["ratioToPlainRead"] = listed / floor;
}

}  // namespace

BENCHMARK(BM_SongVersionsList)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

BENCHMARK(BM_SongOpenAfterRestart)
    ->Args({50, 0})
    ->Args({25, 0})
    ->Args({0, 50})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);
