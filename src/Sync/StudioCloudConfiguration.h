#pragma once

#include <QString>
#include <QUrl>

namespace zoduze {

// The settings that connect the system to its cloud backend. The models hold an optional one and take every
// cloud branch only with it; the application itself never makes one.
struct StudioCloudConfiguration {
    QUrl supabaseURL;
    QString publishableKey;
    QUrl redirectURL;
    QUrl reviewBaseURL;

    friend bool operator==(const StudioCloudConfiguration&, const StudioCloudConfiguration&) = default;
};

}  // namespace zoduze
