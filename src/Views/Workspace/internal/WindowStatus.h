#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zoduze::WindowStatus {

// How long a status message stays.
inline constexpr int shownMilliseconds = 4000;

// Shows `message` for a few seconds in the status line at the foot of the window `from` is in, when that is a
// main window; the line takes no room while it has nothing to say.
void show(QWidget& from, const QString& message);

// The same with a button beside the message that does what the message offers (`offer`, its title with the "&" of
// its Alt key, for the keyboard); the button goes with the message.
void show(QWidget& from, const QString& message, const QString& offer, std::function<void()> act);

}  // namespace zoduze::WindowStatus
