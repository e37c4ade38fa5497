// A song's first open in a freshly started program, as the writer meets it after starting the program: whole
// processes timed from their launch to the end of the first frame that paints the song, the program's own
// (ZoduzeSongOpenProcess: its application model and primary window over a HOME holding the song, the library's
// open command once the library is listed) beside a floor in the same run, by turns.
//   BM_SongFirstOpen              the 2,000-line song, beside TextEditShowFloorProcess, a whole process that shows
//                                 the same text in a stock editor (`floor_ms`, `ratio` ours over it).
//                                 `open_ms`: from the open command to that frame. `longest_event_ms`: the longest
//                                 event on the program's window thread from the open command to that frame, the
//                                 worst of the runs (its name is the label). Target: at most 50 ms.
//   BM_SongFirstOpenVersions/V    a 100-line song with V versions, beside the same song without them, opened
//                                 the same way (`bare_ms`, `ratio`), and from the open command to the frame
//                                 (`open_ms`, `bare_open_ms`, `open_ratio`). Target: open_ratio at most 1.25 for
//                                 50 versions.
#include "SongHomes.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace zoduze;

namespace {

using bench::SongHome;

struct FirstFrame {
    double seconds = -1;      // from the launch to the end of the first frame, or negative on failure
    double openSeconds = -1;  // from the open command to the end of that frame (the program's own process only)
    double longestEventMs = 0;
    QString longestEvent;
};

// Launches `program` with `arguments` under `home` and reads the first frame's time it prints.
FirstFrame launch(const QString& program, const QStringList& arguments, const QString& home)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = std::chrono::steady_clock::now().time_since_epoch();
    process.start(QCoreApplication::applicationDirPath() + u'/' + program, arguments);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QStringList fields = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed().split(u' ');
    bool read = false;
    const qint64 frameEnd = fields.value(0).toLongLong(&read);
    if (!read) return {};
    if (fields.size() == 1) {
        FirstFrame floor;
        floor.seconds = double(frameEnd - std::chrono::nanoseconds(start).count()) / 1e9;
        return floor;
    }
    return FirstFrame{
        .seconds = double(frameEnd - std::chrono::nanoseconds(start).count()) / 1e9,
        .openSeconds = double(frameEnd - fields.value(1).toLongLong()) / 1e9,
        .longestEventMs = fields.value(2).toDouble(),
        .longestEvent = fields.mid(3).join(u' '),
    };
}

FirstFrame openInNewProgram(const SongHome& home)
{
    return launch(QStringLiteral("ZoduzeSongOpenProcess"), {home.songID().toString(QUuid::WithoutBraces)}, home.path());
}

// Runs `ours` and `floor` once each iteration, by turns the floor first, and hands each pair to `record`; ours
// is the iteration's time. Skips the benchmark when a process failed.
void byTurns(benchmark::State& state, const std::function<FirstFrame()>& ours, const std::function<FirstFrame()>& floor,
             const std::function<void(const FirstFrame&, const FirstFrame&)>& record)
{
    int runs = 0;
    for (auto _ : state) {
        const bool floorFirst = runs++ % 2 == 1;
        FirstFrame other;
        if (floorFirst) other = floor();
        const FirstFrame opened = ours();
        if (!floorFirst) other = floor();
        if (opened.seconds < 0 || other.seconds < 0) {
            state.SkipWithError("a process failed");
            return;
        }
        state.SetIterationTime(opened.seconds);
        record(opened, other);
    }
}

void BM_SongFirstOpen(benchmark::State& state)
{
    constexpr int lines = 2000;
    SongHome& home = SongHome::shared(lines, 0, 0);
    if (!home.failure().isEmpty()) {
        state.SkipWithError(qPrintable(home.failure()));
        return;
    }
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("song.txt"));
    {
        QFile file(text);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(bench::plainTextOf(bench::keyedHarbourDocument(lines)).toUtf8()) <= 0) {
            state.SkipWithError("no text file");
            return;
        }
    }
    double ours = 0;
    double floor = 0;
    double longest = 0;
    double oursOpen = 0;
    byTurns(
        state, [&home] { return openInNewProgram(home); },
        [&] { return launch(QStringLiteral("TextEditShowFloorProcess"), {text}, home.path()); },
        [&](const FirstFrame& opened, const FirstFrame& stock) {
            ours += opened.seconds;
            floor += stock.seconds;
            oursOpen += opened.openSeconds;
            if (opened.longestEventMs <= longest) return;
            longest = opened.longestEventMs;
            state.SetLabel(opened.longestEvent.toStdString());
        });
    const auto runs = double(state.iterations());
    if (runs == 0 || floor <= 0) return;
    state.counters["lines"] = lines;
    state.counters["floor_ms"] = floor / runs * 1e3;
    state.counters["ratio"] = ours / floor;
    state.counters["longest_event_ms"] = longest;
    state.counters["open_ms"] = oursOpen / runs * 1e3;
}

void BM_SongFirstOpenVersions(benchmark::State& state)
{
    constexpr int lines = 100;
    const int versions = int(state.range(0));
    SongHome& bare = SongHome::shared(lines, 0, 0);
    SongHome& withVersions = SongHome::shared(lines, versions, 0);
    if (const QString failure = bare.failure() + withVersions.failure(); !failure.isEmpty()) {
        state.SkipWithError(qPrintable(failure));
        return;
    }
    double ours = 0;
    double floor = 0;
    double oursOpen = 0;
    double floorOpen = 0;
    byTurns(
        state, [&withVersions] { return openInNewProgram(withVersions); }, [&bare] { return openInNewProgram(bare); },
        [&](const FirstFrame& opened, const FirstFrame& plain) {
            ours += opened.seconds;
            floor += plain.seconds;
            oursOpen += opened.openSeconds;
            floorOpen += plain.openSeconds;
        });
    const auto runs = double(state.iterations());
    if (runs == 0 || floor <= 0 || floorOpen <= 0) return;
    state.counters["versions"] = versions;
    state.counters["bare_ms"] = floor / runs * 1e3;
    state.counters["ratio"] = ours / floor;
    state.counters["open_ms"] = oursOpen / runs * 1e3;
    state.counters["bare_open_ms"] = floorOpen / runs * 1e3;
    state.counters["open_ratio"] = oursOpen / floorOpen;
}

}  // namespace

BENCHMARK(BM_SongFirstOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_SongFirstOpenVersions)->Arg(50)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
