/*
 * Checks the animation that opens and closes a side rail, and its replacement by an immediate
 * change under reduced motion. Animations are held in QPointers, which turn null when the object
 * is deleted, so the tests can see when one goes away.
 */
#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioMotion.h"

#include <QPropertyAnimation>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

class StudioMotionTest : public ::testing::Test {
protected:
    // The setting is shared by the whole process, so it is reset even after a failed test.
    void TearDown() override { StudioAccessibility::setReduceMotion(false); }
};

TEST_F(StudioMotionTest, RailsMoveOverAnEaseInOutOfAFifthOfASecondAndTurnAroundMidWay)
{
    EXPECT_FALSE(StudioAccessibility::reduceMotion());
    EXPECT_FALSE(StudioAccessibility::increaseContrast());
    QWidget rail;
    rail.setMaximumWidth(0);

    QPointer<QPropertyAnimation> opening = StudioMotion::animateRail(&rail, "maximumWidth", 280);
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->duration(), 180);
    EXPECT_EQ(opening->state(), QAbstractAnimation::Running);
    const QEasingCurve curve = opening->easingCurve();
    EXPECT_NEAR(curve.valueForProgress(0.5), 0.5, 1e-3);
    EXPECT_LT(curve.valueForProgress(0.1), 0.1);  // slow start
    EXPECT_GT(curve.valueForProgress(0.9), 0.9);  // slow finish

    QPointer<QPropertyAnimation> closing = StudioMotion::animateRail(&rail, "maximumWidth", 0);
    // No event loop turn lies between, so the second call must delete the first animation at once.
    EXPECT_TRUE(opening.isNull());
    ASSERT_FALSE(closing.isNull());
    // The animation deletes itself when it finishes; 2000 ms is ample for one of 180.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 2000));
    EXPECT_EQ(rail.maximumWidth(), 0);
}

TEST_F(StudioMotionTest, UnderReducedMotionTheChangeAppliesAtOnce)
{
    StudioAccessibility::setReduceMotion(true);
    QWidget rail;
    rail.setMaximumWidth(0);
    EXPECT_EQ(StudioMotion::animateRail(&rail, "maximumWidth", 280), nullptr);
    EXPECT_EQ(rail.maximumWidth(), 280);
    EXPECT_TRUE(rail.findChildren<QPropertyAnimation*>().isEmpty());
}

}  // namespace
}  // namespace zoduze
