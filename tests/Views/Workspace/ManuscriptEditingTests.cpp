#include "ManuscriptEditingTest.h"

namespace zoduze::testing {
namespace {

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

}  // namespace
}  // namespace zoduze::testing
