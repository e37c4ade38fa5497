// The song catalogue at 1,000, 10,000 and 100,000 songs of 300 lines: one save, the recent listing, a
// search that matches every song, a search that matches eleven, and the "All" view, each listing both as
// whole records and as listing rows (what a library row shows, no document decoded). Each runs beside the
// plain SQLite statement with the same meaning on the same file (the same filter, order and limit, reading
// the same column, with no work of ours on what it returns), so the catalogue's own work shows as a ratio
// to that floor:
//   floor_ms     the statement alone, touching each returned payload's bytes (for the save: the statements
//                of the save, with the payload and texts made in advance);
//   ratio        the catalogue's time over the floor;
//   decode_ms    what decoding the floor's payloads as the catalogue decodes them adds to it;
//   decode_share that over the catalogue's time: how much of it goes to decoding records;
//   vs_1k        a save's time over its time in the catalogue of 1,000 songs, when that ran first.
// Every case runs once untimed first, so that both sides find the file's pages warm, and then the two
// alternate, the catalogue first in one iteration and the floor first in the next.
// For the listing rows the floor is the plain statement, its columns read straight from SQLite; a search's is
// the plain FTS5 match in the statement that reads the rows.
// The "All" views also report the growth of the process's peak resident memory while they ran (peak_MB).
//
// Each catalogue is built once, directly in one transaction, and kept in "bench-data" beside the build's
// "bench" folder under a name that carries its size and the catalogue's schema version; later runs open it
// again. The 100,000-song file takes several gigabytes and a few minutes to build, and its "All" view of
// whole records holds every record in memory (over 10 GB of them) for minutes, twice: filter
// BM_CatalogueAllViewEverySong/100000 out where that does not fit.
#include "BenchmarkCatalogue.h"
#include "Domain/Coding/Text.h"
#include "Domain/Contracts/SyncExchange.h"
#include "Persistence/LocalStudioRepository.h"
#include "Persistence/internal/CataloguePayload.h"
#include "Persistence/internal/CatalogueSchema.h"
#include "Persistence/internal/Database.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <malloc.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

using namespace zoduze;

namespace {

using namespace zoduze::bench;
// Not the catalogue the repository declares.
using zoduze::bench::Catalogue;

using Clock = std::chrono::steady_clock;

// The statements with the same meaning as the catalogue's operations, on a connection of their own.
namespace Bare {

const char* const recent = "SELECT payload FROM songs WHERE status <> 'archived' "
                           "ORDER BY updated_at DESC, title COLLATE NOCASE LIMIT 100";

// The listing rows' statements: the catalogue's own columns, join and order.
const QString& rowSelection = listingRowSelection;
const QString& rowOrder = listingRowOrder;

QString recentRows()
{
    return rowSelection + rowOrder + QStringLiteral(" LIMIT 100");
}

QString allRows()
{
    return listingRows();
}

QString searchRows(bool limited)
{
    return rowSelection + QStringLiteral(" AND songs.rowid IN (SELECT rowid FROM songs_fts WHERE songs_fts MATCH ?)")
        + rowOrder + (limited ? QStringLiteral(" LIMIT 100") : QString());
}

// The floor of a search as typed: the plain FTS5 match, then one page of rows in the listing's order.
QString searchPage(int rows)
{
    return rowSelection + QStringLiteral(" AND songs.rowid IN (SELECT rowid FROM songs_fts WHERE songs_fts MATCH ?)")
        + rowOrder + QStringLiteral(" LIMIT %1").arg(rows);
}

// The listing's own order with the hits as a filter, as SQLite plans it: with a limit it may walk the
// listing index and stop at the hundredth hit instead of sorting every hit first.
QString search(bool limited)
{
    return QStringLiteral("SELECT payload FROM songs WHERE status <> 'archived' "
                          "AND rowid IN (SELECT rowid FROM songs_fts WHERE songs_fts MATCH ?) "
                          "ORDER BY updated_at DESC, title COLLATE NOCASE%1")
        .arg(limited ? QStringLiteral(" LIMIT 100") : QString());
}

}  // namespace Bare

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

template <typename F>
double timed(F&& work)
{
    const auto start = Clock::now();
    work();
    return seconds(Clock::now() - start);
}

// Times the floor beside the catalogue, outside the benchmark's own clock, and reports the ratio and, when
// the floor was also timed with our decoding, the decoding's share.
struct BareTimes {
    double floor = 0;
    double decoded = 0;
    int runs = 0;

