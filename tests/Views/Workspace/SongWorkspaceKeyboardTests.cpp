// The song window by keyboard: the song menu's shortcuts, the reading order of Tab, undo of what a section's
// menu did, and the song form that follows the caret.
#include "SongWorkspaceViewTest.h"

namespace zoduze::testing {
namespace {

TEST_F(SongWorkspaceViewTest, TheSongMenusShortcutsWorkFromAFocusedLyricLine)
{
    std::shared_ptr<SongWorkspaceModel> workspace;
    SongWindowRoot* window = openActiveWindow(workspace);
    ASSERT_NE(window, nullptr);
    const QList<QUuid> before = sectionIDs(*workspace);
    const auto lineEditor = [&](const QUuid& sectionID) {
        for (auto* line : window->findChildren<LyricLineTextView*>())
            if (line->configuration().sectionID == sectionID) return line->textView();
        return static_cast<ZoduzeLyricTextView*>(nullptr);
    };
    ZoduzeLyricTextView* verse = lineEditor(before[0]);
    ASSERT_NE(verse, nullptr);
    QTest::mouseClick(verse->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->focusedLineID().has_value(); }));
    ASSERT_EQ(workspace->activeSectionID(), before[0]);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sectionIDs(*workspace), (QList<QUuid>{before[1], before[0]})) << "Ctrl+Shift+Down moves it later";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sectionIDs(*workspace), before) << "Ctrl+Shift+Up moves it earlier";
    EXPECT_EQ(QApplication::focusWidget(), verse) << "the line keeps the caret";

    ASSERT_EQ(workspace->focusedLineID(), workspace->song()->document.sections()[0].lines[0].id);
    ASSERT_TRUE(CommandRegistry::of(*window).canRun(CommandID::preserveLineAlternate));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(workspace->song()->document.sections()[0].lines[0].alternatives.has_value());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sectionIDs(*workspace).size(), 3);
    // Ctrl+Z from the line takes the copy back; the line had nothing of its own to undo.
    EXPECT_EQ(QApplication::focusWidget(), verse);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sectionIDs(*workspace), before);
    EXPECT_EQ(workspace->activeSectionID(), before[0]);
    // Once typed in, the line takes its own typing back first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sectionIDs(*workspace).size(), 3);
    EXPECT_FALSE(workspace->song()->document.sections()[0].lines[0].inlineChordText().contains(u'!'));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sectionIDs(*workspace), before);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sectionIDs(*workspace).size(), 3);

    // The Song Form's "+", reached from the line by Shift+Tab and pressed with Space, adds a verse from its
    // menu chosen by keyboard; the new section's first line takes the caret, so what is typed next goes there.
    auto* outline = window->findChild<SectionOutlineView*>();
    ASSERT_NE(outline, nullptr);
    QWidget* plus = control(window, QStringLiteral("section-outline-add"));
    for (int step = 0; step < 60 && QApplication::focusWidget() != plus; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), plus) << "Shift+Tab never reaches the \"+\"";
    bool chosen = false;
    QTimer::singleShot(0, plus, [&chosen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (int step = 0; step < 12 && !(menu->activeAction() && menu->activeAction()->text() == u"Verse"); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        chosen = menu->activeAction() && menu->activeAction()->text() == u"Verse";
        QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    QTest::keyClick(plus, Qt::Key_Space);
    ASSERT_TRUE(chosen) << "Space opens the menu with \"Verse\" in it";
    // The offscreen platform leaves the closed menu the active window; a window manager gives the window its
    // activation back, and with it the focus to the control that last had it there.
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        ASSERT_TRUE(fixture.waitFor([&] { return QApplication::activeWindow() == window; }));
    }
    ASSERT_EQ(sectionIDs(*workspace).size(), 4);
    const SongSection added = workspace->song()->document.sections().last();
    EXPECT_EQ(added.sectionType, SongSectionType::verse);
    EXPECT_EQ(QApplication::focusWidget(), lineEditor(added.id)) << "the \"+\" does not keep the focus";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("First words"));
    EXPECT_EQ(workspace->song()->document.sections().last().lines[0].inlineChordText(), u"First words");
    EXPECT_FALSE(plus->hasFocus());
    // After the "+" the Tab goes straight to the first section's row, the list around the rows being no stop.
    plus->setFocus(Qt::TabFocusReason);
    QTest::keyClick(plus, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), outline->rows().first());
    EXPECT_TRUE(waitForIdle(*workspace));
}

