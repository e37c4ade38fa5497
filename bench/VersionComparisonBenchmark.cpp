// The version comparison sheet over a 2,000-line song whose named version differs from the working draft in
// every line, as the writer waits for it (target: 100 ms):
//   BM_VersionComparisonOpenToFrame   from the command (the sheet made and shown) to the end of its first
//                                     painted frame, through the event loop;
//   BM_VersionComparisonEveryRow      the writer then drags the scroll bar to the end again and again until
//                                     every line has its row: the time until the last row is painted
//                                     (worst_step_ms: the longest single step, each with its painted frame).
// The list's own work beside them, at 1,000 and 2,000 rows:
//   BM_KeyedListGrowOneRowPerSync     the rows added one sync at a time, as a list that grows by one does;
//   BM_KeyedListSyncUnchanged         a sync with the same records again, as a model's unrelated change makes.
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Versions/VersionComparisonSheet.h"
#include "WorkspaceDevices.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace zoduze;

namespace {

constexpr int comparedLines = 2000;

// A song of 2,000 lines open in a workspace, and a named version in which every line reads otherwise.
struct ComparedSong : bench::WorkspaceDevices {
    std::shared_ptr<LocalStudioRepository> repository = std::make_shared<LocalStudioRepository>(
        folder.filePath("studio.sqlite"));
    std::unique_ptr<SongWorkspaceModel> model;
    SongVersion version;

    ComparedSong()
    {
        const ZoduzeSongDocumentV1 draft = bench::harbourDocument(comparedLines);
        model = openStoredSong(repository, draft);
        version.id = QUuid::createUuid();
        version.songID = model->songID();
        version.name = QStringLiteral("First Draft");
        version.document = draft;
        for (SongBlock& block : version.document.edit().blocks) {
            if (SongSection* section = block.section()) {
                for (SongLine& line : section->lines) line.segments.last().lyric += QStringLiteral(" once more");
            }
        }
        version.createdAt = QDateTime::currentDateTimeUtc();
    }

    static ComparedSong& shared()
    {
        static ComparedSong* song = new ComparedSong;  // kept to the end of the process, past the application
        return *song;
    }
};

double secondsSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// Makes and shows the sheet and waits for its first frame. The seconds it took.
double openSheet(ComparedSong& song, std::unique_ptr<VersionComparisonSheet>& sheet)
{
    QElapsedTimer clock;
    clock.start();
    sheet = std::make_unique<VersionComparisonSheet>(*song.model, song.version);
    sheet->show();
    QApplication::processEvents();
    sheet->repaint();
    return secondsSince(clock);
}

void BM_VersionComparisonOpenToFrame(benchmark::State& state)
{
    ComparedSong& song = ComparedSong::shared();
    for (auto _ : state) {
        std::unique_ptr<VersionComparisonSheet> sheet;
        state.SetIterationTime(openSheet(song, sheet));
        if (sheet->visibleComparisons().size() != comparedLines) {
            state.SkipWithError("the sheet does not compare every line");
            break;
        }
        sheet.reset();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_VersionComparisonOpenToFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_VersionComparisonEveryRow(benchmark::State& state)
{
    ComparedSong& song = ComparedSong::shared();
    double worst = 0;
    for (auto _ : state) {
        std::unique_ptr<VersionComparisonSheet> sheet;
        openSheet(song, sheet);
        auto* list = sheet->findChild<QScrollArea*>(QStringLiteral("comparison-list"));
        QElapsedTimer clock;
        clock.start();
        for (int step = 0; step < 10'000 && sheet->builtRowCount() < comparedLines; ++step) {
            QElapsedTimer stepClock;
            stepClock.start();
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            QApplication::processEvents();
            sheet->repaint();
            worst = std::max(worst, secondsSince(stepClock));
        }
        state.SetIterationTime(secondsSince(clock));
        if (sheet->builtRowCount() != comparedLines) {
            state.SkipWithError("not every line has a row");
            break;
        }
        sheet.reset();
        QApplication::processEvents();
    }
    state.counters["worst_step_ms"] = worst * 1e3;
}
BENCHMARK(BM_VersionComparisonEveryRow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A list of labels under a header, as a sheet lists its lines.
struct LabelList {
    QWidget host;
    QVBoxLayout* layout = new QVBoxLayout(&host);
    KeyedList<int, QLabel, int> list{layout,
                                     1,
                                     {[](int record) { return record; },
                                      [this](int record) { return new QLabel(QString::number(record), &host); },
                                      [](QLabel& row, int record) { row.setText(QString::number(record)); }}};
    QList<int> records;

    explicit LabelList(int count)
    {
        layout->addWidget(new QLabel(QStringLiteral("Header"), &host));
        layout->addStretch(1);
        for (int record = 0; record < count; ++record) records.append(record);
    }
};

void BM_KeyedListGrowOneRowPerSync(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        LabelList rows(count);
        for (int shown = 1; shown <= count; ++shown) rows.list.sync(rows.records.mid(0, shown));
        benchmark::DoNotOptimize(rows.list.count());
    }
}
BENCHMARK(BM_KeyedListGrowOneRowPerSync)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeyedListSyncUnchanged(benchmark::State& state)
{
    LabelList rows(int(state.range(0)));
    rows.list.sync(rows.records);
    for (auto _ : state) rows.list.sync(rows.records);
}
BENCHMARK(BM_KeyedListSyncUnchanged)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