    void report(benchmark::State& state, double catalogue) const
    {
        state.counters["floor_ms"] = floor / runs * 1e3;
        state.counters["ratio"] = catalogue / (floor / runs);
        if (decoded > 0) {
            const double decoding = std::max(0.0, (decoded - floor) / runs);
            state.counters["decode_ms"] = decoding * 1e3;
            state.counters["decode_share"] = decoding / catalogue;
        }
    }
};

SongLibraryQuery libraryQuery(SongLibraryFilter filter, const QString& search = QString())
{
    SongLibraryQuery query;
    query.filter = std::move(filter);
    query.search = search;
    return query;
}

// Runs `ours` (which returns its own time) and `floor` once untimed, so that both find the file's pages
// warm, then alternately, the catalogue first in one iteration and the floor first in the next. The
// catalogue's mean time.
template <typename Ours, typename Floor>
double alternate(benchmark::State& state, BareTimes& times, Ours&& ours, Floor&& floor)
{
    ours();
    floor();
    times = {};
    double total = 0;
    for (auto _ : state) {
        const bool floorFirst = times.runs % 2 == 1;
        state.PauseTiming();
        if (floorFirst) floor();
        state.ResumeTiming();
        total += ours();
        state.PauseTiming();
        if (!floorFirst) floor();
        ++times.runs;
        state.ResumeTiming();
    }
    return total / double(state.iterations());
}

// One listing of whole records beside the bare statement with the same meaning.
void runListing(benchmark::State& state, const SongLibraryQuery& query, const QString& bareSql,
                const std::optional<QString>& match)
{
    Catalogue& catalogue = Catalogue::ofSize(int(state.range(0)));
    BareTimes times;
    qsizetype songs = 0;
    qsizetype floorSongs = 0;
    const double mean = alternate(
        state, times, [&] { return timed([&] { songs = catalogue.repository->listSongs(query).result().size(); }); },
        [&] {
            times.floor += timed(
                [&] { floorSongs = catalogue.bareQuery(bareSql, match, Catalogue::Records::notDecoded); });
            times.decoded += timed([&] { catalogue.bareQuery(bareSql, match, Catalogue::Records::kept); });
        });
    if (floorSongs != songs) state.SkipWithError("The bare statement returns another number of songs");
    times.report(state, mean);
    state.counters["songs"] = double(songs);
}

// Resident memory in bytes: the current amount, or the peak since the last reset.
double residentBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) * 1024;
    }
    return 0;
}

void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs `work` and keeps in `peak` the growth of the peak resident memory while it ran, when larger. The
// freed memory goes back to the system afterwards, so that the next run starts from the same level.
template <typename F>
void watchPeak(double& peak, F&& work)
{
    resetPeakResident();
    const double before = residentBytes("VmRSS:");
    work();
    peak = std::max(peak, residentBytes("VmHWM:") - before);
    malloc_trim(0);
}

// One listing of listing rows beside the catalogue's own statement read bare, with the peak memory of
// each side.
void runRowListing(benchmark::State& state, const SongLibraryQuery& query, const QString& bareSql,
                   const std::optional<QString>& match, std::optional<qsizetype> page = std::nullopt)
{
    Catalogue& catalogue = Catalogue::ofSize(int(state.range(0)));
    BareTimes times;
    qsizetype rows = 0;
    qsizetype floorRows = 0;
    double peak = 0;
    double floorPeak = 0;
    const double mean = alternate(
        state, times,
        [&] {
            double seconds = 0;
            watchPeak(peak, [&] {
                seconds = timed([&] { rows = catalogue.repository->listSongRows(query, page).result().size(); });
            });
            return seconds;
        },
        [&] {
            watchPeak(floorPeak,
                      [&] { times.floor += timed([&] { floorRows = catalogue.bareColumns(bareSql, match); }); });
        });
    if (floorRows != rows) state.SkipWithError("The bare statement returns another number of rows");
    times.report(state, mean);
    state.counters["songs"] = double(rows);
    state.counters["peak_MB"] = peak / (1 << 20);
    state.counters["floor_peak_MB"] = floorPeak / (1 << 20);
}

const auto sizes = [](benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
};

void BM_CatalogueSaveOneSong(benchmark::State& state)
{
    static std::map<int, double> secondsPerSave;
    const int size = int(state.range(0));
    Catalogue& catalogue = Catalogue::ofSize(size);
    // A song of the catalogue, saved over itself as an edit would.
    SongRecord song = benchmarkSong(size / 2, size);
    BareTimes times;
    double total = 0;
    for (auto _ : state) {
        ++song.revision;
        total += timed([&] { catalogue.repository->saveSong(song, true).waitForFinished(); });
        state.PauseTiming();
        const QByteArray payload = CataloguePayload::encode(song);
        const QByteArray queued = CataloguePayload::encode(PendingSongSave{song, song.document, song.revision});
        times.floor += timed([&] { catalogue.bareSave(song, payload, queued); });
        ++times.runs;
        state.ResumeTiming();
    }
    // The queued saves would pile up in the kept file from run to run.
    catalogue.bare->exec("DELETE FROM outbox");

    const double perSave = total / double(state.iterations());
    times.report(state, perSave);
    secondsPerSave[size] = perSave;
    if (size != 1'000 && secondsPerSave.count(1'000)) state.counters["vs_1k"] = perSave / secondsPerSave[1'000];
}
BENCHMARK(BM_CatalogueSaveOneSong)->Apply(sizes);