// A view made in parts while hidden makes one part at each call: the writing inspector, then the sections the
// page's top shows, and no more. Shown, it is what a view made at once shows, whether its parts were made
// before or not: the inspector there, the sections in view made, those far down not, the caret in the first
// line.
TEST_F(SongWorkspaceViewTest, AViewMadeInPartsMakesAPartAtEachCallAndShowsAsOneMadeAtOnce)
{
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
    song.document = harbourDocument(300);
    fixture.writeSongPackage(song);
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
    const QSize shownSize(1300, 800);
    for (const bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "parts made while hidden" : "parts made as it shows");
        QWidget window;
        window.resize(shownSize);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto* view = new SongWorkspaceView(*workspace, false, true, true, &window, SongWorkspaceView::Making::inParts);
        view->hide();
        auto* page = qobject_cast<ManuscriptEditorView*>(view->modeView());
        ASSERT_NE(page, nullptr);
        const auto made = [&](int index) {
            const auto* section = qobject_cast<ManuscriptSectionView*>(
                page->blockView(song.document.blocks.at(index).id()));
            return section && section->isRealised();
        };
        EXPECT_EQ(view->findChild<WritingInspectorView*>(), nullptr);
        if (prepared) {
            EXPECT_TRUE(view->prepareNextPart(shownSize));
            EXPECT_NE(view->findChild<WritingInspectorView*>(), nullptr);
            EXPECT_FALSE(made(0));
            EXPECT_TRUE(view->prepareNextPart(shownSize));
            EXPECT_TRUE(made(0));
            EXPECT_FALSE(made(25));
            EXPECT_FALSE(view->prepareNextPart(shownSize));
        }

        view->setGeometry(window.rect());
        view->show();
        const auto* inspector = view->findChild<WritingInspectorView*>();
        ASSERT_NE(inspector, nullptr);
        EXPECT_TRUE(inspector->isVisible());
        EXPECT_TRUE(made(0));
        EXPECT_FALSE(view->prepareNextPart(shownSize));
        EXPECT_TRUE(fixture.waitFor([&] { return made(1); }));
        EXPECT_FALSE(made(25));
        const SongSection& top = *song.document.blocks.first().section();
        LyricLineTextView* firstLine = page->lineView(top.id, top.lines.first().id);
        ASSERT_NE(firstLine, nullptr);
        EXPECT_TRUE(fixture.waitFor([&] { return firstLine->isAncestorOf(QApplication::focusWidget()); }));
        if (prepared) saveScreenshot(&window, QStringLiteral("made-in-parts"));
    }
}

TEST_F(SongWorkspaceViewTest, BackToWriteFromTakesShowsThePageAsLeftAndAnInspectorMadeFreshMeanwhile)
{
    std::shared_ptr<SongWorkspaceModel> workspace;
    SongWindowRoot* window = openActiveWindow(workspace);
    ASSERT_NE(window, nullptr);
    auto* page = window->findChild<ManuscriptEditorView*>();
    auto* rail = window->findChild<WorkspaceInspector*>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(rail, nullptr);
    const SongSection verse = workspace->song()->document.sections().first();
    ASSERT_TRUE(window->workspace()->editingSession().focus(verse.lines.at(1).id, LyricTextSelection{3, 0}));
    auto* editor = qobject_cast<ZoduzeLyricTextView*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    const QList<ManuscriptSectionView*> sections = page->findChildren<ManuscriptSectionView*>();
    // The inspector's passing state: a pinned line and a note being written.
    const QPointer<WritingInspectorView> left = rail->writingInspector();
    ASSERT_FALSE(left.isNull());
    left->setPinnedLineID(verse.lines.at(0).id);
    control<QPlainTextEdit>(left, QStringLiteral("decision-note-field"))->setPlainText(QStringLiteral("Slower"));
    editor->setFocus(Qt::OtherFocusReason);

    workspace->setMode(WorkspaceMode::takes);
    EXPECT_TRUE(left.isNull()) << "leaving Write lets its inspector go";
    // While Takes shows, the inspector of the next return is made, unseen.
    QPointer<WritingInspectorView> next;
    ASSERT_TRUE(fixture.waitFor([&] {
        next = rail->findChild<WritingInspectorView*>();
        return !next.isNull();
    }));
    EXPECT_FALSE(next->isVisible());
    EXPECT_EQ(rail->writingInspector(), nullptr);

    workspace->setMode(WorkspaceMode::write);
    // At once, in the frame that shows Write again: the same page and sections, the caret in its line.
    EXPECT_EQ(window->workspace()->modeView(), page);
    EXPECT_EQ(page->findChildren<ManuscriptSectionView*>(), sections);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->textCursor().position(), 3);
    EXPECT_EQ(rail->writingInspector(), next.data());
    EXPECT_TRUE(next->isVisible());
    EXPECT_EQ(next->pinnedLineID(), std::nullopt);
    EXPECT_TRUE(control<QPlainTextEdit>(next, QStringLiteral("decision-note-field"))->toPlainText().isEmpty());
    EXPECT_TRUE(waitForIdle(*workspace));
    saveScreenshot(window, QStringLiteral("back-to-write"));
}

