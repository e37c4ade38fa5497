#include "Foundation/AppInfo.h"

#include <gtest/gtest.h>

using namespace zoduze;

TEST(AppInfo, CarriesVersionAndBuild)
{
    EXPECT_FALSE(AppInfo::version().isEmpty());
    EXPECT_EQ(AppInfo::build(), QStringLiteral("development"));
}
