#pragma once

#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Shell/ZazaduVodoroApp.h"
#include "common/DarkAppearance.h"
#include "common/StudioTestFixture.h"

#include <memory>

namespace zoduze::testing {

// The program of a returning writer in the studio's look: the profile onboarding is not due, so no sheet holds
// the primary window. A case makes `app` over the fixture's application model; it goes before the model.
class ReturningWriterAppTest : public DarkAppearanceTest {
protected:
    void SetUp() override
    {
        DarkAppearanceTest::SetUp();
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
    }
    void TearDown() override
    {
        app.reset();
        DarkAppearanceTest::TearDown();
    }

    StudioTestFixture fixture;
    std::unique_ptr<ZazaduVodoroApp> app;
};

}  // namespace zoduze::testing