TEST_F(SongWorkspaceViewTest, TabFollowsTheReadingOrderToolbarSongFormPageInspector)
{
    const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), twoSections);
    SongWindowRoot* window = fixture.openSong(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return window->model()->song() && !window->model()->isLoading(); }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Returning to Write keeps the page; a visit to another mode first makes its page anew, after the rails.
    window->model()->setMode(WorkspaceMode::credits);
    window->model()->setMode(WorkspaceMode::write);
    const QList<std::pair<const char*, QWidget*>> regions{
        {"toolbar", static_cast<QWidget*>(window->workspace()->studioToolbar())},
        {"song form", control(window, QStringLiteral("song-workspace-sidebar"))},
        {"page", window->workspace()->modeView()},
        {"inspector", control(window, QStringLiteral("song-workspace-inspector-rail"))},
    };
    const auto regionOf = [&](QWidget* widget) -> QString {
        for (const auto& [name, region] : regions)
            if (region == widget || region->isAncestorOf(widget)) return QString::fromLatin1(name);
        return QStringLiteral("elsewhere: ") + widget->metaObject()->className();
    };
    QWidget* first = nullptr;
    for (QWidget* widget = window->nextInFocusChain(); widget != window; widget = widget->nextInFocusChain()) {
        if (regionOf(widget) == u"toolbar" && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus)) {
            first = widget;
            break;
        }
    }
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    QStringList visited{QStringLiteral("toolbar")};
    for (int step = 0; step < 300; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (focused == first) break;
        const QString region = regionOf(focused);
        if (visited.last() != region) visited.append(region);
    }
    EXPECT_EQ(QApplication::focusWidget(), first) << "Tab comes round to the toolbar";
    EXPECT_EQ(visited, (QStringList{"toolbar", "song form", "page", "inspector"}));
    // Shift+Tab from the first stop goes back round to the inspector.
    QTest::keyClick(first, Qt::Key_Backtab);
    EXPECT_EQ(regionOf(QApplication::focusWidget()), u"inspector");
}

