#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// What the build knows about itself: compiled in from CMake.
namespace zoduze::AppInfo {

inline constexpr auto displayName = "Zazadu Vodoro";

// The project version, such as "0.1.0".
QString version();
// The build identifier, "development" unless the build sets another.
QString build();

// Values a build may carry, each absent unless the build defined it; a value defined empty is present.
std::optional<QString> updateSigningKey();
std::optional<QString> reviewBaseURL();
std::optional<QString> supportEmail();

// The keys of the bundle's information entries.
inline constexpr auto versionKey = "CFBundleShortVersionString";
inline constexpr auto buildKey = "CFBundleVersion";
inline constexpr auto updateSigningKeyKey = "ZazaduVodoroUpdateSigningKey";
inline constexpr auto reviewBaseURLKey = "ZazaduVodoroReviewBaseURL";
inline constexpr auto supportEmailKey = "ZazaduVodoroSupportEmail";

// The bundle's information entries as text values: version and build always, each optional value only
// when the build carries it. Readers that take a bundle dictionary take this one.
QVariantMap bundleValues();

}  // namespace zoduze::AppInfo
