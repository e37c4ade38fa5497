// The application model's start-up, as the shell drives it: from construction until the library is listed
// (`isLoading` false), and on until the catalogue has been brought in line with the project packages. The
// library holds 100, 1,000 or 10,000 songs of 40 lines each, every song with its project package, or (the
// floor) the same songs in the catalogue alone. Each timed start is a fresh model, as a new run of the
// program is; before them one untimed start takes in every package once, as the first run after the
// packages were written does, so the timed starts find nothing changed.
//
// Beside the times, a timer on the event loop measures the longest stall of the UI thread while the model
// starts: `maxStallMs` is the longest gap between two of its 1 ms ticks, and `maxBusyMs` the most processor
// time the UI thread itself spent inside one gap. On a loaded machine a gap may be long while the thread
// only waited for a processor: then the two differ. `packagesReadAtSecondStart` counts the packages whose
// stamp no longer matches the catalogue's after the first start: the ones the next start reads.
// `idleStallMs` is the longest gap of the same timer over
// as long a time with no model at all, the floor the machine's load sets.
//
// Each library is built once per process in a temporary HOME (Qt's test locations below it), so nothing of
// the user's own is read or changed; the folders are removed at exit. The 10,000-song library with packages
// takes minutes to build.
#include "Domain/Coding/Text.h"
#include "Domain/Projects/ZoduzeProject.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/ZoduzeSongDocument.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/FakeCaptureDevice.h"
#include "common/FakeToneOutput.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <ctime>
#include <map>
#include <memory>
#include <utility>

using namespace zoduze;

namespace {

constexpr int linesPerSong = 40;

QDateTime instant(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1700000000 + seconds, Qt::UTC);
}

SongRecord song(int index)
{
    ZoduzeSongDocumentV1 document;
    for (int section = 0; section < linesPerSong / 10; ++section) {
        QList<SongLine> lines;
        for (int line = 0; line < 10; ++line) {
            const QString lyric = QStringLiteral("line %1 of the harbour lights in verse %2").arg(line).arg(section);
            lines.append(SongLine::make(Text::newUuid(), {SongSegment{Text::newUuid(), QStringLiteral("G"), lyric}}));
        }
        document.blocks.append(SongSection::make(Text::newUuid(), SongSectionType::verse, std::nullopt, lines));
    }
    document.properties.timeSignature = QStringLiteral("4/4");
    return SongRecord::make(Text::newUuid(), Text::newUuid(), QStringLiteral("Song %1").arg(index), SongStatus::writing,
                            {}, SongRole::owner, instant(index), instant(index), instant(index), std::move(document),
                            1);
}

// One library in its own HOME for as long as the process runs. Switching libraries points HOME (and with
// it every store of a new model) at the library's folder.
class Library {
public:
    static Library& shared(int songs, bool withPackages)
    {
        static std::map<std::pair<int, bool>, std::unique_ptr<Library>> libraries;
        auto& library = libraries[{songs, withPackages}];
        if (!library) library.reset(new Library(songs, withPackages));
        library->enter();
        return *library;
    }

private:
    Library(int songs, bool withPackages)
    {
        enter();
        ZoduzeProjectPackageStore projects;
        auto catalogue = std::make_unique<LocalStudioRepository>(LocalStudioRepository::defaultDatabasePath());
        QDir().mkpath(m_home.filePath(QStringLiteral("Projects")));
        for (int index = 0; index < songs; ++index) {
            const SongRecord record = song(index);
            catalogue->saveSong(record, false).waitForFinished();
            if (!withPackages) continue;
            const QString path = m_home.filePath(QStringLiteral("Projects/") + record.title + QStringLiteral(".vtr"));
            projects
                .write(ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, record.id, record, {}, {}), std::nullopt, path)
                .waitForFinished();
            catalogue->registerProjectLocation(record.id, path, std::nullopt).waitForFinished();
        }
        // A start does not trust the stamp of a package written in the last tenth of a second (a change in
        // the same clock tick would not show in it) and reads such a package again next time. The program's
        // next start comes later than that after the packages were written.
        if (withPackages) QThread::msleep(250);
    }

    void enter()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
    }

    QTemporaryDir m_home;
};

struct StartTimes {
    double firstListingSeconds = -1;
    double reconciledSeconds = -1;
    double maxStallMs = 0;
    double maxBusyMs = 0;
    QString failure;
};

// The processor time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A 1 ms timer on the event loop that keeps the longest gap between two of its ticks, and the most
// processor time this thread spent within one gap.
class StallProbe {
public:
    explicit StallProbe(StartTimes& times)
        : m_times(times)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_sinceTick.start();
        m_cpuAtTick = threadCpuMs();
        m_timer.start();
    }

    void tick()
    {
        const double cpu = threadCpuMs();
        m_times.maxStallMs = std::max(m_times.maxStallMs, double(m_sinceTick.nsecsElapsed()) / 1e6);
        m_times.maxBusyMs = std::max(m_times.maxBusyMs, cpu - m_cpuAtTick);
        m_sinceTick.restart();
        m_cpuAtTick = cpu;
    }

    void stop() { m_timer.stop(); }

