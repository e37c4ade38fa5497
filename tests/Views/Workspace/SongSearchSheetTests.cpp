/*
 * Checks song search at two levels. The plain tests parse ChordPro text and call the static
 * matching in SongSearchSheet::results and fold with no window at all, comparing each result as
 * one flattened string. The SongSearchSheetTest cases write a song package, open its window and
 * drive the sheet with key events, then read the outcome back from the window's
 * SongWorkspaceModel. Their order matters: the package comes before the window, the loaded song
 * before the sheet, and the field's focus before the first key.
 */
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Views/Workspace/SongSearchSheet.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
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
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// Three sections with four lyric lines, and each line holds an "a" once accents are folded, so the
// query "a" finds all four. "Café" and "cafe" stand in different sections to show that either
// spelling finds both. The chorus carries no name of its own, so its expected label "Chorus" comes
// from its kind.
const QString fixtureSong = QStringLiteral(
    "{start_of_verse: Verse 1}\n[Am]Walking the shore\nAll a game to you\n{end_of_verse}\n"
    "{start_of_verse: Verse 2}\n[G]Hold the Café door\n{end_of_verse}\n"
    "{start_of_chorus}\nOnly cafe lights\n{end_of_chorus}\n");

SongRecord songOf(const QString& text)
{
    // Only the document is replaced. The record keeps the rest of what makeSong gave it, including
    // the id by which the window tests open the song.
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
    song.document = ChordPro::parse(text).document;
    return song;
}

QStringList found(const QString& query, const std::optional<SongRecord>& song)
{
    QStringList rows;
    for (const SongSearchResult& result : SongSearchSheet::results(query, song))
        rows.append(result.sectionLabel + QStringLiteral(" / ")
                    + QString::asprintf("LINE %02d", result.lineNumber.value_or(0)) + QStringLiteral(" / ")
                    + result.text);
    return rows;
}