TEST_F(SongWorkspaceViewTest, WhatASectionMenuDidIsTakenBackWithCtrlZ)
{
    std::shared_ptr<SongWorkspaceModel> workspace;
    SongWindowRoot* window = openActiveWindow(workspace);
    ASSERT_NE(window, nullptr);
    auto* page = window->findChild<ManuscriptEditorView*>();
    auto* outline = window->findChild<SectionOutlineView*>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(outline, nullptr);
    const QList<QUuid> before = sectionIDs(*workspace);
    // The whole song: a deleted section comes back with its lines and chords, in its place.
    const ZoduzeSongDocumentV1 document = workspace->song()->document;
    struct Case {
        const char* menu;
        QString entry;
    };
    for (const Case& with :
         {Case{"section", QStringLiteral("Duplicate Section")}, Case{"section", QStringLiteral("Move Down")},
          Case{"section", QStringLiteral("Delete Section")}, Case{"song form", QStringLiteral("Duplicate Section")},
          Case{"song form", QStringLiteral("Move Later")}, Case{"song form", QStringLiteral("Delete Section")}}) {
        SCOPED_TRACE(QStringLiteral("%1: %2").arg(QString::fromLatin1(with.menu), with.entry).toStdString());
        ASSERT_EQ(sectionIDs(*workspace), before);
        std::unique_ptr<QMenu> made;
        QMenu* menu = nullptr;
        if (QString::fromLatin1(with.menu) == u"section") {
            auto* section = qobject_cast<ManuscriptSectionView*>(page->blockView(before[0]));
            ASSERT_NE(section, nullptr);
            section->menuButton()->setFocus(Qt::TabFocusReason);
            menu = section->menu();
        } else {
            ASSERT_FALSE(outline->rows().isEmpty());
            outline->rows().first()->setFocus(Qt::TabFocusReason);
            made.reset(outline->rows().first()->makeContextMenu(nullptr));
            menu = made.get();
        }
        QAction* entry = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == with.entry) entry = action;
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        ASSERT_NE(sectionIDs(*workspace), before);
        // The keys go where the focus is now: the menu's button, or the window when that went with its section.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : static_cast<QWidget*>(window), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(sectionIDs(*workspace), before);
        EXPECT_TRUE(workspace->song()->document == document);
        if (sectionIDs(*workspace) != before) return;
    }
    // The section taken back shows on the page again, its chords with it.
    auto* restored = qobject_cast<ManuscriptSectionView*>(page->blockView(before[0]));
    ASSERT_NE(restored, nullptr);
    const QUuid firstLine = document.sections().first().lines.first().id;
    EXPECT_EQ(restored->lineView(firstLine)->text(), u"[C]Salt on the [G]window");
    EXPECT_EQ(workspace->activeSectionID(), before[0]);
    saveScreenshot(window, QStringLiteral("deleted-section-taken-back"));
}

TEST_F(SongWorkspaceViewTest, TheSongFormFollowsTheCaretToASectionFarDownAndScrollsItsRowIntoView)
{
    // Thirty one-line verses: more than the Song Form shows at once.
    QString text;
    for (int verse = 1; verse <= 30; ++verse)
        text += QStringLiteral("{start_of_verse: Verse %1}\n[G]Line of verse %1\n{end_of_verse}\n").arg(verse);
    const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), text);
    SongWindowRoot* window = fixture.openSong(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return window->model()->song() && !window->model()->isLoading(); }));
    window->resize(1300, 800);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    std::shared_ptr<SongWorkspaceModel> workspace = window->model();
    const QList<SongSection> sections = workspace->song()->document.sections();
    auto* outline = window->findChild<SectionOutlineView*>();
    ASSERT_NE(outline, nullptr);
    auto* list = control<QScrollArea>(outline, QStringLiteral("section-outline-list"));
    const auto rowOf = [outline](const QUuid& sectionID) -> SectionOutlineRow* {
        for (SectionOutlineRow* row : outline->rows())
            if (row->sectionID() == sectionID) return row;
        return nullptr;
    };
    const auto showsRow = [list](const SectionOutlineRow* row) {
        const QRect inList(row->mapTo(list->viewport(), QPoint()), row->size());
        return list->viewport()->rect().contains(inList);
    };
    ASSERT_FALSE(showsRow(rowOf(sections.last().id))) << "the last verse starts out of the Song Form's view";

    // The caret walks down the song with Alt+Down, line by line, from the first verse to the last.
    ASSERT_TRUE(
        window->workspace()->editingSession().focus(sections.first().lines.first().id, LyricTextSelection{0, 0}));
    for (int step = 1; step < sections.size(); ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->activeSectionID() == sections.last().id; }));
    SectionOutlineRow* last = rowOf(sections.last().id);
    EXPECT_TRUE(last->isActive());
    EXPECT_TRUE(showsRow(last));
    EXPECT_FALSE(rowOf(sections.first().id)->isActive());
    saveScreenshot(window, QStringLiteral("song-form-follows-far-section"));

    // And back up to the first verse.
    ASSERT_TRUE(
        window->workspace()->editingSession().focus(sections.first().lines.first().id, LyricTextSelection{0, 0}));
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->activeSectionID() == sections.first().id; }));
    EXPECT_TRUE(showsRow(rowOf(sections.first().id)));
    EXPECT_TRUE(waitForIdle(*workspace));
}

}  // namespace
}  // namespace zoduze::testing
