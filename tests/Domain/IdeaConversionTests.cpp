/*
 * Checks how an idea is turned into a song: which lyric lines it yields, which title wins, what
 * goes into the record and its provenance, and which audio sketches may be chosen. Small builders
 * make an idea that passes validation, a test changes the part it cares about, and makeSong's
 * result or exception is compared with a literal. The conversion time is passed in, so the song's
 * dates can be compared exactly. The line splitter behind the same break rules is also tested
 * directly at the end.
 */
#include "Domain/Ideas/IdeaConversion.h"

#include "Domain/Ideas/IdeaLogic.h"

#include <gtest/gtest.h>

using namespace zoduze;

namespace {

// A fixed UTC instant. The builders count back from it, so a test can tell the idea's own dates
// from the time of conversion.
const QDateTime convertedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Builds an asset that passes validation. The id is new on each call, so several sketches can sit
// in one idea without being refused as duplicates.
IdeaAudioAsset sketch(const char* fileName)
{
    IdeaAudioAsset asset;
    asset.id = Text::newUuid();
    asset.fileName = QString::fromLatin1(fileName);
    asset.relativePath = QStringLiteral("Audio/") + asset.fileName;
    asset.mimeType = QStringLiteral("audio/mp4");
    // Validation wants 64 lower-case hexadecimal characters; the value is not the digest of any
    // real content.
    asset.sha256 = QString(64, u'a');
    asset.createdAt = convertedAt.addDays(-2);
    return asset;
}

// Builds an idea with no audio and no chords. With empty text it therefore fails validation until
// a test adds a sketch or a progression.
IdeaRecordV1 conversionIdea(QString text, std::optional<QString> title = std::nullopt)
{
    IdeaRecordV1 record;
    record.id = Text::newUuid();
    record.createdAt = convertedAt.addDays(-3);
    record.modifiedAt = record.createdAt;
    record.title = std::move(title);
    record.text = std::move(text);
    record.tags = {QStringLiteral("night"), QStringLiteral("demo")};
    return record;
}

// Gives each token its own id, because validation refuses an idea whose chords share one.
QList<IdeaChordToken> chords(std::initializer_list<const char*> symbols)
{
    QList<IdeaChordToken> tokens;
    for (const char* symbol : symbols) tokens.append({Text::newUuid(), QString::fromLatin1(symbol), 4});
    return tokens;
}

// Turns the verse back into inline text with bracketed chords, so one list comparison covers both
// the lyrics and where the chords sit, as in "and the [Em]tide".
QStringList verseOf(const SongRecord& song)
{
    // The named local keeps the list alive while the loop walks a reference into its first
    // section.
    const QList<SongSection> sections = song.document.sections();
    EXPECT_EQ(sections.size(), 1);
    QStringList lines;
    for (const SongLine& line : sections.first().lines) lines.append(line.inlineChordText());
    return lines;
}

}  // namespace