TEST(SongSearch, MatchesLineTextWithChordsInlineOrTheSectionsNameIgnoringCaseAndAccents)
{
    SongRecord song = songOf(fixtureSong);
    // A raw block that holds every query is never searched.
    song.document.blocks.append(
        SongBlock(RawChordProBlock{Text::newUuid(), QStringLiteral("{start_of_tab}\nVerse cafe am G]hold\n")}));
    const std::optional<SongRecord> loaded = song;
    // Each row pins one matching rule. "am" finds the chord in "[Am]Walking" and also the middle
    // of "game"; "G]hold" matches across the bracket, so the text searched is the line with its
    // chords inline; "Verse" is in no lyric and matches by section label, which brings in every
    // line of both verses. Outer spaces are trimmed, as "  G]hold " shows, and a query of spaces
    // alone counts as empty.
    const struct {
        const char* query;
        QStringList rows;
    } rows[] = {
        {"", {}},
        {"   ", {}},
        {"zebra", {}},
        {"Verse",
         {"Verse 1 / LINE 01 / [Am]Walking the shore", "Verse 1 / LINE 02 / All a game to you",
          "Verse 2 / LINE 01 / [G]Hold the Café door"}},
        {"cafe", {"Verse 2 / LINE 01 / [G]Hold the Café door", "Chorus / LINE 01 / Only cafe lights"}},
        {"CAFÉ", {"Verse 2 / LINE 01 / [G]Hold the Café door", "Chorus / LINE 01 / Only cafe lights"}},
        {"am", {"Verse 1 / LINE 01 / [Am]Walking the shore", "Verse 1 / LINE 02 / All a game to you"}},
        {"  G]hold ", {"Verse 2 / LINE 01 / [G]Hold the Café door"}},
        {"the  shore", {}},  // inner spaces are kept
        {"chorus", {"Chorus / LINE 01 / Only cafe lights"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.query);
        // The query literals are UTF-8 bytes, so they must be decoded as such; read as Latin-1,
        // the É of "CAFÉ" would become two other characters.
        EXPECT_EQ(found(QString::fromUtf8(row.query), loaded), row.rows);
    }
    EXPECT_TRUE(found(QStringLiteral("Verse"), std::nullopt).isEmpty()) << "no song, no matches";
    // Folding can change the length: "Straße" has six letters and "strasse" seven, and the single
    // ligature "ﬁ" becomes two letters. A position in folded text is therefore not a position in
    // the original.
    EXPECT_EQ(SongSearchSheet::fold(QStringLiteral("Straße ÉTÉ ﬁne İ")), u"strasse ete fine i") << "full case folding";
    // The query and the line both have to be folded for this to match: "STRASSE" and "Straße" meet
    // only as "strasse".
    EXPECT_EQ(
        found(QStringLiteral("STRASSE"), songOf(QStringLiteral("{start_of_verse}\nDown the Straße\n{end_of_verse}\n")))
            .size(),
        1);
}

TEST(SongSearch, KeepsTheFirstEightyMatchesInDocumentOrder)
{
    QString text;
    // Four verses of 25 lines give 100 matches, more than the sheet keeps. The first three verses
    // supply 75, so the remaining 5 of the 80 come from verse 4 and the last one kept is "la 4-5".
    for (int section = 1; section <= 4; ++section) {
        text += QStringLiteral("{start_of_verse: Verse %1}\n").arg(section);
        for (int line = 1; line <= 25; ++line) text += QStringLiteral("la %1-%2\n").arg(section).arg(line);
        text += QStringLiteral("{end_of_verse}\n");
    }
    const QList<SongSearchResult> results = SongSearchSheet::results(QStringLiteral("la"), songOf(text));
    // An assertion that stops the test, because first() and last() below need a list that isn't
    // empty.
    ASSERT_EQ(results.size(), SongSearchSheet::maximumResults);
    EXPECT_EQ(results.first().text, u"la 1-1");
    EXPECT_EQ(results.last().text, u"la 4-5");
    EXPECT_EQ(results.last().lineNumber, 5);
}

// Gives each window test its own fixture, since googletest builds a new instance for every TEST_F.
// A test that needs nothing special before the sheet opens goes through openSearch and then uses
// the window member.
class SongSearchSheetTest : public testing::DarkAppearanceTest {
protected:
    // The song written as a package and opened in its window, loaded, with Find in Song shown, active and its
    // field holding the focus.
    SongSearchSheet* openSearch(const QString& chordPro)
    {
        const SongRecord song = songOf(chordPro);
        fixture.writeSongPackage(song);
        window = fixture.openSong(song.id);
        SongWorkspaceModel& model = *window->model();
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and
        // cannot stand in a function that returns a pointer. A missing sheet comes back as null
        // instead, and the callers assert on that.
        EXPECT_TRUE(fixture.waitFor([&] { return model.song() && !model.isLoading(); }));
        window->workspace()->setShowsSongSearch(true);
        auto* sheet = presented<SongSearchSheet>(window);
        if (!sheet) return nullptr;
        // Qt gives keyboard focus only within the active window, so the sheet has to be active
        // before its field can be seen to hold the focus.
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        EXPECT_TRUE(fixture.waitFor([&] { return sheet->searchField()->hasFocus(); }));
        return sheet;
    }

    StudioTestFixture fixture;
    // Null until openSearch sets it. The first test below keeps its window in a local of the same
    // name and leaves this one untouched.
    SongWindowRoot* window = nullptr;
};

TEST_F(SongSearchSheetTest, ChoosingARowSelectsItsLineAndClosesWhileEscapeChangesNothing)
{
    const SongRecord song = songOf(fixtureSong);
    fixture.writeSongPackage(song);
    // The steps of openSearch are spelled out here because the active section must be set between
    // loading the song and showing the sheet.
    SongWindowRoot* window = fixture.openSong(song.id);
    SongWorkspaceModel& model = *window->model();
    ASSERT_TRUE(fixture.waitFor([&] { return model.song() && !model.isLoading(); }));
    const QList<SongSection> sections = model.song()->document.sections();
    // Starting from the first section gives Escape a known value to leave alone, and makes the
    // later jump to the chorus a visible change.
    model.setActiveSectionID(sections.at(0).id);

    window->workspace()->setShowsSongSearch(true);
    auto* sheet = presented<SongSearchSheet>(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(720, 560));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(fixture.waitFor([&] { return sheet->searchField()->hasFocus(); }));
    EXPECT_EQ(sheet->searchField()->accessibleName(), u"Find in Song");
    EXPECT_TRUE(control(sheet, QStringLiteral("song-search-prompt"))->isVisible());
    QTest::keyClicks(sheet->searchField(), QStringLiteral("zebra"));
    EXPECT_TRUE(control(sheet, QStringLiteral("song-search-no-matches"))->isVisible());
    // Return in the field chooses nothing.
    QTest::keyClick(sheet->searchField(), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());

    // Replaces "zebra" in one step; "a" then matches all four lines, the first of them being the
    // first line of Verse 1.
    sheet->searchField()->setText(QStringLiteral("a"));
    EXPECT_TRUE(control(sheet, QStringLiteral("song-search-results"))->isVisible());
    const QList<QAbstractButton*> rows = sheet->findChildren<QAbstractButton*>(QStringLiteral("song-search-result"));
    ASSERT_EQ(rows.size(), sheet->shownResults().size());
    EXPECT_EQ(rows.at(0)->accessibleName(), u"Verse 1, [Am]Walking the shore");
    EXPECT_EQ(rows.at(0)->accessibleDescription(), u"Open this match in the manuscript");
    saveScreenshot(sheet, QStringLiteral("results"));

    // Escape closes the sheet and leaves the model as it was.
    QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(window->workspace()->showsSongSearch());
    EXPECT_EQ(model.activeSectionID(), sections.at(0).id);

    window->workspace()->setShowsSongSearch(true);
    // Looked up again, since the earlier pointer belongs to the sheet that Escape closed.
    sheet = presented<SongSearchSheet>(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->searchField()->text().isEmpty()) << "each search starts afresh";
    // Only the chorus line "Only cafe lights" matches. The song's title, "Harbour Lights", is not
    // searched, so the one row is the chorus row.
    sheet->searchField()->setText(QStringLiteral("lights"));
    auto* chorusRow = control<QAbstractButton>(sheet, QStringLiteral("song-search-result"));
    // Return on the focused row chooses it, as Space does.
    chorusRow->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chorusRow, Qt::Key_Return);
    // Index 2 is the chorus. Choosing a row moves both the active section, from index 0, and the
    // focused line.
    EXPECT_EQ(model.activeSectionID(), sections.at(2).id);
    EXPECT_EQ(model.focusedLineID(), sections.at(2).lines.at(0).id);
    EXPECT_FALSE(window->workspace()->showsSongSearch());
    EXPECT_EQ(presented(window), nullptr);
    EXPECT_TRUE(waitForIdle(model));
}

