/*
 * Drives a song's page through simulated key presses, mouse clicks and menu entries, then checks
 * the stored song, the widgets and the keyboard focus. A test starts with open(), which stores a
 * song, waits for its workspace model to load and builds the page over that model and an editing
 * session. The helpers then find widgets from the song as it stands at that moment: a position in
 * the document gives an id, and the id gives the widget. Changes reach the rows back through the
 * model without an event loop turn, so most checks follow directly. What trails the focus, such as
 * the selected line, is polled with waitFor.
 */
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Song/SongDocumentEditor.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/ManuscriptSectionButton.h"
#include "Views/Workspace/ManuscriptSectionLineRow.h"
#include "Views/Workspace/ManuscriptSectionView.h"
#include "Views/Workspace/PreservedDirectiveView.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zoduze::testing {
namespace {

// Two sections around a preserved directive: a pre-chorus of one line, a chorus of three.
const QString fixtureText = QStringLiteral(
    "{key: Bb}\n"
    "{start_of_pre_chorus: Lift}\nSalt on the window tonight\n{end_of_pre_chorus}\n"
    "{comment:  Softly,\tthen   build}\n"
    "{start_of_chorus}\nCaf\u00e9 lights on the harbour\nHold the light\n[Bb]Carry me [F]home\n{end_of_chorus}\n");

// Call open() first in a test: until then workspace, session and page are null, and the lookup
// helpers dereference them. Sections and lines are given by position, counted from 0. The
// preserved directive is a block but not a section, so in the fixture song the pre-chorus is
// section 0 and the chorus is section 1.
class ManuscriptSectionViewTest : public testing::DarkAppearanceTest {
protected:
    // The fixture song's page over its real workspace model, shown, active and loaded.
    void open(SongRole role = SongRole::owner, const QString& text = fixtureText)
    {
        // The role decides how the song gets into the fixture. An owner's song is added as
        // ChordPro text; for another role the text is parsed here and the record saved with that
        // role in currentRole.
        if (role == SongRole::owner) {
            songID = fixture.addChordProSong(QStringLiteral("Harbour Lights"), text).id;
        } else {
            // A song shared with this writer lives in the catalogue only; a package on disk is always theirs.
            SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
            song.document = ChordPro::parse(text).document;
            song.currentRole = role;
            // The save is waited for, so the song is in the repository before the workspace model
            // below asks for it by id.
            TestAccess::repository(fixture.loadedAppModel())->saveSong(song, false).waitForFinished();
            songID = song.id;
        }
        workspace = fixture.workspaceModel(songID);
        // The helpers dereference workspace->song(), so the song must be there and loading must
        // have ended before anything is looked up. A fatal gtest assertion returns from the
        // function it stands in, which is why open() has to return void.
        ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        session = std::make_unique<LyricEditingSession>(songID);
        page = std::make_unique<ManuscriptEditorView>(*workspace, *session);
        page->resize(900, 760);
        page->show();
        page->activateWindow();
        // Keyboard focus needs an active window: until the window is active,
        // QApplication::focusWidget() does not name the widget that setFocus() was called on, and
        // tests that type into the focus widget would have no target.
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }

