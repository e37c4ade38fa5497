/*
 * Turns build-time macros into Qt strings. Each optional macro first becomes a constexpr optional,
 * which text() converts on every call. bundleValues() goes through the same accessors, so its
 * entries agree with what they return. ZV_VERSION and ZV_BUILD_NAME have no fallback here and must
 * be defined as string literals, because QStringLiteral accepts nothing else.
 */
#include "Foundation/AppInfo.h"

namespace zoduze::AppInfo {

namespace {

// The optional values as the build defined them; an undefined one is absent, an empty one is not.
#ifdef ZV_UPDATE_SIGNING_KEY
constexpr std::optional<const char*> definedUpdateSigningKey = ZV_UPDATE_SIGNING_KEY;
#else
constexpr std::optional<const char*> definedUpdateSigningKey = std::nullopt;
#endif
#ifdef ZV_REVIEW_BASE_URL
constexpr std::optional<const char*> definedReviewBaseURL = ZV_REVIEW_BASE_URL;
#else
constexpr std::optional<const char*> definedReviewBaseURL = std::nullopt;
#endif
#ifdef ZV_SUPPORT_EMAIL
constexpr std::optional<const char*> definedSupportEmail = ZV_SUPPORT_EMAIL;
#else
constexpr std::optional<const char*> definedSupportEmail = std::nullopt;
#endif

std::optional<QString> text(std::optional<const char*> value)
{
    // Tests presence, not content: a macro defined as "" passes and gives an empty QString, not
    // nullopt.
    if (!value) return std::nullopt;
    return QString::fromUtf8(*value);
}

}  // namespace

QString version()
{
    return QStringLiteral(ZV_VERSION);
}

QString build()
{
    return QStringLiteral(ZV_BUILD_NAME);
}

std::optional<QString> updateSigningKey()
{
    return text(definedUpdateSigningKey);
}

std::optional<QString> reviewBaseURL()
{
    return text(definedReviewBaseURL);
}

std::optional<QString> supportEmail()
{
    return text(definedSupportEmail);
}

QVariantMap bundleValues()
{
    QVariantMap values{
        {QString::fromLatin1(versionKey), version()},
        {QString::fromLatin1(buildKey), build()},
    };
    const std::pair<const char*, std::optional<QString>> optional[] = {
        {updateSigningKeyKey, updateSigningKey()},
        {reviewBaseURLKey, reviewBaseURL()},
        {supportEmailKey, supportEmail()},
    };
    // An absent value leaves its key out, while one defined empty is inserted as "", so contains()
    // tells the two apart.
    for (const auto& [key, value] : optional)
        if (value) values.insert(QString::fromLatin1(key), *value);
    return values;
}

}  // namespace zoduze::AppInfo
