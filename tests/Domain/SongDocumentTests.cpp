/*
 * Checks the song document model: what make fills in or drops when it builds a line or section,
 * which texts a line derives, and how blocks, lines, segments and properties travel to and from
 * JSON. Most cases build a value from the fixed identifiers below, write it with compactDocument
 * and compare the bytes, or read it back with Json::decode. The difference to keep in mind is that
 * SongLine::make turns empty optional parts into absent ones, while decoding a line keeps empty
 * lists as they were stored. Equality includes identifiers, so two values built apart with fresh
 * ones are not equal.
 */
#include "Domain/Song/ZoduzeSongDocument.h"

#include <gtest/gtest.h>

using namespace zoduze;

namespace {

// Fixed identifiers let the expected JSON be spelled out byte for byte. The dereference needs
// well-formed text, since it takes the parsed result without a check.
const QUuid documentLineID = *Text::parseUuid(u"11111111-1111-4111-8111-111111111111");
const QUuid segmentID = *Text::parseUuid(u"22222222-2222-4222-8222-222222222222");
const QUuid documentSectionID = *Text::parseUuid(u"33333333-3333-4333-8333-333333333333");

// Sorted keys and no indentation give one predictable byte sequence, so a test can compare against
// a whole literal.
QByteArray compactDocument(const Json::Value& value)
{
    return Json::write(value, {.sortedKeys = true, .escapeSlashes = false, .indented = false});
}

// Takes a fresh identifier on each call, so it suits tests that look at texts; those that compare
// whole JSON use segmentID instead.
SongSegment documentSegment(std::optional<QString> chord, QString lyric)
{
    return SongSegment{Text::newUuid(), std::move(chord), std::move(lyric)};
}

}  // namespace

TEST(SongLine, NormalisingInitialiser)
{
    // Given no segments, make supplies one with no chord and an empty lyric. The ASSERT stops the
    // test before segments[0] is indexed if that ever changes.
    SongLine empty = SongLine::make(documentLineID);
    ASSERT_EQ(empty.segments.size(), 1);
    EXPECT_FALSE(empty.segments[0].chord);
    EXPECT_TRUE(empty.segments[0].lyric.isEmpty());
    EXPECT_TRUE(empty.plainText().isEmpty());
    EXPECT_TRUE(empty.inlineChordText().isEmpty());

    struct Row {
        SongLineWritingAidOverrides overrides;
        bool kept;
    };
    // One meaningful field keeps the whole set: a count of 0 is a value, and so is " A ". Text
    // made only of whitespace counts as nothing, so a set holding just that becomes absent, like a
    // set with no fields.
    const Row rows[] = {
        {{0, std::nullopt, std::nullopt}, true},
        {{std::nullopt, QStringLiteral(" \n "), std::nullopt}, false},
        {{std::nullopt, std::nullopt, QStringLiteral("\t")}, false},
        {{std::nullopt, QStringLiteral(" A "), std::nullopt}, true},
        {{}, false},
    };
    for (const Row& row : rows) {
        SongLine line = SongLine::make(documentLineID, {}, row.overrides);
        EXPECT_EQ(line.writingAidOverrides.has_value(), row.kept);
        if (row.kept) {
            // The comparison is with the input as given, so " A " must come back with its spaces:
            // blankness is tested on the text, but the text is not trimmed.
            EXPECT_EQ(*line.writingAidOverrides, row.overrides);
        }
    }
    // An empty list passed to make ends up as an absent optional, and an absent optional writes no
    // key.
    SongLine noAlternatives = SongLine::make(documentLineID, {}, std::nullopt, QList<SongLineAlternative>{});
    EXPECT_FALSE(noAlternatives.alternatives);
    EXPECT_FALSE(compactDocument(toJson(noAlternatives)).contains("alternatives"));
    EXPECT_FALSE(compactDocument(toJson(SongLine::make(
                                     documentLineID, {},
                                     SongLineWritingAidOverrides{std::nullopt, QStringLiteral("  "), std::nullopt})))
                     .contains("writingAidOverrides"));
}

