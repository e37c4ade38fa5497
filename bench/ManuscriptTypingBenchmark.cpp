// The manuscript page of a 300-line song (30 sections of 10 chorded lines), with the caret in line 150:
//   BM_ManuscriptKeystroke      the time from a key press in that line until the page has settled: the
//                               model's update, the writing-aid analysis and the page's reconciliation of
//                               every section and row, with the layout that follows. Target: under 16 ms.
#include "Audio/AudioFileStore.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "WorkspaceDevices.h"

#include "common/FakeToneOutput.h"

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

ZoduzeSongDocumentV1 longDocument()
{
    ZoduzeSongDocumentV1 document = ZoduzeSongDocumentV1::blank();
    document.properties.key = QStringLiteral("G");
    document.blocks.clear();
    for (int s = 0; s < sectionCount; ++s) {
        QList<SongLine> lines;
        for (int l = 0; l < linesPerSection; ++l)
            lines.append(SongLine::make(QUuid::createUuid(),
                                        {SongSegment{QUuid::createUuid(), QStringLiteral("Am7"),
                                                     QStringLiteral("Down by the harbour where the ")},
                                         SongSegment{QUuid::createUuid(), QStringLiteral("G"),
                                                     QStringLiteral("night lights burn %1").arg(s * 10 + l)}}));
        document.blocks.append(SongSection::make(
            QUuid::createUuid(), s % 2 ? SongSectionType::chorus : SongSectionType::verse, std::nullopt, lines));
    }
    return document;
}

// The song in a catalogue of its own, open in its workspace and shown on its manuscript page.
struct OpenPage : bench::WorkspaceDevices {
    std::shared_ptr<LocalStudioRepository> repository = std::make_shared<LocalStudioRepository>(
        folder.filePath("studio.sqlite"));
    std::shared_ptr<AudioFileStore> audioStore = std::make_shared<AudioFileStore>(folder.filePath("Audio"));
    std::shared_ptr<ZoduzeProjectPackageStore> projectStore = std::make_shared<ZoduzeProjectPackageStore>();
    std::unique_ptr<SongWorkspaceModel> model;
    std::unique_ptr<LyricEditingSession> session;
    std::unique_ptr<ManuscriptEditorView> page;

    OpenPage()
    {
        const QUuid songID = QUuid::createUuid();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const SongRecord song = SongRecord::make(songID, QUuid::createUuid(), QStringLiteral("Harbour Lights"),
                                                 SongStatus::writing, {}, SongRole::owner, now, now, now,
                                                 longDocument(), 1);
        repository->saveSong(song, false).waitForFinished();
        model = std::make_unique<SongWorkspaceModel>(
            songID, repository, audioStore, recorder, playback, projectStore,
            StudioSession{QUuid::createUuid(), {}, QStringLiteral("Writer"), true}, std::nullopt,
            QStringLiteral("Writer"), QStringLiteral("Songwriter"), std::nullopt, nullptr,
            [] { return std::make_unique<testing::FakeToneOutput>(); });
        QCoro::waitFor(model->load());
        session = std::make_unique<LyricEditingSession>(songID);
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
