#pragma once

#include <QFont>

namespace zoduze::internal {

// `font` when its ten digits all take one width, so that a count or a time keeps its width as it changes;
// otherwise the fixed-pitch face at the same pixel size and weight.
QFont withMonospacedDigits(const QFont& font);

}  // namespace zoduze::internal
