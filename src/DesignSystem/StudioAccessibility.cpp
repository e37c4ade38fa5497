/*
 * Holds both preferences as process-wide flags; a setter only stores its value and notifies
 * nobody, so views see a change at their next read.
 */
#include "DesignSystem/StudioAccessibility.h"

namespace zoduze::StudioAccessibility {

namespace {
bool reducesMotion = false;
bool increasesContrast = false;
}  // namespace

bool reduceMotion()
{
    return reducesMotion;
}

void setReduceMotion(bool on)
{
    reducesMotion = on;
}

bool increaseContrast()
{
    return increasesContrast;
}

void setIncreaseContrast(bool on)
{
    increasesContrast = on;
}

}  // namespace zoduze::StudioAccessibility
