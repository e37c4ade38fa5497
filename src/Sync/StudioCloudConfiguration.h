#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace zoduze {

// The settings that connect the system to its cloud backend. The models hold an optional one and take every
// cloud branch only with it; the application itself never makes one.
struct StudioCloudConfiguration {
    QUrl supabaseURL;
    QString publishableKey;
    QUrl redirectURL;
    QUrl reviewBaseURL;

    friend bool operator==(const StudioCloudConfiguration&, const StudioCloudConfiguration&) = default;

    // The address and key from the environment, each falling back on the bundle (`AppInfo::bundleValues()`)
    // only when its variable is not set at all. Nothing when either is missing or unusable: the address must
    // parse and be https, or http to this machine; the key must not be empty. Never fails, logs nothing.
    static std::optional<StudioCloudConfiguration> fromEnvironment(const QProcessEnvironment& environment,
                                                                   const QVariantMap& bundle);

    // Where the web sign-in comes back to the application.
    static QUrl signInRedirectURL();
    // The review web page of this build, an https address whose path is "/review".
    static QUrl buildReviewBaseURL();
};

}  // namespace zoduze
