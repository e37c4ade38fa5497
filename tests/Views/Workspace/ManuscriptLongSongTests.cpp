#include "DesignSystem/StudioAppearance.h"
#include "Domain/Song/SongDocumentEditor.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/ManuscriptSectionButton.h"
#include "Views/Workspace/ManuscriptSectionLineRow.h"
#include "Views/Workspace/ManuscriptSectionView.h"
#include "common/DarkAppearance.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zoduze::testing {
namespace {

// 200 verses of ten lines each, every line a little different in length, some with chords.
QString longSongText()
{
    QString text = QStringLiteral("{key: G}\n");
    for (int verse = 1; verse <= 200; ++verse) {
        text += QStringLiteral("{start_of_verse: Verse %1}\n").arg(verse);
        for (int line = 1; line <= 10; ++line) {
            text += line % 3 == 0 ? QStringLiteral("[G]Line %1 of verse %2, [D]with the tide\n").arg(line).arg(verse)
                                  : QStringLiteral("Line %1 of verse %2 on the harbour wall\n").arg(line).arg(verse);
        }
        text += QStringLiteral("{end_of_verse}\n");
    }
    return text;
}

class ManuscriptLongSongTest : public testing::DarkAppearanceTest {
protected:
    void SetUp() override
    {
        DarkAppearanceTest::SetUp();
        const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), longSongText());
        workspace = fixture.workspaceModel(song.id);
        ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        session = std::make_unique<LyricEditingSession>(song.id);
        session->updateLineOrder(workspace->song()->document);
        page = std::make_unique<ManuscriptEditorView>(*workspace, *session);
        page->resize(900, 700);
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        settle();
    }

    static void settle()
    {
        for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    SongSection stored(int index) const { return workspace->song()->document.sections().at(index); }
    ManuscriptSectionView* section(int index) const
    {
        return qobject_cast<ManuscriptSectionView*>(page->blockView(stored(index).id));
    }
    int realisedCount() const
    {
        int count = 0;
        for (int index = 0; index < 200; ++index) count += section(index)->isRealised() ? 1 : 0;
        return count;
    }
    // Whether the widget lies whole inside the visible part of the page.
    bool shows(QWidget* widget) const
    {
        const QRect inPage(widget->mapTo(page->viewport(), QPoint()), widget->size());
        return widget->isVisible() && page->viewport()->rect().contains(inPage);
    }
    ZoduzeLyricTextView* focusedEditor() const
    {
        return qobject_cast<ZoduzeLyricTextView*>(QApplication::focusWidget());
    }

    StudioTestFixture fixture;
    std::shared_ptr<SongWorkspaceModel> workspace;
    std::unique_ptr<LyricEditingSession> session;
    std::unique_ptr<ManuscriptEditorView> page;
};

TEST_F(ManuscriptLongSongTest, OnlyTheSectionsInViewAreMadeAndTheOthersAreAboutAsTallAsTheyWillBe)
{
    const int made = realisedCount();
    EXPECT_GE(made, 1);
    EXPECT_LE(made, 6) << "a 2,000-line song makes only what is in view";
    EXPECT_GT(page->verticalScrollBar()->maximum(), 200 * 300) << "the page is as long as the whole song";
    // The estimate a section of one-row lines stands on until it is made is what it measures once made, give or
    // take the rounding of a line's text, so the scroll bar is right and nothing in view moves as sections are made
    // or let go above it.
    for (int index = 0; index < made; ++index) {
        ManuscriptSectionView* shown = section(index);
        ASSERT_TRUE(shown->isRealised());
        const int estimate = shown->estimatedHeight(shown->width());
        EXPECT_NEAR(estimate, shown->height(), 2) << "verse " << index + 1;
    }
    saveScreenshot(page.get(), QStringLiteral("long-song-top"));
}

