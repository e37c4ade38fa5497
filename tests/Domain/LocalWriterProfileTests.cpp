/*
 * Normalising a writer profile, its role names and its JSON form are checked here by value. The
 * tests start from one valid profile, change a copy, and either normalise it with a fixed save
 * time or send it through JSON. In the limits test the outcome comes back as a variant, so an
 * accepted profile and a refusal can both be expected from one table. The two stages stay apart:
 * decoding accepts values that normalising would refuse, so a profile read from JSON still has to
 * be normalised before its limits hold.
 */
#include "Domain/Projects/LocalWriterProfile.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

using namespace zoduze;
using ProfileError = LocalWriterProfileError::Kind;

namespace {

// In Unix seconds this moment is 1704187800, the number written by hand in the JSON text of the
// last test.
const QDateTime created(QDate(2024, 1, 2), QTime(9, 30), Qt::UTC);
// The 250 milliseconds are deliberate: the full JSON round trip compares this value exactly, so
// dropping the fraction would make that test fail.
const QDateTime saved(QDate(2024, 6, 1), QTime(18, 0, 0, 250), Qt::UTC);

// Builds a profile that normalises without error. The optional texts stay unset, and both times
// are equal, so a change to the update time alone is visible. Tests take their own copy and edit
// it.
LocalWriterProfileV1 profile()
{
    LocalWriterProfileV1 p;
    // The parse result is dereferenced without a check, so the literal must remain a valid UUID.
    p.id = *Text::parseUuid(u"5E1F0000-0000-4000-8000-000000000001");
    p.displayName = QStringLiteral("Ada Vale");
    p.primaryRole = WriterPrimaryRole::producer;
    p.createdAt = created;
    p.updatedAt = created;
    return p;
}

// The count is the number of repeats, not the length in UTF-16 units: 100 repeats of an emoji with
// a skin tone give 400 units but 100 visible characters.
QString repeated(const char* unit, int count)
{
    return QString::fromUtf8(unit).repeated(count);
}

// Turns the thrown profile error into a value, so one loop can handle both outcomes. An exception
// of another type is not caught here and fails the test that called it.
std::variant<LocalWriterProfileV1, LocalWriterProfileError> normalise(const LocalWriterProfileV1& p)
{
    try {
        return p.normalised(saved);
    } catch (const LocalWriterProfileError& error) {
        return error;
    }
}

}  // namespace

