/*
 * Checks that the application's paths are built from the platform's generic data location, below
 * one support folder.
 */
#include "Foundation/AppPaths.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace zoduze;

TEST(AppPaths, LieInTheApplicationSupportFolderOfTheDataLocation)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ASSERT_FALSE(data.isEmpty());
    const auto paths = AppPaths::current();
    // The result may be empty, so the test stops here before dereferencing it.
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->dataLocation, data);
    const QString support = data + "/Zazadu Vodoro";
    EXPECT_EQ(paths->applicationSupport, support);
    EXPECT_EQ(paths->catalogueDatabase(), support + "/studio.sqlite");
    // Unlike the other paths, this one ends in a slash.
    EXPECT_EQ(paths->writerProfile(), support + "/Profile/");
    EXPECT_EQ(paths->ideas(), support + "/Ideas");
    EXPECT_EQ(paths->audio(), support + "/Audio");
    EXPECT_EQ(paths->archiveIntake(), support + "/Archive Intake");
}
