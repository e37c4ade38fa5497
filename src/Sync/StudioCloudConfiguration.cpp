#include "Sync/StudioCloudConfiguration.h"

#include "Foundation/AppInfo.h"

namespace zoduze {

namespace {

constexpr auto addressVariable = "ZAZADU_VODORO_SUPABASE_URL";
constexpr auto addressBundleKey = "ZazaduVodoroSupabaseURL";
constexpr auto keyVariable = "ZAZADU_VODORO_SUPABASE_PUBLISHABLE_KEY";
constexpr auto keyBundleKey = "ZazaduVodoroSupabasePublishableKey";

// A variable that is set wins even when empty; the bundle counts only when it holds text there.
std::optional<QString> setting(const QProcessEnvironment& environment, const QVariantMap& bundle, const char* variable,
                               const char* bundleKey)
{
    const QString name = QString::fromLatin1(variable);
    if (environment.contains(name)) return environment.value(name);
    const QVariant value = bundle.value(QString::fromLatin1(bundleKey));
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

// The password and the session's tokens travel to this address, so it must be encrypted; plain http is
// let through only to this machine, where the tests' stand-in of the service listens.
bool isSafeServiceAddress(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme();
    if (scheme == u"https") return true;
    if (scheme != u"http") return false;
    const QString host = url.host();
    return host == u"127.0.0.1" || host == u"::1" || host == u"localhost";
}

}  // namespace

std::optional<StudioCloudConfiguration>
StudioCloudConfiguration::fromEnvironment(const QProcessEnvironment& environment, const QVariantMap& bundle)
{
    const auto addressText = setting(environment, bundle, addressVariable, addressBundleKey);
    const auto key = setting(environment, bundle, keyVariable, keyBundleKey);
    if (!addressText) return std::nullopt;
    const QUrl address(*addressText, QUrl::StrictMode);
    if (!isSafeServiceAddress(address)) return std::nullopt;
    if (!key || key->isEmpty()) return std::nullopt;
    return StudioCloudConfiguration{address, *key, signInRedirectURL(), buildReviewBaseURL()};
}

QUrl StudioCloudConfiguration::signInRedirectURL()
{
    return QUrl(QStringLiteral("zoduze-studio://auth/callback"));
}

QUrl StudioCloudConfiguration::buildReviewBaseURL()
{
    // A build may name its own review host. One that is not an https page at "/review" is passed over, so
    // that the address every configuration carries is always a usable one.
    if (const auto text = AppInfo::reviewBaseURL()) {
        const QUrl url(*text, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == u"https" && !url.host().isEmpty() && url.path() == u"/review") return url;
    }
    return QUrl(QStringLiteral("https://review.zoduze.studio/review"));
}

}  // namespace zoduze
