/*
 * Exercises SongDocumentLogic::validate by taking a small document that passes, spoiling something
 * in it and comparing the message of the error thrown with the expected text. base builds the
 * document, the short accessors after it reach the part to change, and verdict turns the outcome
 * into a string in which empty means accepted. The tables cover the limits at their value and one
 * past it, the order in which faults are reported, and identifiers used twice. The accessors
 * depend on base's layout, so an edit that replaces the blocks must not call them afterwards.
 */
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/StudioDomainError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zoduze;

namespace {

// These texts are compared whole with the reason in the error, so a change of wording must be made
// in both places.
const QString blocksReason = QStringLiteral("A song can contain at most 500 blocks.");
const QString rawReason = QStringLiteral("A preserved ChordPro block is too large.");
const QString labelReason = QStringLiteral("Every section needs a short label.");
// The range is written with an en dash, U+2013, not a hyphen.
const QString linesReason = QString::fromUtf8("Every section needs 1\u20132,000 lines.");
const QString segmentsReason = QString::fromUtf8("Every lyric line needs 1\u2013128 segments.");
const QString tokenReason = QStringLiteral("A lyric or chord token exceeds its size limit.");
const QString overridesReason = QStringLiteral("A manual line-guide adjustment is invalid.");
const QString alternativesReason = QStringLiteral("A lyric line contains too many or invalid alternatives.");

// `count` user-perceived characters, each an e with a combining acute accent (two UTF-16 units).
QString accented(qsizetype count)
{
    // accented(180) is 360 UTF-16 units but 180 characters, so a text at its limit passes only if
    // validation counts characters.
    return QString::fromUtf8("e\u0301").repeated(count);
}

QString letters(qsizetype count, QChar letter = u'a')
{
    // Each letter is one unit and one character, so letters(181) is exactly one past a limit of
    // 180 by either count.
    return QString(count, letter);
}

// The default identifier is made anew at each call, so alternatives are distinct unless a test
// passes the same one on purpose.
SongLineAlternative validationAlternative(QString text, QUuid id = Text::newUuid())
{
    return SongLineAlternative{id, std::move(text), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)};
}

// One raw block and one section with one line: the place every case spoils.
ZoduzeSongDocumentV1 base()
{
    ZoduzeSongDocumentV1 document;
    document.blocks = {RawChordProBlock{Text::newUuid(), QStringLiteral("{comment: x}")},
                       SongSection::make(Text::newUuid(), SongSectionType::verse, QStringLiteral("Verse"),
                                         QList<SongLine>{SongLine::empty()})};
    return document;
}

RawChordProBlock& raw(ZoduzeSongDocumentV1& d)
{
    // Returns a reference into the document, so edits land in it. Block 0 must still be the raw
    // block.
    return *d.blocks[0].raw();
}
SongSection& section(ZoduzeSongDocumentV1& d)
{
    // Needs block 1 to be a section, which holds until an edit clears or replaces the blocks.
    return *d.blocks[1].section();
}
SongLine& line(ZoduzeSongDocumentV1& d)
{
    return section(d).lines[0];
}
SongLineWritingAidOverrides& overrides(ZoduzeSongDocumentV1& d)
{
    // The first use creates an empty set and later uses add to it. Calling this and nothing more
    // is how the "empty overrides" row gets a set that is present but has no fields.
    auto& o = line(d).writingAidOverrides;
    if (!o) o = SongLineWritingAidOverrides{};
    return *o;
}

// The message of the error thrown, or an empty text when the document passes.
QString verdict(const ZoduzeSongDocumentV1& document)
{
    try {
        SongDocumentLogic::validate(document);
    } catch (const StudioDomainError& error) {
        // An invalidDocument error is reduced to its bare reason, while another kind gives its
        // full message, so an unexpected kind shows up as text in the failing row.
        return error.kind() == StudioDomainError::Kind::invalidDocument ? error.reason() : error.message();
    }
    return {};
}

}  // namespace

