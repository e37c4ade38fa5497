/*
 * Checks the plain text functions of a quick capture, without any widget: typed text turned into a
 * tempo or chords, values turned back into text, and the comparison that decides whether work is
 * unsaved. Most tests are tables whose rows pair an input with the expected result, and a trace
 * names the failing row. The parts meet in the round trip from value to text and back, where
 * rounding a stored tempo for display is enough to make a record count as changed.
 */
#include "Views/Capture/QuickCaptureText.h"

#include "Domain/Coding/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zoduze {
namespace {

using namespace QuickCaptureText;

TEST(QuickCaptureText, ReadsATypedTempoOnlyWhenTheWholeTextIsAFiniteNumber)
{
    // An empty optional means the text is refused. A comma is read as the decimal point, so "92,5"
    // gives 92.5, but "9,2,5" is no number. "1e999" has the form of a number and is refused
    // because it overflows a double to infinity.
    const struct {
        const char* text;
        std::optional<double> bpm;
    } rows[] = {
        {"92,5", 92.5},          {"1e2", 100.0},
        {"120", 120.0},          {" 92", std::nullopt},
        {"92 ", std::nullopt},   {"92bpm", std::nullopt},
        {"", std::nullopt},      {"nan", std::nullopt},
        {"inf", std::nullopt},   {"-infinity", std::nullopt},
        {"1e999", std::nullopt}, {"9,2,5", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(tempo(QString::fromUtf8(row.text)), row.bpm);
    }
    // Shown back with one decimal and a point, whatever the locale.
    EXPECT_EQ(tempoText(92.0), QStringLiteral("92.0"));
    // 91.25 is exact in binary and lies halfway between two one-decimal values; the tie goes to
    // the even digit, giving 91.2 and not 91.3.
    EXPECT_EQ(tempoText(91.25), QStringLiteral("91.2"));
    EXPECT_EQ(tempoText(std::nullopt), QString());
}

TEST(QuickCaptureText, ParsesChordsAndKeepsTheTokensOfUnchangedPositions)
{
    const QList<IdeaChordToken> split = parseChords(QStringLiteral("C,G Am  \tF"), {});
    QStringList symbols;
    for (const IdeaChordToken& token : split) symbols.append(token.symbol);
    EXPECT_EQ(symbols, (QStringList{"C", "G", "Am", "F"}));
    EXPECT_TRUE(parseChords(QStringLiteral(" , "), {}).isEmpty());

    // The beats are set by hand because parsing leaves them empty. They show below whether a token
    // was carried over whole or made anew.
    QList<IdeaChordToken> saved = parseChords(QStringLiteral("Am F C G"), {});
    for (IdeaChordToken& token : saved) token.beats = 4;
    const QList<IdeaChordToken> edited = parseChords(QStringLiteral("Am  F  C  Em"), saved);
    ASSERT_EQ(edited.size(), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(edited[i], saved[i]) << i;
    // G became Em at position 3, so that token gets a new id and loses the four beats.
    EXPECT_NE(edited[3].id, saved[3].id);
    EXPECT_EQ(edited[3].beats, std::nullopt);

    // A chord inserted at the front moves every later symbol to a position whose old token differs.
    const QList<IdeaChordToken> inserted = parseChords(QStringLiteral("Dm Am F C G"), saved);
    // Tokens are matched by position and symbol, not searched for: Dm meets the old Am, Am meets
    // F, F meets C and C meets G. The final G has no old token at its position.
    ASSERT_EQ(inserted.size(), 5);
    for (int i = 0; i < 4; ++i) EXPECT_NE(inserted[i].id, saved[i].id) << i;
    EXPECT_EQ(chordsText(saved), QStringLiteral("Am  F  C  G"));
}

// Each call makes a new id and takes the current time. Two calls therefore differ in both, yet the
// fresh capture row below expects no unsaved work between them, so an id alone must not count as a
// change.
IdeaRecordV1 idea(std::optional<QString> title)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return IdeaRecordV1::make(zoduzeIdeaSchemaVersion, Text::newUuid(), now, now, std::move(title),
                              QStringLiteral("a line"), {}, {}, std::nullopt, {}, IdeaSource::quickCapture);
}

TEST(QuickCaptureText, CountsUnsavedWorkAgainstTheLastSavedRecord)
{
    const IdeaRecordV1 titled = idea(QStringLiteral("Harbour"));
    IdeaRecordV1 storedTags = titled;
    storedTags.tags = {QStringLiteral("acoustic"), QStringLiteral("hook")};
    IdeaRecordV1 storedTempo = titled;
    // Shown as "91.2" and read back as 91.2, this no longer equals the stored 91.25.
    storedTempo.bpm = 91.25;

    // The record is taken by value, so the change never reaches the baseline it was copied from.
    const auto withForm = [](IdeaRecordV1 record, std::function<void(IdeaRecordV1&)> change) {
        change(record);
        return record;
    };
    const struct {
        const char* name;
        IdeaRecordV1 current;
        IdeaRecordV1 baseline;
        bool unsaved;
    } rows[] = {
        {"a fresh capture's empty title", withForm(idea(std::nullopt), [](auto& r) { r.title = QString(); }),
         idea(std::nullopt), false},
        {"a title typed on a fresh capture",
         withForm(idea(std::nullopt), [](auto& r) { r.title = QStringLiteral(" "); }), idea(std::nullopt), true},
        {"a saved title emptied", withForm(titled, [](auto& r) { r.title = QString(); }), titled, true},
        {"typed tags in another order and case",
         withForm(storedTags,
                  [](auto& r) {
                      // Trimmed and lower-cased these are hook, acoustic. The stored order is
                      // acoustic, hook, and order counts.
                      r.tags = {QStringLiteral("Hook"), QStringLiteral(" Acoustic")};
                  }),
         storedTags, true},
        {"typed tags trimmed and lower-cased in the stored order",
         withForm(storedTags,
                  [](auto& r) {
                      r.tags = {QStringLiteral("Acoustic"), QStringLiteral(" hook")};
                  }),
         storedTags, false},
        {"a stored tempo shown with one decimal",
         withForm(storedTempo, [](auto& r) { r.bpm = tempo(tempoText(r.bpm)); }), storedTempo, true},
        {"an unchanged titled idea", titled, titled, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hasUnsavedWork(row.current, row.baseline), row.unsaved);
    }
}

TEST(QuickCaptureText, WritesTheTapHelpDurationsAndAudioFacts)
{
    EXPECT_EQ(tapTempoHelp({std::nullopt, 0, 0}), QStringLiteral("Tap repeatedly or type BPM"));
    EXPECT_EQ(tapTempoHelp({std::nullopt, 1, 0}), QStringLiteral("Tap repeatedly or type BPM"));
    // The share is cut to a whole percent, not rounded: 0.879 shows as 87.
    EXPECT_EQ(tapTempoHelp({120.0, 4, 0.879}), QStringLiteral("4 taps \u00B7 87% stable"));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Part seconds are dropped and minutes never roll over into hours: 3665 is 61 times 60 plus 5.
    // Negative, non-finite and huge values all show as zero.
    const struct {
        double seconds;
        const char* text;
    } durations[] = {{0.9, "0:00"}, {7.4, "0:07"}, {65, "1:05"},  {3665, "61:05"},
                     {-2, "0:00"},  {nan, "0:00"}, {inf, "0:00"}, {1e300, "0:00"}};
    for (const auto& row : durations) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(duration(row.seconds), QString::fromUtf8(row.text));
    }

    EXPECT_EQ(sampleRateText(44100), QStringLiteral("44 kHz"));
    EXPECT_EQ(sampleRateText(22050), QStringLiteral("22 kHz"));
    EXPECT_EQ(sampleRateText(48000), QStringLiteral("48 kHz"));
    // A rate that is not a number gives empty text rather than a made-up figure.
    EXPECT_EQ(sampleRateText(nan), QString());
    EXPECT_EQ(channelText(1), QStringLiteral("MONO"));
    EXPECT_EQ(channelText(2), QStringLiteral("2 CH"));
}

}  // namespace
}  // namespace zoduze
