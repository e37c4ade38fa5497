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
//   BM_SongFirstOpenHomeOfSix     the 2,000-line song in a writer's home of six songs with 35 MB of takes
//                                 (SongHome::sharedSixSongs), opened as soon as the library lists it, while
//                                 start-up still checks the packages: from the launch to the end of the first frame
//                                 that paints the manuscript, beside TextEditShowFloorProcess (`floor_ms`, `ratio`;
//                                 target: at most 3). `open_ms`: from the open command to that frame, beside
//                                 `settled_open_ms`, the same in a process that opens the song once start-up has
//                                 settled (`open_ratio`; target: at most 1.5). `longest_event_ms` and
//                                 `settled_longest_event_ms`: the longest event from the open command to that
//                                 frame, the worst of the runs (the label names the first's). Target: at most 50 ms.
//                                 `hashed_mb` and `settled_hashed_mb`: what each read from files to hash them from
//                                 the launch to that frame (the second's start-up has ended by then).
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
    qint64 hashedBytes = 0;  // read from files to be hashed, from the launch to that frame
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
        .hashedBytes = fields.value(3).toLongLong(),
        .longestEvent = fields.mid(4).join(u' '),
    };
}

// The song of `home` opened in a freshly started program: once start-up has ended, or `when` "listed" or
// "settled" (see SongOpenProcess.cpp).
FirstFrame openInNewProgram(const SongHome& home, const QString& when = {})
{
    QStringList arguments{home.songID().toString(QUuid::WithoutBraces)};
    if (!when.isEmpty()) arguments.append(when);
    return launch(QStringLiteral("ZoduzeSongOpenProcess"), arguments, home.path());
}

// The text of a song of `lines` lines in a file of `folder`, as the stock editor's process reads it, once `home`
// was made; empty, with the benchmark skipped, when either failed.
QString songTextFile(benchmark::State& state, const SongHome& home, const QTemporaryDir& folder, int lines)
{
    if (!home.failure().isEmpty()) {
        state.SkipWithError(qPrintable(home.failure()));
        return {};
    }
    const QString path = folder.filePath(QStringLiteral("song.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(bench::plainTextOf(bench::keyedHarbourDocument(lines)).toUtf8()) <= 0) {
        state.SkipWithError("no text file");
        return {};
    }
    return path;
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
    QTemporaryDir folder;
    const QString text = songTextFile(state, home, folder, lines);
    if (text.isEmpty()) return;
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

void BM_SongFirstOpenHomeOfSix(benchmark::State& state)
{
    SongHome& home = SongHome::sharedSixSongs();
    QTemporaryDir folder;
    const QString text = songTextFile(state, home, folder, 2000);
    if (text.isEmpty()) return;
    double ours = 0;
    double floor = 0;
    double open = 0;
    double settledOpen = 0;
    double longest = 0;
    double settledLongest = 0;
    double hashed = 0;
    double settledHashed = 0;
    int runs = 0;
    // A home as a writer comes back to it: the program has started once since its packages were written, and
    // that start took its stamps again once the moments after the writes had passed.
    if (openInNewProgram(home).seconds < 0) {
        state.SkipWithError("the first start failed");
        return;
    }
    for (auto _ : state) {
        // The three processes take turns at going first, so that none always meets a cache the other left.
        FirstFrame listed;
        FirstFrame settled;
        FirstFrame stock;
        const std::function<void()> order[] = {
            [&] { listed = openInNewProgram(home, QStringLiteral("listed")); },
            [&] { settled = openInNewProgram(home, QStringLiteral("settled")); },
            [&] { stock = launch(QStringLiteral("TextEditShowFloorProcess"), {text}, home.path()); },
        };
        for (int n = 0; n < 3; ++n) order[(runs + n) % 3]();
        ++runs;
        if (listed.seconds < 0 || settled.seconds < 0 || stock.seconds < 0) {
            state.SkipWithError("a process failed");
            return;
        }
        state.SetIterationTime(listed.seconds);
        ours += listed.seconds;
        floor += stock.seconds;
        open += listed.openSeconds;
        settledOpen += settled.openSeconds;
        settledLongest = std::max(settledLongest, settled.longestEventMs);
        hashed += double(listed.hashedBytes);
        settledHashed += double(settled.hashedBytes);
        if (listed.longestEventMs > longest) {
            longest = listed.longestEventMs;
            state.SetLabel(listed.longestEvent.toStdString());
        }
    }
    if (runs == 0 || floor <= 0 || settledOpen <= 0) return;
    state.counters["lines"] = 2000;
    state.counters["floor_ms"] = floor / runs * 1e3;
    state.counters["ratio"] = ours / floor;
    state.counters["open_ms"] = open / runs * 1e3;
    state.counters["settled_open_ms"] = settledOpen / runs * 1e3;
    state.counters["open_ratio"] = open / settledOpen;
    state.counters["longest_event_ms"] = longest;
    state.counters["settled_longest_event_ms"] = settledLongest;
    state.counters["hashed_mb"] = hashed / runs / (1 << 20);
    state.counters["settled_hashed_mb"] = settledHashed / runs / (1 << 20);
}

}  // namespace

BENCHMARK(BM_SongFirstOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_SongFirstOpenVersions)->Arg(50)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_SongFirstOpenHomeOfSix)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);