TEST(SongDocumentValidation, LimitsAtTheLimitAndOnePast)
{
    using Edit = std::function<void(ZoduzeSongDocumentV1&)>;
    struct Row {
        const char* what;
        Edit edit;
        QString reason;  // empty: valid
    };
    // Each of these helpers returns an edit for a given count. The count is captured by value
    // because the edit runs later, after the helper has returned.
    const auto blocks = [](qsizetype count) {
        return [count](ZoduzeSongDocumentV1& d) {
            // Clearing first makes the count exact; base's two blocks would otherwise push 500 to
            // 502. The raw blocks are empty, which is allowed, so the count is the only thing
            // under test.
            d.blocks.clear();
            for (qsizetype i = 0; i < count; ++i) d.blocks.append(RawChordProBlock{Text::newUuid(), QString()});
        };
    };
    const auto lines = [](qsizetype count) {
        return [count](ZoduzeSongDocumentV1& d) {
            section(d).lines.clear();
            // Each line needs its own identifier, since repeated line identifiers are refused and
            // the 2,000 line row must pass.
            for (qsizetype i = 0; i < count; ++i) section(d).lines.append(SongLine::empty());
        };
    };
    const auto segments = [](qsizetype count) {
        return [count](ZoduzeSongDocumentV1& d) {
            // Copies one segment, so they all share an identifier. The row with 128 still passes:
            // repeated segment identifiers are not a fault here.
            line(d).segments = QList<SongSegment>(count, SongSegment{Text::newUuid(), std::nullopt, QString()});
        };
    };
    const auto alternatives = [](qsizetype count) {
        return [count](ZoduzeSongDocumentV1& d) {
            // The texts are not empty and the identifiers differ, so only the count can cause a
            // refusal.
            line(d).alternatives = QList<SongLineAlternative>{};
            for (qsizetype i = 0; i < count; ++i)
                line(d).alternatives->append(validationAlternative(QStringLiteral("x")));
        };
    };
    // Rows at a text limit use accented and rows past it use letters. A leading space counts
    // towards the limit, so 180 letters and a space make 181 and are refused. A blank label on a
    // section without lines reports the label, which shows that labels are looked at before lines.
    // Empty overrides, empty alternatives and a blank rhyme label are valid here, although
    // SongLine::make would turn the same input into absent values.
    const Row rows[] = {
        {"no blocks", blocks(0), {}},
        {"500 blocks", blocks(500), {}},
        {"501 blocks", blocks(501), blocksReason},
        {"raw block of 100,000", [](auto& d) { raw(d).content = accented(100'000); }, {}},
        {"raw block of 100,001", [](auto& d) { raw(d).content = letters(100'001); }, rawReason},
        {"label of 180", [](auto& d) { section(d).label = accented(180); }, {}},
        {"label of 181", [](auto& d) { section(d).label = letters(181); }, labelReason},
        {"label of 180 and a leading space", [](auto& d) { section(d).label = u' ' + letters(180); }, labelReason},
        {"label of spaces and line breaks", [](auto& d) { section(d).label = QString::fromUtf8(" \n\u2028\t "); },
         labelReason},
        {"empty label", [](auto& d) { section(d).label.clear(); }, labelReason},
        {"blank label and no lines", [](auto& d) { section(d).label = QStringLiteral(" "), section(d).lines.clear(); },
         labelReason},
        {"no lines", lines(0), linesReason},
        {"2,000 lines", lines(2'000), {}},
        {"2,001 lines", lines(2'001), linesReason},
        {"no segments", segments(0), segmentsReason},
        {"128 segments", segments(128), {}},
        {"129 segments", segments(129), segmentsReason},
        {"lyric of 10,000", [](auto& d) { line(d).segments[0].lyric = accented(10'000); }, {}},
        {"lyric of 10,001", [](auto& d) { line(d).segments[0].lyric = letters(10'001); }, tokenReason},
        {"chord of 64", [](auto& d) { line(d).segments[0].chord = accented(64); }, {}},
        {"chord of 65", [](auto& d) { line(d).segments[0].chord = letters(65); }, tokenReason},
        {"empty chord", [](auto& d) { line(d).segments[0].chord = QString(); }, {}},
        {"syllables 0", [](auto& d) { overrides(d).syllableCount = 0; }, {}},
        {"syllables 200", [](auto& d) { overrides(d).syllableCount = 200; }, {}},
        {"syllables -1", [](auto& d) { overrides(d).syllableCount = -1; }, overridesReason},
        {"syllables 201", [](auto& d) { overrides(d).syllableCount = 201; }, overridesReason},
        {"rhyme label of 8", [](auto& d) { overrides(d).rhymeLabel = accented(8); }, {}},
        {"rhyme label of 9", [](auto& d) { overrides(d).rhymeLabel = letters(9); }, overridesReason},
        {"blank rhyme label", [](auto& d) { overrides(d).rhymeLabel = QStringLiteral("  "); }, {}},
        {"rhyme ending of 32", [](auto& d) { overrides(d).rhymeEnding = accented(32); }, {}},
        {"rhyme ending of 33", [](auto& d) { overrides(d).rhymeEnding = letters(33); }, overridesReason},
        {"empty overrides", [](auto& d) { overrides(d); }, {}},
        {"empty alternatives", alternatives(0), {}},
        {"100 alternatives", alternatives(100), {}},
        {"101 alternatives", alternatives(101), alternativesReason},
        {"alternatives sharing an id",
         [](auto& d) {
             // Two alternatives with good texts share one identifier, so the repeat alone is the
             // fault.
             const QUuid id = Text::newUuid();
             line(d).alternatives = QList<SongLineAlternative>{validationAlternative(QStringLiteral("a"), id),
                                                               validationAlternative(QStringLiteral("b"), id)};
         },
         alternativesReason},
        {"alternative with empty text", [](auto& d) { line(d).alternatives = {{validationAlternative(QString())}}; },
         alternativesReason},
        {"alternative of one space",
         [](auto& d) { line(d).alternatives = {{validationAlternative(QStringLiteral(" "))}}; },
         {}},
        {"alternative of 10,000",
         [](auto& d) { line(d).alternatives = {{validationAlternative(accented(10'000))}}; },
         {}},
        {"alternative of 10,001", [](auto& d) { line(d).alternatives = {{validationAlternative(letters(10'001))}}; },
         alternativesReason},
        {"properties and section types pass unexamined",
         [](auto& d) {
             // Negative numbers and a text such as "not a key" get through, so a caller can't rely
             // on validate to check the properties.
             d.properties = SongProperties{QStringLiteral("not a key"), -40, -1.0, QStringLiteral("?"), QString()};
             section(d).sectionType = SongSectionType::custom;
         },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row starts from a new base, so one row's edit can't affect the next.
        ZoduzeSongDocumentV1 document = base();
        row.edit(document);
        // Copied after the edit and compared after validation, to show that validate only judges:
        // it does not trim a label, drop an empty set or add a missing line.
        const ZoduzeSongDocumentV1 before = document;
        EXPECT_EQ(verdict(document), row.reason);
        EXPECT_EQ(document, before);
    }
}

TEST(SongDocumentValidation, FirstViolationInOrderWins)
{
    // The schema version is checked before anything else.
    ZoduzeSongDocumentV1 future = base();
    future.schemaVersion = 2;
    // With base's two blocks this makes 602, past the limit of 500, yet the error must name the
    // schema version.
    for (int i = 0; i < 600; ++i) future.blocks.append(RawChordProBlock{Text::newUuid(), QString()});
    try {
        SongDocumentLogic::validate(future);
        // Without this line a document that was accepted would let the test pass, because the
        // check sits in the catch block.
        FAIL() << "accepted";
    } catch (const StudioDomainError& error) {
        EXPECT_EQ(error, StudioDomainError::unsupportedSchema(2));
    }

    // Block order, then within a line: segments, tokens, overrides, alternatives; the alternatives' count
    // before their identifiers before their texts.
    struct Row {
        const char* what;
        std::function<void(ZoduzeSongDocumentV1&)> edit;
        QString reason;
    };
    // Appends blocks three to five, the fifth with an empty label, then empties the lines of block
    // two. The lines message can win only if block two is judged completely before block five.
    const auto secondAndFifthBroken = [](ZoduzeSongDocumentV1& d) {
        d.blocks.append(RawChordProBlock{Text::newUuid(), QString()});
        d.blocks.append(RawChordProBlock{Text::newUuid(), QString()});
        d.blocks.append(SongSection::make(Text::newUuid(), SongSectionType::verse, QString()));
        section(d).lines.clear();
    };
    const Row rows[] = {
        {"the second block before the fifth", secondAndFifthBroken, linesReason},
        {"tokens before overrides",
         [](auto& d) {
             // The edit breaks the overrides first and the lyric second, so the expected token
             // message follows the order of checks and not the order of edits.
             overrides(d).syllableCount = -1;
             line(d).segments[0].lyric = letters(10'001);
         },
         tokenReason},
        {"overrides before alternatives",
         [](auto& d) {
             // An alternative with empty text would be refused by itself, as the limits table
             // shows, but the overrides are reached first.
             overrides(d).syllableCount = -1;
             line(d).alternatives = {{validationAlternative(QString())}};
         },
         overridesReason},
        {"an earlier line's tokens before a later line's segments",
         [](auto& d) {
             // The first line has a chord of 65 characters and the second has no segments. Each
             // line is checked to its end before the next, so the chord is reported.
             line(d).segments[0].chord = letters(65);
             section(d).lines.append(SongLine{Text::newUuid(), {}, {}, {}});
         },
         tokenReason},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ZoduzeSongDocumentV1 document = base();
        row.edit(document);
        EXPECT_EQ(verdict(document), row.reason);
    }
}

// A section, preserved block or line given twice (a merge that kept a moved line in both places, an outside file)
// is refused before it is stored: every merge and every line's place in the window go by these identifiers.
TEST(SongDocumentValidation, RepeatedIdentifiersAreRefused)
{
    const QString repeated = QStringLiteral("A section or line identifier is used more than once.");
    const struct {
        const char* what;
        std::function<void(ZoduzeSongDocumentV1&)> edit;
    } rows[] = {
        {"a line twice in its section", [](ZoduzeSongDocumentV1& d) { section(d).lines.append(line(d)); }},
        {"a line in two sections",
         [](ZoduzeSongDocumentV1& d) {
             // The copied line keeps its identifier while the new section has its own, so the
             // repeat is found only by comparing lines across the whole document, not within one
             // section.
             SongSection other = SongSection::make(Text::newUuid(), SongSectionType::chorus, QStringLiteral("Chorus"),
                                                   QList<SongLine>{line(d)});
             d.blocks.append(other);
         }},
        {"a section twice", [](ZoduzeSongDocumentV1& d) { d.blocks.append(d.blocks[1]); }},
        {"a section and a preserved block sharing one",
         [](ZoduzeSongDocumentV1& d) {
             // Sections and raw blocks draw on one set of identifiers, so a repeat counts even
             // between the two kinds.
             d.blocks.append(RawChordProBlock{section(d).id, QString()});
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ZoduzeSongDocumentV1 document = base();
        row.edit(document);
        EXPECT_EQ(verdict(document), repeated);
        // A version stored before repeats were refused is still taken as it was stored.
        EXPECT_NO_THROW(SongDocumentLogic::validate(document, SongDocumentLogic::DocumentIdentifiers::asStored));
    }
    // Two lines of one section, and lines of two sections, each with its own identifier pass.
    ZoduzeSongDocumentV1 document = base();
    section(document).lines.append(SongLine::empty());
    document.blocks.append(SongSection::make(Text::newUuid(), SongSectionType::chorus, QStringLiteral("Chorus"),
                                             QList<SongLine>{SongLine::empty()}));
    EXPECT_EQ(verdict(document), QString());
}
