// The manuscript page of a 300-line song (30 sections of 10 chorded lines), with the caret in line 150:
//   BM_ManuscriptKeystroke      the time from a key press in that line until the page has settled: the
//                               model's update, the writing-aid analysis and the page's reconciliation of
//                               every section and row, with the layout that follows. Target: under 16 ms.
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "WorkspaceDevices.h"

#include <QApplication>
#include <QKeyEvent>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <memory>

using namespace zoduze;

namespace {

constexpr int sectionCount = 30;
constexpr int linesPerSection = 10;
constexpr int typedLine = 150;

// The song in an in-memory catalogue, open in its workspace and shown on its manuscript page.
struct OpenPage : bench::WorkspaceDevices {
    std::shared_ptr<LocalStudioRepository> repository = std::make_shared<LocalStudioRepository>(
        LocalStudioRepository::InMemory{});
    std::unique_ptr<SongWorkspaceModel> model;
    std::unique_ptr<LyricEditingSession> session;
    std::unique_ptr<ManuscriptEditorView> page;

    OpenPage()
    {
        ZoduzeSongDocumentV1 document = bench::harbourDocument();
        document.properties.key = QStringLiteral("G");
        model = openStoredSong(repository, document);
        session = std::make_unique<LyricEditingSession>(model->songID());
        page = std::make_unique<ManuscriptEditorView>(*model, *session);
        page->resize(1200, 900);
        page->show();
        QApplication::processEvents();
    }

    QWidget* editorOfLine(int number) const
    {
        const QList<SongSection> sections = model->song()->document.sections();
        const int index = number - 1;
        const SongSection& section = sections.at(index / linesPerSection);
        LyricLineTextView* line = page->lineView(section.id, section.lines.at(index % linesPerSection).id);
        return line ? line->textView() : nullptr;
    }
};

void press(QWidget* editor, int key, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &up);
    // Settled: the layout and paint requests the keystroke left are handled (the save's timer is not run).
    QCoreApplication::sendPostedEvents();
}

void BM_ManuscriptKeystroke(benchmark::State& state)
{
    OpenPage open;
    QWidget* editor = open.editorOfLine(typedLine);
    if (!editor || !open.model->song()) {
        state.SkipWithError("the page shows no line 150");
        return;
    }
    editor->setFocus();
    QCoreApplication::sendPostedEvents();
    bool typing = true;
    for (auto _ : state) {
        // Type a letter, then take it back, so the line stays the same length throughout.
        if (typing) {
            press(editor, Qt::Key_A, QStringLiteral("a"));
        } else {
            press(editor, Qt::Key_Backspace, QString());
        }
        typing = !typing;
    }
    state.counters["lines"] = sectionCount * linesPerSection;
}

}  // namespace

BENCHMARK(BM_ManuscriptKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
