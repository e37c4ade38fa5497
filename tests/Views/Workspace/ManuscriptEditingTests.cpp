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
namespace {

// Six verses of eight lines: more than the page shows at once.
QString sixVerses()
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

// 200 verses of ten lines.
QString twoThousandLines()
{
    QString text;
    for (int verse = 1; verse <= 200; ++verse) {
        text += QStringLiteral("{start_of_verse: Verse %1}\n").arg(verse);
        for (int line = 1; line <= 10; ++line)
            text += QStringLiteral("Line %1 of verse %2 on the harbour wall\n").arg(line).arg(verse);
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

TEST_F(ManuscriptEditingTest, UndoTakesBackEachKindOfEditShowsItsPlaceAndRedoDoesItAgain)
{
    open();
    struct Case {
        const char* name;
        // Where the caret is put first: section, line, place (-1 the end).
        int section;
        int line;
        int at;
        std::function<void()> act;
        // Where Undo leaves the caret.
        int caretSection;
        int caretLine;
        int caretAt;
    };
    const QString start = text(0, 0);
    const Case cases[] = {
        {"Typing", 0, 0, -1, [] { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" tonight")); }, 0, 0,
         int(start.size())},
        {"New Line", 4, 2, 4, [] { press(Qt::Key_Return); }, 4, 2, 4},
        {"Join Lines", 5, 3, 0, [] { press(Qt::Key_Backspace); }, 5, 3, 0},
        {"Chord Change", 3, 1, 0, [] { press(Qt::Key_1, Qt::AltModifier); }, 3, 1, 0},
        {"Duplicate Section", 2, 5, 3, [] { press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier); }, 2, 5, 3},
        {"Move Section Later", 1, 4, 2, [] { press(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier); }, 1, 4, 2},
        {"Transpose", 0, 2, 0,
         [this] {
             auto* up = control<QAbstractButton>(page, QStringLiteral("manuscript-transpose-up"));
             up->setFocus(Qt::TabFocusReason);
             QTest::keyClick(up, Qt::Key_Space);
         },
         0, 2, 2},
        {"Capo Change", 5, 7, 0,
         [this] {
             auto* capo = control<QLineEdit>(page, QStringLiteral("manuscript-capo"));
             capo->setFocus(Qt::TabFocusReason);
             QTest::keyClicks(capo, QStringLiteral("3"));
         },
         5, 7, 0},
    };
    for (const Case& with : cases) {
        SCOPED_TRACE(with.name);
        // Each case starts from the top of the page, so a change far down must be brought into view.
        page->verticalScrollBar()->setValue(0);
        ASSERT_NE(caretTo(with.section, with.line, with.at), nullptr);
        const ZoduzeSongDocumentV1 before = document();
        const QUuid expectedLine = lineID(with.caretSection, with.caretLine);
        with.act();
        settle();
        const ZoduzeSongDocumentV1 after = document();
        ASSERT_FALSE(after == before);
        EXPECT_EQ(undoTitle(), QStringLiteral("Undo ") + QString::fromLatin1(with.name));
        page->verticalScrollBar()->setValue(with.section < 3 ? page->verticalScrollBar()->maximum() : 0);
        settle();
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(document() == before);
        EXPECT_EQ(caretLine(), expectedLine);
        EXPECT_EQ(caretAt(), with.caretAt);
        EXPECT_TRUE(caretShows());
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(document() == after);
        EXPECT_TRUE(caretShows());
        press(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(document() == before);
    }
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ManuscriptEditingTest, UndoGoesBackInTheOrderThingsWereDoneAndBringsAnEarlierLineIntoView)
{
    open();
    const ZoduzeSongDocumentV1 original = document();
    caretTo(0, 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" tide"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" harbour"));
    const ZoduzeSongDocumentV1 typed = document();
    // Far down the song: a section copied there. The caret stays in its line, and the page shows it.
    caretTo(5, 6, 2);
    const QUuid verse = stored(5).id;
    const QUuid caretLineThere = lineID(5, 6);
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(document().sections().size(), 7);
    EXPECT_EQ(caretLine(), caretLineThere);
    EXPECT_TRUE(caretShows());
    // The section commands act on the section holding the caret, not on the copy.
    press(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(stored(4).id, verse);
    EXPECT_EQ(caretLine(), caretLineThere);
    EXPECT_TRUE(caretShows());

    EXPECT_EQ(undoTitle(), u"Undo Move Section Earlier");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored(5).id, verse);
    EXPECT_EQ(undoTitle(), u"Undo Duplicate Section");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(document() == typed) << "the typing made before the copy stays";
    EXPECT_EQ(caretLine(), caretLineThere);
    EXPECT_EQ(caretAt(), 2);
    EXPECT_TRUE(caretShows());
    saveScreenshot(window, QStringLiteral("after-undo-of-duplicate"));
    // The typing, a word at a time, its place brought back into view at the top of the song.
    EXPECT_EQ(undoTitle(), u"Undo Typing");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(text(0, 1).endsWith(u" tide"));
    EXPECT_EQ(caretLine(), lineID(0, 1));
    EXPECT_EQ(caretAt(), text(0, 1).size());
    EXPECT_TRUE(caretShows());
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(document() == original);
    EXPECT_EQ(undoTitle(), u"Undo");
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ManuscriptEditingTest, UndoTakesTypingBackAWordAtATimeAtAnyPaceAndAfterAnUndoOrARedo)
{
    open();
    const QString start = text(0, 1);
    // Types `part` a key every `delay` ms, then waits `pause` ms: saves and repaints run in between, as they do
    // while a writer thinks.
    const auto type = [](const QString& part, int delay = 0, int pause = 0) {
        QTest::keyClicks(QApplication::focusWidget(), part, Qt::NoModifier, delay);
        if (pause > 0) QTest::qWait(pause);
        settle();
    };
    struct Case {
        const char* name;
        std::function<void()> typing;
        // What each Undo leaves after the line's first words, in turn.
        QStringList undone;
    };
    const Case cases[] = {
        {"in one burst", [&] { type(QStringLiteral(" ribbon crooked")); }, {QStringLiteral(" ribbon"), QString()}},
        {"at a writer's pace",
         [&] {
             for (const char* part : {" rib", "bon", " c", "roo", "ked"}) type(QString::fromLatin1(part), 40, 300);
         },
         {QStringLiteral(" ribbon"), QString()}},
        {"after an Undo and a Redo",
         [&] {
             type(QStringLiteral(" ribbon c"), 20, 200);
             press(Qt::Key_Z, Qt::ControlModifier);
             ASSERT_EQ(text(0, 1), start + QStringLiteral(" ribbon"));
             press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
             ASSERT_EQ(text(0, 1), start + QStringLiteral(" ribbon c"));
             // The word goes on where it stopped, then a new word starts a step of its own.
             type(QStringLiteral("rooked"), 20, 200);
             type(QStringLiteral(" bent"), 20, 200);
         },
         {QStringLiteral(" ribbon crooked"), QStringLiteral(" ribbon"), QString()}},
        // Right after an Undo, the word the step on top stopped in goes on in it.
        {"inside the word right after an Undo",
         [&] {
             type(QStringLiteral(" ribbon cr"), 20, 200);
             press(Qt::Key_Z, Qt::ControlModifier);
             ASSERT_EQ(text(0, 1), start + QStringLiteral(" ribbon"));
             type(QStringLiteral("s"), 20, 200);
         },
         {QString()}},
        // Only typing inside that word joins: one more Backspace after an Undo or a Redo is a step of its own,
        // though it goes on from where the Backspaces of the step under it stopped.
        {"a Backspace right after an Undo",
         [&] {
             type(QStringLiteral(" ribbon cr"), 20, 200);
             press(Qt::Key_Backspace);
             press(Qt::Key_Backspace);
             type(QStringLiteral("xy"), 20, 200);
             press(Qt::Key_Z, Qt::ControlModifier);
             ASSERT_EQ(text(0, 1), start + QStringLiteral(" ribbon "));
             press(Qt::Key_Backspace);
         },
         {QStringLiteral(" ribbon "), QStringLiteral(" ribbon cr"), QStringLiteral(" ribbon"), QString()}},
        {"a Backspace right after a Redo",
         [&] {
             type(QStringLiteral(" ribbon"), 20, 200);
             for (int times = 0; times < 3; ++times) press(Qt::Key_Backspace);
             press(Qt::Key_Z, Qt::ControlModifier);
             press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
             ASSERT_EQ(text(0, 1), start + QStringLiteral(" rib"));
             press(Qt::Key_Backspace);
         },
         {QStringLiteral(" rib"), QStringLiteral(" ribbon"), QString()}},
    };
    for (const Case& with : cases) {
        SCOPED_TRACE(with.name);
        ASSERT_NE(caretTo(0, 1), nullptr);
        with.typing();
        for (const QString& left : with.undone) {
            EXPECT_EQ(undoTitle(), u"Undo Typing");
            press(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(text(0, 1).toStdString(), (start + left).toStdString());
        }
        ASSERT_EQ(text(0, 1), start);
    }
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ManuscriptEditingTest, TheLinesMenuOffersTheSongsUndoAndTheChordsThatApply)
{
    open();
    const ZoduzeSongDocumentV1 before = document();
    auto* up = control<QAbstractButton>(page, QStringLiteral("manuscript-transpose-up"));
    up->setFocus(Qt::TabFocusReason);
    QTest::keyClick(up, Qt::Key_Space);
    settle();
    ASSERT_FALSE(document() == before);
    ASSERT_EQ(undoTitle(), u"Undo Transpose");
    // The caret inside the first line's chord.
    ASSERT_NE(caretTo(0, 0, 1), nullptr);

    // The Menu key opens the line's menu; its first item is the song's Undo, and Return on it takes the
    // transposition back.
    QStringList shown;
    QStringList chords;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) shown.append(action->text() + (action->isEnabled() ? "" : " (off)"));
        if (const auto* insert = menu->findChild<QMenu*>(QStringLiteral("manuscript-line-insert-chord")))
            for (const QAction* action : insert->actions()) chords.append(action->text());
        saveScreenshot(menu, QStringLiteral("line-context-menu"));
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    press(Qt::Key_Menu);
    settle();
    ASSERT_FALSE(shown.isEmpty()) << "no menu opened";
    EXPECT_EQ(shown.first(), u"Undo Transpose");
    EXPECT_TRUE(shown.contains(u"Redo (off)"));
    EXPECT_FALSE(shown.contains(u"&Undo") || shown.contains(u"&Undo (off)")) << shown.join(u", ").toStdString();
    EXPECT_TRUE(shown.contains(u"Insert Chord"));
    EXPECT_EQ(chords.size(), 7) << chords.join(u", ").toStdString();
    EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [](const QString& item) {
        return item.startsWith(u"Remove Chord ");
    })) << shown.join(u", ").toStdString();
    EXPECT_TRUE(shown.contains(u"Preserve Current Line as Alternate"));
    EXPECT_TRUE(shown.contains(u"Delete Line"));
    EXPECT_TRUE(document() == before) << "Undo from the line's menu did not take the transposition back";
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ManuscriptEditingTest, TypingInTwoLinesIsTwoUndoStepsWhereverTheCaretEntersTheSecond)
{
    open();
    // The caret enters the second line at the column where the first line's run stopped, as a click puts it:
    // a run that went on by its column alone would take both lines back in one step.
    struct Case {
        const char* name;
        int at;
        int next;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"typing", 8, 10, [] { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab")); }},
        {"deleting", 10, 8,
         [] {
             press(Qt::Key_Backspace);
             press(Qt::Key_Backspace);
         }},
    };
    for (const Case& with : cases) {
        SCOPED_TRACE(with.name);
        const ZoduzeSongDocumentV1 original = document();
        caretTo(0, 2, with.at);
        with.act();
        const QString first = text(0, 2);
        ASSERT_NE(first, original.sections().at(0).lines.at(2).inlineChordText());
        caretTo(0, 3, with.next);
        with.act();
        ASSERT_NE(text(0, 3), original.sections().at(0).lines.at(3).inlineChordText());
        EXPECT_EQ(undoTitle(), u"Undo Typing");
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(0, 3), original.sections().at(0).lines.at(3).inlineChordText());
        EXPECT_EQ(text(0, 2), first) << "the first line's edit is a step of its own";
        EXPECT_EQ(caretLine(), lineID(0, 3));
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(document() == original);
    }
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ManuscriptEditingTest, AFindInSongHitGivesItsLineTheCaretAndBringsItIntoView)
{
    // A long chorus: its top and the hit far down in it do not show at once.
    QString song = QStringLiteral("{start_of_verse: Verse 1}\n");
    for (int line = 1; line <= 8; ++line) song += QStringLiteral("Salt %1 on the window\n").arg(line);
    song += QStringLiteral("{end_of_verse}\n{start_of_chorus: Chorus}\n");
    for (int line = 1; line <= 60; ++line) song += QStringLiteral("Tide %1 in the hall\n").arg(line);
    song += QStringLiteral("{end_of_chorus}\n");
    open(song);
    caretTo(0, 0, 0);
    // Ctrl+F from the line, the words typed, Tab to the match and Space on it, as a person does.
    press(Qt::Key_F, Qt::ControlModifier);
    auto* sheet = presented<SongSearchSheet>(window);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(fixture.waitFor([&] { return sheet->searchField()->hasFocus(); }));
    QTest::keyClicks(sheet->searchField(), QStringLiteral("tide 50 in"));
    ASSERT_EQ(sheet->shownResults().size(), 1);
    QTest::keyClick(sheet->searchField(), Qt::Key_Tab);
    QWidget* hit = QApplication::focusWidget();
    ASSERT_EQ(hit->objectName(), u"song-search-result");
    QTest::keyClick(hit, Qt::Key_Space);
    ASSERT_TRUE(fixture.waitFor([&] { return presented(window) == nullptr && focused() != nullptr; }));
    // Past the page's scroll to the chosen section.
    QTest::qWait(400);
    settle();
    EXPECT_EQ(caretLine(), lineID(1, 49)) << "the hit's line holds the caret, not the Song Form";
    EXPECT_EQ(caretAt(), 0);
    EXPECT_TRUE(caretShows());
    saveScreenshot(window, QStringLiteral("after-find-hit"));
    // What is typed next goes into that line.
    QTest::keyClicks(focused(), QStringLiteral("Low "));
    EXPECT_EQ(text(1, 49), u"Low Tide 50 in the hall");
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ManuscriptEditingTest, BackspaceAndDeleteJoinLinesWithinASectionAndReturnReplacesTheSelection)
{
    open();
    const QString first = text(0, 0);
    const QString second = text(0, 1);
    const qsizetype lines = stored(0).lines.size();
    caretTo(0, 1, 0);
    // The keyboard goes straight from the line that goes to the line it joins: a screen reader names no control
    // on the way.
    QStringList passedThrough;
    const QMetaObject::Connection watch = QObject::connect(
        qApp, &QApplication::focusChanged, [&passedThrough](QWidget*, QWidget* now) {
            if (now)
                passedThrough.append(qobject_cast<ZoduzeLyricTextView*>(now) ? QStringLiteral("line")
                                                                             : now->objectName());
        });
    press(Qt::Key_Backspace);
    QObject::disconnect(watch);
    EXPECT_EQ(passedThrough, QStringList{QStringLiteral("line")}) << passedThrough.join(u", ").toStdString();
    EXPECT_EQ(stored(0).lines.size(), lines - 1);
    EXPECT_EQ(text(0, 0), first + second);
    EXPECT_EQ(caretLine(), lineID(0, 0));
    EXPECT_EQ(caretAt(), first.size()) << "the caret stands between the two texts";
    // Delete at the end of a line joins the next one to it.
    const QString third = text(0, 1);
    caretTo(0, 0);
    press(Qt::Key_Delete);
    EXPECT_EQ(text(0, 0), first + second + third);
    EXPECT_EQ(caretAt(), (first + second).size());
    // Nothing joins across a section's edge: the window's status says why, and the caret stays.
    const ZoduzeSongDocumentV1 whole = document();
    const auto status = [&] {
        auto* line = window->findChild<QStatusBar*>(QStringLiteral("window-status"));
        return line && line->isVisible() ? line->currentMessage() : QString();
    };
    EXPECT_EQ(status(), QString());
    caretTo(1, 0, 0);
    press(Qt::Key_Backspace);
    EXPECT_EQ(status(), u"Lines join only within their own section");
    EXPECT_EQ(caretLine(), lineID(1, 0));
    saveScreenshot(window, QStringLiteral("section-edge-status"));
    window->findChild<QStatusBar*>(QStringLiteral("window-status"))->clearMessage();
    EXPECT_EQ(status(), QString()) << "the status line goes with its message";
    caretTo(0, int(stored(0).lines.size()) - 1);
    press(Qt::Key_Delete);
    EXPECT_EQ(status(), u"Lines join only within their own section");
    EXPECT_TRUE(document() == whole);

    // Return over a selection that runs to the end of the line: the selection goes, the new line is empty.
    caretTo(2, 0, 0);
    QTest::keyClick(focused(), Qt::Key_End, Qt::ShiftModifier);
    QTextCursor cursor = focused()->textCursor();
    cursor.setPosition(4);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    focused()->setTextCursor(cursor);
    const qsizetype verseLines = stored(2).lines.size();
    press(Qt::Key_Return);
    EXPECT_EQ(text(2, 0), u"[G]S");
    EXPECT_EQ(text(2, 1), QString());
    EXPECT_EQ(stored(2).lines.size(), verseLines + 1);
    EXPECT_EQ(caretLine(), lineID(2, 1));
    // Return between words leaves no blank in front of the new line.
    caretTo(3, 1, 4);
    ASSERT_EQ(text(3, 1).mid(4, 1), u" ");
    const QString rest = text(3, 1).mid(5);
    press(Qt::Key_Return);
    EXPECT_EQ(text(3, 1), u"Tide");
    EXPECT_EQ(text(3, 2), rest);
    EXPECT_TRUE(waitForIdle(*workspace));
}

