// The manuscript page of a 300-line song (30 sections of 10 chorded lines), with the caret in line 150:
//   BM_ManuscriptKeystroke      the time from a key press in that line until the page has settled: the
//                               model's update, the writing-aid analysis and the page's reconciliation of
//                               every section and row, with the layout that follows. Target: under 16 ms.
// The page of one verse of 50 or 400 lines, with the caret at the end of its middle line:
//   BM_ManuscriptLineBreak      Return there, then Backspace joining the new line back, each until the page has
//                               settled: a new line's row made and placed, and taken away again;
//   BM_ManuscriptKeyInLongVerse a letter typed there and taken back: a line break costs about what a key costs,
//                               and both grow alike with the verse;
//   BM_TextEditLineBreakFloor   Return and Backspace in a stock QTextEdit holding the same lines.
#include "Domain/Song/ChordPro.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "WorkspaceDevices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextEdit>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <memory>

using namespace zoduze;

namespace {

constexpr int sectionCount = 30;
constexpr int linesPerSection = 10;
constexpr int typedLine = 150;

// A song in an in-memory catalogue, open in its workspace and shown on its manuscript page.
struct ShownPage : bench::WorkspaceDevices {
    std::shared_ptr<LocalStudioRepository> repository = std::make_shared<LocalStudioRepository>(
        LocalStudioRepository::InMemory{});
    std::unique_ptr<SongWorkspaceModel> model;
    std::unique_ptr<LyricEditingSession> session;
    std::unique_ptr<ManuscriptEditorView> page;

    explicit ShownPage(const ZoduzeSongDocumentV1& document)
    {
        model = openStoredSong(repository, document);
        session = std::make_unique<LyricEditingSession>(model->songID());
        page = std::make_unique<ManuscriptEditorView>(*model, *session);
        page->resize(1200, 900);
        page->show();
        QApplication::processEvents();
    }
};

// The long song, keyed so that its chords read as degrees.
struct OpenPage : ShownPage {
    OpenPage()
        : ShownPage(bench::keyedHarbourDocument(sectionCount * linesPerSection))
    {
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

// One verse of `lines` lines.
QString longVerseText(int lines)
{
    QString text = QStringLiteral("{start_of_verse: Verse}\n");
    for (int line = 1; line <= lines; ++line) text += QStringLiteral("line %1 of the long verse\n").arg(line);
    return text + QStringLiteral("{end_of_verse}\n");
}

// The verse on its page, with the caret at the end of its middle line.
struct LongVersePage : ShownPage {
    explicit LongVersePage(int lines)
        : ShownPage(ChordPro::parse(longVerseText(lines)).document)
    {
        const SongSection verse = model->song()->document.sections().constFirst();
        session->focus(verse.lines.at(lines / 2).id, LyricTextSelection{1 << 20, 0});
        QCoreApplication::sendPostedEvents();
    }

    // The line editor the keys go to: the page's own record of its focus, which a window that is not active keeps.
    QWidget* keyboard() const { return page->focusWidget(); }
};

// Runs `first` and `second` by turns, one a measured iteration, on a page of `state.range(0)` lines.
void alternateOnLongVerse(benchmark::State& state, int first, const QString& firstText)
{
    LongVersePage verse(int(state.range(0)));
    if (!verse.keyboard() || !verse.model->song()) {
        state.SkipWithError("the page gives the verse no caret");
        return;
    }
    bool forth = true;
    for (auto _ : state) {
        if (forth) press(verse.keyboard(), first, firstText);
        else press(verse.keyboard(), Qt::Key_Backspace, QString());
        forth = !forth;
    }
    state.counters["lines"] = double(state.range(0));
}

void BM_ManuscriptLineBreak(benchmark::State& state)
{
    alternateOnLongVerse(state, Qt::Key_Return, QStringLiteral("\r"));
}

void BM_ManuscriptKeyInLongVerse(benchmark::State& state)
{
    alternateOnLongVerse(state, Qt::Key_A, QStringLiteral("a"));
}

void BM_TextEditLineBreakFloor(benchmark::State& state)
{
    QStringList lines;
    for (int line = 1; line <= state.range(0); ++line)
        lines.append(QStringLiteral("line %1 of the long verse").arg(line));
    QTextEdit editor;
    editor.setPlainText(lines.join(u'\n'));
    editor.resize(1200, 900);
    editor.show();
    QApplication::processEvents();
    QTextCursor caret(editor.document()->findBlockByNumber(int(state.range(0) / 2)));
    caret.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(caret);
    editor.setFocus();
    bool forth = true;
    for (auto _ : state) {
        if (forth) press(&editor, Qt::Key_Return, QStringLiteral("\r"));
        else press(&editor, Qt::Key_Backspace, QString());
        forth = !forth;
    }
    state.counters["lines"] = double(state.range(0));
}

}  // namespace

BENCHMARK(BM_ManuscriptKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ManuscriptLineBreak)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ManuscriptKeyInLongVerse)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_TextEditLineBreakFloor)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