    // Returns a copy of the section as the song holds it at the call. After an edit it has to be
    // called again, and an index means whatever section stands there by then.
    SongSection stored(int index) const { return workspace->song()->document.sections().at(index); }
    // Goes by the section's id, so the result follows a section that moved in the document. The
    // cast gives null when the block's view is of another kind.
    ManuscriptSectionView* section(int index) const
    {
        return qobject_cast<ManuscriptSectionView*>(page->blockView(stored(index).id));
    }
    ManuscriptSectionLineRow* row(int sectionIndex, int line) const
    {
        return section(sectionIndex)->lineRow(stored(sectionIndex).lines.at(line).id);
    }
    // Asking for the text view makes the editor if the line is still only painted. A test about
    // painted lines must stop at lineView(), or it changes the very state it checks.
    ZoduzeLyricTextView* editor(int sectionIndex, int line) const
    {
        return row(sectionIndex, line)->lineView()->textView();
    }
    // Gives the view of the first raw block in the document, or null if the song has none.
    PreservedDirectiveView* directives() const
    {
        for (const SongBlock& block : workspace->song()->document.blocks)
            if (block.isRaw()) return qobject_cast<PreservedDirectiveView*>(page->blockView(block.id()));
        return nullptr;
    }
    // Compares the full visible text and looks at the menu's own entries, not inside its submenus.
    // Null means there is no such entry.
    static QAction* entry(QMenu* menu, const QString& title)
    {
        for (QAction* action : menu->actions())
            if (action->text() == title) return action;
        return nullptr;
    }
    // The page laid out after a change, as the event loop leaves it before it draws.
    static void settle()
    {
        // A null receiver sends the queued layout requests of all objects, and no other kind of
        // posted event, so deferred deletions stay queued. The passes are repeated because laying
        // out one widget can ask for the layout of another that holds it.
        for (int pass = 0; pass < 3; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // Replaces an editor's whole text as typing over a selection does.
    static void retype(QWidget* editor, const QString& text)
    {
        // Works by keys alone, so the change takes the path a writer's typing takes. The delete is
        // a step of its own, so an empty text simply clears the line.
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        if (!text.isEmpty()) QTest::keyClicks(editor, text);
    }

    // Members are destroyed in reverse order: the page goes first, then the session and the
    // workspace it was built over, and the fixture last. Keep this order when adding a member that
    // refers to another.
    StudioTestFixture fixture;
    QUuid songID;
    std::shared_ptr<SongWorkspaceModel> workspace;
    std::unique_ptr<LyricEditingSession> session;
    std::unique_ptr<ManuscriptEditorView> page;
};

TEST_F(ManuscriptSectionViewTest, TheLabelStoresEachChangeAndShowsTheStoredLabelOnceEditingEnds)
{
    open();
    QLineEdit* label = section(0)->labelField();
    EXPECT_EQ(label->text(), u"Lift");
    // The capitals come from the font alone. The field's text stays "Lift", so what is stored is
    // not turned into upper case.
    EXPECT_EQ(label->font().capitalization(), QFont::AllUppercase);
    EXPECT_EQ(label->placeholderText(), u"Section");

    label->setFocus();
    label->selectAll();
    label->del();
    // Clearing the field stores the name of the section's type in place of an empty label, while
    // the field itself stays empty for as long as it is edited. Had the field been refilled at
    // once, typing "Ri" would have stored "Pre-ChorusRi".
    EXPECT_EQ(stored(0).label, u"Pre-Chorus");
    // Retyping into the cleared field stores what is typed, not the type's name with it.
    EXPECT_EQ(label->text(), QString());
    QTest::keyClicks(label, QStringLiteral("Ri"));
    EXPECT_EQ(stored(0).label, u"Ri");
    label->selectAll();
    label->del();
    editor(1, 0)->setFocus();
    // Moving the focus to a lyric line ended the editing, and that is when the field takes over
    // the stored label.
    EXPECT_EQ(label->text(), u"Pre-Chorus");

    label->setFocus();
    label->selectAll();
    QTest::keyClicks(label, QStringLiteral("   "));
    // Three blanks count as a label. They are stored as typed and do not fall back to the type's
    // name as an empty field does.
    EXPECT_EQ(stored(0).label, u"   ");
    editor(1, 0)->setFocus();
    EXPECT_EQ(label->text(), u"   ");
}

TEST_F(ManuscriptSectionViewTest, RowsShowNumbersWritingAidsAndDeleteButtonsFromTheModel)
{
    open();
    // One line: its delete button keeps its place, hidden and disabled. Three lines: every row shows it.
    ManuscriptSectionButton* only = row(0, 0)->deleteButton();
    EXPECT_FALSE(only->isVisible());
    EXPECT_FALSE(only->isEnabled());
    // Keeping the size while hidden holds the button's place in the row, so the row does not shift
    // when a second line makes the button appear.
    EXPECT_TRUE(only->sizePolicy().retainSizeWhenHidden());
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(row(1, line)->deleteButton()->isVisible());
        EXPECT_TRUE(row(1, line)->deleteButton()->isEnabled());
        EXPECT_EQ(row(1, line)->numberLabel()->text(), QStringLiteral("0%1").arg(line + 1));
    }

    // A null rhyme means that the rhyme label is not checked in this case, not that the label must
    // be empty.
    struct Case {
        int section;
        int line;
        const char* badge;
        const char* rhyme;
    };
    // "Salt on the window tonight" counts 1 + 1 + 1 + 2 + 2 = 7 syllables. The chorus's first line
    // has no count to show and gets a dash instead of a number.
    for (const Case& c : {Case{0, 0, "7 SYL", "A"}, Case{1, 0, "\u2014 SYL", nullptr}}) {
        SCOPED_TRACE(c.badge);
        EXPECT_EQ(row(c.section, c.line)->syllableBadgeLabel()->text(), QString::fromUtf8(c.badge));
        if (c.rhyme) {
            EXPECT_EQ(row(c.section, c.line)->rhymeLabel()->text(), QString::fromUtf8(c.rhyme));
        }
        EXPECT_FALSE(row(c.section, c.line)->manualMark()->isVisible());
    }
    // A line the analysis does not hold has no count.
    EXPECT_EQ(section(0)->syllableBadge(QUuid::createUuid()), u"\u2014 SYL");

    // A manual count shows, with the pencil; clearing it takes the pencil away.
    const QUuid lineID = stored(0).lines.first().id;
    // The override wins over the counted 7, and the row shows it by the time the call returns.
    // Resetting the optional further down means no manual count, which is not the same as a manual
    // count of zero.
    workspace->updateWritingAidOverrides(lineID, [](SongLineWritingAidOverrides& o) { o.syllableCount = 9; });
    EXPECT_EQ(row(0, 0)->syllableBadgeLabel()->text(), u"9 SYL");
    EXPECT_EQ(row(0, 0)->syllableBadgeLabel()->accessibleName(), u"9 syllables");
    EXPECT_TRUE(row(0, 0)->manualMark()->isVisible());
    workspace->updateWritingAidOverrides(lineID, [](SongLineWritingAidOverrides& o) { o.syllableCount.reset(); });
    EXPECT_FALSE(row(0, 0)->manualMark()->isVisible());

    // Deleting a line takes its row; with one line left the button hides.
    const QUuid second = stored(1).lines.at(1).id;
    QTest::mouseClick(row(1, 1)->deleteButton(), Qt::LeftButton);
    // The deleted line's id was taken before the click, because position 1 now belongs to the next
    // line. That line moves up from "03" to "02", and asking for the old id gives null.
    EXPECT_EQ(stored(1).lines.size(), 2);
    EXPECT_EQ(section(1)->lineRow(second), nullptr);
    EXPECT_EQ(row(1, 1)->numberLabel()->text(), u"02");

    // "Add lyric line" appends an empty line, numbered next; the hundredth is "100".
    for (int i = 0; i < 98; ++i) QTest::mouseClick(section(1)->addLineButton(), Qt::LeftButton);
    // Two lines were left after the deletion, and 98 clicks make 100. The count is asserted before
    // position 99 is used below.
    ASSERT_EQ(stored(1).lines.size(), 100);
    EXPECT_EQ(stored(1).lines.last().inlineChordText(), QString());
    EXPECT_EQ(row(1, 99)->numberLabel()->text(), u"100");
    EXPECT_EQ(row(1, 99)->lineView()->configuration().lineNumber, 100);
}

// Words typed into one line can give the lines after it other rhyme letters: their rows show the new letters,
// though their own words did not change.
TEST_F(ManuscriptSectionViewTest, ATypedRhymeRelettersTheOtherLinesRows)
{
    // The rhyme letters are worked out over the section's lines together, so a change to one line
    // has to refresh rows whose own text stayed the same. The test looks at the visible letter and
    // the accessible name, since both must follow.
    open();
    struct Expected {
        int line;
        const char* rhyme;
    };
    const auto expectRhymes = [this](std::initializer_list<Expected> rows) {
        for (const Expected& each : rows) {
            SCOPED_TRACE(each.line);
            EXPECT_EQ(row(1, each.line)->rhymeLabel()->text(), QString::fromUtf8(each.rhyme));
            EXPECT_EQ(row(1, each.line)->rhymeLabel()->accessibleName(),
                      QStringLiteral("Rhyme ") + QString::fromUtf8(each.rhyme));
        }
    };
    // The lines end in "harbour", "light" and "home". No two of them rhyme, so the letters run on
    // from A to C in line order.
    expectRhymes({{0, "A"}, {1, "B"}, {2, "C"}});
    const QString untouched = stored(1).lines.at(1).inlineChordText();

    ZoduzeLyricTextView* first = editor(1, 0);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_End);
    QTest::keyClicks(first, QStringLiteral(" tonight"));
    ASSERT_EQ(stored(1).lines.at(0).inlineChordText(), u"Caf\u00e9 lights on the harbour tonight");
    EXPECT_EQ(stored(1).lines.at(1).inlineChordText(), untouched);
    // With "tonight" at its end, the first line rhymes with "light", so both carry A. "home" is
    // now the second sound and moves from C to B.
    expectRhymes({{0, "A"}, {1, "A"}, {2, "B"}});

