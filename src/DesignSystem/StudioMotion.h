#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QVariant>

class QObject;
class QPropertyAnimation;

namespace zoduze {

// How the song's side rails open and close, shared by the window toolbar and the song workspace.
namespace StudioMotion {

inline constexpr int railDurationMs = 180;

// Ease in and out: a slow start and a slow finish, the curve of the desktop's own transitions.
QEasingCurve railEasing();

// Moves `property` of `target` to `end` along the rail curve, or sets it at once when reduced motion is on
// at the moment of the call. A rail animation of the same property that is still running stops first, so a
// second click mid-way turns the rail around instead of two animations pulling at it. Returns the running
// animation (it deletes itself when it stops), or nullptr when the value was set at once.
QPropertyAnimation* animateRail(QObject* target, const QByteArray& property, const QVariant& end);

}  // namespace StudioMotion

}  // namespace zoduze