TEST_F(ManuscriptLongSongTest, ScrollingThroughTheSongKeepsOnlyWhatIsNearTheViewAndWhatWasEdited)
{
    // A line of the first verse is edited, so its editor holds a caret and an undo history.
    ASSERT_TRUE(session->focus(stored(0).lines.at(0).id, LyricTextSelection{0, 0}));
    ZoduzeLyricTextView* edited = focusedEditor();
    ASSERT_NE(edited, nullptr);
    QTest::keyClicks(edited, QStringLiteral("So "));
    QScrollBar* bar = page->verticalScrollBar();
    // The page scrolled through by the scroll bar, as a wheel or a drag does, to the end and back.
    for (int value = 0; value <= bar->maximum(); value += 500) {
        bar->setValue(value);
        EXPECT_LE(realisedCount(), 12) << "at " << value;
    }
    bar->setValue(bar->maximum());
    EXPECT_TRUE(section(199)->isRealised());
    EXPECT_TRUE(section(0)->isRealised()) << "the edited verse keeps its editors";
    bar->setValue(0);
    settle();
    EXPECT_EQ(section(0)->lineView(stored(0).lines.at(0).id)->textView(), edited);
    EXPECT_TRUE(edited->document()->isUndoAvailable());
    EXPECT_FALSE(section(199)->isRealised());

    // A verse moved while it was made keeps its place in the keyboard's order once it goes back to an estimate.
    const QUuid moved = stored(1).id;
    workspace->moveSection(moved, 1);
    ASSERT_EQ(stored(2).id, moved);
    bar->setValue(bar->maximum());
    ASSERT_FALSE(section(2)->isRealised());
    section(1)->addLineButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), section(2)->labelField());
    bar->setValue(0);
    settle();
    // A verse made again shows its lines and takes keys as before.
    bar->setValue(bar->maximum() / 2);
    settle();
    int shown = -1;
    for (int index = 0; index < 200 && shown < 0; ++index)
        if (section(index)->isRealised() && shows(section(index)->lineRow(stored(index).lines.at(0).id))) shown = index;
    ASSERT_GT(shown, 0);
    LyricLineTextView* line = section(shown)->lineView(stored(shown).lines.at(0).id);
    QTest::mouseClick(line->focusStop(), Qt::LeftButton, {}, QPoint(8, line->focusStop()->height() / 2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Oh "));
    EXPECT_TRUE(workspace->song()->document.sections().at(shown).lines.at(0).inlineChordText().startsWith(u"Oh "));
}

TEST_F(ManuscriptLongSongTest, TheCaretWalksLineByLineThroughSectionsNotYetMade)
{
    // A narrow page, where every line wraps and each section made measures well apart from its estimate.
    page->resize(560, 700);
    settle();
    ASSERT_TRUE(session->focus(stored(0).lines.at(0).id, LyricTextSelection{4, 0}));
    ASSERT_NE(focusedEditor(), nullptr);
    // Alt+Down through 48 lines: out of the first verses into ones the page had not made when it opened.
    for (int step = 1; step <= 48; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
        const int verse = step / 10;
        const int line = step % 10;
        ASSERT_NE(focusedEditor(), nullptr) << "step " << step;
        EXPECT_EQ(focusedEditor(), section(verse)->lineView(stored(verse).lines.at(line).id)->textView())
            << "step " << step;
        EXPECT_TRUE(shows(focusedEditor())) << "step " << step << ": the caret's line is in view";
    }
    // Once the selection has followed the caret into the fifth verse and every scroll has ended, the line still
    // shows.
    QTest::qWait(400);
    EXPECT_TRUE(shows(focusedEditor()));
    EXPECT_EQ(workspace->activeSectionID(), stored(4).id);
    EXPECT_EQ(workspace->focusedLineID(), stored(4).lines.at(8).id);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    EXPECT_TRUE(workspace->song()->document.sections().at(4).lines.at(8).inlineChordText().startsWith(u'x'));

    // A jump far down, as "Next line" or a rhyme-pattern row sends it, then a step back up across a section.
    ASSERT_TRUE(session->focus(stored(150).lines.at(0).id, LyricTextSelection{2, 0}));
    EXPECT_TRUE(shows(focusedEditor()));
    EXPECT_EQ(focusedEditor()->textCursor().position(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(focusedEditor(), section(149)->lineView(stored(149).lines.at(9).id)->textView());
    EXPECT_TRUE(shows(focusedEditor()));
    EXPECT_LE(realisedCount(), 20) << "the sections passed on the way are made, not the whole song";
}

TEST_F(ManuscriptLongSongTest, PageDownThroughTheSongKeepsOnlyWhatIsNearAndTheLinesTheCaretLeftSomethingIn)
{
    // The caret left inside a line of the first verse, and a word typed into a line of the second.
    ASSERT_TRUE(session->focus(stored(0).lines.at(1).id, LyricTextSelection{3, 0}));
    ASSERT_TRUE(session->focus(stored(1).lines.at(0).id, LyricTextSelection{0, 0}));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("So "));
    ASSERT_TRUE(session->focus(stored(2).lines.at(0).id, LyricTextSelection{0, 0}));
    // Page Down with the caret through most of the song, the page's idle turns run between the steps.
    for (int step = 0; step < 40; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QTest::qWait(30);
        ASSERT_NE(focusedEditor(), nullptr) << "step " << step;
        EXPECT_TRUE(shows(focusedEditor())) << "step " << step;
    }
    EXPECT_TRUE(fixture.waitFor([&] { return realisedCount() <= 16; }))
        << realisedCount() << " verses made: the lines the caret only passed through are let go";
    ASSERT_GT(page->verticalScrollBar()->value(), page->verticalScrollBar()->maximum() / 4);
    EXPECT_TRUE(section(0)->isRealised()) << "the verse whose line holds the caret's place";
    EXPECT_EQ(section(0)->lineView(stored(0).lines.at(1).id)->textView()->textCursor().position(), 3);
    EXPECT_TRUE(section(1)->isRealised()) << "the verse whose line holds its edit's history";
    EXPECT_TRUE(section(1)->lineView(stored(1).lines.at(0).id)->textView()->document()->isUndoAvailable());

    // Page Up back to the top finds every line as the song holds it, and the caret's first line again.
    for (int step = 0; step < 45; ++step) QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    EXPECT_EQ(focusedEditor(), section(0)->lineView(stored(0).lines.at(0).id)->textView());
    EXPECT_TRUE(workspace->song()->document.sections().at(1).lines.at(0).inlineChordText().startsWith(u"So "));
}

TEST_F(ManuscriptLongSongTest, AClickFarDownPlacesTheCaretAndTabLeavesAndComesBack)
{
    QScrollBar* bar = page->verticalScrollBar();
    bar->setValue(bar->maximum() * 3 / 4);
    settle();
    // The first verse whose lines show now.
    int verse = -1;
    for (int index = 0; index < 200 && verse < 0; ++index) {
        ManuscriptSectionView* shown = section(index);
        if (shown->isRealised() && shows(shown->lineRow(stored(index).lines.at(1).id))) verse = index;
    }
    ASSERT_GT(verse, 100);
    const QUuid lineID = stored(verse).lines.at(1).id;
    LyricLineTextView* line = section(verse)->lineView(lineID);
    QTest::mouseClick(line->focusStop(), Qt::LeftButton, {}, QPoint(12, line->focusStop()->height() / 2));
    ZoduzeLyricTextView* editor = line->textView();
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_TRUE(fixture.waitFor([&] { return workspace->focusedLineID() == lineID; }));
    saveScreenshot(page.get(), QStringLiteral("long-song-far-down"));

    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), section(verse)->lineRow(lineID)->deleteButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), editor);

    // Tab and Shift+Tab cross into a verse the page has not made: it is made and hands on the focus.
    int far = verse + 1;
    while (far < 200 && section(far)->isRealised()) ++far;
    ASSERT_LT(far, 200);
    QWidget* before = section(far - 1)->addLineButton();
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(section(far)->isRealised());
    EXPECT_EQ(QApplication::focusWidget(), section(far)->labelField());
    EXPECT_TRUE(shows(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
    int next = far + 1;
    while (next < 200 && section(next)->isRealised()) ++next;
    ASSERT_LT(next, 200);
    section(next + 1)->labelField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), section(next)->addLineButton()) << "Shift+Tab lands on its last control";
}

