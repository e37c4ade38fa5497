/*
 * Drives the manuscript page as a writer would, with typed text, clicks, Tab and scrolling, and
 * checks each step against both the song model behind it and the widgets in front. A test builds a
 * song from ChordPro text, and open() stores it, waits for its workspace model to load and shows
 * the page over that model. Edits then go from a field into the model, and the tests read them
 * back from the model's document. Nothing on the page can be looked up until open() has run, and
 * the focus checks rely on the active window it leaves.
 */
#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Song/SongTitle.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/ManuscriptTransposeButton.h"
#include "Views/Workspace/internal/ManuscriptTitleField.h"
#include "common/DarkAppearance.h"
#include "common/ModelIdle.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/TitleCases.h"
#include "common/ViewTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zoduze::testing {
namespace {

// Two sections, with chords in the verse alone. The key and the three chords D, G and A move
// together when transposed, so one semitone down has to give C#, F# and G#.
const QString inD = QStringLiteral(
    "{key: D}\n{start_of_verse: Verse 1}\n[D]Salt on the [G]window, [A]tide\n{end_of_verse}\n"
    "{start_of_chorus}\nHold the light\n{end_of_chorus}\n");

// Walks sections, lines and segments in document order and skips segments without a chord, so the
// list shows both the names and the order. For inD it gives D, G, A.
QStringList chords(const SongRecord& song)
{
    QStringList found;
    for (const SongSection& section : song.document.sections())
        for (const SongLine& line : section.lines)
            for (const SongSegment& segment : line.segments)
                if (segment.chord) found.append(*segment.chord);
    return found;
}

class ManuscriptEditorViewTest : public testing::DarkAppearanceTest {
protected:
    void TearDown() override
    {
        // Reduced motion is a static setting that outlives a test. The scrolling test turns it on,
        // so it is put back here, or later tests in the same process would run without the
        // animation.
        StudioAccessibility::setReduceMotion(false);
        DarkAppearanceTest::TearDown();
    }