void BM_CatalogueRecentListing(benchmark::State& state)
{
    runListing(state, libraryQuery(SongLibraryFilter::recent()), QString::fromLatin1(Bare::recent), std::nullopt);
}
BENCHMARK(BM_CatalogueRecentListing)->Apply(sizes);

void BM_CatalogueSearchEverySong(benchmark::State& state)
{
    runListing(state, libraryQuery(SongLibraryFilter::recent(), everySong), Bare::search(true),
               u'"' + everySong + QStringLiteral("\"*"));
}
BENCHMARK(BM_CatalogueSearchEverySong)->Apply(sizes);

void BM_CatalogueSearchElevenSongs(benchmark::State& state)
{
    runListing(state, libraryQuery(SongLibraryFilter::recent(), elevenSongs), Bare::search(true),
               u'"' + elevenSongs + QStringLiteral("\"*"));
}
BENCHMARK(BM_CatalogueSearchElevenSongs)->Apply(sizes);

// Every song matches, and every song is returned: each record is decoded once and kept once.
void BM_CatalogueAllViewEverySong(benchmark::State& state)
{
    Catalogue& catalogue = Catalogue::ofSize(int(state.range(0)));
    const SongLibraryQuery query = libraryQuery(SongLibraryFilter::all(), everySong);
    const QString match = u'"' + everySong + QStringLiteral("\"*");
    BareTimes times;
    double peak = 0;
    double floorPeak = 0;
    qsizetype songs = 0;
    const double mean = alternate(
        state, times,
        [&] {
            double seconds = 0;
            // The library is freed before the next one is made, so that the two never hold memory at one time.
            watchPeak(peak, [&] {
                seconds = timed([&] { songs = catalogue.repository->listSongs(query).result().size(); });
            });
            return seconds;
        },
        [&] {
            watchPeak(floorPeak, [&] {
                times.floor += timed(
                    [&] { catalogue.bareQuery(Bare::search(false), match, Catalogue::Records::notDecoded); });
            });
            times.decoded += timed([&] { catalogue.bareQuery(Bare::search(false), match, Catalogue::Records::kept); });
            malloc_trim(0);
        });
    state.counters["floor_peak_MB"] = floorPeak / (1 << 20);
    times.report(state, mean);
    state.counters["songs"] = double(songs);
    state.counters["peak_MB"] = peak / (1 << 20);
}
BENCHMARK(BM_CatalogueAllViewEverySong)->Apply(sizes);

void BM_CatalogueRecentRows(benchmark::State& state)
{
    runRowListing(state, libraryQuery(SongLibraryFilter::recent()), Bare::recentRows(), std::nullopt);
}
BENCHMARK(BM_CatalogueRecentRows)->Apply(sizes);

void BM_CatalogueSearchEverySongRows(benchmark::State& state)
{
    runRowListing(state, libraryQuery(SongLibraryFilter::recent(), everySong), Bare::searchRows(true),
                  u'"' + everySong + QStringLiteral("\"*"));
}
BENCHMARK(BM_CatalogueSearchEverySongRows)->Apply(sizes);

void BM_CatalogueSearchElevenSongsRows(benchmark::State& state)
{
    runRowListing(state, libraryQuery(SongLibraryFilter::recent(), elevenSongs), Bare::searchRows(true),
                  u'"' + elevenSongs + QStringLiteral("\"*"));
}
BENCHMARK(BM_CatalogueSearchElevenSongsRows)->Apply(sizes);

// The "All" view as rows: every song not archived, with and without a search that matches every one.
void BM_CatalogueAllViewRows(benchmark::State& state)
{
    runRowListing(state, libraryQuery(SongLibraryFilter::all()), Bare::allRows(), std::nullopt);
}
BENCHMARK(BM_CatalogueAllViewRows)->Apply(sizes);

// Search as you type on All Songs: the first letter of a word in every song, and the first page the library
// shows, beside the plain FTS5 match with one page statement.
void BM_CatalogueSearchFirstLetterFirstPageRows(benchmark::State& state)
{
    constexpr int page = 120;
    const QString letter = everySong.left(1);
    runRowListing(state, libraryQuery(SongLibraryFilter::all(), letter), Bare::searchPage(page),
                  u'"' + letter + QStringLiteral("\"*"), page);
}
BENCHMARK(BM_CatalogueSearchFirstLetterFirstPageRows)->Apply(sizes);

void BM_CatalogueAllViewEverySongRows(benchmark::State& state)
{
    runRowListing(state, libraryQuery(SongLibraryFilter::all(), everySong), Bare::searchRows(false),
                  u'"' + everySong + QStringLiteral("\"*"));
}
BENCHMARK(BM_CatalogueAllViewEverySongRows)->Apply(sizes);

}  // namespace