    // Eight backspaces take away the space and the seven letters of "tonight", which brings back
    // the first set of letters.
    for (int key = 0; key < 8; ++key) QTest::keyClick(first, Qt::Key_Backspace);
    expectRhymes({{0, "A"}, {1, "B"}, {2, "C"}});
}

TEST_F(ManuscriptSectionViewTest, AlternatesArePreservedFromTheContextMenuAndSwappedBackFromTheirMenu)
{
    open();
    // The row is kept in a pointer for the whole test. This works because preserving, retyping and
    // swapping update the row in place and do not replace it.
    ManuscriptSectionLineRow* line = row(1, 1);
    EXPECT_FALSE(line->alternatesButton()->isVisible());
    std::unique_ptr<QMenu> menu(line->makeContextMenu());
    // The window's Undo comes first, not the editor's own.
    EXPECT_EQ(menu->actions().first(), CommandRegistry::of(*line).action(CommandID::undo));
    // The submenu for using an alternate is left out while the line has none, so a lookup has to
    // expect null.
    EXPECT_EQ(menu->findChild<QMenu*>(QStringLiteral("manuscript-line-use-alternate")), nullptr);
    entry(menu.get(), QStringLiteral("Preserve Current Line as Alternate"))->trigger();
    ASSERT_TRUE(stored(1).lines.at(1).alternatives);
    EXPECT_EQ(stored(1).lines.at(1).alternatives->size(), 1);
    ManuscriptSectionButton* alternates = line->alternatesButton();
    EXPECT_TRUE(alternates->isVisible());
    EXPECT_EQ(alternates->text(), u"1 alternate");
    EXPECT_EQ(alternates->accessibleName(), u"1 preserved alternate line");
    EXPECT_EQ(alternates->toolTip(), u"Choose a preserved alternate line");

    // Gives the line a text that differs from its alternate, with a chord and an ampersand in it,
    // so that the swap below has something to exchange on both sides.
    retype(line->lineView()->textView(), QStringLiteral("Hold the [G]line & wait"));
    EXPECT_EQ(stored(1).lines.at(1).inlineChordText(), u"Hold the [G]line & wait");
    ASSERT_EQ(alternates->menu()->actions().size(), 1);
    alternates->menu()->actions().first()->trigger();
    EXPECT_EQ(stored(1).lines.at(1).inlineChordText(), u"Hold the light");
    EXPECT_EQ(line->lineView()->text(), u"Hold the light");
    // Choosing an alternate is an exchange: the chosen text leaves the list and the line's former
    // text takes its place. The count stays at 1 and nothing typed is lost.
    ASSERT_EQ(stored(1).lines.at(1).alternatives->size(), 1);
    EXPECT_EQ(stored(1).lines.at(1).alternatives->first().inlineChordText, u"Hold the [G]line & wait");
    // The menu shows the alternate's text as stored, an ampersand included.
    ASSERT_EQ(alternates->menu()->actions().size(), 1);
    // Unless it is set by itself, iconText() is the entry's text with its mnemonic marks stripped.
    // In a menu text a single ampersand is such a mark and would vanish here, so a literal one has
    // to be doubled on its way into the menu.
    EXPECT_EQ(alternates->menu()->actions().first()->iconText(), u"Hold the [G]line & wait");
    menu.reset(line->makeContextMenu());
    QMenu* use = menu->findChild<QMenu*>(QStringLiteral("manuscript-line-use-alternate"));
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->actions().size(), 1);

    // A line of blanks cannot be preserved.
    retype(line->lineView()->textView(), QStringLiteral("   "));
    // A context menu shows the line as it was when the menu was made, so a new one is needed after
    // the text changed. The test owns the menu, and reset() deletes the previous one.
    menu.reset(line->makeContextMenu());
    EXPECT_FALSE(entry(menu.get(), QStringLiteral("Preserve Current Line as Alternate"))->isEnabled());
}

TEST_F(ManuscriptSectionViewTest, TheMenuKeyAndShiftF10OpenALyricLinesMenu)
{
    open();
    // Both keys run against the same line. The first pass picks an entry and the second only
    // closes the menu, so the song must change exactly once.
    ZoduzeLyricTextView* line = editor(1, 1);
    line->setFocus(Qt::TabFocusReason);
    QTest::keyClick(line, Qt::Key_End);
    struct MenuKey {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The keys that close the menu: an entry chosen, or nothing.
        std::vector<Qt::Key> closing;
    };
    // A freshly opened menu has no current entry, so the first Up goes to the last one, "Delete
    // Line". The second Up goes to the entry above it, and Return triggers that.
    const MenuKey keys[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier, {Qt::Key_Up, Qt::Key_Up, Qt::Key_Return}},
                            {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, {Qt::Key_Escape}}};
    for (const MenuKey& key : keys) {
        SCOPED_TRACE(key.name);
        // The menu holds the keyboard until it closes: it is read and closed by keys while open.
        QString opened;
        // The timer is set before the key is sent, because the key press does not return until the
        // menu closes. The callback runs in the menu's own event loop. If no menu is open by then
        // it returns early, the name stays empty and the check below fails.
        QTimer::singleShot(0, [&] {
            QWidget* menu = QApplication::activePopupWidget();
            if (!menu) return;
            opened = menu->objectName();
            saveScreenshot(menu, QStringLiteral("line-menu-by-%1").arg(QString::fromLatin1(key.name).remove(u'+')));
            for (const Qt::Key closing : key.closing) QTest::keyClick(menu, closing);
        });
        QTest::keyClick(line, key.key, key.modifiers);
        EXPECT_EQ(opened, u"manuscript-line-context-menu");
        // The keyboard goes back to the line as the page's window has it again.
        EXPECT_EQ(page->focusWidget(), line);
    }
    // "Preserve Current Line as Alternate", the entry before the last ("Delete Line"), was chosen by keys.
    ASSERT_TRUE(stored(1).lines.at(1).alternatives);
    // Still one alternate after both passes: Escape closed the second menu without choosing
    // anything.
    EXPECT_EQ(stored(1).lines.at(1).alternatives->size(), 1);
}

