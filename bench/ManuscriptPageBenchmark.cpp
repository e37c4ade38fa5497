// The manuscript page of long songs, painted as a person sees it, each beside a floor: one stock QTextEdit
// holding the same inline-chord text, which runs none of the project's code.
//   BM_ManuscriptOpen/N          a song of N lyric lines (sections of 10 chorded lines) from the page's making
//                                to its first painted frame at 1200x900. Target: at most 2x the floor.
//   BM_TextEditOpenFloor/N       the stock editor made, given the text and painted. Both count page_MB: the
//                                heap the open page holds (target: at most 2x the floor's).
//   BM_ManuscriptBackToWrite     the 2,000-line song's workspace going from Credits back to Write and painting
//                                it. Target: at most 100 ms.
//   BM_TextEditShowFloor         the stock editor with the same text shown again after being hidden.
//   BM_ManuscriptKeystrokePainted a key typed into line 1,000 of the 2,000-line song's workspace (page, Song
//                                Form and inspector) until it has settled and painted. Target: median at most
//                                8 ms, worst at most 33 ms.
//   BM_TextEditKeystrokeFloor    a key typed into the stock editor in the middle of the same text, painted.
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "WorkspaceDevices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextEdit>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace zoduze;

namespace {

using Clock = std::chrono::steady_clock;
const QSize pageSize(1200, 900);

// The heap the process holds now, in MB: what is allocated and not yet freed, so a page's share is the
// difference while it is open, whatever memory earlier runs left to reuse.
double heapInUseMB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Lays out what is pending and paints the window's visible area, as the first frame does.
void paint(QWidget* window)
{
    QCoreApplication::sendPostedEvents();
    window->grab();
}

// A stored song of `lineCount` lines with its loaded workspace model.
struct StoredSong : bench::WorkspaceDevices {
    std::shared_ptr<LocalStudioRepository> repository = std::make_shared<LocalStudioRepository>(
        LocalStudioRepository::InMemory{});
    ZoduzeSongDocumentV1 document;
    std::unique_ptr<SongWorkspaceModel> model;

    explicit StoredSong(int lineCount)
        : document(bench::keyedHarbourDocument(lineCount))
        , model(openStoredSong(repository, document))
    {
    }
};

void BM_ManuscriptOpen(benchmark::State& state)
{
    StoredSong song(int(state.range(0)));
    double grown = 0;
    for (auto _ : state) {
        const double before = heapInUseMB();
        LyricEditingSession session(song.model->songID());
        ManuscriptEditorView page(*song.model, session);
        page.resize(pageSize);
        page.show();
        paint(&page);
        state.PauseTiming();
        grown = std::max(grown, heapInUseMB() - before);
        page.hide();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(state.range(0));
    // The heap the open page holds beyond the loaded song.
    state.counters["page_MB"] = grown;
}

void BM_TextEditOpenFloor(benchmark::State& state)
{
    const QString text = bench::plainTextOf(bench::keyedHarbourDocument(int(state.range(0))));
    double grown = 0;
    for (auto _ : state) {
        const double before = heapInUseMB();
        QTextEdit editor;
        editor.setPlainText(text);
        editor.resize(pageSize);
        editor.show();
        paint(&editor);
        state.PauseTiming();
        grown = std::max(grown, heapInUseMB() - before);
        editor.hide();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(state.range(0));
    state.counters["page_MB"] = grown;
}

void BM_ManuscriptBackToWrite(benchmark::State& state)
{
    StoredSong song(2000);
    SongWorkspaceView view(*song.model, false, true, true);
    view.resize(1440, 900);
    view.show();
    paint(&view);
    for (auto _ : state) {
        state.PauseTiming();
        song.model->setMode(WorkspaceMode::credits);
        paint(&view);
        state.ResumeTiming();
        song.model->setMode(WorkspaceMode::write);
        paint(&view);
    }
}

void BM_TextEditShowFloor(benchmark::State& state)
{
    QTextEdit editor;
    editor.setPlainText(bench::plainTextOf(bench::keyedHarbourDocument(2000)));
    editor.resize(pageSize);
    editor.show();
    paint(&editor);
    for (auto _ : state) {
        state.PauseTiming();
        editor.hide();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
        editor.show();
        paint(&editor);
    }
}

// Presses one key and measures it to the painted frame; the times go to `times` for the median and the worst.
template <typename Setup>
void typeAndPaint(benchmark::State& state, QWidget* window, QWidget* target, Setup&& afterKey)
{
    std::vector<double> times;
    bool typing = true;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const int key = typing ? Qt::Key_A : Qt::Key_Backspace;
        const QString text = typing ? QStringLiteral("a") : QString();
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &up);
        afterKey();
        // What the key changed is painted: the window's visible area, as the next frame draws it.
        window->repaint();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        typing = !typing;
    }
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
}

void BM_ManuscriptKeystrokePainted(benchmark::State& state)
{
    // The whole workspace: the Song Form and the inspector follow each keystroke too.
    StoredSong song(2000);
    SongWorkspaceView view(*song.model, false, true, true);
    view.resize(1440, 900);
    view.show();
    paint(&view);
    const SongSection section = song.model->song()->document.sections().at(100);
    // The writer reaches line 1,000 as a person does: the caret is sent there and the page follows it.
    if (!view.editingSession().focus(section.lines.first().id, LyricTextSelection{10, 0})) {
        state.SkipWithError("the page shows no line 1,000");
        return;
    }
    auto* page = view.findChild<ManuscriptEditorView*>();
    LyricLineTextView* line = page ? page->lineView(section.id, section.lines.first().id) : nullptr;
    if (!line) {
        state.SkipWithError("the page shows no line 1,000");
        return;
    }
    paint(&view);
    // The save's timer is not run: the keystroke's own work is measured.
    typeAndPaint(state, &view, line->textView(), [] { QCoreApplication::sendPostedEvents(); });
}

void BM_TextEditKeystrokeFloor(benchmark::State& state)
{
    QTextEdit editor;
    editor.setPlainText(bench::plainTextOf(bench::keyedHarbourDocument(2000)));
    editor.resize(pageSize);
    editor.show();
    editor.setFocus();
    QTextCursor cursor(editor.document()->findBlockByNumber(1100));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 10);
    editor.setTextCursor(cursor);
    editor.ensureCursorVisible();
    paint(&editor);
    typeAndPaint(state, &editor, &editor, [] { QCoreApplication::sendPostedEvents(); });
}

}  // namespace

BENCHMARK(BM_ManuscriptOpen)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextEditOpenFloor)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManuscriptBackToWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextEditShowFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManuscriptKeystrokePainted)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_TextEditKeystrokeFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