TEST(LocalWriterProfile, NormalisesAndChecksTheLimits)
{
    struct Row {
        const char* name;
        std::function<void(LocalWriterProfileV1&)> edit;
        std::optional<ProfileError> expected;  // absent: accepted
    };
    // Limits are tested in pairs, the longest accepted length and one more. The rows with spaces
    // around the text show that trimming comes before counting: 100 letters plus four outer
    // whitespace characters still pass.
    const Row rows[] = {
        {"name of 100", [](auto& p) { p.displayName = repeated("n", 100); }, std::nullopt},
        {"name of 100 inside spaces",
         [](auto& p) { p.displayName = QStringLiteral("  ") + repeated("n", 100) + QStringLiteral("\u2028\t"); },
         std::nullopt},
        {"name of 101", [](auto& p) { p.displayName = repeated("n", 101); }, ProfileError::invalidDisplayName},
        // A thumbs-up with a skin tone is one character as a reader sees it (four UTF-16 units).
        {"100 emoji with modifiers", [](auto& p) { p.displayName = repeated("👍🏽", 100); }, std::nullopt},
        {"101 emoji with modifiers", [](auto& p) { p.displayName = repeated("👍🏽", 101); },
         ProfileError::invalidDisplayName},
        {"name of spaces and line breaks", [](auto& p) { p.displayName = QStringLiteral(" \n\u00A0\u0085 "); },
         ProfileError::invalidDisplayName},
        {"blank name before an over-long location",
         [](auto& p) {
             // Both fields break a rule here, and the expected kind is the name's. This fixes the
             // order of the checks, because looking at the location first would give fieldTooLong.
             p.displayName.clear();
             p.location = repeated("l", 121);
         },
         ProfileError::invalidDisplayName},
        {"credit name of 120", [](auto& p) { p.creditName = repeated("c", 120); }, std::nullopt},
        {"credit name of 121", [](auto& p) { p.creditName = repeated("c", 121); }, ProfileError::fieldTooLong},
        {"company of 160", [](auto& p) { p.companyOrPublisher = repeated("p", 160); }, std::nullopt},
        {"company of 161", [](auto& p) { p.companyOrPublisher = repeated("p", 161); }, ProfileError::fieldTooLong},
        {"location of 120 inside spaces",
         [](auto& p) { p.location = QStringLiteral(" ") + repeated("l", 120) + QStringLiteral(" "); }, std::nullopt},
        {"location of 121", [](auto& p) { p.location = repeated("l", 121); }, ProfileError::fieldTooLong},
        // Only the schema version is looked at when it is wrong.
        {"version 2 with an empty name",
         [](auto& p) {
             p.schemaVersion = 2;
             p.displayName.clear();
         },
         ProfileError::unsupportedSchema},
        {"version 0", [](auto& p) { p.schemaVersion = 0; }, ProfileError::unsupportedSchema},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh profile for each row keeps one row's edit from reaching the next.
        LocalWriterProfileV1 input = profile();
        row.edit(input);
        const auto result = normalise(input);
        if (row.expected) {
            // This must be a fatal check, since std::get on the wrong alternative would throw. A
            // failure ends the whole test, so later rows are not tried.
            ASSERT_TRUE(std::holds_alternative<LocalWriterProfileError>(result));
            EXPECT_EQ(std::get<LocalWriterProfileError>(result).kind(), *row.expected);
        } else {
            ASSERT_TRUE(std::holds_alternative<LocalWriterProfileV1>(result));
        }
    }
}

TEST(LocalWriterProfile, NormalisingTrimsTextsAndKeepsTheRest)
{
    LocalWriterProfileV1 input = profile();
    // Only the ends are trimmed: the two spaces between the words are still there in the expected
    // name.
    input.displayName = QStringLiteral("\t Ada  Vale \n");
    // This credit name holds nothing but whitespace, U+3000 included. The expected profile has no
    // credit name, so blank optional text becomes absent, and so does the empty location below.
    input.creditName = QStringLiteral(" \u3000 ");
    input.companyOrPublisher = QStringLiteral(" Vale Songs ");
    input.location = QStringLiteral("");
    // The file name is the exception among the texts: it keeps its outer spaces.
    input.avatarFileName = QStringLiteral(" avatar.png ");

    const LocalWriterProfileV1 result = input.normalised(saved);
    LocalWriterProfileV1 expected = profile();
    expected.displayName = QStringLiteral("Ada  Vale");
    expected.companyOrPublisher = QStringLiteral("Vale Songs");
    expected.avatarFileName = QStringLiteral(" avatar.png ");
    expected.updatedAt = saved;
    EXPECT_EQ(result, expected);
    EXPECT_EQ(input.displayName, QStringLiteral("\t Ada  Vale \n"));  // the original is left alone

    try {
        LocalWriterProfileV1 future = profile();
        future.schemaVersion = 2;
        (void)future.normalised(saved);
        // Reached only if no exception came, so silent acceptance counts as a failure too.
        FAIL() << "version 2 was accepted";
    } catch (const LocalWriterProfileError& error) {
        // Equality covers the version carried by the error, not just its kind, so 2 and 3 give
        // different errors.
        EXPECT_EQ(error, LocalWriterProfileError::unsupportedSchema(2));
        EXPECT_FALSE(error == LocalWriterProfileError::unsupportedSchema(3));
        EXPECT_EQ(error.message(), QStringLiteral("This local profile uses unsupported schema version 2."));
    }
}

// Without a credit name the display name is used; once set, the credit name wins. No normalising
// is needed first.
TEST(LocalWriterProfile, PreferredCreditName)
{
    LocalWriterProfileV1 p = profile();
    EXPECT_EQ(p.preferredCreditName(), QStringLiteral("Ada Vale"));
    p.creditName = QStringLiteral("A. Vale");
    EXPECT_EQ(p.preferredCreditName(), QStringLiteral("A. Vale"));
}

