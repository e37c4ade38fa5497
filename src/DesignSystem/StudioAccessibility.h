#pragma once

namespace zoduze {

// The one place views read the desktop's accessibility preferences from. Qt reports neither reduced motion
// nor increased contrast, so both start off; tests, and any later way of learning them, set them here.
// Main thread only, like the views that read them.
namespace StudioAccessibility {
bool reduceMotion();
void setReduceMotion(bool on);
bool increaseContrast();
void setIncreaseContrast(bool on);
}  // namespace StudioAccessibility

}  // namespace zoduze
