#pragma once

#include <QString>

namespace zoduze {

// Seconds as "m:ss": rounded to the nearest second (halves away from zero), a negative or non-finite value
// counted as 0, the minutes neither padded nor wrapped at 60 ("62:05").
QString formatTime(double seconds);

}  // namespace zoduze