TEST(SongLine, DerivedTexts)
{
    // A chord goes in square brackets directly before its own segment's lyric, and a segment
    // without one adds only its lyric: "When " + "[G]the night" + "[D/F#] falls". plainText joins
    // the lyrics alone, so spacing must come from the lyrics themselves.
    SongLine line = SongLine::make(documentLineID,
                                   {documentSegment(std::nullopt, QStringLiteral("When ")),
                                    documentSegment(QStringLiteral("G"), QStringLiteral("the night")),
                                    documentSegment(QStringLiteral("D/F#"), QStringLiteral(" falls"))});
    EXPECT_EQ(line.inlineChordText(), QStringLiteral("When [G]the night[D/F#] falls"));
    EXPECT_EQ(line.plainText(), QStringLiteral("When the night falls"));
    // A chord that is present but empty still writes its brackets; only std::nullopt leaves them
    // out.
    SongLine emptyChord = SongLine::make(documentLineID, {documentSegment(QString(), QStringLiteral("la"))});
    EXPECT_EQ(emptyChord.inlineChordText(), QStringLiteral("[]la"));
}

TEST(SongSection, NormalisingInitialiser)
{
    // An omitted label falls back to the type's display name, but a given label is kept even when
    // it is empty.
    EXPECT_EQ(SongSection::make(documentSectionID, SongSectionType::preChorus).label, QStringLiteral("Pre-Chorus"));
    EXPECT_EQ(SongSection::make(documentSectionID, SongSectionType::chorus, QString()).label, QString());
    // Omitted lines and an empty list differ: the first gives four lines, the second is raised to
    // the minimum of one.
    EXPECT_EQ(SongSection::make(documentSectionID, SongSectionType::verse).lines.size(), 4);
    EXPECT_EQ(
        SongSection::make(documentSectionID, SongSectionType::verse, std::nullopt, QList<SongLine>{}).lines.size(), 1);

    const QStringList names{"Intro",  "Verse",        "Pre-Chorus", "Chorus", "Post-Chorus",
                            "Bridge", "Instrumental", "Outro",      "Custom"};
    QStringList shown;
    for (SongSectionType type : allCases<SongSectionType>()) shown.append(displayName(type));
    EXPECT_EQ(shown, names);
    // Stored text follows the enumerator's spelling and its letter case, so the display name
    // "Chorus" is not accepted as a raw value.
    EXPECT_EQ(enumFromRaw<SongSectionType>(u"preChorus"), SongSectionType::preChorus);
    EXPECT_FALSE(enumFromRaw<SongSectionType>(u"Chorus"));
}

TEST(SongDocument, Blank)
{
    const auto a = ZoduzeSongDocumentV1::blank();
    const auto b = ZoduzeSongDocumentV1::blank();
    EXPECT_EQ(a.schemaVersion, 1);
    // The "4/4" text is the only property a blank song sets; the other four stay absent.
    EXPECT_EQ(a.properties,
              (SongProperties{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("4/4"), std::nullopt}));
    const auto sections = a.sections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].label, QStringLiteral("Verse 1"));
    EXPECT_EQ(sections[0].sectionType, SongSectionType::verse);
    EXPECT_EQ(sections[1].label, QStringLiteral("Chorus"));
    EXPECT_EQ(sections[1].sectionType, SongSectionType::chorus);
    for (const auto& section : sections) EXPECT_EQ(section.lines.size(), 4);
    EXPECT_NE(a, b);  // fresh identifiers
}

TEST(SongDocument, SectionsSkipRawBlocks)
{
    ZoduzeSongDocumentV1 document;
    auto sectionA = SongSection::make(Text::newUuid(), SongSectionType::verse, QStringLiteral("A"));
    auto sectionB = SongSection::make(Text::newUuid(), SongSectionType::chorus, QStringLiteral("B"));
    // Raw blocks stand before and between the sections, so the result shows both that they are
    // skipped and that block order is kept.
    document.blocks = {RawChordProBlock{Text::newUuid(), QStringLiteral("{x}")}, sectionA,
                       RawChordProBlock{Text::newUuid(), QStringLiteral("{y}")}, sectionB};
    EXPECT_EQ(document.sections(), (QList<SongSection>{sectionA, sectionB}));
}

