/*
 * Checks the rules that an idea must meet before it is saved and the clean-up applied to it. The
 * builders return records that pass validation, and a test then breaks one or two things and looks
 * at the error that comes out. Validation stops at its first failure, so the order of the rules is
 * part of what is tested. Normalising returns a changed copy, leaves its input alone and fails
 * with the same error type as validation.
 */
#include "Domain/Ideas/IdeaLogic.h"

#include "IdeaTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zoduze;
using IdeaTestSupport::at;
using IdeaTestSupport::uuid;

namespace {

// The defaults pass validation, so a test overrides only the part under test. Passing {} as the
// path gives an empty one, which is accepted, and that leaves the checksum as the only possible
// fault.
IdeaAudioAsset audio(QString relativePath = QStringLiteral("Audio/take 1.m4a"), QString sha256 = QString(64, u'a'))
{
    IdeaAudioAsset asset;
    asset.id = Text::newUuid();
    asset.fileName = QStringLiteral("take.m4a");
    asset.relativePath = std::move(relativePath);
    asset.sha256 = std::move(sha256);
    asset.createdAt = at(1700000000);
    return asset;
}

// The counterpart of audio() for source files. Its checksum is 16 hexadecimal digits repeated four
// times, which gives the 64 required characters.
IdeaSourceAsset source(QString relativePath = QStringLiteral("Sources/notes.md"))
{
    return IdeaSourceAsset{Text::newUuid(),
                           QStringLiteral("notes.md"),
                           std::move(relativePath),
                           QStringLiteral("text/markdown"),
                           3,
                           QStringLiteral("0123456789abcdef").repeated(4),
                           IdeaSourceAssetKind::markdown,
                           at(1700000000)};
}

// Non-empty text is enough to make this record valid without audio or chords.
IdeaRecordV1 idea(QString text = QStringLiteral("words"))
{
    IdeaRecordV1 record;
    record.id = Text::newUuid();
    record.createdAt = at(1700000000);
    record.modifiedAt = at(1700000100);
    record.text = std::move(text);
    return record;
}

// Turns the exception into a value, so a table row can expect either an error or none. Other
// exception types are not caught and fail the test that called it.
std::optional<IdeaValidationError> validationError(const IdeaRecordV1& record)
{
    try {
        IdeaLogic::validate(record);
    } catch (const IdeaValidationError& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace

TEST(IdeaValidationError, Sentences)
{
    // The checksum row passes its id in lower case and expects it in upper case, while the path
    // row expects the path unchanged, space included.
    const std::pair<IdeaValidationError, const char*> rows[] = {
        {IdeaValidationError::unsupportedSchemaVersion(-12), "This Idea uses unsupported schema version -12."},
        {IdeaValidationError::invalidAudioPath(QStringLiteral("../a b")),
         "The Idea contains an unsafe audio path: ../a b"},
        {IdeaValidationError::invalidChecksum(uuid("6f9619ff-8b86-d011-b42d-00c04fc964ff")),
         "The checksum for audio asset 6F9619FF-8B86-D011-B42D-00C04FC964FF is invalid."},
        {IdeaValidationError::empty(), "Add text, audio, or chords before saving this Idea."},
        {IdeaValidationError::duplicateAudioIdentifier(), "The Idea contains duplicate audio identifiers."},
        {IdeaValidationError::duplicateChordIdentifier(), "The Idea contains duplicate chord identifiers."},
        {IdeaValidationError::duplicateSourceAssetIdentifier(), "The Idea contains duplicate source-file identifiers."},
    };
    for (const auto& [error, sentence] : rows) {
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(sentence));
        EXPECT_EQ(error, error);
    }
    // Errors of the same kind still differ when they carry different values, and the tables below
    // depend on that to check which asset or path was blamed.
    EXPECT_NE(IdeaValidationError::invalidAudioPath(QStringLiteral("a")),
              IdeaValidationError::invalidAudioPath(QStringLiteral("b")));
    EXPECT_NE(IdeaValidationError::unsupportedSchemaVersion(0), IdeaValidationError::empty());
}

// The title is trimmed, tags are folded, sorted and merged, and lists that are empty become
// absent. The text and the writer's own lists pass through unchanged.
TEST(IdeaLogicNormalised, TitleTagsListsAndDates)
{
    IdeaRecordV1 input = idea(QStringLiteral("  spaced text \n"));
    // Only the ends are trimmed; the two spaces between the words must survive.
    input.title = QStringLiteral(" \t two  words \n");
    // Seven entries shrink to three: the blank ones are dropped, and spellings that differ only in
    // case or outer spaces become one lower-case tag.
    input.tags = {QStringLiteral(" Rock"),    QStringLiteral("rock "),  QString(),
                  QStringLiteral("   "),      QStringLiteral("Ballad"), QStringLiteral("BALLAD"),
                  QStringLiteral("Indie-Pop")};
    input.sourceAssets = QList<IdeaSourceAsset>{};
    // Out of order on purpose: these lists are the writer's and keep their order.
    input.audioAssets = {audio(), audio()};
    // The ids run from high to low, so sorting either list by id would swap its entries and be
    // noticed.
    input.audioAssets[0].id = uuid("FFFFFFFF-0000-4000-8000-000000000000");
    input.audioAssets[1].id = uuid("00000000-0000-4000-8000-000000000000");
    input.chordSequence = {IdeaChordToken{input.audioAssets[0].id, QStringLiteral("G"), std::nullopt},
                           IdeaChordToken{input.audioAssets[1].id, QStringLiteral("C"), 2.0}};
    // QUuid's own order ranks the variant field first and would put b before a.
    const QUuid a = uuid("00000000-0000-0000-C000-000000000000");
    const QUuid b = uuid("10000000-0000-0000-8000-000000000000");
    // With b first and repeated, the expected result {a, b} shows both the sorting and the removal
    // of duplicates.
    input.attachedSongIDs = QList<QUuid>{b, a, b};
    // Kept to prove that normalising works on a copy and does not touch the caller's record.
    const IdeaRecordV1 original = input;

    const IdeaRecordV1 result = IdeaLogic::normalised(input, at(1800000000));
    EXPECT_EQ(input, original);
    EXPECT_EQ(result.title, QStringLiteral("two  words"));
    EXPECT_EQ(result.text, original.text);
    EXPECT_EQ(result.tags, QList<QString>({"ballad", "indie-pop", "rock"}));
    EXPECT_FALSE(result.sourceAssets.has_value());
    EXPECT_EQ(result.attachedSongIDs, QList<QUuid>({a, b}));
    EXPECT_EQ(result.audioAssets, original.audioAssets);
    EXPECT_EQ(result.chordSequence, original.chordSequence);
    // The modification time is the one passed in, not one read from the clock, so it can be
    // compared exactly.
    EXPECT_EQ(result.modifiedAt, at(1800000000));
    EXPECT_EQ(result.createdAt, original.createdAt);

    // The paragraph separator U+2029 counts as white space too, so nothing is left of this title
    // and it becomes absent.
    input.title = QStringLiteral(" \n\u2029 ");
    input.tags = {};
    input.attachedSongIDs = QList<QUuid>{};
    // The text still has words, so the record stays valid although its title, tags and songs all
    // come out empty.
    const IdeaRecordV1 emptied = IdeaLogic::normalised(input, at(1800000000));
    EXPECT_FALSE(emptied.title.has_value());
    EXPECT_TRUE(emptied.tags.isEmpty());
    EXPECT_FALSE(emptied.attachedSongIDs.has_value());
}

TEST(IdeaLogicNormalised, TagsSortByCodePointAndMergeEquivalentSpellings)
{
    IdeaRecordV1 input = idea();
    // Comparing UTF-16 units would put the surrogate pair, which starts with D83C, before FB01. By
    // code point 1F3B8 is the larger value and sorts last.
    input.tags = {
        QString::fromUtf8("\xF0\x9F\x8E\xB8"),  // U+1F3B8, a surrogate pair in UTF-16
        QString::fromUtf8("\xEF\xAC\x81"),      // U+FB01, above the surrogates in UTF-16
        QString::fromUtf8("Caf\xC3\xA9"),       // composed
        QString::fromUtf8("cafe\xCC\x81"),      // decomposed, canonically the same tag
        QStringLiteral("2024"),
    };
    const IdeaRecordV1 result = IdeaLogic::normalised(input, at(0));
    // Merged spellings come out composed and in lower case. U+FB01 stays a single character, so
    // only canonically equal forms are folded; a compatibility folding would have split it into
    // two letters.
    EXPECT_EQ(result.tags,
              QList<QString>({QStringLiteral("2024"), QString::fromUtf8("caf\xC3\xA9"),
                              QString::fromUtf8("\xEF\xAC\x81"), QString::fromUtf8("\xF0\x9F\x8E\xB8")}));
}

TEST(IdeaLogicNormalised, FailsWithTheValidationError)
{
    IdeaRecordV1 input = idea(QStringLiteral(" \n"));
    // A title does not count as content, so the idea is still empty.
    input.title = QStringLiteral("Only a title");
    try {
        IdeaLogic::normalised(input, at(0));
        FAIL() << "an empty idea was accepted";
    } catch (const IdeaValidationError& error) {
        EXPECT_EQ(error, IdeaValidationError::empty());
    }
}

// Several rows hold two faults at once, and the expected error shows which rule runs first.
// Duplicate audio ids are looked for before the checksums. After that an asset has its checksum
// checked before its path, and audio assets come before source files.
TEST(IdeaLogicValidate, FirstFailingRuleWins)
{
    using E = IdeaValidationError;
    // An id known in advance, so that the expected checksum errors can name the asset.
    const QUuid shared = Text::newUuid();
    // The edit is applied to a fresh valid idea; an absent expectation means that the result must
    // still pass.
    struct Row {
        const char* name;
        std::function<void(IdeaRecordV1&)> edit;
        std::optional<E> expected;
    };
    const Row rows[] = {
        {"valid", [](IdeaRecordV1&) {}, std::nullopt},
        {"schema before emptiness",
         [](IdeaRecordV1& r) {
             r.schemaVersion = 2;
             r.text.clear();
         },
         E::unsupportedSchemaVersion(2)},
        {"title, tags and source files alone",
         [](IdeaRecordV1& r) {
             // White space is no content, and neither a title, a tag nor a source file makes up
             // for it.
             r.text = QStringLiteral(" \t\n");
             r.title = QStringLiteral("Title");
             r.tags = {QStringLiteral("tag")};
             r.sourceAssets = QList<IdeaSourceAsset>{source()};
         },
         E::empty()},
        {"duplicate audio before checksum",
         [&](IdeaRecordV1& r) {
             // The second asset also has a checksum of five characters, which must not be reported
             // ahead of the repeated id.
             r.audioAssets = {audio(), audio({}, QStringLiteral("short"))};
             r.audioAssets[1].id = r.audioAssets[0].id;
         },
         E::duplicateAudioIdentifier()},
        {"duplicate chords",
         [&](IdeaRecordV1& r) {
             r.chordSequence = {IdeaChordToken{shared, QStringLiteral("C"), std::nullopt},
                                IdeaChordToken{shared, QStringLiteral("G"), std::nullopt}};
         },
         E::duplicateChordIdentifier()},
        {"duplicate source files",
         [&](IdeaRecordV1& r) {
             r.sourceAssets = QList<IdeaSourceAsset>{source(), source()};
             (*r.sourceAssets)[1].id = (*r.sourceAssets)[0].id;
         },
         E::duplicateSourceAssetIdentifier()},
        {"identifiers shared across lists",
         [&](IdeaRecordV1& r) {
             // Ids have to be unique only within their own list; the same id in all three lists
             // passes.
             r.audioAssets = {audio()};
             r.audioAssets[0].id = shared;
             r.chordSequence = {IdeaChordToken{shared, QStringLiteral("C"), std::nullopt}};
             r.sourceAssets = QList<IdeaSourceAsset>{source()};
             (*r.sourceAssets)[0].id = shared;
         },
         std::nullopt},
        {"checksum before path of one asset",
         [&](IdeaRecordV1& r) {
             // The path climbs out of its folder and the checksum is one character short. The
             // checksum error wins.
             r.audioAssets = {audio(QStringLiteral("../x"), QString(63, u'a'))};
             r.audioAssets[0].id = shared;
         },
         E::invalidChecksum(shared)},
        {"earlier asset's path first",
         [&](IdeaRecordV1& r) {
             // The first asset has a bad path and the second a checksum of 65 characters.
             // Reporting the path shows that one asset is checked completely before the next
             // begins.
             r.audioAssets = {audio(QStringLiteral("a//b")), audio({}, QString(65, u'a'))};
         },
         E::invalidAudioPath(QStringLiteral("a//b"))},
        {"audio assets before source assets",
         [&](IdeaRecordV1& r) {
             // The checksum has the right length, but g is not a hexadecimal digit. It is reported
             // although the source file's absolute path would fail as well.
             r.audioAssets = {audio(QStringLiteral("ok"), QString(64, u'g'))};
             r.audioAssets[0].id = shared;
             r.sourceAssets = QList<IdeaSourceAsset>{source(QStringLiteral("/etc/passwd"))};
         },
         E::invalidChecksum(shared)},
        {"source asset path", [](IdeaRecordV1& r) { r.sourceAssets = QList<IdeaSourceAsset>{source("../notes.md")}; },
         E::invalidAudioPath(QStringLiteral("../notes.md"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IdeaRecordV1 record = idea();
        row.edit(record);
        const auto error = validationError(record);
        // Must be fatal: the block below reads the expected error whenever there is an actual one,
        // which is valid only if both are present. An unexpected error prints its message here.
        ASSERT_EQ(error.has_value(), row.expected.has_value()) << (error ? qPrintable(error->message()) : "");
        if (error) {
            EXPECT_EQ(error->message(), row.expected->message());
            EXPECT_EQ(*error, *row.expected);
        }
    }
}

TEST(IdeaLogicValidate, Checksums)
{
    struct Row {
        QString sha256;
        bool valid;
    };
    // The accented row has the right number of code units but not of characters, so a plain size
    // check would accept it. An empty checksum is refused, unlike an empty path.
    const Row rows[] = {
        {QStringLiteral("0123456789abcdef").repeated(4), true},
        {QString(63, u'a'), false},
        {QString(65, u'a'), false},
        {QStringLiteral("0123456789ABCDEF").repeated(4), false},  // upper case
        {QString(64, u'z'), false},                               // 64 characters, not hexadecimal
        {QString(62, u'a') + QStringLiteral("e\u0301"), false},   // 64 code units, 63 characters
        {QString(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sha256.toStdString());
        IdeaRecordV1 record = idea();
        record.audioAssets = {audio(QStringLiteral("take.m4a"), row.sha256)};
        EXPECT_EQ(validationError(record).has_value(), !row.valid);
        // Audio goes back to a valid asset, so an error from the next check can come only from the
        // source file.
        record.audioAssets = {audio()};
        record.sourceAssets = QList<IdeaSourceAsset>{source()};
        (*record.sourceAssets)[0].sha256 = row.sha256;
        const auto error = validationError(record);
        EXPECT_EQ(error.has_value(), !row.valid);
        if (error) {
            // Source files report the same kind of error as audio, carrying their own id.
            EXPECT_EQ(*error, IdeaValidationError::invalidChecksum((*record.sourceAssets)[0].id));
        }
    }
}

TEST(IdeaLogicValidate, RelativePaths)
{
    // The empty path is an asset not yet in a package.
    const char* safe[] = {"", "take.m4a", "Audio/2024/take 1.m4a", "a\\..\\b", ".../x", ".hidden/x", "a..b/c", "..."};
    // Refused are empty parts, which a leading, doubled or trailing slash produces, parts that are
    // exactly one or two dots, and a NUL character.
    const QString unsafe[] = {
        QStringLiteral("/"),
        QStringLiteral("/Audio/take.m4a"),
        QStringLiteral("Audio//take.m4a"),
        QStringLiteral("Audio/"),
        QStringLiteral("."),
        QStringLiteral("Audio/./take.m4a"),
        QStringLiteral("../take.m4a"),
        QStringLiteral("Audio/.."),
        QStringLiteral("Audio/take\0.m4a"),
    };
    // Makes sure that the literal kept its NUL: 6 + 4 + 1 + 4 characters. Cut off at the NUL it
    // would read Audio/take, a valid path, and the row would test nothing.
    ASSERT_EQ(unsafe[8].size(), 15);
    for (const char* path : safe) {
        SCOPED_TRACE(path);
        IdeaRecordV1 record = idea();
        record.audioAssets = {audio(QString::fromUtf8(path))};
        EXPECT_EQ(validationError(record), std::nullopt);
    }
    for (const QString& path : unsafe) {
        SCOPED_TRACE(path.toStdString());
        IdeaRecordV1 record = idea();
        record.audioAssets = {audio(path)};
        // The error carries the path exactly as given, including the NUL in the last row.
        EXPECT_EQ(validationError(record), IdeaValidationError::invalidAudioPath(path));
    }
}
