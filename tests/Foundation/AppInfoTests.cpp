/*
 * Checks that the version, the build name and the optional settings given at build time reach both
 * the accessors and the map of bundle values unchanged.
 */
#include "Foundation/AppInfo.h"

#include <gtest/gtest.h>

using namespace zoduze;

TEST(AppInfo, CarriesVersionAndBuild)
{
    EXPECT_FALSE(AppInfo::version().isEmpty());
    // Holds only where ZV_BUILD_NAME is "development"; a configuration with another build name
    // fails here.
    EXPECT_EQ(AppInfo::build(), QStringLiteral("development"));
}

// The tests are built with the definitions the build gives AppInfo, so each row checks this configuration:
// an optional value is there exactly when its cache variable was defined, empty or not.
TEST(AppInfo, BundleValuesHoldWhatTheBuildDefined)
{
#ifdef ZV_UPDATE_SIGNING_KEY
    const std::optional<QString> signingKey = QStringLiteral(ZV_UPDATE_SIGNING_KEY);
#else
    const std::optional<QString> signingKey;
#endif
#ifdef ZV_REVIEW_BASE_URL
    const std::optional<QString> reviewBaseURL = QStringLiteral(ZV_REVIEW_BASE_URL);
#else
    const std::optional<QString> reviewBaseURL;
#endif
#ifdef ZV_SUPPORT_EMAIL
    const std::optional<QString> supportEmail = QStringLiteral(ZV_SUPPORT_EMAIL);
#else
    const std::optional<QString> supportEmail;
#endif
    struct Row {
        const char* key;
        std::optional<QString> read;
        std::optional<QString> defined;
    };
    // Each row pairs what the accessor returns with the definition it should come from, under the
    // key the map uses for it.
    const Row rows[] = {
        {AppInfo::versionKey, AppInfo::version(), QStringLiteral(ZV_VERSION)},
        {AppInfo::buildKey, AppInfo::build(), QStringLiteral(ZV_BUILD_NAME)},
        {AppInfo::updateSigningKeyKey, AppInfo::updateSigningKey(), signingKey},
        {AppInfo::reviewBaseURLKey, AppInfo::reviewBaseURL(), reviewBaseURL},
        {AppInfo::supportEmailKey, AppInfo::supportEmail(), supportEmail},
    };
    const QVariantMap bundle = AppInfo::bundleValues();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.read, row.defined);
        const QString key = QString::fromLatin1(row.key);
        // Presence is compared first, since a missing key would otherwise look like an empty value
        // when read from the map.
        ASSERT_EQ(bundle.contains(key), row.defined.has_value());
        if (row.defined) {
            EXPECT_EQ(bundle.value(key).typeId(), QMetaType::QString);
            EXPECT_EQ(bundle.value(key).toString(), *row.defined);
        }
    }
    // Version and build are always present and each defined option adds one, so with only a
    // support address the map has 3 entries. A surplus key fails here.
    EXPECT_EQ(bundle.size(),
              2 + int(signingKey.has_value()) + int(reviewBaseURL.has_value()) + int(supportEmail.has_value()));
}
