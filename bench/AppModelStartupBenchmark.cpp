// The application model's start-up, as the shell drives it: from construction until the library is listed
// (`isLoading` false), and on until the catalogue has been brought in line with the project packages. The
// library holds 100, 1,000 or 10,000 songs of 40 lines each, every song with its project package, or (the
// floor) the same songs in the catalogue alone. Each timed start is a fresh model, as a new run of the
// program is; before them one untimed start takes in every package once, as the first run after the
// packages were written does, so the timed starts find nothing changed.
//
// Beside the times, a timer on the event loop measures the longest stall of the UI thread while the model
// starts: `maxStallMs` is the longest gap between two of its 1 ms ticks.
//
// Each library is built once per process in a temporary HOME (Qt's test locations below it), so nothing of
// the user's own is read or changed; the folders are removed at exit. The 10,000-song library with packages
// takes minutes to build.
#include "Domain/Coding/Text.h"
#include "Domain/Projects/ZoduzeProject.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/ZoduzeSongDocument.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/FakeCaptureDevice.h"
#include "common/FakeToneOutput.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>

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
    QString failure;
};

// One run of the program's start-up, timed from construction.
StartTimes start(testing::FakeCaptureDevice::Controls& microphone, int songs)
{
    StartTimes times;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        times.maxStallMs = std::max(times.maxStallMs, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    clock.start();
    sinceTick.start();
    probe.start();
    // The stall of the constructor itself (it opens the catalogue on this thread) counts too.
    StudioAppModel model({
        .makeCaptureDevice = [&] { return std::make_unique<testing::FakeCaptureDevice>(microphone); },
        .makeToneOutput = [] { return std::make_unique<testing::FakeToneOutput>(); },
    });
    times.maxStallMs = std::max(times.maxStallMs, double(sinceTick.nsecsElapsed()) / 1e6);
    sinceTick.restart();
    const bool listed = QTest::qWaitFor(
        [&] {
            if (times.firstListingSeconds < 0 && !model.isLoading())
                times.firstListingSeconds = double(clock.nsecsElapsed()) / 1e9;
            return !model.isLoading() && !model.isReconcilingProjects();
        },
        3'600'000);
    times.reconciledSeconds = double(clock.nsecsElapsed()) / 1e9;
    probe.stop();
    if (!listed) times.failure = QStringLiteral("start-up did not end");
    else if (model.errorMessage()) times.failure = *model.errorMessage();
    else if (model.songs().isEmpty() || (songs <= 100 && model.songs().size() != songs))
        times.failure = QStringLiteral("the library is incomplete");
    return times;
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
    double reconciled = 0;
    double maxStall = 0;
    for (auto _ : state) {
        const StartTimes times = start(microphone, songs);
        if (!times.failure.isEmpty()) {
            state.SkipWithError(qPrintable(times.failure));
            break;
        }
        state.SetIterationTime(times.firstListingSeconds);
        reconciled += times.reconciledSeconds;
        maxStall = std::max(maxStall, times.maxStallMs);
    }
    state.counters["songs"] = songs;
    state.counters["firstStartReconciledMs"] = first.reconciledSeconds * 1e3;
    state.counters["reconciledMs"] = reconciled * 1e3
        / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["maxStallMs"] = maxStall;
}
BENCHMARK(BM_AppModelStartup)
    ->ArgNames({"songs", "packages"})
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