    // The song's page over its real workspace model, shown, active and loaded.
    void open(SongRecord song, SongRole role = SongRole::owner)
    {
        // The role decides where the song is stored, so it is set before either kind of save. The
        // function returns void because the ASSERT macros inside it need that.
        song.currentRole = role;
        if (role == SongRole::owner) {
            // The song has to be stored before the workspace model is asked for by id below, since
            // the model loads it from there. For a shared song, waitForFinished() holds this step
            // until the catalogue save is done.
            fixture.writeSongPackage(song);
        } else {
            // A song shared with this writer lives in the catalogue only; a package on disk is always theirs.
            TestAccess::repository(fixture.loadedAppModel())->saveSong(song, false).waitForFinished();
        }
        workspace = fixture.workspaceModel(song.id);
        // Loading is asynchronous. Waiting for both a song and the end of loading lets the tests
        // dereference workspace->song() without checking it again.
        ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        session = std::make_unique<LyricEditingSession>(song.id);
        view = std::make_unique<ManuscriptEditorView>(*workspace, *session);
        view->resize(900, 640);
        view->show();
        // Focus moves between fields take effect in an active window. Many checks depend on a
        // field gaining or losing focus, so the page has to be active before a test goes on.
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    SongRecord chordProSong(const QString& title, const QString& text)
    {
        // makeSong() supplies the id and title, and the parsed document then replaces the one it
        // came with. Nothing is stored yet, so a test can still change the song before passing it
        // to open().
        SongRecord song = fixture.makeSong(title);
        song.document = ChordPro::parse(text).document;
        return song;
    }

    QLineEdit* field(const char* name) const { return control<QLineEdit>(view.get(), QString::fromLatin1(name)); }

    // Replaces the field's whole text in one edit, as a paste over a selection does, with the field focused.
    static void replaceText(QLineEdit* field, const QString& text)
    {
        // Focus comes first because a focused field keeps its text as typed, which several tests
        // check. With everything selected, insert() swaps old text for new in one step, so the
        // rule behind the field reads the final text and not a half-typed one. An empty text
        // deletes the selection instead.
        field->setFocus();
        field->selectAll();
        if (text.isEmpty()) {
            field->del();
        } else {
            field->insert(text);
        }
    }

    // Goes through the model on each call, so it gives the properties as they stand after the
    // latest edit. It needs a loaded song, which open() waits for.
    const SongProperties& properties() const { return workspace->song()->document.properties; }

    // The order of these members matters: they are destroyed from last to first. The view holds
    // references to the workspace and the session, so it has to go before both, and the fixture
    // goes last.
    StudioTestFixture fixture;
    std::shared_ptr<SongWorkspaceModel> workspace;
    std::unique_ptr<LyricEditingSession> session;
    std::unique_ptr<ManuscriptEditorView> view;
};

// The rows share one open page and run in order, each starting from a value of its own. Four
// readers turn the optional properties into text, with "absent" for an unset one, so that a single
// table can cover text and numbers alike.
TEST_F(ManuscriptEditorViewTest, EachHeaderFieldStoresWhatItsRuleReadsFromTheText)
{
    open(chordProSong(QStringLiteral("Harbour Lights"), inD));
    using Read = std::function<QString(const SongProperties&)>;
    const Read key = [](const SongProperties& p) { return p.key.value_or(QStringLiteral("absent")); };
    const Read capo = [](const SongProperties& p) {
        return p.capo ? QString::number(*p.capo) : QStringLiteral("absent");
    };
    const Read tempo = [](const SongProperties& p) {
        return p.tempoBPM ? QString::number(*p.tempoBPM) : QStringLiteral("absent");
    };
    const Read time = [](const SongProperties& p) { return p.timeSignature.value_or(QStringLiteral("absent")); };
    struct Row {
        const char* field;
        Read read;
        QString typed;
        QString stored;
    };
    // The key is trimmed, while a time signature is kept exactly, leading space included. A capo
    // is a whole number held to 0 to 24: 30 gives 24, but 2.5 and " 3" give nothing, and neither
    // does 9223372036854775808, one more than a signed 64-bit integer holds. A tempo is held to 1
    // to 400 and may be written in any floating-point form, so 0x1p6 is 1 times 2 to the 6th, or
    // 64. There nan falls to 1 and inf to 400, while a decimal comma or an outer space leaves it
    // absent.
    const QList<Row> rows{
        {"manuscript-key", key, QStringLiteral(" F#m "), QStringLiteral("F#m")},
        {"manuscript-key", key, QStringLiteral("   "), QStringLiteral("absent")},
        {"manuscript-capo", capo, QStringLiteral("30"), QStringLiteral("24")},
        {"manuscript-capo", capo, QStringLiteral("-3"), QStringLiteral("0")},
        {"manuscript-capo", capo, QStringLiteral("+5"), QStringLiteral("5")},
        {"manuscript-capo", capo, QStringLiteral("2.5"), QStringLiteral("absent")},
        {"manuscript-capo", capo, QStringLiteral(" 3"), QStringLiteral("absent")},
        {"manuscript-capo", capo, QStringLiteral("three"), QStringLiteral("absent")},
        {"manuscript-capo", capo, QString(), QStringLiteral("absent")},
        {"manuscript-capo", capo, QStringLiteral("9223372036854775808"), QStringLiteral("absent")},
        {"manuscript-tempo", tempo, QStringLiteral("1000"), QStringLiteral("400")},
        {"manuscript-tempo", tempo, QStringLiteral("0"), QStringLiteral("1")},
        {"manuscript-tempo", tempo, QStringLiteral("nan"), QStringLiteral("1")},
        {"manuscript-tempo", tempo, QStringLiteral("inf"), QStringLiteral("400")},
        {"manuscript-tempo", tempo, QStringLiteral("-inf"), QStringLiteral("1")},
        {"manuscript-tempo", tempo, QStringLiteral("1e2"), QStringLiteral("100")},
        {"manuscript-tempo", tempo, QStringLiteral("0x1p6"), QStringLiteral("64")},
        {"manuscript-tempo", tempo, QStringLiteral("92.5"), QStringLiteral("92.5")},
        {"manuscript-tempo", tempo, QStringLiteral("92,5"), QStringLiteral("absent")},
        {"manuscript-tempo", tempo, QStringLiteral(" 92"), QStringLiteral("absent")},
        {"manuscript-tempo", tempo, QStringLiteral("92 "), QStringLiteral("absent")},
        {"manuscript-tempo", tempo, QString(), QStringLiteral("absent")},
        {"manuscript-time", time, QStringLiteral(" 6/8"), QStringLiteral(" 6/8")},
        {"manuscript-time", time, QString(), QStringLiteral("absent")},
    };
    for (const Row& row : rows) {
        // The typed text stands in quotes in the trace because some rows differ just by a space
        // before or after the number.
        SCOPED_TRACE(row.field + (": \"" + row.typed + u'"').toStdString());
        // Start from a stored value, so that "absent" is a change.
        replaceText(field(row.field), QStringLiteral("7"));
        replaceText(field(row.field), row.typed);
        EXPECT_EQ(row.read(properties()), row.stored);
        // The focused field keeps the text as typed; once editing ends it shows what was stored.
        EXPECT_EQ(field(row.field)->text(), row.typed);
        // Moving the focus away ends the editing, and the field then rewrites itself from the
        // model. After " F#m " it shows "F#m", and after "three" in the capo field it is empty.
        field("manuscript-title")->setFocus();
        // An absent value shows as an empty field. The tempo is shown as a whole number though its
        // fraction stays stored, and llround() takes halves away from zero, so 92.5 reads 93.
        const QString shown = row.stored == u"absent"         ? QString()
            : row.field == QByteArrayView("manuscript-tempo") ? QString::number(std::llround(row.stored.toDouble()))
                                                              : row.stored;
        EXPECT_EQ(field(row.field)->text(), shown);
    }
    // The last tempo row typed nothing, so the tempo is unset at this point. The rounding is then
    // checked once more against a written-out 93, apart from the formula used in the loop.
    EXPECT_EQ(workspace->song()->document.properties.tempoBPM, std::nullopt);
    replaceText(field("manuscript-tempo"), QStringLiteral("92.5"));
    field("manuscript-key")->setFocus();
    EXPECT_EQ(field("manuscript-tempo")->text(), u"93");
}

TEST_F(ManuscriptEditorViewTest, TheTitleFieldKeepsWhatIsTypedWhileTheModelFitsTheStoredTitle)
{
    open(chordProSong(QStringLiteral("Harbour Lights"), inD));
    QLineEdit* title = field("manuscript-title");

    // The model and the field part ways here on purpose: the model needs a title and stores the
    // untitled name, while the field stays empty so that the next key starts a fresh title.
    replaceText(title, QString());
    EXPECT_EQ(workspace->song()->title, u"Untitled song");
    EXPECT_EQ(title->text(), QString());
    // Retyping into the cleared field stores what was typed, not the placeholder title with it.
    QTest::keyClicks(title, QStringLiteral("X"));
    EXPECT_EQ(workspace->song()->title, u"X");
    EXPECT_EQ(title->text(), u"X");

    // A title of spaces alone is no title either, while the field keeps the spaces being typed.
    replaceText(title, QStringLiteral("   "));
    EXPECT_EQ(workspace->song()->title, u"Untitled song");
    EXPECT_EQ(title->text(), u"   ");

    // The stored title is cut to 180 characters, so 200 typed letters lose the last 20. Once the
    // focus leaves, the field takes over the cut title.
    replaceText(title, QString(200, u'a'));
    EXPECT_EQ(workspace->song()->title, QString(180, u'a'));
    field("manuscript-key")->setFocus();
    EXPECT_EQ(title->text(), QString(180, u'a'));

    QString accented;
    // Each round adds two code points, a plain e and a combining acute accent, which makes 360 in
    // all. At most 90 such pairs fit into 180 code points.
    for (int i = 0; i < 180; ++i) accented += QStringLiteral("e\u0301");
    replaceText(title, accented);
    const QString stored = workspace->song()->title;
    // toUcs4() counts code points, the unit of this limit. The start of the title is checked too,
    // to show that the first letter kept its separate accent and was not merged into a single
    // character.
    EXPECT_LE(stored.toUcs4().size(), 180);
    EXPECT_TRUE(stored.startsWith(QStringLiteral("e\u0301")));
    // Saving runs in the background, so the test waits for the saved state to show that the
    // shortened title also reaches storage.
    EXPECT_TRUE(fixture.waitFor([&] { return workspace->saveState().kind == LocalSaveState::Kind::saved; }));

    replaceText(field("manuscript-tempo"), QStringLiteral("120"));
    replaceText(field("manuscript-capo"), QStringLiteral("2"));
    replaceText(field("manuscript-time"), QStringLiteral("4/4"));
    replaceText(title, QStringLiteral("Harbour Lights"));
    field("manuscript-key")->setFocus();
    saveScreenshot(view.get(), QStringLiteral("header"));
}

TEST_F(ManuscriptEditorViewTest, TransposingMovesTheKeyAndEveryChordAndBack)
{
    open(chordProSong(QStringLiteral("Harbour Lights"), inD));
    auto* down = control<ManuscriptTransposeButton>(view.get(), QStringLiteral("manuscript-transpose-down"));
    auto* up = control<ManuscriptTransposeButton>(view.get(), QStringLiteral("manuscript-transpose-up"));
    // The label uses the real minus sign, U+2212, and not a hyphen. The accessible names spell the
    // action out, since "−1" says little when read aloud.
    EXPECT_EQ(down->text(), u"\u22121");
    EXPECT_EQ(down->accessibleName(), u"Transpose down one semitone");
    EXPECT_EQ(up->accessibleName(), u"Transpose up one semitone");
    EXPECT_GE(down->sizeHint().width(), ManuscriptTransposeButton::minimumWidth);
    EXPECT_EQ(down->sizeHint().height(), ManuscriptTransposeButton::height);

    // One semitone down turns D, G and A into C#, F# and G#, and the key goes with them. The key
    // field does not have the focus, so it follows the model at once.
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(properties().key, u"C#");
    EXPECT_EQ(chords(*workspace->song()), (QStringList{"C#", "F#", "G#"}));
    EXPECT_EQ(field("manuscript-key")->text(), u"C#");
    // The keyboard reaches the button and presses it as the mouse does.
    up->setFocus();
    QTest::keyClick(up, Qt::Key_Space);
    // The way back has to restore the first spelling exactly, so a song moved down and up again
    // ends with the chords it began with.
    EXPECT_EQ(properties().key, u"D");
    EXPECT_EQ(chords(*workspace->song()), (QStringList{"D", "G", "A"}));
}

TEST_F(ManuscriptEditorViewTest, TheViewerRoleDisablesEveryFieldAndButtonAndChangesNothing)
{
    SongRecord song = chordProSong(QStringLiteral("Harbour Lights"), inD);
    // Capo and tempo are given values so that the comparison below covers filled properties as
    // well as the key.
    song.document.properties.capo = 3;
    song.document.properties.tempoBPM = 92;
    open(song, SongRole::viewer);
    // The rest of the test means something only if the role really took away editing, so it stops
    // here otherwise.
    ASSERT_FALSE(workspace->canEdit());
    // A full copy, taken before the attempts to edit, lets one comparison at the end catch a
    // change anywhere in the document.
    const ZoduzeSongDocumentV1 before = workspace->song()->document;
    for (const char* name : {"manuscript-title", "manuscript-key", "manuscript-capo", "manuscript-tempo",
                             "manuscript-time", "manuscript-transpose-down", "manuscript-transpose-up"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(control<QWidget>(view.get(), QString::fromLatin1(name))->isEnabled());
    }
    // insert() is a direct call and does not go through the keyboard, so being disabled does not
    // by itself stop it. The model must still refuse the change and the field must end up showing
    // D.
    field("manuscript-key")->insert(QStringLiteral("E"));
    QTest::mouseClick(control<ManuscriptTransposeButton>(view.get(), QStringLiteral("manuscript-transpose-up")),
                      Qt::LeftButton);
    EXPECT_EQ(workspace->song()->document, before);
    EXPECT_EQ(workspace->song()->title, u"Harbour Lights");
    EXPECT_EQ(field("manuscript-key")->text(), u"D");
    saveScreenshot(view.get(), QStringLiteral("viewer"));
}

TEST_F(ManuscriptEditorViewTest, BlocksKeepTheirViewsByIdAndSelectingASectionScrollsItToTheTop)
{
    QString text;
    // Six verses of four lines each make the page taller than its 640 pixels, so there is
    // something to scroll.
    for (int i = 1; i <= 6; ++i)
        text += QStringLiteral("{start_of_verse: Verse %1}\nOne\nTwo\nThree\nFour\n{end_of_verse}\n").arg(i);
    SongRecord song = chordProSong(QStringLiteral("Long Song"), text);
    // The ids are taken before the song is stored. They still find the blocks later because saving
    // and loading keep them.
    const QList<SongSection> sections = song.document.sections();
    open(song);
    // A section already selected when the page first shows is not scrolled to.
    QScrollBar* bar = view->verticalScrollBar();
    // The scroll range is zero until the blocks are laid out. Reading the value earlier would give
    // 0 whether or not the page had tried to scroll.
    ASSERT_TRUE(fixture.waitFor([&] { return bar->maximum() > 0; }));
    EXPECT_EQ(bar->value(), 0);

    QWidget* third = view->blockView(sections[2].id);
    QWidget* fourth = view->blockView(sections[3].id);
    ASSERT_NE(third, nullptr);
    workspace->setActiveSectionID(sections[2].id);
    // The position is measured in the content widget and not in the viewport, so it stays the same
    // while the page scrolls and can be compared directly with the scroll bar's value.
    const int thirdTop = third->mapTo(view->widget(), QPoint()).y();
    EXPECT_TRUE(fixture.waitFor([&] { return bar->value() == thirdTop; }));
    // Without reduced motion the scroll takes time and has to be waited for. With it the bar jumps
    // at once, so the checks from here on read it straight after the selection.
    StudioAccessibility::setReduceMotion(true);
    workspace->setActiveSectionID(sections[1].id);
    EXPECT_EQ(bar->value(), view->blockView(sections[1].id)->mapTo(view->widget(), QPoint()).y());
    // The last section lies lower than the page can scroll: the scroll stops at the end.
    workspace->setActiveSectionID(sections.last().id);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Clearing the selection has no section to go to, so the page stays where it was.
    workspace->setActiveSectionID(std::nullopt);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Moving and removing blocks keeps the views of the blocks that stay.
    ZoduzeSongDocumentV1 document = workspace->song()->document;
    // Starting from verses 1 2 3 4 5 6, the swap gives 1 2 4 3 5 6 and the removal 2 4 3 5 6.
    // Verse 4 now stands before verse 3, and verse 1 has no view left.
    document.blocks.swapItemsAt(2, 3);
    document.blocks.removeAt(0);
    workspace->updateDocument(document);
    // Comparing pointers shows that the same widgets were moved and not rebuilt, which would lose
    // the focus and cursor inside them.
    EXPECT_EQ(view->blockView(sections[2].id), third);
    EXPECT_EQ(view->blockView(sections[3].id), fourth);
    EXPECT_EQ(view->blockView(sections[0].id), nullptr);
    const auto* layout = view->findChild<QWidget*>(QStringLiteral("manuscript-blocks"))->layout();
    EXPECT_LT(layout->indexOf(fourth), layout->indexOf(third));
}

TEST_F(ManuscriptEditorViewTest, TheTransposeButtonsStayWholeBesideOrUnderTheFields)
{
    open(chordProSong(QStringLiteral("Harbour Lights"), inD));
    QWidget* time = field("manuscript-time");
    // The wide page has room for the buttons beside the fields, and the narrow one makes them
    // wrap. The narrow width comes last, so it is the one in the screenshot.
    for (const int width : {1100, 520}) {
        SCOPED_TRACE(width);
        view->resize(width, 640);
        // Laying out one widget can post a layout request for another around it. A few rounds let
        // these settle without waiting on the event loop.
        for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect page = view->viewport()->rect();
        // Both the time field and the buttons are mapped to the viewport, because rectangles from
        // different parents could not be compared.
        const QRect timeAt(time->mapTo(view->viewport(), QPoint()), time->size());
        for (const char* name : {"manuscript-transpose-down", "manuscript-transpose-up"}) {
            auto* button = control<ManuscriptTransposeButton>(view.get(), QString::fromLatin1(name));
            const QRect at(button->mapTo(view->viewport(), QPoint()), button->size());
            EXPECT_TRUE(page.contains(at)) << name << " is cut";
            EXPECT_FALSE(at.intersects(timeAt)) << name << " covers the time field";
            EXPECT_GE(button->width(), button->sizeHint().width()) << name << " is squeezed";
        }
    }
    saveScreenshot(view.get(), QStringLiteral("narrow"));
}

TEST_F(ManuscriptEditorViewTest, ALineTypedCharacterByCharacterStandsAsTypedAfterEachModelRoundTrip)
{
    open(chordProSong(QStringLiteral("Harbour Lights"), inD));
    // The section and the line id are copied, since every key typed below changes the document in
    // the model.
    const SongSection section = workspace->song()->document.sections().first();
    const QUuid lineID = section.lines.first().id;
    LyricLineTextView* line = view->lineView(section.id, lineID);
    ASSERT_NE(line, nullptr);
    // Looks the line up by id in the model's current document. If an edit replaced the line by one
    // with a new id, the result is "missing" and the comparison fails.
    const auto storedLine = [&] {
        for (const SongSection& s : workspace->song()->document.sections())
            for (const SongLine& l : s.lines)
                if (l.id == lineID) return l.inlineChordText();
        return QStringLiteral("missing");
    };
    // These texts are ones that a round trip through parsed chords could easily rewrite: an
    // unclosed or empty bracket, a stray closing one, two spaces in a row, and finally an ordinary
    // line with two chords.
    for (const QString& sample : {QStringLiteral("[C"), QStringLiteral("[]"), QStringLiteral("]"),
                                  QStringLiteral("[C]]"), QStringLiteral("a  b"), QStringLiteral("[G]hold [D/F#]on")}) {
        SCOPED_TRACE(sample.toStdString());
        line->textView()->setFocus();
        line->textView()->selectAll();
        QTest::keyClick(line->textView(), Qt::Key_Delete);
        QString typed;
        for (const QChar c : sample) {
            QTest::keyClicks(line->textView(), QString(c));
            typed += c;
            // Checked after each key, because a rewrite in the middle could be hidden by the final
            // text. The cursor is checked as well: text set anew would move it, and the next
            // letter would land in the wrong place.
            ASSERT_EQ(line->text(), typed);
            ASSERT_EQ(line->textView()->textCursor().position(), typed.size());
        }
        // The line editor is the same one throughout, and the model holds the text.
        EXPECT_EQ(view->lineView(section.id, lineID), line);
        EXPECT_EQ(storedLine(), sample);
    }
}

// The title on the page shows by the title rule as the toolbar does: an override that the stored title holds
// does not turn its letters round here either, and a title with nothing visible leaves the field to its
// placeholder. Editing it stores what the field shows with the edit.
TEST_F(ManuscriptEditorViewTest, TheTitleShowsEveryStoredTitleByTheTitleRule)
{
    open(chordProSong(QStringLiteral("Harbour Lights"), inD));
    auto* title = qobject_cast<ManuscriptTitleField*>(field("manuscript-title"));
    ASSERT_NE(title, nullptr);
    // The title must not have the focus here, since a focused field holds on to its own text and
    // would not follow the model.
    field("manuscript-key")->setFocus();
    for (const ShownTitleCase& row : shownTitleCases()) {
        SCOPED_TRACE(row.name);
        workspace->updateSongTitle(row.title);
        if (row.shown == SongTitle::untitled) {
            // A blank title is stored as the untitled name; one of invisible characters alone leaves the field
            // empty.
            EXPECT_TRUE(title->text().isEmpty() || title->text() == SongTitle::untitled) << title->text().toStdString();
            continue;
        }
        // The expected titles carry the isolate marks U+2068 and U+2069, which wrap a title set
        // among other text. The field shows the title alone, so they are taken out before
        // comparing.
        QString expected = row.shown;
        expected.remove(u'\u2068').remove(u'\u2069');
        EXPECT_EQ(title->text(), expected);
        EXPECT_EQ(title->shownText(), expected);
    }
    // The first case is edited by one character at its end. The result must be its shown form plus
    // "!", which proves that the edit started from the text in the field and not from the raw
    // stored title.
    workspace->updateSongTitle(shownTitleCases().front().title);
    title->setFocus();
    title->end(false);
    QTest::keyClicks(title, QStringLiteral("!"));
    EXPECT_EQ(workspace->song()->title, shownTitleCases().front().shown + u'!');
    saveScreenshot(view.get(), QStringLiteral("override-title"));
}

TEST_F(ManuscriptEditorViewTest, ALongTitleShowsItsStartAndIsCutAtTheEnd)
{
    const QString title = QStringLiteral(
        "The Harbour Lights Are Burning Low Tonight (Live Version with Extended Outro and Strings)");
    open(chordProSong(title, inD));
    view->resize(700, 500);
    auto* shown = qobject_cast<ManuscriptTitleField*>(field("manuscript-title"));
    ASSERT_NE(shown, nullptr);
    // shownText() is what fits the field, ending in the ellipsis U+2026. A line edit scrolls to
    // keep its cursor in sight, so the cursor has to stand at 0 for the start to show.
    EXPECT_TRUE(shown->shownText().startsWith(QStringLiteral("The Harbour"))) << shown->shownText().toStdString();
    EXPECT_TRUE(shown->shownText().endsWith(u'\u2026'));
    EXPECT_EQ(shown->cursorPosition(), 0);
    // Edited at its end, then left: it is shown from its start again.
    shown->setFocus();
    shown->end(false);
    QTest::keyClicks(shown, QStringLiteral(" II"));
    // The model holds the full title with the new ending, so the cut belongs to the display and
    // does not reach the stored text.
    EXPECT_EQ(workspace->song()->title, title + QStringLiteral(" II"));
    field("manuscript-key")->setFocus();
    EXPECT_EQ(shown->cursorPosition(), 0);
    EXPECT_TRUE(shown->shownText().startsWith(QStringLiteral("The Harbour")));
    saveScreenshot(view.get(), QStringLiteral("long-title"));
}

TEST_F(ManuscriptEditorViewTest, TabReachesEveryFieldButtonAndLineEditorInOrder)
{
    open(chordProSong(QStringLiteral("Harbour Lights"), inD));
    field("manuscript-title")->setFocus();
    QStringList names;
    for (int i = 0; i < 10; ++i) {
        // Each key goes to whichever widget has the focus at that moment, as the last Tab has
        // moved it. Ten steps lead from the title through the header and the first verse to its
        // button for adding a line.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names.append(QApplication::focusWidget()->accessibleName());
    }
    EXPECT_EQ(names,
              (QStringList{"Key", "Capo", "Tempo", "Time signature", "Transpose down one semitone",
                           "Transpose up one semitone", "Section label", "Section actions", "Lyric line 1, Verse 1",
                           "Add lyric line"}));
}

TEST_F(ManuscriptEditorViewTest, AssistiveTechnologyReadsTheBlocksInTheSongsOrder)
{
    // Kept directives before, between and after the sections, as a co-writer's file has them.
    QString text = QStringLiteral("{subtitle: draft}\n{artist: Mara}\n");
    for (int i = 1; i <= 8; ++i)
        text += QStringLiteral("{c: Verse %1}\n{start_of_verse: Verse %1}\nOne\nTwo\nThree\n{end_of_verse}\n").arg(i);
    text += QStringLiteral("{c: end}\n");
    open(chordProSong(QStringLiteral("Harbour Lights"), text));
    // Takes the order from the model each time it is called, so it still holds after blocks have
    // moved.
    const auto expected = [&] {
        QList<QObject*> views;
        for (const SongBlock& block : workspace->song()->document.blocks) views.append(view->blockView(block.id()));
        return views;
    };
    // Takes the order from the accessibility tree, as a screen reader would meet it. Without an
    // interface the list stays empty and fails the comparison with the song's blocks.
    const auto read = [&] {
        QAccessibleInterface* column = QAccessible::queryAccessibleInterface(
            view->findChild<QWidget*>(QStringLiteral("manuscript-blocks")));
        QList<QObject*> views;
        for (int index = 0; column && index < column->childCount(); ++index)
            views.append(column->child(index)->object());
        return views;
    };
    // Two directives at the top, a comment and a section for each of eight verses, and one closing
    // comment: 2 + 16 + 1 = 19. The count also guards against two lists that agree because both
    // are empty.
    ASSERT_EQ(expected().size(), 19);
    EXPECT_EQ(read(), expected());

    // Scrolled to the end and back, with sections made and released on the way, and after a section moved.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    // Events are handled after each jump so that the page has acted on one position before it is
    // sent to the next.
    QCoreApplication::processEvents();
    view->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(read(), expected());
    ZoduzeSongDocumentV1 document = workspace->song()->document;
    // Index 3 is the first verse, after two directives and its comment. Moved to 7 it stands
    // behind the third verse, and the blocks between move up by one.
    document.blocks.move(3, 7);
    workspace->updateDocument(document);
    EXPECT_EQ(read(), expected());
}

}  // namespace
}  // namespace zoduze::testing
