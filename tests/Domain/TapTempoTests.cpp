/*
 * Feeds series of tap times, in seconds, to the tempo calculator and checks the taps it keeps, the
 * tempo and the stability. The calculator carries state from tap to tap, so each series gets a
 * fresh one.
 */
#include "Domain/Music/TapTempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zoduze;

namespace {

// The arguments are the pause that restarts a series, then the shortest and the longest interval
// that count.
TapTempoCalculator captureScreenCalculator()
{
    return TapTempoCalculator(2.5, 0.18, 2.0);
}

}  // namespace

TEST(TapTempo, ReadsTapSeries)
{
    struct Row {
        std::vector<double> taps;
        QList<double> accepted;
        std::optional<double> bpm;
        double stability;
    };
    // In the third row the intervals 0.5 and 0.6 have the median 0.55 and a mean deviation of
    // 0.05, giving about 109 bpm and a stability of 0.64. With 0.18 and 2.0 the same formula falls
    // below zero, so stability stops at 0. A gap of 2.1 is no pause, yet it restarts the series at
    // the new tap.
    const Row rows[] = {
        {{0}, {0}, std::nullopt, 0},
        {{0, 0.5, 1.0}, {0, 0.5, 1.0}, 120, 1},
        {{0, 0.5, 1.1}, {0, 0.5, 1.1}, 60 / 0.55, 1 - 4 * 0.05 / 0.55},
        {{0, 0.5, 0.6, 1.0}, {0, 0.5, 1.0}, 120, 1},       // a bounce is ignored
        {{0, 0.5, 0.5, 0.4}, {0, 0.5}, 120, 1},            // as are repeated and earlier times
        {{0, 0.5, 2.6}, {2.6}, std::nullopt, 0},           // beyond the longest interval
        {{0, 0.5, 3.1}, {3.1}, std::nullopt, 0},           // a pause
        {{0, 0.18, 2.18}, {0, 0.18, 2.18}, 60 / 1.09, 0},  // both limits count
        {{0, 1.0, 1.3}, {0, 1.0, 1.3}, 60, 1},             // the stray interval is left out
        {{0, 0.2, 2.2}, {0, 0.2, 2.2}, 60 / 1.1, 0},       // nothing near the median: all are kept
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.taps));
        auto calculator = captureScreenCalculator();
        TapTempoReading last;
        for (double time : row.taps) last = calculator.tap(time);
        EXPECT_EQ(last, calculator.reading());
        EXPECT_EQ(calculator.acceptedTaps(), row.accepted);
        EXPECT_EQ(last.tapCount, row.accepted.size());
        ASSERT_EQ(last.bpm.has_value(), row.bpm.has_value());
        if (row.bpm) {
            EXPECT_NEAR(*last.bpm, *row.bpm, 1e-9);
        }
        EXPECT_NEAR(last.stability, row.stability, 1e-9);
    }
}

TEST(TapTempo, KeepsTheLastNineTaps)
{
    auto calculator = captureScreenCalculator();
    TapTempoReading reading;
    // The taps run from 0 to 5.0, and the nine kept start at 1.0.
    for (int i = 0; i < 11; ++i) reading = calculator.tap(0.5 * i);
    EXPECT_EQ(reading, (TapTempoReading{120, 9, 1}));
    EXPECT_EQ(calculator.acceptedTaps().first(), 1.0);
}

TEST(TapTempo, ResetKeepsTheLimits)
{
    TapTempoCalculator calculator(3, 0.1, 1);
    calculator.tap(0);
    calculator.tap(0.5);
    calculator.reset();
    EXPECT_EQ(calculator.reading(), (TapTempoReading{std::nullopt, 0, 0}));
    EXPECT_EQ(calculator.pauseResetInterval, 3);
    EXPECT_EQ(calculator.minimumInterval, 0.1);
    EXPECT_EQ(calculator.maximumInterval, 1);
}

TEST(TapTempo, IgnoresTimesThatAreNotFinite)
{
    // Such a time would otherwise be the reference for every later tap and lock the series.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The bad time comes once before the first tap and once between two good ones; the interval
    // from 1 to 1.5 must still give 120.
    for (double bad : {nan, infinity}) {
        auto calculator = captureScreenCalculator();
        EXPECT_EQ(calculator.tap(bad).tapCount, 0);
        calculator.tap(1);
        calculator.tap(bad);
        EXPECT_EQ(calculator.tap(1.5), (TapTempoReading{120, 2, 1}));
    }
}
