// A song's first save after a restart, as a whole process beside its floor process, the two alternating:
//   BM_ResaveWholeProcess/MB   ZoduzeResaveProcess opens the package of a 100-line song with 50 takes of MB
//                              megabytes in all (one read, the originals already in the audio store) and saves
//                              it once; LinkedResaveFloorProcess hard-links and flushes every file of the same
//                              package, swaps the copy in and flushes the parent. `floor_ms` is the floor's
//                              mean, `ratio` ours over it. Target: at most 1.5 at 100 MB.
// One untimed run of each first brings the originals into the audio store and leaves the records of
// verified digests, as the run before a restart does.
#include "AlternatingRuns.h"
#include "Domain/Coding/Text.h"
#include "Domain/Projects/ZoduzeProject.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "WorkspaceDevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

using namespace zoduze;

namespace {

void BM_ResaveWholeProcess(benchmark::State& state)
{
    constexpr int takeCount = 50;
    QTemporaryDir folder;
    const QString sources = folder.filePath(QStringLiteral("Sources"));
    const QString audioRoot = folder.filePath(QStringLiteral("Audio"));
    const QString ourPackage = folder.filePath(QStringLiteral("Ours/Harbour Lights.vtr"));
    const QString floorPackage = folder.filePath(QStringLiteral("Floor/Harbour Lights.vtr"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const SongRecord song = SongRecord::make(Text::newUuid(), Text::newUuid(), QStringLiteral("Harbour Lights"),
                                             SongStatus::writing, {}, SongRole::owner, now, now, now,
                                             bench::harbourDocument(100), 1);
    QList<SongTake> takes;
    const qsizetype bytesPerTake = (qsizetype(state.range(0)) << 20) / takeCount;
    for (int n = 1; n <= takeCount; ++n) takes.append(bench::takeWithAudio(song, n, bytesPerTake, sources));
    const ZoduzeProjectV1 project = ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song, {}, takes);
    for (const QString& package : {ourPackage, floorPackage}) {
        QDir().mkpath(QFileInfo(package).path());
        ZoduzeProjectPackageStore().write(project, sources, package).waitForFinished();
    }
    QDir(sources).removeRecursively();

    const QString programs = QCoreApplication::applicationDirPath();
    const auto run = [&](const QString& program, const QStringList& arguments) {
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        process.start(programs + u'/' + program, arguments);
        const bool ran = process.waitForFinished(600'000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        if (!ran)
            state.SkipWithError(qPrintable(program + QStringLiteral(" failed: ") + process.readAllStandardError()));
        return double(clock.nsecsElapsed()) / 1e9;
    };
    const auto ours = [&] { return run(QStringLiteral("ZoduzeResaveProcess"), {ourPackage, audioRoot}); };
    const auto floor = [&] { return run(QStringLiteral("LinkedResaveFloorProcess"), {floorPackage}); };
    ours();
    floor();
    // The records trust only files older than themselves by a clock tick; a restart comes later than that.
    QThread::msleep(250);
    bench::alternateWithFloor(state, ours, floor);
    state.counters["audioMB"] = double(state.range(0));
}

}  // namespace

BENCHMARK(BM_ResaveWholeProcess)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
