#pragma once

#include "DesignSystem/StudioAppearance.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace zoduze::testing {

// A view test in the application's dark appearance, as the program shows its windows; the system's palette
// comes back after each case. A fixture that tears down more calls this TearDown last.
class DarkAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override { StudioAppearance::applyDark(); }
    void TearDown() override { QApplication::setPalette(StudioAppearance::systemPalette()); }
};

}  // namespace zoduze::testing