TEST(WriterPrimaryRole, TextsAndOrder)
{
    struct Row {
        WriterPrimaryRole role;
        const char* raw;
        const char* display;
        const char* credit;
    };
    // The order of the rows matters, because it is also the expected order of allCases. The credit
    // text differs from the display text for songwriter and other.
    const Row rows[] = {
        {WriterPrimaryRole::songwriter, "songwriter", "Songwriter", "Writer / composer"},
        {WriterPrimaryRole::composer, "composer", "Composer", "Composer"},
        {WriterPrimaryRole::artist, "artist", "Artist", "Artist"},
        {WriterPrimaryRole::producer, "producer", "Producer", "Producer"},
        {WriterPrimaryRole::musician, "musician", "Musician", "Musician"},
        {WriterPrimaryRole::other, "other", "Other", "Contributor"},
    };
    QList<WriterPrimaryRole> order;
    for (const Row& row : rows) {
        order.append(row.role);
        EXPECT_EQ(rawValue(row.role), QLatin1StringView(row.raw));
        EXPECT_EQ(displayName(row.role), QLatin1StringView(row.display));
        EXPECT_EQ(creditRole(row.role), QLatin1StringView(row.credit));
    }
    EXPECT_EQ(allCases<WriterPrimaryRole>(), order);
    // Lookup by raw value is case-sensitive: the display text "Songwriter" is not accepted for
    // "songwriter".
    EXPECT_FALSE(enumFromRaw<WriterPrimaryRole>(u"Songwriter"));
}

TEST(LocalWriterProfile, JsonForm)
{
    const LocalWriterProfileV1 bare = profile();
    const Json::Value written = toJson(bare);
    // Six is the number of required fields. Unset optional texts are left out rather than written
    // as null.
    EXPECT_EQ(written.asObject().size(), 6);
    const LocalWriterProfileV1 read = Json::decode<LocalWriterProfileV1>(Json::write(written));
    EXPECT_EQ(read, bare);
    EXPECT_FALSE(read.creditName || read.companyOrPublisher || read.location || read.avatarFileName);

    LocalWriterProfileV1 full = profile();
    full.creditName = QStringLiteral("A. Vale");
    // The slash checks that the text survives JSON whether or not the writer escapes it.
    full.companyOrPublisher = QStringLiteral("Vale/Songs");
    full.location = QStringLiteral("Leeds");
    full.avatarFileName = QStringLiteral("avatar.png");
    full.updatedAt = saved;
    EXPECT_EQ(Json::decode<LocalWriterProfileV1>(Json::encode(full)), full);

    // Reading checks the form only: limits wait for normalising.
    const QByteArray base = R"({"schemaVersion":7,"id":"5e1f0000-0000-4000-8000-000000000001","displayName":"",
        "primaryRole":"other","createdAt":1704187800,"updatedAt":1704187800,"creditName":null,"mood":"x"})";
    // Version 7, an empty name, a null credit name and the unknown key "mood" are all accepted.
    // Null reads as absent.
    const LocalWriterProfileV1 lenient = Json::decode<LocalWriterProfileV1>(base);
    EXPECT_EQ(lenient.schemaVersion, 7);
    EXPECT_FALSE(lenient.creditName);

    // Each pair spoils one thing in the base text: an unknown role, a required key left out, a
    // time given as text, and a number for an optional text. The first part must match the base
    // exactly, or the replacement changes nothing and no error is thrown.
    for (const auto& [from, to] :
         {std::pair{R"("primaryRole":"other")", R"("primaryRole":"Songwriter")"},
          std::pair{R"("schemaVersion":7,)", ""}, std::pair{R"("updatedAt":1704187800)", R"("updatedAt":"1704187800")"},
          std::pair{R"("creditName":null)", R"("creditName":3)"}}) {
        SCOPED_TRACE(to);
        EXPECT_THROW(Json::decode<LocalWriterProfileV1>(QByteArray(base).replace(from, to)), Json::DecodingError);
    }
}