// Words are split at line breaks, and a progression goes on a line of its own above them. Empty
// lines at the start, middle and end of the words are kept.
TEST(IdeaConversion, VerseLinesFromTextOrChords)
{
    struct Row {
        const char* name;
        QString text;
        QList<IdeaChordToken> chords;
        QStringList lines;
    };
    // In the row with edge breaks, three breaks give four lines, the first and last empty. A text
    // of spaces still keeps its line under the chords, but a text of nothing except breaks adds no
    // lines and leaves the progression alone.
    const QList<Row> rows = {
        {"CR LF is one break", QStringLiteral("[C]one\r\ntwo"), {}, {QStringLiteral("[C]one"), QStringLiteral("two")}},
        {"blank CR LF line kept", QStringLiteral("a\r\n\r\nb"), {}, {QStringLiteral("a"), {}, QStringLiteral("b")}},
        {"lone CR and LF CR still break",
         QStringLiteral("a\rb\n\rc"),
         {},
         {QStringLiteral("a"), QStringLiteral("b"), {}, QStringLiteral("c")}},
        {"middle line empty", QStringLiteral("a\n\nb"), {}, {QStringLiteral("a"), {}, QStringLiteral("b")}},
        {"edge breaks and separators",
         QStringLiteral("\na\u2028b\u0085"),
         {},
         {{}, QStringLiteral("a"), QStringLiteral("b"), {}}},
        {"the progression leads the words",
         QStringLiteral("lamps on the water\nand the [Em]tide"),
         chords({"G", "D", "Em", "C"}),
         {QStringLiteral("[G] [D] [Em] [C] "), QStringLiteral("lamps on the water"),
          QStringLiteral("and the [Em]tide")}},
        {"the progression leads a line of spaces",
         QStringLiteral("   "),
         chords({"C"}),
         {QStringLiteral("[C] "), QStringLiteral("   ")}},
        {"chords only", {}, chords({"C", "G"}), {QStringLiteral("[C] [G] ")}},
        {"only breaks fall back to chords", QStringLiteral("\r\n\n"), chords({"Am"}), {QStringLiteral("[Am] ")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IdeaRecordV1 source = conversionIdea(row.text);
        source.chordSequence = row.chords;
        const SongRecord song = IdeaConversion::makeSong(source, Text::newUuid(), std::nullopt, convertedAt);
        EXPECT_EQ(verseOf(song), row.lines);
        // Provenance keeps the text as typed, with its original breaks, even in the rows where the
        // verse comes from the chords alone.
        EXPECT_EQ(song.provenance->originalText, row.text);
    }

    // Each chord gets its own segment with one space of lyric.
    IdeaRecordV1 chordIdea = conversionIdea({});
    chordIdea.chordSequence = chords({"C", "G"});
    // The song is a temporary that ends with this statement, so the line is copied out rather than
    // referenced.
    const SongLine line =
        IdeaConversion::makeSong(chordIdea, {}, std::nullopt, convertedAt).document.sections()[0].lines[0];
    // Fatal on purpose, as the next two checks index the second segment.
    ASSERT_EQ(line.segments.size(), 2);
    EXPECT_EQ(line.segments[1].chord, QStringLiteral("G"));
    EXPECT_EQ(line.segments[1].lyric, QStringLiteral(" "));
}

TEST(IdeaConversion, BuildsTheSongRecord)
{
    IdeaRecordV1 source = conversionIdea(QStringLiteral("[Am]Lights"), QStringLiteral("  Night drive \n"));
    source.bpm = 92.5;
    const QUuid owner = Text::newUuid();
    const SongRecord song = IdeaConversion::makeSong(source, owner, std::nullopt, convertedAt);

    EXPECT_EQ(song.title, QStringLiteral("Night drive"));
    // The song has an identity of its own; the link back to the idea is the id stored in its
    // provenance.
    EXPECT_NE(song.id, source.id);
    EXPECT_EQ(song.ownerID, owner);
    EXPECT_EQ(song.status, SongStatus::writing);
    EXPECT_EQ(song.currentRole, SongRole::owner);
    EXPECT_EQ(song.tags, source.tags);
    EXPECT_EQ(song.revision, 1);
    // All three dates are the conversion time. The idea's creation date, three days earlier,
    // survives only in the provenance.
    EXPECT_TRUE(song.createdAt == convertedAt && song.updatedAt == convertedAt && song.lastOpenedAt == convertedAt);
    EXPECT_EQ(song.provenance, (SongProvenance{source.id, source.createdAt, convertedAt, source.text}));
    EXPECT_FALSE(song.decisionNotes || song.attachedIdeas || song.songwritingSessions);
    // The tempo comes from the idea, while 4/4 is filled in although this idea gives no time
    // signature. The remaining properties stay absent.
    EXPECT_EQ(song.document.properties,
              (SongProperties{std::nullopt, std::nullopt, 92.5, QStringLiteral("4/4"), std::nullopt}));
    const SongSection verse = song.document.sections().first();
    EXPECT_EQ(verse.sectionType, SongSectionType::verse);
    EXPECT_EQ(verse.label, QStringLiteral("Verse 1"));

    // Without a tempo in the idea the song has none either; no default is put in.
    source.bpm.reset();
    EXPECT_FALSE(IdeaConversion::makeSong(source, owner, std::nullopt, convertedAt).document.properties.tempoBPM);
}

// The title is the first usable one of the chosen title, the idea's title and a fixed fallback.
// Candidates are trimmed first, so one made only of white space counts as missing.
TEST(IdeaConversion, TitleFallbacks)
{
    struct Row {
        std::optional<QString> optionTitle;
        std::optional<QString> ideaTitle;
        const char* expected;
    };
    const Row rows[] = {
        {QStringLiteral(" Chosen "), QStringLiteral("Idea title"), "Chosen"},
        {QStringLiteral("   "), QStringLiteral(" Night drive "), "Night drive"},
        {std::nullopt, std::nullopt, "Untitled Song"},
        {QStringLiteral("\n"), QStringLiteral(" "), "Untitled Song"},  // never taken from the text
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        const IdeaRecordV1 source = conversionIdea(QStringLiteral("Words come first"), row.ideaTitle);
        const IdeaConversionOptions options{row.optionTitle, {}};
        EXPECT_EQ(IdeaConversion::makeSong(source, {}, options, convertedAt).title, QString::fromUtf8(row.expected));
    }

    // The song title has to fit the catalogue: at most 180 characters and 180 code points.
    const QString accents = QString::fromUtf8("e\u0301").repeated(180);
    // Each accented letter is one character but two code points, so 180 of them make 360 code
    // points and the cut falls after 90. The leading space must be trimmed before counting, or
    // only 89 letters would fit.
    const IdeaConversionOptions tooLong{QStringLiteral(" ") + accents, {}};
    EXPECT_EQ(IdeaConversion::makeSong(conversionIdea(QStringLiteral("Words")), {}, tooLong, convertedAt).title,
              QString::fromUtf8("e\u0301").repeated(90));
    // One letter with 200 marks is a single character of 201 code points. It cannot be cut without
    // splitting it, so the whole candidate is dropped and the idea's title is used.
    const QString oneCluster = QStringLiteral("e") + QString::fromUtf8("\u0301").repeated(200);
    const IdeaConversionOptions unfit{oneCluster, {}};
    const IdeaRecordV1 titled = conversionIdea(QStringLiteral("Words"), QStringLiteral("Idea"));
    EXPECT_EQ(IdeaConversion::makeSong(titled, {}, unfit, convertedAt).title, QStringLiteral("Idea"));

    // A sketch-only idea has one empty line, and its title never comes from the file name.
    IdeaRecordV1 sketchOnly = conversionIdea({});
    // The sketch is what makes this idea non-empty; without it makeSong would throw instead of
    // returning a song.
    sketchOnly.audioAssets = {sketch("hum.m4a")};
    const SongRecord song = IdeaConversion::makeSong(sketchOnly, {}, std::nullopt, convertedAt);
    EXPECT_EQ(song.title, QStringLiteral("Untitled Song"));
    EXPECT_EQ(verseOf(song), QStringList{QString()});
}

TEST(IdeaConversion, SketchChoicesAndFailures)
{
    IdeaRecordV1 source = conversionIdea(QStringLiteral("la"));
    source.audioAssets = {sketch("a.m4a"), sketch("b.m4a"), sketch("c.m4a")};
    const QUuid a = source.audioAssets[0].id, c = source.audioAssets[2].id;

    // The ids are given in reverse to show that the result follows the idea's list.
    const IdeaConversionOptions picked{std::nullopt, {c, a}};
    const QList<IdeaAudioAsset> selected = IdeaConversion::selectedAudioAssets(source, picked);
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0].id, a);  // the idea's order, not the writer's
    EXPECT_EQ(selected[1].id, c);
    // Options without ids choose no sketch, unlike the options from make() below, which list all
    // of them.
    EXPECT_TRUE(IdeaConversion::selectedAudioAssets(source, {}).isEmpty());

    // One known id and one unknown: the whole selection is refused, not reduced to the part that
    // matches.
    const IdeaConversionOptions stale{std::nullopt, {a, Text::newUuid()}};
    EXPECT_THROW(IdeaConversion::selectedAudioAssets(source, stale), IdeaConversionError);
    try {
        IdeaConversion::makeSong(source, {}, stale, convertedAt);
        FAIL() << "expected the unknown sketch to be refused";
    } catch (const IdeaConversionError& error) {
        EXPECT_EQ(error, IdeaConversionError::unknownAudioAsset());
        EXPECT_EQ(error.message(),
                  QStringLiteral("The Idea conversion selected an audio attachment that is no longer available."));
    }

    // The title-only form chooses every sketch, so it never refuses one.
    const IdeaConversionOptions all = IdeaConversionOptions::make(source, std::nullopt);
    EXPECT_EQ(all.includedAudioAssetIDs.size(), 3);
    EXPECT_NO_THROW(IdeaConversion::makeSong(source, {}, std::nullopt, convertedAt));

    // Validation comes first and is passed through unchanged.
    try {
        // This call has two faults, an empty idea and an unknown sketch. Only the validation error
        // is caught here, so a conversion error raised first would escape and fail the test.
        IdeaConversion::makeSong(conversionIdea({}), {}, stale, convertedAt);
        FAIL() << "expected the empty idea to be refused";
    } catch (const IdeaValidationError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Add text, audio, or chords before saving this Idea."));
    }
}

