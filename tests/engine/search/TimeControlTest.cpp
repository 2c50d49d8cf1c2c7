#include <gtest/gtest.h>

#include "engine/search/TimeControl.h"

namespace talvora {
namespace {

TEST(TimeControl, DefaultsAreFiveMinutesForTheGame) {
    TimeControl clock;
    EXPECT_EQ(clock.levelMode, LevelMode::TIME);
    EXPECT_EQ(clock.depthLimit, 4);
    EXPECT_EQ(clock.availableTime(), 300000);
}

struct AvailableCase {
    int movesPerPeriod, periodTime, increment, movesMade, timeUsed, correction, expected;
};

TEST(TimeControl, AvailableTimeWithPeriodsIncrementsAndCorrection) {
    const AvailableCase cases[] = {
        {0, 300000, 0, 0, 0, 0, 300000},
        {0, 300000, 0, 10, 120000, 0, 180000},
        {40, 300000, 0, 39, 290000, 0, 10000},
        {40, 300000, 0, 40, 290000, 0, 310000},  // second period begins
        {40, 300000, 0, 85, 500000, 0, 400000},  // third period
        {0, 60000, 2000, 5, 30000, 0, 40000},    // increments for moves made
        {0, 60000, 2000, 5, 30000, -1500, 38500},
    };
    for (const AvailableCase& c : cases) {
        TimeControl clock;
        clock.movesPerPeriod = c.movesPerPeriod;
        clock.periodTime = c.periodTime;
        clock.increment = c.increment;
        clock.movesMade = c.movesMade;
        clock.timeUsed = c.timeUsed;
        clock.timeCorrection = c.correction;
        EXPECT_EQ(clock.availableTime(), c.expected);
    }
}

TEST(TimeControl, TimeCommandCorrectsTheAvailableTime) {
    TimeControl clock;
    clock.timeUsed = 20000;
    EXPECT_FALSE(clock.setRemainingTime(280000));  // already right: no correction
    EXPECT_EQ(clock.timeCorrection, 0);
    EXPECT_TRUE(clock.setRemainingTime(270000));
    EXPECT_EQ(clock.timeCorrection, -10000);
    EXPECT_EQ(clock.availableTime(), 270000);
    EXPECT_TRUE(clock.setRemainingTime(275000));
    EXPECT_EQ(clock.timeCorrection, -5000);
    clock.setTimeControl(40, 120000, 1000);
    EXPECT_EQ(clock.timeCorrection, 0);
    EXPECT_EQ(clock.timeUsed, 0);
    EXPECT_EQ(clock.movesMade, 0);
    EXPECT_EQ(clock.availableTime(), 120000);
    clock.timeUsed = 5000;
    clock.subtractPeriod();
    EXPECT_EQ(clock.timeUsed, -115000);
}

TEST(TimeControl, FirstMoveOfAFiveMinuteGame) {
    TimeControl clock;               // 300000 ms for the game, no increment
    const int target = 300000 / 48;  // 16 pieces a side: 48 moves to go
    // Iterations 2 and 3 always start.
    EXPECT_TRUE(clock.timeAllowsIteration(2, 100000, 16));
    EXPECT_TRUE(clock.timeAllowsIteration(3, 100000, 16));
    // Iteration 4 starts only while 5 x elapsed < 2 x target.
    const std::int64_t limit = (2 * target + 4) / 5;  // first elapsed with 5e >= 2 target
    EXPECT_TRUE(clock.timeAllowsIteration(4, limit - 1, 16));
    EXPECT_FALSE(clock.timeAllowsIteration(4, limit, 16));
}

TEST(TimeControl, IterationDecisions) {
    struct Case {
        const char* name;
        int movesPerPeriod, increment, movesMade, next, pieces;
        std::int64_t elapsed;
        bool starts;
    };
    // available is 300000 unless the increment adds to it.
    const Case cases[] = {
        // movesToGo = max(3 x 2, 10) = 10, target = min(30000, 75000): stop at 5e >= 60000
        {"few pieces: deep iteration counts", 0, 0, 0, 10, 2, 11999, true},
        {"few pieces: deep iteration stops", 0, 0, 0, 10, 2, 12000, false},
        // period of 40 moves, 38 made: 2 to go, target = min(150000, 75000); the quarter rule
        // (4e >= 75000) then decides before the target does
        {"period end near: more time per move", 40, 0, 38, 5, 16, 18749, true},
        {"period end near: stops at a sixteenth", 40, 0, 38, 5, 16, 18750, false},
        // increment 5000 ms, 4 made: available 320000, movesToGo 48, target = 6666 + 5000
        {"increment adds to the target", 0, 5000, 4, 4, 16, 4666, true},
        {"increment adds to the target, stops", 0, 5000, 4, 4, 16, 4667, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeControl clock;
        clock.movesPerPeriod = c.movesPerPeriod;
        clock.increment = c.increment;
        clock.movesMade = c.movesMade;
        EXPECT_EQ(clock.timeAllowsIteration(c.next, c.elapsed, c.pieces), c.starts);
    }
}

TEST(TimeControl, QuarterOfTheAvailableTimeStopsDeepIterations) {
    TimeControl clock;
    clock.timeUsed = 290000;  // 10000 left: 4e >= 2500 stops
    EXPECT_TRUE(clock.timeAllowsIteration(4, 0, 1));
    EXPECT_FALSE(clock.timeAllowsIteration(4, 625, 1));
    EXPECT_TRUE(clock.timeAllowsIteration(3, 625, 1));
}

TEST(TimeControl, WholeTimeModeUsesThePeriodLeft) {
    TimeControl clock;
    clock.wholeTimeMode = true;
    clock.periodTime = 10000;
    clock.timeUsed = 0;
    // stop when 5 x elapsed >= 2 x 10000
    EXPECT_TRUE(clock.timeAllowsIteration(2, 3999, 16));
    EXPECT_FALSE(clock.timeAllowsIteration(2, 4000, 16));
    EXPECT_FALSE(clock.isTimeUp(9999));
    EXPECT_TRUE(clock.isTimeUp(10000));
}

TEST(TimeControl, DepthModeNeverStopsForTime) {
    TimeControl clock;
    clock.levelMode = LevelMode::DEPTH;
    EXPECT_TRUE(clock.timeAllowsIteration(9, 10000000, 16));
}

TEST(TimeControl, InSearchTest) {
    TimeControl clock;                    // 300000 available
    EXPECT_FALSE(clock.isTimeUp(74999));  // (300000 - e) / 3 > e
    EXPECT_TRUE(clock.isTimeUp(75000));
    clock.oneSecondMode = true;
    EXPECT_FALSE(clock.isTimeUp(999));
    EXPECT_TRUE(clock.isTimeUp(1000));
}

}  // namespace
}  // namespace talvora