TEST_F(SongSearchSheetTest, ManyMatchesAreWalkedByTabInViewWithDoneBeforeTheField)
{
    QString text = QStringLiteral("{start_of_verse: Verse 1}\n");
    for (int line = 1; line <= 30; ++line) text += QStringLiteral("Harbour line %1\n").arg(line);
    text += QStringLiteral("{end_of_verse}\n");
    auto* sheet = openSearch(text);
    ASSERT_NE(sheet, nullptr);
    SongWorkspaceModel& model = *window->model();
    QTest::keyClicks(sheet->searchField(), QStringLiteral("harbour"));
    // All thirty lines match, well under the limit of 80, so each line has its own row.
    ASSERT_EQ(sheet->shownResults().size(), 30);

    // Done, the field and then every row, each named, shown with its ring and scrolled into view; the list
    // itself is no stop.
    auto* done = control(sheet, QStringLiteral("song-search-done"));
    const QList<QWidget*> rows = expectWalkThroughArea(
        done, control<QScrollArea>(sheet, QStringLiteral("song-search-results")));
    EXPECT_EQ(rows.size(), 30);
    done->setFocus(Qt::TabFocusReason);
    QTest::keyClick(done, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sheet->searchField());
    QTest::keyClick(sheet->searchField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rows.value(0));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rows.value(0))->role(), QAccessible::Button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet->searchField())->role(), QAccessible::EditableText);

    // The last row, reached by keyboard, opens its line with Space.
    QWidget* last = rows.value(29);
    // value(29) gives null when there are fewer than thirty rows, and the count above is only an
    // EXPECT, so the test has to stop here before using the pointer.
    ASSERT_NE(last, nullptr);
    last->setFocus(Qt::TabFocusReason);
    saveScreenshot(sheet, QStringLiteral("last-row-focused"));
    QTest::keyClick(last, Qt::Key_Space);
    EXPECT_EQ(model.focusedLineID(), model.song()->document.sections().at(0).lines.at(29).id);
    EXPECT_FALSE(window->workspace()->showsSongSearch());
    EXPECT_TRUE(waitForIdle(model));
}