// Where the scroll bar's thumb is drawn now.
QRect scrollThumbRect(QScrollBar* bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}

TEST_F(ManuscriptLongSongTest, TheThumbDraggedToTheBottomOrEndShowsTheEndOfTheSong)
{
    // A narrow page, where every line wraps and the verses made measure other than their estimates.
    page->resize(560, 700);
    settle();
    QScrollBar* bar = page->verticalScrollBar();
    const SongLine lastLine = stored(199).lines.constLast();
    const auto showsTheEnd = [&] {
        settle();
        return bar->value() == bar->maximum() && section(199)->isRealised() && shows(section(199)->lineRow(lastLine.id))
            && shows(section(199)->addLineButton());
    };

    // The thumb, taken where it is and dragged down past the end of the bar, as a hand does it.
    const QRect thumb = scrollThumbRect(bar);
    ASSERT_TRUE(thumb.isValid());
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb.center());
    for (int y = thumb.center().y() + 40; y < bar->height() + 40; y += 40)
        QTest::mouseMove(bar, QPoint(thumb.center().x(), y));
    QTest::mouseMove(bar, QPoint(thumb.center().x(), bar->height() + 40));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(thumb.center().x(), bar->height() + 40));
    EXPECT_TRUE(showsTheEnd());
    saveScreenshot(page.get(), QStringLiteral("long-song-dragged-to-end"));

    // Back at the top, End from a control of the page that has no use for it goes to the end as well.
    bar->setValue(0);
    settle();
    ManuscriptSectionButton* addLine = section(0)->addLineButton();
    addLine->setFocus(Qt::TabFocusReason);
    QTest::keyClick(addLine, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(showsTheEnd());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_TRUE(showsTheEnd());
}