TEST_F(ManuscriptSectionViewTest, SectionMenuGoesThroughTheModelAndChangesNothingAtTheEdges)
{
    open();
    const ZoduzeSongDocumentV1 before = workspace->song()->document;
    // "Move Up" on the first block stays where it is.
    control<QAction>(section(0)->menu(), QStringLiteral("manuscript-section-move-up"))->trigger();
    EXPECT_EQ(workspace->song()->document, before);

    const QUuid chorus = stored(1).id;
    // The copy goes right behind its original and becomes the active section, so the order is now
    // pre-chorus, chorus, copy.
    control<QAction>(section(1)->menu(), QStringLiteral("manuscript-section-duplicate"))->trigger();
    ASSERT_EQ(workspace->song()->document.sections().size(), 3);
    EXPECT_EQ(stored(2).label, u"Chorus Copy");
    EXPECT_EQ(workspace->activeSectionID(), stored(2).id);
    EXPECT_NE(section(2), nullptr);

    // The positions shift between these two calls. Deleting section 0 takes the pre-chorus and
    // leaves chorus and copy, and then section 1 is the copy. The chorus, whose id was kept above,
    // is what remains.
    control<QAction>(section(0)->menu(), QStringLiteral("manuscript-section-delete"))->trigger();
    control<QAction>(section(1)->menu(), QStringLiteral("manuscript-section-delete"))->trigger();
    ASSERT_EQ(workspace->song()->document.sections().size(), 1);
    EXPECT_EQ(stored(0).id, chorus);
    // The only section stays.
    const ZoduzeSongDocumentV1 alone = workspace->song()->document;
    control<QAction>(section(0)->menu(), QStringLiteral("manuscript-section-delete"))->trigger();
    EXPECT_EQ(workspace->song()->document, alone);
    // Lets views that were released with a deferred deletion be destroyed here, while the page and
    // its model still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ManuscriptSectionViewTest, AltDigitsInsertTheSevenChordsOfTheSongsKey)
{
    open();
    struct Case {
        std::optional<QString> key;
        QStringList chords;
        QString typed;
    };
    // A missing key and a text that is not taken as a key both give no chords. For B flat the
    // seven are the triads on the degrees of the major scale, so Alt+1 gives Bb and Alt+7 gives
    // Adim.
    const QList<Case> cases{
        {std::nullopt, {}, QString()},
        {QStringLiteral("H"), {}, QString()},
        {QStringLiteral("Bb"),
         {"Bb", "Cm", "Dm", "Eb", "F", "Gm", "Adim"},
         QStringLiteral("[Bb][Cm][Dm][Eb][F][Gm][Adim]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.value_or(QStringLiteral("no key")).toStdString());
        // Starts from the current document and changes only its properties, so the section and
        // line ids stay the same and the page keeps its rows between the cases.
        ZoduzeSongDocumentV1 document = workspace->song()->document;
        document.properties.key = c.key;
        document.properties.capo = 3;  // ignored
        workspace->updateDocument(document);
        EXPECT_EQ(row(0, 0)->lineView()->configuration().scaleChords, c.chords);
        // Empties the line first, since chords from an earlier case would otherwise be read as
        // typed in this one.
        retype(editor(0, 0), QString());
        for (int digit = 0; digit < 7; ++digit)
            QTest::keyClick(editor(0, 0), Qt::Key(Qt::Key_1 + digit), Qt::AltModifier);
        // Where there are no chords the check is only that no bracket was inserted. It leaves open
        // what else the editor does with the key.
        if (c.typed.isEmpty()) {
            EXPECT_FALSE(stored(0).lines.first().inlineChordText().contains(u'['));
        } else {
            EXPECT_EQ(stored(0).lines.first().inlineChordText(), c.typed);
        }
    }
}

TEST_F(ManuscriptSectionViewTest, AViewerSeesEveryControlDisabledAndNoEntryChangesTheSong)
{
    open(SongRole::viewer);
    ASSERT_FALSE(workspace->canEdit());
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(section(index)->labelField()->isEnabled());
        EXPECT_FALSE(section(index)->menuButton()->isEnabled());
        EXPECT_FALSE(section(index)->addLineButton()->isEnabled());
    }
    for (int line = 0; line < 3; ++line) {
        // Three lines would show their delete buttons to an owner, as another test checks, so here
        // the role is what hides them.
        EXPECT_FALSE(row(1, line)->deleteButton()->isVisible());
        EXPECT_TRUE(row(1, line)->lineView()->textView()->isReadOnly());
    }
    const ZoduzeSongDocumentV1 before = workspace->song()->document;
    std::unique_ptr<QMenu> menu(row(1, 1)->makeContextMenu());
    QAction* preserve = entry(menu.get(), QStringLiteral("Preserve Current Line as Alternate"));
    // The entry stays enabled for a viewer, and triggering it still leaves the song as it was. The
    // enabled state follows the line's text, so it must not be taken as a sign that the song can
    // be edited.
    EXPECT_TRUE(preserve->isEnabled());
    preserve->trigger();
    QTest::keyClicks(editor(1, 1), QStringLiteral("x"));
    EXPECT_EQ(workspace->song()->document, before);
    EXPECT_EQ(row(1, 1)->lineView()->text(), u"Hold the light");
}

TEST_F(ManuscriptSectionViewTest, RowsAreUpdatedInPlaceAndKeepTheEditorsFocusCaretAndUndo)
{
    open();
    ZoduzeLyricTextView* caretLine = editor(1, 2);
    ZoduzeLyricTextView* firstLine = editor(1, 0);
    caretLine->setFocus();
    QTextCursor cursor = caretLine->textCursor();
    cursor.movePosition(QTextCursor::End);
    caretLine->setTextCursor(cursor);
    QTest::keyClicks(caretLine, QStringLiteral(" again"));
    EXPECT_EQ(stored(1).lines.at(2).inlineChordText(), u"[Bb]Carry me [F]home again");
    const int caret = caretLine->textCursor().position();
    // Compares the editors by address, because an editor made anew with the same text would have
    // lost its caret and its undo history. The focus is read from the page's own window, which
    // remembers its focus widget even while another window is the active one.
    const auto unchanged = [&] {
        EXPECT_EQ(editor(1, 2), caretLine);
        EXPECT_EQ(editor(1, 0), firstLine);
        EXPECT_EQ(page->window()->focusWidget(), caretLine);
        EXPECT_EQ(caretLine->textCursor().position(), caret);
        EXPECT_TRUE(caretLine->document()->isUndoAvailable());
    };
    unchanged();

    // A line added to the first section from elsewhere; the first section's click selects it, the caret line's
    // focus the chorus.
    workspace->updateDocument(SongDocumentEditor::addLine(workspace->song()->document, stored(0).id, std::nullopt));
    EXPECT_EQ(stored(0).lines.size(), 2);
    unchanged();
    // The focused line reaches the model some time after the focus moved, so it is polled.
    // Clicking the other section before that could let the late update take the selection back to
    // the chorus.
    EXPECT_TRUE(fixture.waitFor([&] { return workspace->focusedLineID() == stored(1).lines.at(2).id; }));
    EXPECT_EQ(workspace->activeSectionID(), stored(1).id);
    // The click lands two pixels below the section's top edge, on the section itself and not on a
    // control. It selects the section, while the keyboard stays with the chorus line, as the next
    // unchanged() confirms.
    QTest::mouseClick(section(0), Qt::LeftButton, {}, QPoint(section(0)->width() / 2, 2));
    EXPECT_EQ(workspace->activeSectionID(), stored(0).id);

    // An edit in a second window of the song reaches this page's editor of that line through its text.
    SongWindowRoot* other = fixture.openSong(songID);
    // Both windows must share one model object. That is how a key typed in one page shows up in
    // the other without a reload.
    ASSERT_EQ(other->model(), workspace);
    auto* otherPage = other->findChild<ManuscriptEditorView*>();
    ASSERT_NE(otherPage, nullptr);
    ZoduzeLyricTextView* otherFirst = otherPage->lineView(stored(1).id, stored(1).lines.at(0).id)->textView();
    QTest::keyClicks(otherFirst, QStringLiteral("!"));
    EXPECT_EQ(firstLine->toPlainText(), stored(1).lines.at(0).inlineChordText());
    EXPECT_TRUE(firstLine->toPlainText().contains(u'!'));
    unchanged();
    // The editor's own history is still there.
    QTest::keyClick(caretLine, Qt::Key_Z, Qt::ControlModifier);
    // How many typed letters one undo takes back is up to the editor, so the result is only held
    // between two bounds: the text from before the typing is still whole, and at least one typed
    // letter is gone.
    const QString undone = stored(1).lines.at(2).inlineChordText();
    EXPECT_TRUE(undone.startsWith(QStringLiteral("[Bb]Carry me [F]home")));
    EXPECT_LT(undone.size(), QStringLiteral("[Bb]Carry me [F]home again").size());
}

TEST_F(ManuscriptSectionViewTest, TheDirectiveBlockOpensOntoItsTextVerbatimAndSelectsNoSection)
{
    open();
    PreservedDirectiveView* block = directives();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->disclosure()->text(), u"Preserved ChordPro directives");
    EXPECT_FALSE(block->isExpanded());
    EXPECT_FALSE(block->content()->isVisible());
    // Assistive technology hears a button that discloses, with its state, not a check box.
    QAccessibleInterface* disclosure = QAccessible::queryAccessibleInterface(block->disclosure());
    ASSERT_NE(disclosure, nullptr);
    EXPECT_EQ(disclosure->role(), QAccessible::Button);
    EXPECT_EQ(disclosure->text(QAccessible::Name), u"Preserved ChordPro directives");
    // The state is asked for anew at each check, so the same accessible object reports "collapsed"
    // here and "expanded" after the key press.
    EXPECT_TRUE(disclosure->state().expandable && disclosure->state().collapsed && !disclosure->state().expanded);
    EXPECT_FALSE(disclosure->state().checkable);
    settle();
    saveScreenshot(page.get(), QStringLiteral("collapsed"));

    // The chorus is made active beforehand so that the clicks on the directive block further down
    // have a selection they could disturb.
    workspace->setActiveSectionID(stored(1).id);
    block->disclosure()->setFocus();
    QTest::keyClick(block->disclosure(), Qt::Key_Space);
    EXPECT_TRUE(block->isExpanded());
    EXPECT_TRUE(disclosure->state().expanded && !disclosure->state().collapsed);
    EXPECT_TRUE(block->content()->isVisible());
    EXPECT_EQ(block->content()->text(), u"{comment:  Softly,\tthen   build}");
    EXPECT_TRUE(block->content()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_FALSE(block->content()->textInteractionFlags().testFlag(Qt::TextEditable));
    // Starts at 1 to step over the opening brace and takes the seven letters of "comment".
    block->content()->setSelection(1, 7);
    EXPECT_EQ(block->content()->selectedText(), u"comment");
    QTest::mouseClick(block, Qt::LeftButton, {}, QPoint(block->width() - 4, 4));
    QTest::mouseClick(block->content(), Qt::LeftButton);
    EXPECT_EQ(workspace->activeSectionID(), stored(1).id);
    // An edit elsewhere keeps the block open.
    QTest::keyClicks(editor(0, 0), QStringLiteral("!"));
    EXPECT_TRUE(directives()->isExpanded());
    settle();
    saveScreenshot(page.get(), QStringLiteral("expanded"));
}

TEST_F(ManuscriptSectionViewTest, EveryControlIsReachableByTabAndNamed)
{
    open();
    // An alternate for the chorus's first line, so that its menu shows.
    std::unique_ptr<QMenu>(row(1, 0)->makeContextMenu())
        ->findChild<QAction*>(QStringLiteral("manuscript-line-preserve"))
        ->trigger();
    // The transpose button is the starting point because the next stop after it is the first
    // section's label.
    auto* up = control<QWidget>(page.get(), QStringLiteral("manuscript-transpose-up"));
    up->setFocus();
    QStringList names;
    for (int i = 0; i < 15; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names.append(QApplication::focusWidget()->accessibleName());
    }
    // The fifteen stops are four in the pre-chorus, one for the directive and ten in the chorus.
    // The pre-chorus has no delete stop because its only line hides that button. In the chorus
    // only the first line has an alternates stop, and it comes after the delete button.
    EXPECT_EQ(names,
              (QStringList{"Section label", "Section actions", "Lyric line 1, Lift", "Add lyric line",
                           "Preserved ChordPro directives", "Section label", "Section actions", "Lyric line 1, Chorus",
                           "Delete lyric line 1", "1 preserved alternate line", "Lyric line 2, Chorus",
                           "Delete lyric line 2", "Lyric line 3, Chorus", "Delete lyric line 3", "Add lyric line"}));
    // Back to the alternates menu, to see its focus ring.
    for (int i = 0; i < 5; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // The fifteenth stop was "Add lyric line", and five steps back lead to the tenth.
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), u"1 preserved alternate line");
    settle();
    saveScreenshot(page.get(), QStringLiteral("focus"));
}

// The section's lines in song order, with their chords inline, so that a whole section can be
// compared at once.
QStringList lineTexts(const SongSection& section)
{
    QStringList texts;
    for (const SongLine& line : section.lines) texts.append(line.inlineChordText());
    return texts;
}

TEST_F(ManuscriptSectionViewTest, AVerseIsTypedWithReturnBetweenLines)
{
    open();
    // End goes to the end of the whole lyric line; Return there starts the next line, which takes the caret.
    QWidget* first = editor(1, 1);
    // Only the first keys go to this editor by name. Return hands the focus to the new line's
    // editor, so the typing after it is sent to whichever widget has the focus.
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Home);
    QTest::keyClick(first, Qt::Key_End);
    QTest::keyClick(first, Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Out on the water"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Down to the pier"));
    EXPECT_EQ(lineTexts(stored(1)),
              (QStringList{"Caf\u00e9 lights on the harbour", "Hold the light", "Out on the water", "Down to the pier",
                           "[Bb]Carry me [F]home"}));
    EXPECT_EQ(QApplication::focusWidget(), editor(1, 3));
    EXPECT_EQ(row(1, 3)->numberLabel()->text(), u"04");

    // Inside a line, Return breaks it at the caret; a caret inside a chord token breaks in front of the token.
    struct Case {
        const char* name;
        int caret;
        QString kept;
        QString carried;
    };
    // In "[Bb]Carry me [F]home" the token "[F]" covers positions 13 to 15. A caret at 15 stands
    // between the F and its closing bracket, so the break moves back to 13 and the chord goes
    // whole to the new line. At 8 the caret is in plain text and the break stays where it is.
    const Case cases[] = {
        {"between words", 8, QStringLiteral("[Bb]Carr"), QStringLiteral("y me [F]home")},
        {"inside a token", 15, QStringLiteral("[Bb]Carry me "), QStringLiteral("[F]home")},
        {"at the start", 0, QString(), QStringLiteral("[Bb]Carry me [F]home")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case breaks the section's last line, and the carried part becomes the new last
        // line, which the next case retypes. The count is therefore read again in every turn.
        const qsizetype count = stored(1).lines.size();
        QWidget* last = editor(1, int(count) - 1);
        retype(last, QStringLiteral("[Bb]Carry me [F]home"));
        session->focus(stored(1).lines.last().id, LyricTextSelection{c.caret, 0});
        QTest::keyClick(last, Qt::Key_Return);
        ASSERT_EQ(stored(1).lines.size(), count + 1);
        EXPECT_EQ(stored(1).lines.at(count - 1).inlineChordText(), c.kept);
        EXPECT_EQ(stored(1).lines.last().inlineChordText(), c.carried);
        auto* carried = static_cast<ZoduzeLyricTextView*>(editor(1, int(count)));
        EXPECT_EQ(QApplication::focusWidget(), carried);
        // The caret goes to the start of the carried text, so typing goes on at the point where
        // the line was broken.
        EXPECT_EQ(carried->textCursor().position(), 0);
        EXPECT_EQ(row(1, int(count) - 1)->lineView()->text(), c.kept) << "the editor shows what stayed";
    }
}