// A chord's key is never typed: without a key to give the chord, the status line says why and offers the key, and
// Alt+K there takes the keyboard to it.
TEST_F(ManuscriptEditingTest, AChordKeyWithoutASongKeyTypesNothingSaysWhyAndOffersTheKey)
{
    open(QStringLiteral("{start_of_verse: Verse}\nriver\n{end_of_verse}\n"));
    const auto status = [&] {
        auto* line = window->findChild<QStatusBar*>(QStringLiteral("window-status"));
        return line && line->isVisible() ? line->currentMessage() : QString();
    };
    const auto offer = [&]() -> QAbstractButton* {
        auto* button = window->findChild<QAbstractButton*>(QStringLiteral("window-status-offer"));
        return button && button->isVisible() ? button : nullptr;
    };
    caretTo(0, 0);
    press(Qt::Key_1, Qt::AltModifier);
    QTest::keyClicks(focused(), QStringLiteral("song"));
    settle();
    EXPECT_EQ(text(0, 0), u"riversong");
    EXPECT_EQ(status(), u"This song has no key yet, so Alt+1 has no chord to insert.");
    ASSERT_NE(offer(), nullptr);
    EXPECT_EQ(offer()->text(), u"Set &Key");
    saveScreenshot(window, QStringLiteral("chord-key-without-key"));
    // Alt+K takes the keyboard to the key; the key typed there gives the chords.
    press(Qt::Key_K, Qt::AltModifier);
    auto* key = control<QLineEdit>(page, QStringLiteral("manuscript-key"));
    // A button's Alt key presses it as a click shows, a moment later.
    ASSERT_TRUE(fixture.waitFor([&] { return QApplication::focusWidget() == key; }));
    EXPECT_EQ(status(), QString()) << "the message goes with what it offered";
    QTest::keyClicks(key, QStringLiteral("H"));
    caretTo(0, 0);
    press(Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(text(0, 0), u"riversong");
    EXPECT_EQ(status(), u"“H” is not a key whose chords can be read, so Alt+4 has no chord to insert.");
    key->setFocus(Qt::TabFocusReason);
    key->selectAll();
    QTest::keyClicks(key, QStringLiteral("G"));
    caretTo(0, 0);
    press(Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(text(0, 0), u"riversong[C]");
    EXPECT_TRUE(waitForIdle(*workspace));
}

// Whatever takes a line or a section away, the keyboard stays on the nearest that stays: the next line, else the
// one before it, else the same control of the next section; the next keys are typed there.
TEST_F(ManuscriptEditingTest, WhenALineOrASectionGoesTheKeyboardGoesToTheNearestThatStays)
{
    open();
    const auto section = [&](int index) {
        return qobject_cast<ManuscriptSectionView*>(page->blockView(stored(index).id));
    };
    // Chooses the item named `name` of the menu that opens next, by keys.
    const auto choose = [](const QString& name) {
        QTimer::singleShot(0, [name] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) {
                if (action->objectName() != name) continue;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
    };
    struct Case {
        const char* name;
        // Where the caret is put first: section and line.
        int section;
        int line;
        std::function<void()> remove;
        // The line that has the caret after, as it stood before, and where the caret is in it (-1 its end).
        int caretLine;
        int caretAt;
    };
    const Case cases[] = {
        {"the line's delete button", 1, 3,
         [&] {
             ManuscriptSectionLineRow* row = section(1)->lineRow(lineID(1, 3));
             row->deleteButton()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(row->deleteButton(), Qt::Key_Space);
         },
         4, 0},
        {"Delete Line from the line's menu", 2, 5,
         [&] {
             choose(QStringLiteral("manuscript-line-delete"));
             press(Qt::Key_Menu);
         },
         6, 0},
        {"Delete Line on a section's last line", 3, 7,
         [&] {
             choose(QStringLiteral("manuscript-line-delete"));
             press(Qt::Key_Menu);
         },
         6, -1},
        {"Backspace at a line's start", 4, 2,
         [&] {
             press(Qt::Key_Home);
             press(Qt::Key_Backspace);
         },
         1, -2},
    };
    for (const Case& with : cases) {
        SCOPED_TRACE(with.name);
        ASSERT_NE(caretTo(with.section, with.line, 2), nullptr);
        const QUuid gone = lineID(with.section, with.line);
        const QUuid heir = lineID(with.section, with.caretLine);
        const QString heirText = text(with.section, with.caretLine);
        const QString goneText = text(with.section, with.line);
        with.remove();
        settle();
        // The offscreen platform gives the window the keyboard back from a closed menu only when asked.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const SongLine& line : stored(with.section).lines) ASSERT_NE(line.id, gone);
        EXPECT_EQ(caretLine(), heir);
        const int at = with.caretAt == -1 ? int(heirText.size())
            : with.caretAt == -2          ? int(heirText.size())
                                          : with.caretAt;
        EXPECT_EQ(caretAt(), at);
        QTest::keyClicks(focused(), QStringLiteral("xy"));
        settle();
        QString expected = heirText;
        if (with.caretAt == -2) expected += goneText;
        expected.insert(at, QStringLiteral("xy"));
        for (const SongLine& line : stored(with.section).lines) {
            if (line.id == heir) {
                EXPECT_EQ(line.inlineChordText(), expected);
            }
        }
    }

    // A section that goes from its own menu hands the keyboard to the same control of the section after it.
    const QUuid after = stored(3).id;
    ManuscriptSectionButton* menuButton = section(2)->menuButton();
    menuButton->setFocus(Qt::TabFocusReason);
    choose(QStringLiteral("manuscript-section-delete"));
    QTest::keyClick(menuButton, Qt::Key_Space);
    settle();
    ASSERT_EQ(stored(2).id, after);
    EXPECT_EQ(window->focusWidget(), section(2)->menuButton());
    EXPECT_TRUE(waitForIdle(*workspace));
}

// Another machine's copy, written apart from this window's last save, moves the line the writer is typing in to
// another section: the caret and the selection go with the line, the next keys are typed there and Undo takes
// them back there; nothing lands in the line that took its old place.
TEST_F(ManuscriptEditingTest, ACopyThatMovesTheCaretsLineToAnotherSectionTakesTheCaretAlong)
{
    open();
    ASSERT_TRUE(waitForIdle(*workspace));
    const QString path = *TestAccess::repository(fixture.appModel())->projectPath(workspace->songID()).result();
    // The other machine's copy starts from the package as it is now.
    QTemporaryDir otherMachine;
    ASSERT_TRUE(otherMachine.isValid());
    const QString theirs = otherMachine.filePath(QStringLiteral("Harbour Lights.vtr"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), path, theirs}), 0);
    const QUuid moving = lineID(0, 1);
    const QUuid takesItsPlace = lineID(0, 2);
    const QString placeTaker = text(0, 2);
    // Typing at the end of the line, and a word selected in it when the copy lands.
    caretTo(0, 1);
    QTest::keyClicks(focused(), QStringLiteral(" tonight"));
    settle();
    ASSERT_TRUE(waitForIdle(*workspace));
    const QString typed = text(0, 1);
    QTextCursor selected = focused()->textCursor();
    selected.setPosition(int(typed.size()) - 7);
    selected.setPosition(int(typed.size()), QTextCursor::KeepAnchor);
    focused()->setTextCursor(selected);

    // There, the line goes to the top of the second verse.
    {
        ZoduzeProjectPackageStore store;
        ZoduzeMarkedProject read = store.readMarked(theirs, workspace->songID()).result();
        QList<SongBlock>& blocks = read.project.song.document.blocks;
        SongSection first = *blocks[0].section();
        SongSection second = *blocks[1].section();
        const SongLine line = first.lines.takeAt(1);
        second.lines.prepend(line);
        blocks[0] = SongBlock(first);
        blocks[1] = SongBlock(second);
        read.project.song.revision += 1;
        store.writeMarked(read.project, std::nullopt, theirs, read.mark).waitForFinished();
    }
    ASSERT_TRUE(QDir(path).removeRecursively());
    ASSERT_TRUE(QDir().rename(theirs, path));
    StudioTestFixture::run(workspace->load());
    settle();
    ASSERT_EQ(lineID(1, 0), moving) << "the copy's move is taken";
    ASSERT_EQ(text(1, 0), typed) << "and the words typed here with it";
    EXPECT_EQ(caretLine(), moving);
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->textCursor().selectedText(), u"tonight");
    EXPECT_TRUE(caretShows());

    // The next keys go on in the moved line, and Undo takes them back from it.
    QTest::keyClick(focused(), Qt::Key_End);
    QTest::keyClicks(focused(), QStringLiteral(" again"));
    settle();
    EXPECT_EQ(text(1, 0), typed + QStringLiteral(" again"));
    for (const SongSection& section : document().sections()) {
        for (const SongLine& line : section.lines) {
            if (line.id == takesItsPlace) {
                EXPECT_EQ(line.inlineChordText(), placeTaker);
            }
        }
    }
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(1, 0), typed);
    EXPECT_EQ(caretLine(), moving);
    EXPECT_EQ(caretAt(), typed.size());
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ManuscriptEditingTest, PastedLinesBecomeLinesEachWithItsChords)
{
    open();
    caretTo(1, 1, 4);
    const QString line = text(1, 1);
    const qsizetype count = stored(1).lines.size();
    QApplication::clipboard()->setText(QStringLiteral(" one\n[Am]Two by the [F]sea\nthree"));
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(stored(1).lines.size(), count + 2);
    EXPECT_EQ(text(1, 1), line.left(4) + QStringLiteral(" one"));
    EXPECT_EQ(text(1, 2), u"[Am]Two by the [F]sea");
    EXPECT_EQ(stored(1).lines[2].segments.size(), 2);
    EXPECT_EQ(text(1, 3), QStringLiteral("three") + line.mid(4));
    EXPECT_EQ(caretLine(), lineID(1, 3));
    EXPECT_EQ(caretAt(), 5);
    EXPECT_EQ(undoTitle(), u"Undo Paste");
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ManuscriptEditingTest, TheRhymeLetterOfALineFollowsItsEdit)
{
    open(QStringLiteral(
        "{start_of_verse}\nWalking in the night\nHolding to the light\nDown the road\n{end_of_verse}\n"));
    const auto rhyme = [&](int line) {
        auto* section = qobject_cast<ManuscriptSectionView*>(page->blockView(stored(0).id));
        return section->lineRow(lineID(0, line))->rhymeLabel()->text();
    };
    ASSERT_FALSE(rhyme(0).isEmpty());
    EXPECT_EQ(rhyme(0), rhyme(1));
    EXPECT_NE(rhyme(2), rhyme(0));
    caretTo(0, 1);
    for (int letter = 0; letter < 5; ++letter) press(Qt::Key_Backspace);
    QTest::keyClicks(focused(), QStringLiteral("load"));
    settle();
    EXPECT_EQ(text(0, 1), u"Holding to the load");
    EXPECT_NE(rhyme(1), rhyme(0)) << "\"load\" no longer rhymes with \"night\"";
    EXPECT_EQ(rhyme(1), rhyme(2)) << "\"load\" rhymes with \"road\"";
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ManuscriptEditingTest, TheWindowOpensWithTheCaretInALineAndASongFormRowHandsItsLineTheCaret)
{
    open();
    // The window opens with the caret in the song's first line.
    EXPECT_EQ(caretLine(), lineID(0, 0));
    // Space on a Song Form row takes the caret into its section's first line.
    auto* outline = window->findChild<SectionOutlineView*>();
    ASSERT_NE(outline, nullptr);
    SectionOutlineRow* row = outline->rows().at(2);
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Space);
    settle();
    EXPECT_EQ(caretLine(), lineID(2, 0));
    EXPECT_TRUE(caretShows());
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ManuscriptEditingTest, TheCaretMovesThroughATwoThousandLineSongByKeyboard)
{
    open(twoThousandLines());
    const auto madeSections = [&] {
        int made = 0;
        for (const SongSection& section : document().sections())
            if (auto* view = qobject_cast<ManuscriptSectionView*>(page->blockView(section.id)))
                made += view->isRealised() ? 1 : 0;
        return made;
    };
    caretTo(0, 0, 3);
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(caretLine(), lineID(199, 9));
    EXPECT_EQ(caretAt(), text(199, 9).size());
    EXPECT_TRUE(caretShows());
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(caretLine(), lineID(0, 0));
    EXPECT_EQ(caretAt(), 0);
    EXPECT_TRUE(caretShows());
    // Page Down moves by about a page of lines, and the page with it.
    press(Qt::Key_PageDown);
    const QUuid paged = caretLine();
    int index = -1;
    for (int line = 0; line < 30; ++line)
        if (lineID(line / 10, line % 10) == paged) index = line;
    EXPECT_GE(index, 5);
    EXPECT_LE(index, 25);
    EXPECT_TRUE(caretShows());
    press(Qt::Key_PageUp);
    EXPECT_EQ(caretLine(), lineID(0, 0));
    // Down on a line's last row and Up on its first go to the neighbouring line, across sections too.
    caretTo(0, 9, 2);
    press(Qt::Key_Down);
    EXPECT_EQ(caretLine(), lineID(1, 0));
    press(Qt::Key_Up);
    EXPECT_EQ(caretLine(), lineID(0, 9));
    EXPECT_LE(madeSections(), 24) << "only what is near the caret and the view is made";
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ManuscriptEditingTest, AssistiveTechnologyReadsEveryLineAsItNowStandsInReadingOrder)
{
    open();
    ASSERT_LT(page->findChildren<LyricLineTextView*>().size(), storedLines().size()) << "some sections not drawn";
    EXPECT_EQ(readLines(), storedLines()) << "on opening";

    // Typed at the start of a line, and the caret moved on.
    caretTo(0, 0, 0);
    QTest::keyClicks(focused(), QStringLiteral("Low "));
    press(Qt::Key_Down);
    EXPECT_EQ(readLines(), storedLines()) << "after typing";
    // A line broken at its start, and one in the middle.
    caretTo(1, 2, 0);
    press(Qt::Key_Return);
    caretTo(1, 5, 4);
    press(Qt::Key_Return);
    EXPECT_EQ(readLines(), storedLines()) << "after Return";
    caretTo(1, 1, 0);
    press(Qt::Key_Backspace);
    EXPECT_EQ(readLines(), storedLines()) << "after a join";
    // Pasted lines come in reading order, in front of the lines after them.
    caretTo(2, 1, 4);
    QApplication::clipboard()->setText(QStringLiteral("pasted line 1\npasted line 2\npasted line 3"));
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(text(2, 3).left(13), u"pasted line 3");
    EXPECT_EQ(readLines(), storedLines()) << "after a paste";
    // The song's end and back: sections drawn and let go again.
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(readLines(), storedLines()) << "after Ctrl+End and Ctrl+Home";

    // A change from outside the lines: painted lines and lines not drawn read their new words too.
    const QStringList untransposed = storedLines();
    auto* up = control<QAbstractButton>(page, QStringLiteral("manuscript-transpose-up"));
    up->setFocus(Qt::TabFocusReason);
    QTest::keyClick(up, Qt::Key_Space);
    settle();
    ASSERT_NE(storedLines(), untransposed);
    EXPECT_EQ(readLines(), storedLines()) << "after transposing";
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ManuscriptEditingTest, APaintedLineGivesAssistiveTechnologyItsWordsAndNeitherItNorItsEditorWrapsInsideAChord)
{
    LyricEditingSession session(QUuid::createUuid());
    const QString words = QStringLiteral("[G]Hold on to the [D/F#]light");
    for (const bool editable : {true, false}) {
        SCOPED_TRACE(editable ? "a writer's line" : "a viewer's line");
        LyricLineTextView line(
            session,
            {session.songID(), QUuid::createUuid(), QUuid::createUuid(), 2, editable, {}, QStringLiteral("Chorus")},
            words);
        line.resize(400, 40);
        line.show();
        ASSERT_FALSE(line.hasEditor());
        QAccessibleInterface* painted = QAccessible::queryAccessibleInterface(line.focusStop());
        ASSERT_NE(painted, nullptr);
        EXPECT_EQ(painted->role(), QAccessible::EditableText);
        EXPECT_EQ(painted->text(QAccessible::Name), u"Lyric line 2, Chorus");
        EXPECT_EQ(painted->text(QAccessible::Value), words);
        QAccessibleTextInterface* text = painted->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->characterCount(), words.size());
        EXPECT_EQ(text->text(3, 7), u"Hold");
        EXPECT_EQ(painted->state().readOnly, !editable);
        QAccessibleInterface* edited = QAccessible::queryAccessibleInterface(line.textView());
        ASSERT_NE(edited, nullptr);
        EXPECT_EQ(edited->state().readOnly, !editable);
    }

    // At every width the painted line's rows and its editor's break outside its chord tokens, in the same
    // places, so the line does not reflow as it takes the caret.
    LyricLineFace face;
    face.setText(words);
    LyricLineTextView line(
        session, {session.songID(), QUuid::createUuid(), QUuid::createUuid(), 1, true, {}, QStringLiteral("Verse")},
        words);
    line.show();
    ZoduzeLyricTextView* editor = line.textView();
    const qsizetype token = words.indexOf(u"[D/F#]");
    const auto rowStarts = [](const QTextLayout& layout) {
        QList<int> starts;
        for (int row = 0; row < layout.lineCount(); ++row) starts.append(layout.lineAt(row).textStart());
        return starts;
    };
    // From the narrowest width that holds the token on one row.
    for (int width = 140; width <= 400; width += 4) {
        SCOPED_TRACE(width);
        face.resize(width, face.heightAtWidth(width));
        line.resize(width, line.height());
        editor->resize(width, editor->height());
        QCoreApplication::processEvents();
        const QList<int> painted = rowStarts(face.textLayout());
        const QList<int> edited = rowStarts(*editor->document()->firstBlock().layout());
        for (const int start : painted + edited) EXPECT_FALSE(start > token && start < token + 6);
        EXPECT_EQ(edited, painted);
        EXPECT_EQ(editor->height(), face.heightAtWidth(width));
    }
    // The editor's caret and clicks find their places on the rows it laid out.
    line.resize(160, line.height());
    editor->resize(160, editor->height());
    QCoreApplication::processEvents();
    const QTextLayout& rows = *editor->document()->firstBlock().layout();
    ASSERT_GE(rows.lineCount(), 2);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(rows.lineAt(1).textStart() + 1);
    editor->setTextCursor(cursor);
    const QRect caret = editor->cursorRect();
    EXPECT_GE(caret.top(), int(rows.lineAt(1).y()) - 1);
    EXPECT_EQ(editor->cursorForPosition(caret.center()).position(), cursor.position());
}

}  // namespace
}  // namespace zoduze::testing