TEST_F(ManuscriptLongSongTest, IdleTurnsMakeWhatAPageStepReachesSoTheStepOnlyShowsIt)
{
    QScrollBar* bar = page->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    // Page Down moves the caret a page of lines on, and the headers of the sections between add to that.
    const int step = page->viewport()->height() * 5 / 4;
    const auto within = [&](int index, int margin) {
        const QRect at(section(index)->mapTo(page->viewport(), QPoint()), section(index)->size());
        return at.intersects(page->viewport()->rect().adjusted(0, -margin, 0, margin));
    };
    const auto madeWithin = [&](int margin) {
        for (int index = 0; index < 200; ++index)
            if (within(index, margin) && !section(index)->isRealised()) return false;
        return true;
    };
    // After the frame, the sections a step above and below what shows are made, one an idle turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return madeWithin(step); }));
    EXPECT_LE(realisedCount(), 16) << "no more than a few pages either way are made";

    // A verse made ahead, still out of sight, shows a line another window changed meanwhile.
    int ahead = -1;
    for (int index = 0; index < 200 && ahead < 0; ++index)
        if (within(index, step) && !within(index, 0) && section(index)->geometry().y() > -page->widget()->y())
            ahead = index;
    ASSERT_GE(ahead, 0);
    ASSERT_TRUE(section(ahead)->isRealised());
    const SongLine changed = stored(ahead).lines.at(4);
    workspace->updateDocument(SongDocumentEditor::replacingLineText(
        workspace->song()->document, stored(ahead).id, changed.id, QStringLiteral("[Em]Changed far ahead")));
    EXPECT_EQ(section(ahead)->lineView(changed.id)->text(), u"[Em]Changed far ahead");

    // The step makes and drops nothing of its own: every line it brings into view is there already.
    QList<bool> before;
    for (int index = 0; index < 200; ++index) before.append(section(index)->isRealised());
    bar->setValue(bar->value() + step);
    for (int index = 0; index < 200; ++index) {
        EXPECT_EQ(section(index)->isRealised(), before.at(index)) << "verse " << index + 1;
        if (!within(index, 0)) continue;
        for (const SongLine& line : stored(index).lines)
            EXPECT_EQ(section(index)->lineView(line.id)->text(), line.inlineChordText()) << "verse " << index + 1;
    }
    EXPECT_TRUE(within(ahead, 0)) << "the step brought the changed verse into view";
    saveScreenshot(page.get(), QStringLiteral("long-song-page-step"));
}

TEST_F(ManuscriptLongSongTest, AFarLineIsNamedForAssistiveTechnologyBeforeAndAfterItIsMade)
{
    ManuscriptSectionView* far = section(180);
    ASSERT_FALSE(far->isRealised());
    QAccessibleInterface* verse = QAccessible::queryAccessibleInterface(far);
    ASSERT_NE(verse, nullptr);
    ASSERT_EQ(verse->childCount(), 10);
    QAccessibleInterface* third = verse->child(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->text(QAccessible::Name), u"Lyric line 3, Verse 181");
    EXPECT_EQ(third->role(), QAccessible::EditableText);
    EXPECT_EQ(third->text(QAccessible::Value), stored(180).lines.at(2).inlineChordText());
    EXPECT_EQ(verse->indexOfChild(third), 2);
    EXPECT_EQ(third->parent(), verse);

    // Made, the line's own widget carries the same name.
    LyricLineTextView* line = far->lineView(stored(180).lines.at(2).id);
    EXPECT_EQ(line->focusStop()->accessibleName(), u"Lyric line 3, Verse 181");
    // The section's own controls speak for it now, its label first.
    ASSERT_GT(verse->childCount(), 0);
    EXPECT_EQ(verse->child(0)->text(QAccessible::Name), u"Section label");
}

}  // namespace
}  // namespace zoduze::testing