TEST_F(ManuscriptSectionViewTest, EndAndHomeGoToTheEndsOfALyricLineThatWrapsOverRows)
{
    const QString latin = QStringLiteral(
        "[G]Every road I walked was paved with the promises we made beneath the harbour lights when the tide "
        "came in and the [D]gulls were calling out our names");
    const QString arabic = QStringLiteral(
        "[Am]\u0639\u0644\u0649 \u0627\u0644\u0634\u0627\u0637\u0626 \u0646\u0645\u0634\u064a \u0645\u0639\u064b\u0627 "
        "\u062a\u062d\u062a \u0623\u0636\u0648\u0627\u0621 \u0627\u0644\u0645\u064a\u0646\u0627\u0621 \u062d\u062a\u0649 "
        "\u064a\u0639\u0648\u062f \u0627\u0644\u0645\u062f \u0648\u062a\u0646\u0627\u062f\u064a \u0627\u0644\u0646\u0648\u0627\u0631\u0633 "
        "\u0623\u0633\u0645\u0627\u0621\u0646\u0627 \u0641\u064a \u0627\u0644\u0644\u064a\u0644 \u0627\u0644\u0637\u0648\u064a\u0644 "
        "\u0648\u0646\u062d\u0646 \u0646\u063a\u0646\u064a \u0644\u0644\u0628\u062d\u0631 \u0648\u0644\u0644\u0631\u064a\u062d");
    open(SongRole::owner, QStringLiteral("{start_of_verse: Verse 1}\n%1\n%2\n{end_of_verse}\n").arg(latin, arabic));
    settle();
    struct Case {
        const char* name;
        int line;
        QString text;
    };
    const Case cases[] = {{"left to right", 0, latin}, {"right to left", 1, arabic}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* text = static_cast<ZoduzeLyricTextView*>(editor(0, c.line));
        // The caret just after the chord, on the line's first row.
        ASSERT_TRUE(session->focus(stored(0).lines.at(c.line).id, LyricTextSelection{4, 0}));
        ASSERT_EQ(QApplication::focusWidget(), text);
        const QTextLayout* rows = text->document()->firstBlock().layout();
        // Without a second row, the end of the row and the end of the line would be the same
        // place, and the checks on End and Home would prove nothing.
        ASSERT_GE(rows->lineCount(), 2) << "the line wraps at the page's width";
        ASSERT_EQ(rows->lineForTextPosition(text->textCursor().position()).lineNumber(), 0);

        // From inside the first row, End goes past every row to the end of the lyric line.
        QTest::keyClick(text, Qt::Key_End);
        // A text editor's End normally stops at the end of the visual row. Here it has to reach
        // the end of the stored line, which is the full length of the text including its chord
        // tokens.
        EXPECT_EQ(text->textCursor().position(), c.text.size());
        QTest::keyClicks(text, QStringLiteral("!"));
        EXPECT_EQ(stored(0).lines.at(c.line).inlineChordText(), c.text + u'!');

        // From the last row, Home goes back to the start of the lyric line; Shift+End then takes all of it.
        EXPECT_GT(rows->lineForTextPosition(text->textCursor().position()).lineNumber(), 0);
        QTest::keyClick(text, Qt::Key_Home);
        EXPECT_EQ(text->textCursor().position(), 0);
        QTest::keyClick(text, Qt::Key_End, Qt::ShiftModifier);
        EXPECT_EQ(text->textCursor().selectedText(), c.text + u'!');
    }
}

