#include "Views/Takes/TakeTimeText.h"

#include <algorithm>
#include <cmath>

namespace zoduze {

QString formatTime(double seconds)
{
    if (!std::isfinite(seconds)) return QStringLiteral("0:00");
    const double rounded = std::round(seconds);
    // Far beyond any take: held at the largest whole count rather than overflowing it.
    constexpr double largest = 9007199254740992.0;  // 2^53, the last integer a double holds exactly
    const long long whole = rounded <= 0 ? 0 : static_cast<long long>(std::min(rounded, largest));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace zoduze
