/*
 * Checks how a cloud configuration is put together from a process environment and a bundle map,
 * when two configurations are equal, and how the error type words, compares and hashes its kinds.
 * The configuration cases run from one table: each row fills both sources, asks for a
 * configuration, and names either the address and key that must come out or nothing at all. An
 * accepted row must also give the fixed sign-in redirect and the same review address as the
 * accepted rows before it.
 */
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudError.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QVariantList>

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zoduze {
namespace {

// The same two settings go by different names in the two sources: upper-case variables in the
// environment, camel-case keys in the bundle.
const QString addressVariable = QStringLiteral("ZAZADU_VODORO_SUPABASE_URL");
const QString keyVariable = QStringLiteral("ZAZADU_VODORO_SUPABASE_PUBLISHABLE_KEY");
const QString addressBundleKey = QStringLiteral("ZazaduVodoroSupabaseURL");
const QString keyBundleKey = QStringLiteral("ZazaduVodoroSupabasePublishableKey");

TEST(StudioCloudConfiguration, FromEnvironmentTakesEachValueFromItsOwnSource)
{
    // A complete bundle, so that a row which adds an environment value to it shows which source
    // wins.
    const QVariantMap bundle{{addressBundleKey, QStringLiteral("https://bundle.example")},
                             {keyBundleKey, QStringLiteral("bundle-key")}};
    struct Row {
        const char* name;
        std::vector<std::pair<QString, QString>> environment;
        QVariantMap bundle;
        // Empty when the row must give no configuration at all; there is no half-filled result
        // with just an address or just a key.
        std::optional<std::pair<const char*, const char*>> expected;  // address, key
    };
    // Each setting is looked up by itself, so the address may come from the environment and the
    // key from the bundle. A variable that is set but empty still hides the bundle's value, and
    // the row then yields nothing. A key of three blanks is kept as it is, while a blank before
    // the address rejects it. Bundle values of another type, such as the number 42, are not turned
    // into text.
    const Row rows[] = {
        {"bundle only", {}, bundle, std::pair{"https://bundle.example", "bundle-key"}},
        {"empty environment address", {{addressVariable, ""}}, bundle, std::nullopt},
        {"empty environment key", {{keyVariable, ""}}, bundle, std::nullopt},
        {"bundle address a number", {}, {{addressBundleKey, 42}, {keyBundleKey, "k"}}, std::nullopt},
        {"bundle key a dictionary",
         {},
         {{addressBundleKey, "https://bundle.example"}, {keyBundleKey, QVariantMap{{"k", "v"}}}},
         std::nullopt},
        {"bundle key a list", {}, {{addressBundleKey, "https://b.example"}, {keyBundleKey, QVariantList{"k"}}}, {}},
        {"address from the environment, key from the bundle",
         {{addressVariable, "https://env.example/base"}},
         bundle,
         std::pair{"https://env.example/base", "bundle-key"}},
        {"key of three blanks",
         {{addressVariable, "https://env.example"}, {keyVariable, "   "}},
         {},
         std::pair{"https://env.example", "   "}},
        {"no settings at all", {}, {}, std::nullopt},
        {"address does not parse", {{addressVariable, "http://example.com/a b"}, {keyVariable, "k"}}, {}, {}},
        {"address with blanks around it", {{addressVariable, " https://env.example"}, {keyVariable, "k"}}, {}, {}},
        // The password and tokens would travel in clear: only this machine may be reached over http.
        {"plain http to another host", {{addressVariable, "http://example.com"}, {keyVariable, "k"}}, {}, {}},
        {"another scheme", {{addressVariable, "ftp://example.com"}, {keyVariable, "k"}}, {}, {}},
        {"https without a host", {{addressVariable, "https:///rest"}, {keyVariable, "k"}}, {}, {}},
        {"a relative address", {{addressVariable, "backend.example"}, {keyVariable, "k"}}, {}, {}},
        {"http to 127.0.0.1",
         {{addressVariable, "http://127.0.0.1:5555"}, {keyVariable, "k"}},
         {},
         std::pair{"http://127.0.0.1:5555", "k"}},
        {"http to ::1",
         {{addressVariable, "http://[::1]:5555"}, {keyVariable, "k"}},
         {},
         std::pair{"http://[::1]:5555", "k"}},
        {"http to localhost",
         {{addressVariable, "http://localhost:80"}, {keyVariable, "k"}},
         {},
         std::pair{"http://localhost:80", "k"}},
        {"http to a host named like this machine",
         {{addressVariable, "http://127.0.0.1.example.com"}, {keyVariable, "k"}},
         {},
         std::nullopt},
    };
    // Holds the review address of the first accepted row; the later ones are compared with it,
    // since neither source in the table names one.
    std::optional<QUrl> reviewBase;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts out empty rather than as a copy of the process's own environment, so variables
        // set on the machine that runs the tests cannot change a row.
        QProcessEnvironment environment;
        for (const auto& [name, value] : row.environment) environment.insert(name, value);
        const auto configuration = StudioCloudConfiguration::fromEnvironment(environment, row.bundle);
        // An assertion, because the lines below read both optionals; a mismatch ends the test here
        // instead of dereferencing an empty one.
        ASSERT_EQ(configuration.has_value(), row.expected.has_value());
        if (!configuration) continue;
        EXPECT_EQ(configuration->supabaseURL, QUrl(QString::fromLatin1(row.expected->first)));
        EXPECT_EQ(configuration->publishableKey, QString::fromLatin1(row.expected->second));
        EXPECT_EQ(configuration->redirectURL, QUrl(QStringLiteral("zoduze-studio://auth/callback")));
        EXPECT_EQ(configuration->reviewBaseURL.scheme(), u"https");
        // The path carries no trailing slash, and the comparison is exact.
        EXPECT_EQ(configuration->reviewBaseURL.path(), u"/review");
        if (!reviewBase) reviewBase = configuration->reviewBaseURL;
        EXPECT_EQ(configuration->reviewBaseURL, *reviewBase);
    }
}

TEST(StudioCloudConfiguration, EqualOnlyWhenEveryFieldIs)
{
    // The copies below each differ from this one in a single field, so an unequal result can come
    // from that field alone.
    const StudioCloudConfiguration configuration{QUrl(QStringLiteral("https://backend.example")), QStringLiteral("key"),
                                                 StudioCloudConfiguration::signInRedirectURL(),
                                                 QUrl(QStringLiteral("https://review.example/review"))};
    auto otherReview = configuration;
    otherReview.reviewBaseURL = QUrl(QStringLiteral("https://elsewhere.example/review"));
    auto otherKey = configuration;
    // The trailing blank must count: keys are compared as they are, without trimming.
    otherKey.publishableKey = QStringLiteral("key ");
    EXPECT_EQ(configuration, StudioCloudConfiguration(configuration));
    EXPECT_NE(configuration, otherReview);
    EXPECT_NE(configuration, otherKey);
}

TEST(StudioCloudError, EachKindHasItsSentenceAndIsEqualAndHashedByKind)
{
    struct Row {
        StudioCloudError error;
        const char* sentence;
    };
    const Row rows[] = {
        {StudioCloudError::notConfigured(), "Zazadu Vodoro cloud services have not been configured for this build."},
        {StudioCloudError::malformedResponse(), "The Studio service returned an unexpected response."},
        {StudioCloudError::unsupportedOutboxOperation(),
         "This queued operation is not supported by the current sync client."},
        {StudioCloudError::missingLocalAudio(), "The original local audio file could not be found."},
    };
    // The two sets hash by different routes, QSet through qHash and the standard set through
    // std::hash, so both are filled with the same errors.
    QSet<StudioCloudError> seen;
    std::unordered_set<StudioCloudError> seenStd;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(row.error.message(), QString::fromUtf8(row.sentence));
        seen.insert(row.error);
        seenStd.insert(row.error);
    }
    // Four kinds must leave four entries. If equality ignored the kind, the later errors would be
    // dropped as duplicates and the size would be smaller.
    EXPECT_EQ(seen.size(), 4);
    EXPECT_EQ(seenStd.size(), 4u);

    // Two errors made separately, to show that equality rests on the kind and not on being the
    // same object.
    const auto first = StudioCloudError::malformedResponse();
    const auto second = StudioCloudError::malformedResponse();
    EXPECT_EQ(first, second);
    // Equal values must hash alike, or a hash container could miss an entry it holds.
    EXPECT_EQ(qHash(first), qHash(second));
    EXPECT_EQ(std::hash<StudioCloudError>{}(first), std::hash<StudioCloudError>{}(second));
    EXPECT_NE(first, StudioCloudError::missingLocalAudio());
    // The set was filled from the table's own object, so finding this one proves look-up by kind.
    EXPECT_TRUE(seen.contains(second));
}

}  // namespace
}  // namespace zoduze