TEST_F(ManuscriptSectionViewTest, AddLyricLineHandsTheCaretToTheNewLine)
{
    open();
    // Pressed by keyboard, as a person reaches it by Tab.
    ManuscriptSectionButton* add = section(0)->addLineButton();
    add->setFocus(Qt::TabFocusReason);
    // Space presses the button. If the focus then stayed on it, each blank in the text typed next
    // would press it again and add another line, so the text with its blanks also proves that the
    // caret moved on.
    QTest::keyClick(add, Qt::Key_Space);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A new line with spaces"));
    EXPECT_EQ(lineTexts(stored(0)), (QStringList{"Salt on the window tonight", "A new line with spaces"}));
    EXPECT_EQ(QApplication::focusWidget(), editor(0, 1));
}

TEST_F(ManuscriptSectionViewTest, APaintedLineBecomesItsEditorWhereTheWriterClicks)
{
    open();
    // Stops at the line view and does not use editor(), which would make the editor that this test
    // expects to be missing.
    LyricLineTextView* line = row(1, 1)->lineView();
    ASSERT_FALSE(line->hasEditor()) << "a line nobody reached is only painted";
    EXPECT_EQ(line->focusStop()->accessibleName(), u"Lyric line 2, Chorus");
    // A click after "Hold " puts the caret there, in the editor now in the painted line's place.
    QWidget* face = line->focusStop();
    const QFont font = StudioTypography::manuscript(22, QFont::Normal);
    // Four pixels past the drawn width of "Hold ", which is five characters, so the caret is
    // expected at 5. This holds only while the font measured here is the one the line is painted
    // in.
    const int x = face->width() > 0 ? QFontMetrics(font).horizontalAdvance(QStringLiteral("Hold ")) + 4 : 0;
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(x, face->height() / 2));
    ASSERT_TRUE(line->hasEditor());
    ZoduzeLyricTextView* text = line->textView();
    EXPECT_EQ(QApplication::focusWidget(), text);
    EXPECT_EQ(text->textCursor().position(), 5);
    QTest::keyClicks(text, QStringLiteral("on to "));
    EXPECT_EQ(stored(1).lines.at(1).inlineChordText(), u"Hold on to the light");
    EXPECT_TRUE(
        fixture.waitFor([&] { return session->context() && session->context()->lineID == stored(1).lines.at(1).id; }));
}