TEST_F(SongSearchSheetTest, TheFocusedMatchKeepsItsFocusWhileAnotherWindowEditsTheSong)
{
    auto* sheet = openSearch(fixtureSong);
    ASSERT_NE(sheet, nullptr);
    SongWorkspaceModel& model = *window->model();
    QTest::keyClicks(sheet->searchField(), QStringLiteral("a"));
    ASSERT_EQ(sheet->shownResults().size(), 4);
    // Tab from the field to the third match, "Hold the Café door".
    QTest::keyClick(sheet->searchField(), Qt::Key_Tab);
    // The first Tab went from the field to row 0; this one reaches row 1 and the next row 2. Each
    // key goes to whichever widget holds the focus at that moment.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // A QPointer turns null if the row is destroyed, which is how the test tells a row that was
    // kept from one that was built again.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(focused->accessibleName(), u"Verse 2, [G]Hold the Café door");

    // A copy from before the edits. Its ids stay usable throughout, because the edits below
    // replace a line's segments and not the line or its section.
    const QList<SongSection> sections = model.song()->document.sections();
    // The song as another window leaves it: one line written anew, the rest as they were so far.
    ZoduzeSongDocumentV1 document = model.song()->document;
    // Works on the one captured document and returns a copy, so edits add up from call to call.
    // The table's braces evaluate their entries in order: the second document still has "Walking
    // the bay", and the third has both earlier changes.
    const auto edited = [&](qsizetype section, qsizetype line, std::optional<QString> chord, const QString& lyric) {
        for (SongBlock& block : document.blocks) {
            // Blocks that are not sections give null here and are passed over.
            auto* shown = std::get_if<SongSection>(&block.value);
            if (shown && shown->id == sections.at(section).id)
                shown->lines[line].segments = {SongSegment{Text::newUuid(), std::move(chord), lyric}};
        }
        return document;
    };
    // In the last case "Hello" has no "a", and neither has the label "Verse 1", so that line drops
    // out. The list goes from four rows to three and the focused match moves from index 2 to index
    // 1.
    const struct {
        const char* change;
        ZoduzeSongDocumentV1 document;
        QStringList shown;
    } rows[] = {
        {"the match before it edited",
         edited(0, 0, QStringLiteral("Am"), QStringLiteral("Walking the bay")),
         {"Verse 1, [Am]Walking the bay", "Verse 1, All a game to you", "Verse 2, [G]Hold the Café door",
          "Chorus, Only cafe lights"}},
        {"the focused match edited",
         edited(1, 0, QStringLiteral("G"), QStringLiteral("Hold the Café doorway")),
         {"Verse 1, [Am]Walking the bay", "Verse 1, All a game to you", "Verse 2, [G]Hold the Café doorway",
          "Chorus, Only cafe lights"}},
        {"a match before it gone",
         edited(0, 1, std::nullopt, QStringLiteral("Hello")),
         {"Verse 1, [Am]Walking the bay", "Verse 2, [G]Hold the Café doorway", "Chorus, Only cafe lights"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        model.updateDocument(row.document);
        QStringList shown;
        // Read straight after updateDocument with no wait: the sheet is expected to follow the
        // model within the same call.
        for (const SongSearchResult& result : sheet->shownResults())
            shown.append(result.sectionLabel + QStringLiteral(", ") + result.text);
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(QApplication::focusWidget(), focused.data()) << "the same row, still focused";
    }
    // Had the row been destroyed and the focus lost, null would have equalled null in the loop;
    // this rules that out.
    ASSERT_FALSE(focused.isNull());
    EXPECT_EQ(focused->accessibleName(), u"Verse 2, [G]Hold the Café doorway");
    QTest::keyClick(focused, Qt::Key_Space);
    // The id taken before the edits still names the line, though its words changed while the row
    // had the focus.
    EXPECT_EQ(model.focusedLineID(), sections.at(1).lines.at(0).id);
    EXPECT_TRUE(waitForIdle(model));
}

}  // namespace
}  // namespace zoduze::testing