private:
    StartTimes& m_times;
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_cpuAtTick = 0;
};

// The longest gap of the probe while the event loop has nothing else to do, for `milliseconds`.
double idleStallMs(int milliseconds)
{
    StartTimes times;
    StallProbe probe(times);
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return times.maxStallMs;
}

// One run of the program's start-up, timed from construction.
StartTimes start(testing::FakeCaptureDevice::Controls& microphone, int songs)
{
    StartTimes times;
    QElapsedTimer clock;
    clock.start();
    StallProbe probe(times);
    // The stall of the constructor itself (it opens the catalogue on this thread) counts too.
    StudioAppModel model({
        .makeCaptureDevice = [&] { return std::make_unique<testing::FakeCaptureDevice>(microphone); },
        .makeToneOutput = [] { return std::make_unique<testing::FakeToneOutput>(); },
    });
    probe.tick();
    // A real event loop, as the program runs, woken by the model's own signals: a loop that polls would add
    // its sleeps to every step that waits for the catalogue's thread.
    QEventLoop loop;
    bool listed = false;
    const auto check = [&] {
        if (times.firstListingSeconds < 0 && !model.isLoading())
            times.firstListingSeconds = double(clock.nsecsElapsed()) / 1e9;
        if (!model.isLoading() && !model.isReconcilingProjects()) {
            listed = true;
            loop.quit();
        }
    };
    QObject::connect(&model, &StudioAppModel::isLoadingChanged, &loop, check);
    QObject::connect(&model, &StudioAppModel::isReconcilingProjectsChanged, &loop, check);
    QTimer::singleShot(0, &loop, check);
    QTimer::singleShot(3'600'000, &loop, &QEventLoop::quit);
    loop.exec();
    times.reconciledSeconds = double(clock.nsecsElapsed()) / 1e9;
    probe.stop();
    if (!listed) times.failure = QStringLiteral("start-up did not end");
    else if (model.errorMessage()) times.failure = *model.errorMessage();
    else if (model.songs().isEmpty() || (songs <= 100 && model.songs().size() != songs))
        times.failure = QStringLiteral("the library is incomplete");
    return times;
}

// How many packages a start would read now: those whose stamp differs from the one the catalogue keeps
// for their location (a start reads exactly those).
int packagesToRead()
{
    LocalStudioRepository catalogue(LocalStudioRepository::defaultDatabasePath());
    int changed = 0;
    for (const LocalProjectLocation& location : catalogue.projectLocations().result()) {
        const std::optional<QString> stamp = ZoduzeProjectPackageStore::packageStamp(location.packagePath);
        if (!stamp || stamp != location.packageStamp) ++changed;
    }
    return changed;
}

// Arguments: songs, and 1 when each has its package. The timed figure is the time to the first listing.
void BM_AppModelStartup(benchmark::State& state)
{
    const int songs = int(state.range(0));
    Library::shared(songs, state.range(1) != 0);
    testing::FakeCaptureDevice::Controls microphone;
    // The first run after the packages were written takes each of them in once.
    const StartTimes first = start(microphone, songs);
    if (!first.failure.isEmpty()) {
        state.SkipWithError(qPrintable(first.failure));
        return;
    }
    // After the first start, nothing has changed: the next start should read no package.
    const int toRead = packagesToRead();
    double reconciled = 0;
    double maxStall = 0;
    double maxBusy = 0;
    for (auto _ : state) {
        const StartTimes times = start(microphone, songs);
        if (!times.failure.isEmpty()) {
            state.SkipWithError(qPrintable(times.failure));
            break;
        }
        state.SetIterationTime(times.firstListingSeconds);
        reconciled += times.reconciledSeconds;
        maxStall = std::max(maxStall, times.maxStallMs);
        maxBusy = std::max(maxBusy, times.maxBusyMs);
    }
    state.counters["songs"] = songs;
    state.counters["packagesReadAtSecondStart"] = toRead;
    state.counters["firstStartReconciledMs"] = first.reconciledSeconds * 1e3;
    state.counters["firstStartMaxStallMs"] = first.maxStallMs;
    state.counters["firstStartMaxBusyMs"] = first.maxBusyMs;
    state.counters["reconciledMs"] = reconciled * 1e3
        / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["maxStallMs"] = maxStall;
    state.counters["maxBusyMs"] = maxBusy;
    state.counters["idleStallMs"] = idleStallMs(int(std::max(reconciled * 1e3, 100.0)));
}
BENCHMARK(BM_AppModelStartup)
    ->ArgNames({"songs", "packages"})
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