TEST(SongBlockJson, FlatFormBothWays)
{
    SongSection section = SongSection::make(
        documentSectionID, SongSectionType::chorus, QStringLiteral("Chorus"),
        QList<SongLine>{
            SongLine{documentLineID, {SongSegment{segmentID, QStringLiteral("G"), QStringLiteral("la")}}, {}, {}}});
    // "kind" sits beside the section's own fields instead of wrapping them, and the line's two
    // absent optionals leave no key.
    const QByteArray sectionJson =
        R"({"id":"33333333-3333-4333-8333-333333333333","kind":"section","label":"Chorus","lines":[{"id":"11111111-1111-4111-8111-111111111111","segments":[{"chord":"G","id":"22222222-2222-4222-8222-222222222222","lyric":"la"}]}],"sectionType":"chorus"})";
    EXPECT_EQ(compactDocument(toJson(SongBlock(section))), sectionJson);
    EXPECT_EQ(Json::decode<SongBlock>(sectionJson), SongBlock(section));

    // Here \n is a real line break, while in the raw literal below it is a backslash and an n,
    // which is how JSON escapes that break.
    RawChordProBlock raw{documentSectionID, QStringLiteral("{comment: hi}\n{soc}")};
    EXPECT_EQ(
        compactDocument(toJson(SongBlock(raw))),
        QByteArray(R"({"content":"{comment: hi}\n{soc}","id":"33333333-3333-4333-8333-333333333333","kind":"raw"})"));
    // A raw block ignores section keys, and does not write them back.
    const auto rawWithExtras = Json::decode<SongBlock>(QByteArray(
        R"({"kind":"raw","id":"33333333-3333-4333-8333-333333333333","content":"x","label":"L","lines":[]})"));
    ASSERT_TRUE(rawWithExtras.isRaw());
    EXPECT_FALSE(compactDocument(toJson(rawWithExtras)).contains("label"));

    struct Row {
        const char* json;
    };
    // In order: an unknown kind, no kind, a kind in the wrong case, a section type in the wrong
    // case, and a section with no label. Empty labels and empty line lists are accepted on
    // reading, so they are not what refuses the last two rows.
    const Row refused[] = {
        {R"({"kind":"chorus","id":"33333333-3333-4333-8333-333333333333","content":"x"})"},
        {R"({"id":"33333333-3333-4333-8333-333333333333","content":"x"})"},
        {R"({"kind":"Raw","id":"33333333-3333-4333-8333-333333333333","content":"x"})"},
        {R"({"kind":"section","id":"33333333-3333-4333-8333-333333333333","sectionType":"Chorus","label":"","lines":[]})"},
        {R"({"kind":"section","id":"33333333-3333-4333-8333-333333333333","sectionType":"chorus","lines":[]})"},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.json);
        EXPECT_THROW(Json::decode<SongBlock>(QByteArray(row.json)), Json::DecodingError);
    }
}

TEST(SongBlockJson, SectionWithoutLinesReadsWithOneFreshLine)
{
    const QByteArray json =
        R"({"schemaVersion":2,"properties":{},"blocks":[{"kind":"section","id":"33333333-3333-4333-8333-333333333333","sectionType":"verse","label":"","lines":[]}]})";
    const auto first = Json::decode<ZoduzeSongDocumentV1>(json);
    const auto second = Json::decode<ZoduzeSongDocumentV1>(json);
    // Decoding accepts a schema version of 2 and just reports it; refusing a version is left to
    // SongDocumentLogic::validate.
    EXPECT_EQ(first.schemaVersion, 2);
    ASSERT_EQ(first.sections().size(), 1);
    EXPECT_EQ(first.sections()[0].label, QString());
    ASSERT_EQ(first.sections()[0].lines.size(), 1);
    EXPECT_EQ(first.sections()[0].lines[0].segments.size(), 1);
    // The line added for the empty list gets new identifiers on each read, so the same bytes read
    // twice give unequal documents. Code that compares documents must hold on to one decoded copy.
    EXPECT_NE(first, second);
}

TEST(RecordJson, AbsentNullAndEmptyAreDistinct)
{
    // A line read with empty lists keeps them; absent and null optionals stay absent.
    const auto line = Json::decode<SongLine>(QByteArray(
        R"({"id":"11111111-1111-4111-8111-111111111111","segments":[],"alternatives":[],"writingAidOverrides":{}})"));
    // make would have turned the empty alternatives and overrides into absent ones and added a
    // segment; decoding does neither, so the line writes back the same keys it was read from.
    EXPECT_TRUE(line.segments.isEmpty());
    ASSERT_TRUE(line.alternatives);
    EXPECT_TRUE(line.alternatives->isEmpty());
    ASSERT_TRUE(line.writingAidOverrides);
    EXPECT_EQ(
        compactDocument(toJson(line)),
        QByteArray(
            R"({"alternatives":[],"id":"11111111-1111-4111-8111-111111111111","segments":[],"writingAidOverrides":{}})"));

    // A null optional reads as absent and the unknown key "extra" is ignored, so neither is
    // written back.
    const auto withNull = Json::decode<SongLine>(
        QByteArray(R"({"id":"11111111-1111-4111-8111-111111111111","segments":[],"alternatives":null,"extra":5})"));
    EXPECT_FALSE(withNull.alternatives);
    EXPECT_NE(line, withNull);
    EXPECT_EQ(compactDocument(toJson(withNull)),
              QByteArray(R"({"id":"11111111-1111-4111-8111-111111111111","segments":[]})"));

    struct Row {
        const char* json;
    };
    // The malformed identifier in the fifth row lies inside a nested segment, yet it refuses the
    // whole line.
    const Row refused[] = {
        {R"({"id":"11111111-1111-4111-8111-111111111111"})"},                                   // required list missing
        {R"({"id":"11111111-1111-4111-8111-111111111111","segments":null})"},                   // required null
        {R"({"id":"11111111-1111-4111-8111-111111111111","segments":{}})"},                     // wrong type
        {R"({"id":"11111111-1111-4111-8111-111111111111","segments":[],"alternatives":"x"})"},  // optional of wrong form
        {R"({"id":"11111111-1111-4111-8111-111111111111","segments":[{"id":"bad","lyric":""}]})"},
        {R"(["not an object"])"},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.json);
        EXPECT_THROW(Json::decode<SongLine>(QByteArray(row.json)), Json::DecodingError);
    }
}

