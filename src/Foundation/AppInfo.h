#pragma once

#include <QString>

// What the build knows about itself: compiled in from CMake.
namespace zoduze::AppInfo {

inline constexpr auto displayName = "Zazadu Vodoro";

// The project version, such as "0.1.0".
QString version();
// The build identifier, "development" unless the build sets another.
QString build();

}  // namespace zoduze::AppInfo
