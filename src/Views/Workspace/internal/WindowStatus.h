#pragma once

#include <QString>

class QWidget;

namespace zoduze::WindowStatus {

// How long a status message stays.
inline constexpr int shownMilliseconds = 4000;

// Shows `message` for a few seconds in the status line at the foot of the window `from` is in, when that is a
// main window; the line takes no room while it has nothing to say.
void show(QWidget& from, const QString& message);

}  // namespace zoduze::WindowStatus
