#include "Domain/Text.h"
#include "Persistence/LocalStudioRepository.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

using namespace zoduze;

namespace {

const char* const words[] = {"river", "night", "window", "golden", "silence", "morning", "highway", "letter",
                             "thunder", "candle", "harbour", "echo", "shadow", "summer", "wire", "ember"};

// A song of `lineCount` chorded lines in sections of eight; word choice varies with `seed`.
SongRecord benchmarkSong(int seed, int lineCount)
{
    ZoduzeSongDocumentV1 document;
    document.properties.key = QStringLiteral("G");
    for (int start = 0; start < lineCount; start += 8) {
        QList<SongLine> lines;
        for (int i = start; i < std::min(lineCount, start + 8); ++i) {
            QString lyric;
            for (int w = 0; w < 7; ++w) lyric += QString::fromLatin1(words[(seed * 7 + i * 3 + w * 5) % 16]) + u' ';
            lines.append(SongLine::make(Text::newUuid(), {SongSegment{Text::newUuid(), QStringLiteral("Am7"), lyric}}));
        }
        document.blocks.append(SongSection::make(Text::newUuid(), SongSectionType::verse, std::nullopt, std::move(lines)));
    }
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1'700'000'000 + seed, Qt::UTC);
    return SongRecord::make(Text::newUuid(), Text::newUuid(), QStringLiteral("Song %1").arg(seed), SongStatus::writing,
                            {QStringLiteral("demo"), QStringLiteral("tag%1").arg(seed % 50)}, SongRole::owner, when,
                            when, when, std::move(document), 1);
}

// One catalogue file of 10,000 songs of 40 lines, built once for every benchmark of this file.
struct Library {
    QTemporaryDir folder;
    std::unique_ptr<LocalStudioRepository> repository;

    Library()
    {
        repository = std::make_unique<LocalStudioRepository>(folder.filePath(QStringLiteral("studio.sqlite")));
        for (int seed = 0; seed < 10'000; ++seed) repository->saveSong(benchmarkSong(seed, 40), false).waitForFinished();
    }

    static LocalStudioRepository& shared()
    {
        static Library library;
        return *library.repository;
    }
};

void BM_LibraryDefaultListing(benchmark::State& state)
{
    LocalStudioRepository& repository = Library::shared();
    const SongLibraryQuery query;
    for (auto _ : state) benchmark::DoNotOptimize(repository.listSongs(query).result());
}
BENCHMARK(BM_LibraryDefaultListing)->Unit(benchmark::kMillisecond);

void BM_LibraryOneWordSearch(benchmark::State& state)
{
    LocalStudioRepository& repository = Library::shared();
    // A word in most lyrics, in the library's default view: every match is ranked, 100 are decoded.
    SongLibraryQuery query;
    query.search = QStringLiteral("harbour");
    qsizetype found = 0;
    for (auto _ : state) found = repository.listSongs(query).result().size();
    state.counters["songs"] = double(found);
}
BENCHMARK(BM_LibraryOneWordSearch)->Unit(benchmark::kMillisecond);

void BM_SaveSongOf300Lines(benchmark::State& state)
{
    LocalStudioRepository& repository = Library::shared();
    SongRecord song = benchmarkSong(20'000, 300);
    for (auto _ : state) {
        ++song.revision;
        repository.saveSong(song, true).waitForFinished();
    }
}
BENCHMARK(BM_SaveSongOf300Lines)->Unit(benchmark::kMillisecond);

}  // namespace