TEST(RecordJson, PropertiesAndSegments)
{
    EXPECT_EQ(compactDocument(toJson(SongProperties{})), QByteArray("{}"));
    EXPECT_EQ(Json::decode<SongProperties>(QByteArray("{}")), SongProperties{});
    ZoduzeSongDocumentV1 document;
    // With no blocks left, "blocks" and "properties" are still written, as an empty list and an
    // empty object.
    document.blocks.clear();
    EXPECT_EQ(compactDocument(toJson(document)), QByteArray(R"({"blocks":[],"properties":{},"schemaVersion":1})"));

    SongProperties zero;
    // 0.0 and -0.0 count as the same tempo, as in ordinary floating-point comparison.
    zero.tempoBPM = 0.0;
    SongProperties negativeZero;
    negativeZero.tempoBPM = -0.0;
    EXPECT_EQ(zero, negativeZero);
    SongProperties notANumber;
    // JSON has no way to write NaN, so encoding throws.
    notANumber.tempoBPM = std::nan("");
    EXPECT_THROW(toJson(notANumber), Json::EncodingError);

    // No chord and an empty chord stay apart in the JSON as well as in equality.
    const SongSegment noChord{segmentID, std::nullopt, QStringLiteral("la")};
    const SongSegment emptyChord{segmentID, QString(), QStringLiteral("la")};
    EXPECT_FALSE(compactDocument(toJson(noChord)).contains("chord"));
    EXPECT_TRUE(compactDocument(toJson(emptyChord)).contains(R"("chord":"")"));
    EXPECT_NE(noChord, emptyChord);

    // Identifiers read in lower case are equal and written in upper case.
    const auto lower = Json::decode<SongSegment>(
        QByteArray(R"({"id":"22222222-2222-4222-8222-22222222222a","lyric":""})"));
    EXPECT_TRUE(compactDocument(toJson(lower)).contains("22222222-2222-4222-8222-22222222222A"));

    // Canonically equivalent lyrics make equal segments.
    const SongSegment composed{segmentID, std::nullopt, QString::fromUtf8("caf\u00e9")};
    // One spelling has four UTF-16 units and the other five, so comparing unit by unit would call
    // them different.
    const SongSegment decomposed{segmentID, std::nullopt, QString::fromUtf8("cafe\u0301")};
    EXPECT_EQ(composed, decomposed);
}

TEST(RecordJson, DocumentRoundTripsThroughIndentedText)
{
    auto document = ZoduzeSongDocumentV1::blank();
    document.properties.tempoBPM = 92.5;
    document.properties.capo = 2;
    // section() gives access to the block's own section, so the reference changes the document
    // itself.
    auto& line = document.blocks[0].section()->lines[0];
    // The instant ends in 250 milliseconds, so a date form that dropped the fraction would fail
    // the comparison.
    line.alternatives = QList<SongLineAlternative>{
        {Text::newUuid(), QStringLiteral("[C]other"), QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC)}};
    for (auto form : {Json::DateForm::SecondsSince1970, Json::DateForm::Iso8601Fractional}) {
        // Reading must use the same date coding as writing, so one object serves both calls.
        const Json::DateCoding dates{form};
        const QByteArray text = Json::encode(document, dates);
        EXPECT_EQ(Json::decode<ZoduzeSongDocumentV1>(text, dates), document);
    }
}