TEST(IdeaConversionLines, SplitsAtEveryBreakWithCrLfAsOne)
{
    using namespace Qt::StringLiterals;
    struct Row {
        const char16_t* text;
        QStringList lines;
    };
    // A text with n breaks gives n + 1 lines, which is why empty text still gives one. In the row
    // with CR CR LF the first CR stands alone and the second pairs with the LF, so two breaks give
    // three lines.
    const Row rows[] = {
        {u"", {u""_s}},
        {u"one", {u"one"_s}},
        {u"a\nb", {u"a"_s, u"b"_s}},
        {u"a\rb", {u"a"_s, u"b"_s}},
        {u"a\r\nb", {u"a"_s, u"b"_s}},
        {u"a\n\rb", {u"a"_s, u""_s, u"b"_s}},  // LF CR is two breaks
        {u"a\r\r\nb", {u"a"_s, u""_s, u"b"_s}},
        {u"a\n", {u"a"_s, u""_s}},  // a trailing break gives an empty last line
        {u"a\r\n", {u"a"_s, u""_s}},
        {u"\na", {u""_s, u"a"_s}},
        {u"a\n\nb", {u"a"_s, u""_s, u"b"_s}},
        {u"a\u2028b\u2029c\u0085d\ve\ff", {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s}},
        {u"  a \t\n", {u"  a \t"_s, u""_s}},  // nothing is trimmed
    };
    for (const Row& row : rows) {
        // Without a length the text is read up to its terminating zero, so a row cannot contain a
        // NUL character.
        const QString text = QString::fromUtf16(row.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(IdeaConversion::lines(text), row.lines);
    }
}