TEST_F(ManuscriptSectionViewTest, ThePageFollowsTheCaretFromLineToLine)
{
    QString text = QStringLiteral("{start_of_verse: Verse 1}\n");
    for (int i = 1; i <= 40; ++i) text += QStringLiteral("Line %1 of the long verse\n").arg(i);
    text += QStringLiteral("{end_of_verse}\n");
    open(SongRole::owner, text);
    // Hands the session the order of the song's lines before the caret is sent from one line to
    // the next.
    session->updateLineOrder(workspace->song()->document);
    page->resize(900, 500);
    settle();
    // True only if the editor lies whole inside the visible part of the page; a line cut by the
    // edge does not count.
    const auto shows = [&](int line) {
        QWidget* shown = editor(0, line);
        const QRect inPage(shown->mapTo(page->viewport(), QPoint()), shown->size());
        return page->viewport()->rect().contains(inPage);
    };
    editor(0, 2)->setFocus();
    auto* third = static_cast<ZoduzeLyricTextView*>(editor(0, 2));
    QTextCursor caret = third->textCursor();
    caret.setPosition(5);
    third->setTextCursor(caret);
    QTest::keyClick(third, Qt::Key_Down, Qt::AltModifier);
    for (int i = 3; i < 39; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor(0, 39));
    EXPECT_TRUE(shows(39)) << "the fortieth line is scrolled into view";
    EXPECT_FALSE(shows(2));

    // A command without a place (a rhyme-pattern row, "Next line") keeps the caret where it was in that line.
    EXPECT_TRUE(session->focus(stored(0).lines.at(2).id, std::nullopt));
    EXPECT_TRUE(shows(2));
    // The caret was set to 5 in this line before it left, and a focus request without a selection
    // finds it there again.
    EXPECT_EQ(third->textCursor().position(), 5);
}

