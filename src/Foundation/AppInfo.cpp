#include "Foundation/AppInfo.h"

namespace zoduze::AppInfo {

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
#ifdef ZV_UPDATE_SIGNING_KEY
    return QStringLiteral(ZV_UPDATE_SIGNING_KEY);
#else
    return std::nullopt;
#endif
}

std::optional<QString> reviewBaseURL()
{
#ifdef ZV_REVIEW_BASE_URL
    return QStringLiteral(ZV_REVIEW_BASE_URL);
#else
    return std::nullopt;
#endif
}

std::optional<QString> supportEmail()
{
#ifdef ZV_SUPPORT_EMAIL
    return QStringLiteral(ZV_SUPPORT_EMAIL);
#else
    return std::nullopt;
#endif
}

QVariantMap bundleValues()
{
    QVariantMap values {
        { QString::fromLatin1(versionKey), version() },
        { QString::fromLatin1(buildKey), build() },
    };
    const std::pair<const char*, std::optional<QString>> optional[] = {
        { updateSigningKeyKey, updateSigningKey() },
        { reviewBaseURLKey, reviewBaseURL() },
        { supportEmailKey, supportEmail() },
    };
    for (const auto& [key, value] : optional)
        if (value) values.insert(QString::fromLatin1(key), *value);
    return values;
}

}  // namespace zoduze::AppInfo
