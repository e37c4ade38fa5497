#pragma once

#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/ManuscriptSectionButton.h"
#include "Views/Workspace/ManuscriptSectionLineRow.h"
#include "Views/Workspace/ManuscriptSectionView.h"
#include "Views/Workspace/SectionOutlineView.h"
#include "Views/Workspace/SongSearchSheet.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/DarkAppearance.h"
#include "common/ModelIdle.h"
#include "common/ModelTestAccess.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace zoduze::testing {

// Six verses of eight lines: more than the page shows at once.
inline QString sixVerses()
{
    QString text = QStringLiteral("{key: G}\n");
    for (int verse = 1; verse <= 6; ++verse) {
        text += QStringLiteral("{start_of_verse: Verse %1}\n").arg(verse);
        for (int line = 1; line <= 8; ++line)
            text += line % 2 == 1 ? QStringLiteral("[G]Salt %1 on the window %2\n").arg(line).arg(verse)
                                  : QStringLiteral("Tide %1 in the hall %2\n").arg(line).arg(verse);
        text += QStringLiteral("{end_of_verse}\n");
    }
    return text;
}

class ManuscriptEditingTest : public testing::DarkAppearanceTest {
protected:
    // The song's window at 1300x800, shown, active and loaded, its page found.
    void open(const QString& text = sixVerses())
    {
        const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), text);
        window = fixture.openSong(song.id);
        ASSERT_TRUE(fixture.waitFor([&] { return window->model()->song() && !window->model()->isLoading(); }));
        workspace = fixture.workspaceModel(song.id);
        window->resize(1300, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        page = window->findChild<ManuscriptEditorView*>();
        ASSERT_NE(page, nullptr);
        settle();
    }

    static void settle()
    {
        for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    ZoduzeSongDocumentV1 document() const { return workspace->song()->document; }
    SongSection stored(int index) const { return document().sections().at(index); }
    QUuid lineID(int section, int line) const { return stored(section).lines.at(line).id; }
    QString text(int section, int line) const { return stored(section).lines.at(line).inlineChordText(); }
    // Gives the line the caret at `at` (its end when negative), as a click and the End key would.
    ZoduzeLyricTextView* caretTo(int section, int line, int at = -1)
    {
        window->workspace()->editingSession().focus(lineID(section, line), LyricTextSelection{at < 0 ? 100000 : at, 0});
        settle();
        return focused();
    }
    static ZoduzeLyricTextView* focused() { return qobject_cast<ZoduzeLyricTextView*>(QApplication::focusWidget()); }
    // The line that holds the caret; none when no lyric line does.
    static QUuid caretLine()
    {
        ZoduzeLyricTextView* editor = focused();
        auto* line = editor ? qobject_cast<LyricLineTextView*>(editor->parentWidget()) : nullptr;
        return line ? line->configuration().lineID : QUuid();
    }
    static int caretAt() { return focused() ? focused()->textCursor().position() : -1; }
    // Whether the caret's line stands whole in the visible part of the page.
    bool caretShows() const
    {
        ZoduzeLyricTextView* editor = focused();
        if (!editor || !page->isAncestorOf(editor)) return false;
        const QRect inPage(editor->mapTo(page->viewport(), QPoint()), editor->size());
        return page->viewport()->rect().contains(inPage);
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        settle();
    }
    // The lyric lines as assistive technology reads them, walking the page's tree in its order: each line's
    // words through its text interface, "(no text)" where it has none. Hidden widgets count: a reader sees
    // them too.
    QStringList readLines() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList read;
        const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            if (node->role() == QAccessible::EditableText && node->text(QAccessible::Name).startsWith(u"Lyric line ")) {
                QAccessibleTextInterface* words = node->textInterface();
                read.append(words ? words->text(0, words->characterCount()) : QStringLiteral("(no text)"));
            }
            for (int index = 0; index < node->childCount(); ++index)
                if (QAccessibleInterface* child = node->child(index)) walk(child);
        };
        walk(QAccessible::queryAccessibleInterface(page));
        return read;
    }
    // The song's lines in reading order, as stored.
    QStringList storedLines() const
    {
        QStringList lines;
        for (const SongSection& section : document().sections())
            for (const SongLine& line : section.lines) lines.append(line.inlineChordText());
        return lines;
    }
    QString undoTitle() const
    {
        CommandRegistry::of(*window).refresh();
        return CommandRegistry::of(*window).action(CommandID::undo)->text();
    }

    StudioTestFixture fixture;
    SongWindowRoot* window = nullptr;
    std::shared_ptr<SongWorkspaceModel> workspace;
    ManuscriptEditorView* page = nullptr;
};

}  // namespace zoduze::testing