TEST_F(ManuscriptSectionViewTest, AWrappedLineShowsWholeAtEveryWidth)
{
    const QString longLine = QStringLiteral(
        "[G]Every road I walked was paved with the promises we made beneath the harbour lights when the tide "
        "came in and the [D]gulls were calling out our names");
    const QString cjk = QStringLiteral(
        "\u6d77\u306e\u706f\u308a\u304c\u7a93\u3092\u7167\u3089\u3059\u591c\u3001\u79c1\u305f\u3061\u306f"
        "\u9060\u3044\u6e2f\u3067\u3001\u540d\u524d\u3092\u547c\u3076\u58f0\u3092\u805e\u3044\u305f\u3002"
        "\u6ce2\u306e\u97f3\u3068\u98a8\u306e\u6b4c\u304c\u3001\u3044\u3064\u307e\u3067\u3082\u6b8b\u308b");
    open(SongRole::owner,
         QStringLiteral("{start_of_verse: Verse 1}\n%1\nShort line\n%2\nLast\n{end_of_verse}\n").arg(longLine, cjk));
    // Painted first, as the page opens; then with every line's editor made, as the writer reaches them.
    for (const bool edited : {false, true}) {
        // Editors stay once they are made, so the painted pass has to run first and this step is
        // needed only once, ahead of all the widths.
        if (edited) {
            for (int line = 0; line < 4; ++line) editor(0, line);
        }
        // The widths go down and up in turn, so a row has to give height back as well as gain it.
        // A height kept from an earlier width would show here.
        for (const int width : {900, 620, 1100, 520}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(width).arg(edited ? "edited" : "painted").toStdString());
            page->resize(width, 700);
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
            for (int line = 0; line < 4; ++line) {
                LyricLineTextView* shown = row(0, line)->lineView();
                ASSERT_EQ(shown->hasEditor(), edited);
                if (edited) {
                    ZoduzeLyricTextView* text = shown->textView();
                    // The document's height is fractional. Rounding it up makes sure that the last
                    // row is not cut by part of a pixel.
                    EXPECT_GE(text->viewport()->height(), int(std::ceil(text->document()->size().height())))
                        << "line " << line << " shows every row";
                    // If the text were wrapped to a width other than the visible one, the height
                    // checked above would belong to a different number of rows.
                    EXPECT_EQ(text->document()->textWidth(), text->viewport()->width());
                } else {
                    auto* face = qobject_cast<LyricLineFace*>(shown->focusStop());
                    ASSERT_NE(face, nullptr);
                    EXPECT_GE(face->height(), face->heightAtWidth(face->width())) << "line " << line;
                }
                // No row covers the next one, and no row cuts its line.
                QWidget* outer = row(0, line);
                const QRect bounds(outer->mapTo(page->widget(), QPoint()), outer->size());
                const QRect lineBounds(shown->mapTo(page->widget(), QPoint()), shown->size());
                EXPECT_TRUE(bounds.contains(lineBounds)) << "line " << line << " is cut by its row";
                if (line < 3) {
                    // The bottom of a QRect is its last pixel row, so a row at 100 that is 40 high
                    // ends at 139, and a neighbour starting at 140 touches it without overlapping.
                    EXPECT_LE(bounds.bottom(), row(0, line + 1)->mapTo(page->widget(), QPoint()).y());
                }
            }
            EXPECT_GT(row(0, 0)->height(), 2 * row(0, 1)->height() - 20) << "the long line wraps";
            saveScreenshot(page.get(), QStringLiteral("wrapped-%1-%2").arg(width).arg(edited ? "edited" : "painted"));
        }
    }
}

// The contrast a person sees: the darkest pixel of the control as drawn on the page against the page's ivory.
double drawnContrast(QWidget* page, QWidget* control)
{
    // Grabs the control's area from the page and not the control alone, so the background behind
    // its letters is in the picture. The loops use the image's own size, which can be larger than
    // the control's on a display with scaled pixels.
    const QImage drawn = page->grab(QRect(control->mapTo(page, QPoint()), control->size())).toImage();
    double darkest = 1;
    QColor ink;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            if (luminance(pixel) < darkest) {
                darkest = luminance(pixel);
                ink = pixel;
            }
        }
    }
    // Thin strokes are blended with the background, so the drawn ink can be paler than its palette
    // colour, and that is why pixels are measured. A control that drew nothing would leave the
    // ivory itself as its darkest colour, a ratio of 1 that fails any limit used below.
    return contrastRatio(ink, StudioPalette::manuscriptIvory());
}

TEST_F(ManuscriptSectionViewTest, TheRowsSmallTextAndIconsReadOnTheIvory)
{
    open();
    // No key either, so that every field of the header shows its placeholder.
    ZoduzeSongDocumentV1 keyless = workspace->song()->document;
    keyless.properties.key.reset();
    workspace->updateDocument(keyless);
    settle();
    // The sheet is the page's whole content and not just the part in view, so a control need not
    // be scrolled into sight to be measured.
    QWidget* sheet = page->widget();
    ManuscriptSectionLineRow* chorus = row(1, 0);
    ManuscriptSectionLineRow* chorded = row(1, 2);
    struct Case {
        const char* name;
        QWidget* control;
        double least;
    };
    // 4.5 and 3.0 are the usual WCAG AA minimum contrasts for normal text and for icons. A new
    // case has to name a control that is visible and lies inside the sheet.
    const Case cases[] = {
        {"line number", chorus->numberLabel(), 4.5},
        {"syllable count", chorus->syllableBadgeLabel(), 4.5},
        {"rhyme letter", chorus->rhymeLabel(), 4.5},
        {"no rhyme", chorded->rhymeLabel(), 4.5},
        {"delete icon", chorus->deleteButton(), 3.0},
        {"key placeholder", control<QLineEdit>(page.get(), QStringLiteral("manuscript-key")), 4.5},
        {"capo placeholder", control<QLineEdit>(page.get(), QStringLiteral("manuscript-capo")), 4.5},
        {"tempo placeholder", control<QLineEdit>(page.get(), QStringLiteral("manuscript-tempo")), 4.5},
        {"time placeholder", control<QLineEdit>(page.get(), QStringLiteral("manuscript-time")), 4.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.control->isVisible());
        if (auto* field = qobject_cast<QLineEdit*>(c.control)) {
            // A value in the field would be measured in place of the placeholder, so the field has
            // to be empty for the result to mean anything.
            ASSERT_EQ(field->text(), QString()) << "the field shows its placeholder";
        }
        EXPECT_GE(drawnContrast(sheet, c.control), c.least);
    }
}

TEST_F(ManuscriptSectionViewTest, ALongSectionWithALongLabelLaysOutWithoutClipping)
{
    QString text = QStringLiteral("{key: Bb}\n{start_of_verse: A very long section label that runs on and on}\n");
    for (int i = 1; i <= 100; ++i) text += QStringLiteral("[Bb]Line %1 of the long verse\n").arg(i);
    text += QStringLiteral("{end_of_verse}\n");
    open(SongRole::owner, text);
    ManuscriptSectionView* verse = section(0);
    // A field at least as wide as its size hint shows that the other controls in the section's
    // header do not squeeze the long label.
    EXPECT_GE(verse->labelField()->width(), verse->labelField()->sizeHint().width());
    ManuscriptSectionLineRow* last = row(0, 99);
    EXPECT_EQ(last->numberLabel()->text(), u"100");
    // The number column has to hold three digits, so the width inside the label is compared with
    // the drawn width of "100".
    EXPECT_GE(last->numberLabel()->contentsRect().width(),
              last->numberLabel()->fontMetrics().horizontalAdvance(QStringLiteral("100")));
    // The layout is settled before the scroll bar is read, because its maximum follows the page's
    // height and an older value would stop short of the hundredth line.
    settle();
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    saveScreenshot(page.get(), QStringLiteral("hundredth-line"));
}

}  // namespace
}  // namespace zoduze::testing
