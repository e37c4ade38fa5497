// The writing aids of a song workspace, as the manuscript asks for them on every redraw: one pass over
// every section of a 2,000-line song (40 sections of 50 lines) right after the sections changed, then a
// second pass over the unchanged song.
//   BM_WorkspaceWritingAids     counters `firstPassUsPerSection` (analysed afresh) and
//                               `cachedPassUsPerSection` (answered from the workspace's cache).
#include "Audio/AudioFileStore.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "WorkspaceDevices.h"

#include "common/FakeToneOutput.h"

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace zoduze;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int sectionCount = 40;
constexpr int linesPerSection = 50;

ZoduzeSongDocumentV1 twoThousandLines()
{
    const QStringList lyrics{
        QStringLiteral("When the night comes falling down"), QStringLiteral("I'll be waiting by the river, love"),
        QStringLiteral("Every day we drift away"),           QStringLiteral("Under a well-known yellow sky"),
        QStringLiteral("Hold me tight, hold me tight!"),
    };
    ZoduzeSongDocumentV1 document;
    for (int s = 0; s < sectionCount; ++s) {
        QList<SongLine> lines;
        for (int l = 0; l < linesPerSection; ++l) {
            std::optional<SongLineWritingAidOverrides> overrides;
            if (l % 9 == 4) overrides = SongLineWritingAidOverrides{8, std::nullopt, QStringLiteral("ight")};
            lines.append(SongLine::make(
                QUuid::createUuid(),
                {SongSegment{QUuid::createUuid(), QStringLiteral("Am"), lyrics[(s + l) % lyrics.size()]},
                 SongSegment{QUuid::createUuid(), QStringLiteral("G"), QStringLiteral(" tonight %1").arg(l)}},
                overrides));
        }
        document.blocks.append(SongSection::make(QUuid::createUuid(), SongSectionType::verse,
                                                 QStringLiteral("Verse %1").arg(s + 1), lines));
    }
    return document;
}

// The song open in a workspace over an in-memory catalogue and the device fakes.
struct OpenSong : bench::WorkspaceDevices {
    std::shared_ptr<LocalStudioRepository> repository = std::make_shared<LocalStudioRepository>(
        LocalStudioRepository::InMemory{});
    std::unique_ptr<SongWorkspaceModel> model;

    OpenSong()
    {
        const QUuid songID = QUuid::createUuid();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        repository
            ->saveSong(SongRecord::make(songID, QUuid::createUuid(), QStringLiteral("Riverside"), SongStatus::writing,
                                        {}, SongRole::owner, now, now, now, twoThousandLines(), 1),
                       false)
            .waitForFinished();
        model = makeWorkspace(songID, repository);
        QCoro::waitFor(model->load());
    }

    // Every section relabelled, alternating between two labels, so that no cached analysis fits.
    void changeEverySection(int round)
    {
        ZoduzeSongDocumentV1 document = model->song()->document;
        for (SongBlock& block : document.blocks)
            block.section()->label =
                QStringLiteral("Verse %1").arg(round % 2 ? QStringLiteral("A") : QStringLiteral("B"));
        model->updateDocument(document);
    }

    // The time of one call for each section.
    Clock::duration pass(const QList<QUuid>& sections)
    {
        const auto start = Clock::now();
        for (const QUuid& id : sections) {
            std::optional<SectionWritingAidAnalysis> analysis = model->writingAidAnalysis(id);
            benchmark::DoNotOptimize(analysis);
        }
        return Clock::now() - start;
    }
};

void BM_WorkspaceWritingAids(benchmark::State& state)
{
    OpenSong song;
    if (!song.model->song()) {
        state.SkipWithError("the song did not load");
        return;
    }
    QList<QUuid> sections;
    for (const SongSection& section : song.model->song()->document.sections()) sections.append(section.id);
    Clock::duration first{};
    Clock::duration cached{};
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        song.changeEverySection(++round);
        state.ResumeTiming();
        first += song.pass(sections);
        cached += song.pass(sections);
    }
    const double calls = double(state.iterations()) * double(sections.size());
    state.counters["sections"] = double(sections.size());
    state.counters["firstPassUsPerSection"] = std::chrono::duration<double, std::micro>(first).count() / calls;
    state.counters["cachedPassUsPerSection"] = std::chrono::duration<double, std::micro>(cached).count() / calls;
}

}  // namespace

BENCHMARK(BM_WorkspaceWritingAids)->Unit(benchmark::kMillisecond)->UseRealTime();
