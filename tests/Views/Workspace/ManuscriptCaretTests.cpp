// Where the caret goes as lines come and go, and what assistive technology reads of the lines.
#include "ManuscriptEditingTest.h"

namespace zoduze::testing {
namespace {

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
