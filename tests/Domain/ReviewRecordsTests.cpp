/*
 * Pins the JSON form of feedback anchors, review feedback, review links and studio members, and
 * the rules their values follow. The anchor tests run tables of texts and values through decoding
 * and encoding, in both directions. The record tests change one field at a time on a shared value,
 * so their steps depend on the order they stand in. Unreadable input is expected to surface as
 * Json::DecodingError, while optional keys may be missing or null.
 */
#include "Domain/Review/ReviewRecords.h"

#include <gtest/gtest.h>

using namespace zoduze;

namespace {

// Leaves slashes unescaped and adds no indentation, so that a test can look for a key name as a
// plain substring of the bytes.
QByteArray compactReview(const Json::Value& value)
{
    return Json::write(value, {.sortedKeys = true, .escapeSlashes = false, .indented = false});
}

// The parse result is dereferenced without a check, so these literals must stay valid hyphenated
// identifiers.
const QUuid reviewSectionID = *Text::parseUuid(u"11111111-1111-4111-8111-111111111111");
const QUuid reviewLineID = *Text::parseUuid(u"22222222-2222-4222-8222-222222222222");
const QUuid takeID = *Text::parseUuid(u"33333333-3333-4333-8333-333333333333");

}  // namespace

// The kind decides which other keys are required. An audio anchor, for example, needs takeID and a
// numeric seconds beside its label.
TEST(FeedbackAnchor, ReadsTheFlatForm)
{
    struct Row {
        const char* json;
        std::optional<FeedbackAnchor> expected;  // absent: reading fails
    };
    // The failing rows differ from a readable one in one respect each: a section identifier under
    // the key "id", a line without its lineID, seconds missing or given as the text "75", an
    // identifier without hyphens, a capital in "General", an unknown or missing kind, a missing or
    // null label, and an array where an object belongs.
    const Row rows[] = {
        {R"({"kind":"general","label":"Whole version"})", FeedbackAnchor::general("Whole version")},
        // Keys the kind does not read are ignored, even unreadable ones.
        {R"({"kind":"general","label":"L","sectionID":"11111111-1111-4111-8111-111111111111","takeID":"no"})",
         FeedbackAnchor::general("L")},
        {R"({"kind":"snapshot","label":"S","seconds":"x"})", FeedbackAnchor::snapshot("S")},
        {R"({"kind":"section","label":"Verse 1","sectionID":"11111111-1111-4111-8111-111111111111"})",
         FeedbackAnchor::section(reviewSectionID, "Verse 1")},
        {R"({"kind":"line","label":"Verse 1, line 2","sectionID":"11111111-1111-4111-8111-111111111111",
            "lineID":"22222222-2222-4222-8222-222222222222"})",
         FeedbackAnchor::line(reviewSectionID, reviewLineID, "Verse 1, line 2")},
        // The review page writes whole seconds and lower-case identifiers.
        {R"({"kind":"audio","label":"Take 1 at 1:15","takeID":"33333333-3333-4333-8333-333333333333","seconds":75})",
         FeedbackAnchor::audio(takeID, 75.0, "Take 1 at 1:15")},
        {R"({"kind":"section","label":"Verse 1","id":"11111111-1111-4111-8111-111111111111"})", std::nullopt},
        {R"({"kind":"line","label":"L","sectionID":"11111111-1111-4111-8111-111111111111"})", std::nullopt},
        {R"({"kind":"audio","label":"L","takeID":"33333333-3333-4333-8333-333333333333"})", std::nullopt},
        {R"({"kind":"audio","label":"L","takeID":"33333333-3333-4333-8333-333333333333","seconds":"75"})",
         std::nullopt},
        {R"({"kind":"section","label":"L","sectionID":"11111111111141118111111111111111"})", std::nullopt},
        {R"({"kind":"General","label":"L"})", std::nullopt},
        {R"({"kind":"comment","label":"L"})", std::nullopt},
        {R"({"label":"L"})", std::nullopt},
        {R"({"kind":"snapshot"})", std::nullopt},
        {R"({"kind":"snapshot","label":null})", std::nullopt},
        {R"(["general"])", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        // Comparing the whole anchor also proves that ignored keys leave no trace: the general row
        // with a sectionID equals one built from its label alone.
        if (row.expected) {
            EXPECT_EQ(Json::decode<FeedbackAnchor>(QByteArray(row.json)), *row.expected);
        } else {
            EXPECT_THROW(Json::decode<FeedbackAnchor>(QByteArray(row.json)), Json::DecodingError);
        }
    }
}

TEST(FeedbackAnchor, WritesOnlyTheKeysOfItsKind)
{
    // Sorting is off so that the text comparison also fixes the key order: kind first, then the
    // identifiers, then seconds, and label last.
    const Json::WriteOptions unsorted{.sortedKeys = false, .escapeSlashes = false, .indented = false};
    struct Row {
        FeedbackAnchor anchor;
        const char* text;
    };
    const Row rows[] = {
        {FeedbackAnchor::general("Whole version"), R"({"kind":"general","label":"Whole version"})"},
        {FeedbackAnchor::snapshot("S"), R"({"kind":"snapshot","label":"S"})"},
        {FeedbackAnchor::section(reviewSectionID, "V"),
         R"({"kind":"section","sectionID":"11111111-1111-4111-8111-111111111111","label":"V"})"},
        {FeedbackAnchor::line(reviewSectionID, reviewLineID, "V"),
         R"({"kind":"line","sectionID":"11111111-1111-4111-8111-111111111111","lineID":"22222222-2222-4222-8222-222222222222","label":"V"})"},
        {FeedbackAnchor::audio(takeID, 1.5, "T"),
         R"({"kind":"audio","takeID":"33333333-3333-4333-8333-333333333333","seconds":1.5,"label":"T"})"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Json::write(toJson(row.anchor), unsorted), QByteArray(row.text));
        // Reading back the value just written ties both directions together, so a key renamed on
        // one side alone fails here.
        EXPECT_EQ(Json::decode<FeedbackAnchor>(toJson(row.anchor)), row.anchor);
    }
}

