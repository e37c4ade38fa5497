/*
 * Checks the short texts a song card shows: the next step, the status, tempo, key and role facts,
 * the tag chips and the relative date. The first test writes songs as packages and reads them back
 * from the model's list, so its expectations cover the trip through storage too. The second builds
 * records in memory, for values that cannot make that trip. The last passes its own "now" to the
 * date wording, so the result does not depend on the clock.
 */
#include "Views/Library/SongCardText.h"

#include "Domain/Song/ChordPro.h"
#include "LibraryTesting.h"

#include <limits>

namespace zoduze::testing {
namespace {

using SongCardTextTest = LibraryTest;

// Each case is written as its package, listed by the library and read back from the list, so the card sees
// what the catalogue gives it.
TEST_F(SongCardTextTest, ListedSongsGiveTheirHintAndFacts)
{
    // A row holds the values put into the song first, then the texts expected from it. An expected
    // std::nullopt means the card has no such fact, which is different from an empty text.
    struct Case {
        const char* title;
        SongStatus status;
        const char* chordPro;
        std::optional<QString> note;
        std::optional<double> tempo;
        std::optional<QString> key;
        SongRole role;
        QString hint;
        std::optional<QString> tempoText;
        std::optional<QString> keyText;
        std::optional<QString> roleText;
    };
    // The tempos sit on both sides of the rounding point: 92.5 gives "93 BPM", 92.4 gives "92
    // BPM". Chords without words still ask for the first line, while one sung line is enough for a
    // draft to continue. An owner gets no role text, and a decision note replaces the hint of the
    // status, with the blanks around it trimmed.
    const Case cases[] = {
        {"Idea", SongStatus::idea, "", std::nullopt, 92.5, "Am", SongRole::owner, "Develop the idea into a draft",
         "93 BPM", "KEY Am", std::nullopt},
        {"Chords only", SongStatus::writing, "[C] [G]\n", std::nullopt, 92.4, std::nullopt, SongRole::editor,
         "Write the first line", "92 BPM", std::nullopt, "EDITOR"},
        {"Drafted", SongStatus::writing, "[C]Hold the [G]line\n", std::nullopt, std::nullopt, std::nullopt,
         SongRole::viewer, "Continue the current draft", std::nullopt, std::nullopt, "VIEWER"},
        {"Review", SongStatus::review, "", std::nullopt, std::nullopt, std::nullopt, SongRole::owner,
         "Prepare a handoff or return to writing", std::nullopt, std::nullopt, std::nullopt},
        {"Complete", SongStatus::complete, "", QStringLiteral("\n  Cut the bridge  \n"), std::nullopt, std::nullopt,
         SongRole::owner, "Cut the bridge", std::nullopt, std::nullopt, std::nullopt},
    };
    // The list need not keep the order of the table, so rows are found by title. Titles must
    // therefore be unique here.
    QHash<QString, const Case*> byTitle;
    for (const Case& row : cases) {
        SongRecord song = StudioTestFixture::makeSong(QString::fromLatin1(row.title));
        // An empty text starts with its terminator, so such a row keeps the document from
        // makeSong(). Parsing replaces the whole document, so tempo and key have to be set after
        // it.
        if (*row.chordPro) song.document = ChordPro::parse(QString::fromLatin1(row.chordPro)).document;
        song.status = row.status;
        song.currentRole = row.role;
        song.document.properties.tempoBPM = row.tempo;
        song.document.properties.key = row.key;
        if (row.note)
            song.decisionNotes = QList<SongDecisionNote>{
                SongDecisionNote{Text::newUuid(), *row.note, song.updatedAt, std::nullopt, std::nullopt, std::nullopt}};
        fixture.writeSongPackage(song);
        byTitle.insert(song.title, &row);
    }
    refresh();
    StudioAppModel& model = fixture.loadedAppModel();
    // The loop below walks the listed songs, not the table, so a row that was never listed would
    // go unnoticed without this count.
    ASSERT_EQ(model.songs().size(), qsizetype(std::size(cases)));
    for (const SongListingRow& song : model.songs()) {
        SCOPED_TRACE(song.title.toStdString());
        // value() gives null for an unknown title, so this relies on titles coming back from the
        // package unchanged.
        const Case& row = *byTitle.value(song.title);
        EXPECT_EQ(SongCardText::nextAction(song), row.hint);
        const SongCardText::Facts facts = SongCardText::facts(song);
        EXPECT_EQ(facts.status, displayName(row.status));
        EXPECT_EQ(facts.tempo, row.tempoText);
        EXPECT_EQ(facts.key, row.keyText);
        EXPECT_EQ(facts.role, row.roleText);
    }
}

TEST(SongCardText, SongsHeldOnlyInMemoryAndChips)
{
    SongRecord archived = StudioTestFixture::makeSong(QStringLiteral("Old"));
    archived.status = SongStatus::archived;
    // Nor can a package hold a tempo that is not finite; in memory it has no BPM to show.
    archived.document.properties.tempoBPM = std::numeric_limits<double>::infinity();
    // SongListingRow::of() makes the row straight from the record, with no package in between.
    EXPECT_EQ(SongCardText::facts(SongListingRow::of(archived)).tempo, std::nullopt);
    EXPECT_EQ(SongCardText::nextAction(SongListingRow::of(archived)), QStringLiteral("Archived"));
    // A package refuses a blank note, but a song in memory may hold one: it gives way to the status.
    archived.decisionNotes = QList<SongDecisionNote>{
        SongDecisionNote{Text::newUuid(), QStringLiteral(" \n\t "), archived.updatedAt, {}, {}, {}}};
    EXPECT_EQ(SongCardText::nextAction(SongListingRow::of(archived)), QStringLiteral("Archived"));

    // The first three tags stay in the order given, unsorted: e, d, c, b, a gives e, d, c.
    EXPECT_EQ(SongCardText::chips({"e", "d", "c", "b", "a"}), (QStringList{"e", "d", "c"}));
    EXPECT_TRUE(SongCardText::chips({}).isEmpty());
}

TEST(SongCardText, NamesTheTimeFromNowInWholeUnits)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-06-15T12:00:00Z"), Qt::ISODate);
    // Both sides of a limit are tried where wording changes: 59 seconds is "now", 60 is a minute.
    // Units are cut, not rounded: 3599 seconds is "59 minutes ago" and 90 seconds ahead is "in 1
    // minute". Days ahead differ: two seconds short of seven days still reads "in 7 days".
    const struct {
        qint64 secondsAgo;
        const char* text;
    } cases[] = {
        {-30, "now"},
        {59, "now"},
        {60, "1 minute ago"},
        {3599, "59 minutes ago"},
        {7200, "2 hours ago"},
        {86400, "yesterday"},
        {2 * 86400 - 1, "yesterday"},
        {2 * 86400, "2 days ago"},
        {14 * 86400, "2 weeks ago"},
        {61 * 86400, "2 months ago"},
        {400 * 86400, "1 year ago"},
        // Ahead of now, as a review link's expiry.
        {-59, "now"},
        {-90, "in 1 minute"},
        {-3 * 3600, "in 3 hours"},
        {-86400, "tomorrow"},
        {-(7 * 86400 - 2), "in 7 days"},
        {-20 * 86400, "in 2 weeks"},
        {-30 * 86400, "in 1 month"},
        {-800 * 86400, "in 2 years"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.secondsAgo);
        // The sign turns because the table counts into the past: -90 becomes now plus 90 seconds,
        // a date ahead.
        EXPECT_EQ(SongCardText::relativeDate(now.addSecs(-row.secondsAgo), now), QString::fromLatin1(row.text));
    }
}

}  // namespace
}  // namespace zoduze::testing