TEST(FeedbackAnchor, EqualityNeedsSameCaseAndValues)
{
    EXPECT_NE(FeedbackAnchor::section(reviewSectionID, "A"), FeedbackAnchor::section(reviewSectionID, "B"));
    EXPECT_NE(FeedbackAnchor::general("A"), FeedbackAnchor::snapshot("A"));
    EXPECT_NE(FeedbackAnchor::audio(takeID, 1, "A"), FeedbackAnchor::audio(takeID, 2, "A"));
    // Labels compare by canonical equivalence: a precomposed é equals an e followed by the
    // combining accent U+0301, though their code units differ.
    EXPECT_EQ(FeedbackAnchor::general(QStringLiteral("Caf\u00e9")),
              FeedbackAnchor::general(QStringLiteral("Cafe\u0301")));
}

TEST(ReviewFeedback, ReadsReviewPageData)
{
    // As the review page writes it: lower-case identifiers and whole-second times.
    const QByteArray json =
        R"({"id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","songID":"aaaaaaaa-bbbb-4ccc-8ddd-000000000001",
        "versionID":"aaaaaaaa-bbbb-4ccc-8ddd-000000000002","authorName":"Rev","body":"Louder / slower",
        "anchor":{"kind":"audio","label":"Take 1","takeID":"33333333-3333-4333-8333-333333333333","seconds":0},
        "createdAt":"2026-03-01T10:00:00Z"})";
    // The same coding reads a time without a fraction here and has to carry milliseconds further
    // down.
    const Json::DateCoding dates{Json::DateForm::Iso8601Fractional, true};
    const auto feedback = Json::decode<ReviewFeedback>(json, dates);
    EXPECT_EQ(feedback.id, *Text::parseUuid(u"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE"));
    EXPECT_EQ(feedback.createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    EXPECT_FALSE(feedback.resolvedAt);
    EXPECT_EQ(feedback.anchor, FeedbackAnchor::audio(takeID, 0, "Take 1"));
    // The identifier came in as lower case and is written in upper case, so the bytes of a record
    // are not kept as they were read.
    EXPECT_TRUE(Json::encode(feedback, dates).contains("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE"));

    ReviewFeedback resolved = feedback;
    // The last three digits are 123 milliseconds; a coding that cut times to whole seconds would
    // make the round trip unequal.
    resolved.resolvedAt = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    EXPECT_EQ(Json::decode<ReviewFeedback>(Json::encode(resolved, dates), dates), resolved);

    QByteArray badAnchor = json;
    // The search text must match the JSON above exactly. Otherwise nothing is replaced, the
    // feedback still reads and the expected throw does not come.
    badAnchor.replace(R"("seconds":0)", R"("seconds":null)");
    EXPECT_THROW(Json::decode<ReviewFeedback>(badAnchor, dates), Json::DecodingError);
}

TEST(ReviewLink, ActivityAndOptionalKeys)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    ReviewLink link{Text::newUuid(), Text::newUuid(), Text::newUuid(), std::nullopt,
                    now.addSecs(1),  false,           std::nullopt,    now.addDays(-1)};
    // The expiry is exclusive: one second before it the link is active, and at the very instant it
    // no longer is.
    EXPECT_TRUE(link.isActive(now));
    link.expiresAt = now;
    EXPECT_FALSE(link.isActive(now));
    // Without an argument the link is judged at the current time, so the expiry is set from the
    // real clock rather than from the fixed instant above.
    link.expiresAt = QDateTime::currentDateTimeUtc().addDays(365);
    EXPECT_TRUE(link.isActive());
    link.revokedAt = now;
    EXPECT_FALSE(link.isActive());

    link.revokedAt.reset();
    const QByteArray written = compactReview(toJson(link));
    // Absent optional values leave their keys out instead of writing null, and the computed
    // activity is not stored.
    EXPECT_FALSE(written.contains("url") || written.contains("revokedAt") || written.contains("isActive"));
    link.url = QUrl(QStringLiteral("https://review.example/r/abc?t=1"));
    EXPECT_EQ(Json::decode<ReviewLink>(Json::encode(link)), link);

    Json::Value json = toJson(link);
    // An explicit null reads the same as a missing key for this optional value.
    json.asObject().set(QStringLiteral("url"), Json::Value());
    EXPECT_FALSE(Json::decode<ReviewLink>(json).url);
}

TEST(StudioMember, IdentityIsTheUserAndEmailIsRequired)
{
    StudioMember member{Text::newUuid(),       Text::newUuid(),
                        QStringLiteral("Ana"), QStringLiteral("ana@example.org"),
                        SongRole::editor,      QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)};
    // The identity is derived from userID rather than stored beside it, so changing the user
    // changes it at once.
    EXPECT_EQ(member.id(), member.userID);
    const QUuid before = member.id();
    member.userID = Text::newUuid();
    EXPECT_NE(member.id(), before);
    EXPECT_EQ(member.id(), member.userID);

    Json::Value json = toJson(member);
    EXPECT_FALSE(json.asObject().contains(u"id"));
    EXPECT_EQ(Json::decode<StudioMember>(json), member);
    // Unlike the link's url, a null email is refused: the field is required.
    json.asObject().set(QStringLiteral("email"), Json::Value());
    EXPECT_THROW(Json::decode<StudioMember>(json), Json::DecodingError);
}
