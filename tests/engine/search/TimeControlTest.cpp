#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "engine/search/SearchLimits.h"
#include "engine/search/TimeControl.h"

namespace talvora {
namespace {

TEST(TimeControl, DefaultsAreFiveMinutesForTheGame) {
    TimeControl clock;
    const SearchLevel level;
    EXPECT_EQ(level.levelMode, LevelMode::TIME);
    EXPECT_EQ(level.depthLimit, 4);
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
}

// A long game adds up more periods and increments than an int holds: the clock is then as good
// as unlimited, and the host's report of the time left still brings it back exactly.
TEST(TimeControl, LongGamesDoNotOverflowTheClock) {
    TimeControl clock;
    clock.setTimeControl(1, 35790 * 60000, 2147483 * 1000);
    clock.movesMade = 65540;
    EXPECT_EQ(clock.availableTime(), TimeControl::LONGEST_TIME);
    EXPECT_TRUE(clock.setRemainingTime(60000));
    EXPECT_EQ(clock.availableTime(), 60000);
    clock.timeUsed = 0;
    clock.timeCorrection = 0;
    clock.increment = 0;
    clock.movesPerPeriod = 0;
    clock.periodTime = 1000;
    clock.timeUsed = 2'000'000'000;
    EXPECT_EQ(clock.availableTime(), -TimeControl::LONGEST_TIME);
}

TEST(TimeControl, FirstMoveOfAFiveMinuteGame) {
    TimeControl clock;  // 300000 ms for the game, no increment
    SearchLevel level;
    // 16 pieces a side: 48 moves to go, planned with the time less 20 moves' overhead
    const int target = (300000 - 20 * TimeControl::MOVE_OVERHEAD) / 48;
    // Iterations 2 and 3 always start.
    EXPECT_TRUE(clock.timeAllowsIteration(level, 2, 100000, 16));
    EXPECT_TRUE(clock.timeAllowsIteration(level, 3, 100000, 16));
    // Iteration 4 starts only while 5 x elapsed < 2 x target.
    const std::int64_t limit = (2 * target + 4) / 5;  // first elapsed with 5e >= 2 target
    EXPECT_TRUE(clock.timeAllowsIteration(level, 4, limit - 1, 16));
    EXPECT_FALSE(clock.timeAllowsIteration(level, 4, limit, 16));
    EXPECT_EQ(clock.moveTarget(level, 4, 16), target);
    // A fixed time per move and the whole-time mode plan otherwise: no target.
    clock.setMoveTime(5000);
    EXPECT_EQ(clock.moveTarget(level, 4, 16), 0);
    clock.setTimeControl(0, 300000, 0);
    level.wholeTimeMode = true;
    EXPECT_EQ(clock.moveTarget(level, 4, 16), 0);
}

TEST(TimeControl, IterationDecisions) {
    struct Case {
        const char* name;
        int movesPerPeriod, increment, movesMade, next, pieces;
        std::int64_t elapsed;
        bool starts;
    };
    // available is 300000 unless the increment adds to it; 30 ms are held back for each move
    // left in the period, or for 20 moves without periods.
    const Case cases[] = {
        // usable 299400, movesToGo = max(3 x 2, 10, 40) = 40 (a game is never planned to end
        // sooner), target = 7485: stop at 5e >= 14970
        {"few pieces: deep iteration counts", 0, 0, 0, 10, 2, 2993, true},
        {"few pieces: deep iteration stops", 0, 0, 0, 10, 2, 2994, false},
        // many pieces: three moves per piece, 48
        {"many pieces: 48 moves planned", 0, 0, 0, 10, 16, 2494, true},
        {"many pieces: 48 moves planned, stops", 0, 0, 0, 10, 16, 2495, false},
        // period of 40 moves, 38 made: 2 to go, usable 299940, target = min(149970, 74985); the
        // quarter rule (4e >= 74985) then decides before the target does
        {"period end near: more time per move", 40, 0, 38, 5, 16, 18746, true},
        {"period end near: stops at a sixteenth", 40, 0, 38, 5, 16, 18747, false},
        // 20 of 40 made, few pieces: all 20 moves left in the period count, however few pieces
        // there are (usable 299400, target 14970: stop at 5e >= 29940)
        {"period with few pieces: counts", 40, 0, 20, 10, 2, 5987, true},
        {"period with few pieces: stops", 40, 0, 20, 10, 2, 5988, false},
        {"period with few pieces, deeper: the same", 40, 0, 20, 25, 1, 5988, false},
        // increment 5000 ms, 4 made: available 320000, usable 319400, movesToGo 48,
        // target = 6654 + 5000
        {"increment adds to the target", 0, 5000, 4, 4, 16, 4661, true},
        {"increment adds to the target, stops", 0, 5000, 4, 4, 16, 4662, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeControl clock;
        const SearchLevel level;
        clock.movesPerPeriod = c.movesPerPeriod;
        clock.increment = c.increment;
        clock.movesMade = c.movesMade;
        EXPECT_EQ(clock.timeAllowsIteration(level, c.next, c.elapsed, c.pieces), c.starts);
    }
}

TEST(TimeControl, OverheadOfTheMovesLeftIsHeldBack) {
    struct Case {
        int movesPerPeriod, movesMade, timeUsed, movesLeft, usable;
    };
    const Case cases[] = {
        {40, 0, 0, 40, 300000 - 40 * 30},
        {40, 21, 200000, 19, 100000 - 19 * 30},
        {40, 39, 290000, 1, 10000 - 30},
        {40, 40, 290000, 40, 310000 - 40 * 30},  // the second period has begun
        {10, 25, 0, 5, 900000 - 5 * 30},
        {0, 100, 0, 0, 300000 - 20 * 30},  // one period for the game: 20 moves held back
        {40, 30, 299800, 10, 0},           // less than the reserve: nothing to plan with
    };
    for (const Case& c : cases) {
        TimeControl clock;
        clock.movesPerPeriod = c.movesPerPeriod;
        clock.movesMade = c.movesMade;
        clock.timeUsed = c.timeUsed;
        EXPECT_EQ(clock.movesLeftInPeriod(), c.movesLeft) << c.movesPerPeriod << " " << c.movesMade;
        EXPECT_EQ(clock.usableTime(), c.usable) << c.movesPerPeriod << " " << c.movesMade;
    }
}

TEST(TimeControl, InSearchLimitLeavesTimeForTheRestOfThePeriod) {
    TimeControl clock;
    SearchLevel level;
    clock.movesPerPeriod = 40;
    clock.movesMade = 21;  // 19 moves left: usable 299430, share 15759, limit two shares
    EXPECT_FALSE(clock.isTimeUp(level, 31517));
    EXPECT_TRUE(clock.isTimeUp(level, 31518));
    clock.movesMade = 39;  // the last move of the period: the quarter rule (usable 299970)
    EXPECT_FALSE(clock.isTimeUp(level, 74991));
    EXPECT_TRUE(clock.isTimeUp(level, 74992));
    clock.increment = 1000;  // 19 left: the increment counts in the share
    clock.movesMade = 21;    // available 321000, usable 320430, share 16864 + 1000
    EXPECT_FALSE(clock.isTimeUp(level, 35727));
    EXPECT_TRUE(clock.isTimeUp(level, 35728));
    clock.timeUsed = 400000;  // nothing left: time is up at once
    EXPECT_TRUE(clock.isTimeUp(level, 0));
}

// A host plays several periods against the clock rules, as XBoard does: before every move it
// reports the engine's remaining time in whole centiseconds ("time"), charges the move with the
// search's time plus its own overhead (pipes, printing, logging), and adds a period after every
// movesPerPeriod moves of the engine. The search is a model: iteration 1 cannot be stopped,
// iterations 2 and 3 take 1 ms each, and the later ones either explode (run until stopped, as
// in an endgame whose tree suddenly opens) or each take four times as long as everything before.
// movesPerPeriod 0 is one period for the whole game (sudden death).
struct PeriodGame {
    int movesPerPeriod, periodMs, overheadMs, pieces;
    int explodeEvery;  // every move (1), every n-th move, or never (0)
};

struct PeriodResult {
    int flaggedAtMove = 0;  // 0: the clock never ran out
    int lowestRemaining = 0;
};

PeriodResult playPeriods(const PeriodGame& game, int moves) {
    TimeControl clock;
    const SearchLevel level;
    clock.setTimeControl(game.movesPerPeriod, game.periodMs, 0);
    PeriodResult result;
    int remaining = game.periodMs;
    result.lowestRemaining = remaining;
    for (int move = 1; move <= moves; ++move) {
        clock.setRemainingTime(remaining / 10 * 10);
        const bool explodes = game.explodeEvery > 0 && move % game.explodeEvery == 0;
        std::int64_t elapsed = 1;  // iteration 1
        bool stopped = false;
        std::int64_t iterationEnd = elapsed;
        for (int next = 2; !stopped && clock.timeAllowsIteration(level, next, elapsed, game.pieces);
             ++next) {
            const std::int64_t cost =
                next <= 3 ? 1 : (explodes ? std::int64_t{1} << 40 : 4 * elapsed);
            iterationEnd = elapsed + cost;
            while (elapsed < iterationEnd) {  // the in-search test, every millisecond
                ++elapsed;
                if (clock.isTimeUp(level, elapsed)) {
                    stopped = true;
                    break;
                }
            }
        }
        clock.timeUsed += static_cast<int>(elapsed);
        clock.movesMade += 1;
        remaining -= static_cast<int>(elapsed) + game.overheadMs;
        if (remaining <= 0) {
            result.flaggedAtMove = move;
            return result;
        }
        result.lowestRemaining = std::min(result.lowestRemaining, remaining);
        if (game.movesPerPeriod > 0 && move % game.movesPerPeriod == 0) remaining += game.periodMs;
    }
    return result;
}

TEST(TimeControl, ClockLastsThroughSeveralPeriods) {
    const PeriodGame games[] = {
        // 40 moves in a minute, a long endgame (two pieces for the weaker side)
        {40, 60000, 5, 2, 1},
        {40, 60000, 30, 2, 1},
        {40, 60000, 30, 2, 0},
        {40, 60000, 30, 16, 1},
        // fast clocks: 40 moves in 10 s, 10 moves in 5 s
        {40, 10000, 30, 1, 1},
        {40, 10000, 30, 3, 0},
        {10, 5000, 30, 2, 1},
        {10, 5000, 30, 2, 0},
    };
    for (const PeriodGame& game : games) {
        SCOPED_TRACE(testing::Message()
                     << game.movesPerPeriod << " moves in " << game.periodMs << " ms, overhead "
                     << game.overheadMs << " ms, pieces " << game.pieces
                     << (game.explodeEvery > 0 ? ", exploding iterations"
                                               : ", growing iterations"));
        const PeriodResult result = playPeriods(game, 4 * game.movesPerPeriod);
        EXPECT_EQ(result.flaggedAtMove, 0);
        // Each move may take at most two shares of what is left, so a margin remains.
        EXPECT_GT(result.lowestRemaining, game.overheadMs);
    }
}

// Sudden death (the whole game in one period, no increment): a long game in which the search
// now and then runs into an iteration that does not end by itself. Each such move may take a
// quarter of what is left by the in-search rule alone; a few of them in a row would leave only the
// reserve for a won ending that still needs many moves.
TEST(TimeControl, SuddenDeathLastsThroughALongGame) {
    const PeriodGame games[] = {
        {0, 20000, 30, 2, 4},   // 20 s for the game, an endgame, every fourth move explodes
        {0, 20000, 30, 2, 2},   // every second move
        {0, 20000, 30, 16, 3},  // a middlegame, every third move
        {0, 60000, 30, 2, 2},   // a minute for the game
        {0, 20000, 30, 2, 0},   // iterations that only grow
    };
    for (const PeriodGame& game : games) {
        SCOPED_TRACE(testing::Message() << game.periodMs << " ms for the game, pieces "
                                        << game.pieces << ", explodes every " << game.explodeEvery);
        const PeriodResult result = playPeriods(game, 100);
        EXPECT_EQ(result.flaggedAtMove, 0);
        EXPECT_GT(result.lowestRemaining, game.overheadMs);
    }
}

TEST(TimeControl, QuarterOfTheAvailableTimeStopsDeepIterations) {
    TimeControl clock;
    SearchLevel level;
    clock.timeUsed = 290000;  // 10000 left: 4e >= 2500 stops
    EXPECT_TRUE(clock.timeAllowsIteration(level, 4, 0, 1));
    EXPECT_FALSE(clock.timeAllowsIteration(level, 4, 625, 1));
    EXPECT_TRUE(clock.timeAllowsIteration(level, 3, 625, 1));
}

TEST(TimeControl, WholeTimeModeUsesThePeriodLeft) {
    TimeControl clock;
    SearchLevel level;
    level.wholeTimeMode = true;
    clock.periodTime = 10000;
    clock.timeUsed = 0;
    // stop when 5 x elapsed >= 2 x 10000
    EXPECT_TRUE(clock.timeAllowsIteration(level, 2, 3999, 16));
    EXPECT_FALSE(clock.timeAllowsIteration(level, 2, 4000, 16));
    EXPECT_FALSE(clock.isTimeUp(level, 9999));
    EXPECT_TRUE(clock.isTimeUp(level, 10000));
}

TEST(TimeControl, FixedTimePerMoveNeitherSavesNorBorrows) {
    TimeControl clock;
    SearchLevel level;
    clock.setTimeControl(40, 300000, 0);
    // usable: 2000 less the overhead and a fiftieth held back for the host
    clock.setMoveTime(2000);
    EXPECT_EQ(clock.availableTime(), 2000);
    EXPECT_EQ(clock.usableTime(), 2000 - TimeControl::MOVE_OVERHEAD - 40);
    // The search stops at the usable time, whatever the moves made and the time used before.
    for (int moves : {0, 1, 39, 40, 100}) {
        clock.movesMade = moves;
        clock.timeUsed = 1000 * moves;
        EXPECT_FALSE(clock.isTimeUp(level, 1929));
        EXPECT_TRUE(clock.isTimeUp(level, 1930));
        // Every iteration starts: the time is this move's, and the test inside the search ends
        // the last one on time.
        EXPECT_TRUE(clock.timeAllowsIteration(level, 2, 719, 16));
        EXPECT_TRUE(clock.timeAllowsIteration(level, 9, 1929, 16));
    }
    // The host's clock starts afresh every move: its reports change nothing.
    EXPECT_FALSE(clock.setRemainingTime(500));
    EXPECT_EQ(clock.timeCorrection, 0);
    EXPECT_EQ(clock.availableTime(), 2000);
    // A time control ends the fixed time per move.
    clock.setTimeControl(40, 300000, 0);
    EXPECT_EQ(clock.moveTime, 0);
    EXPECT_EQ(clock.availableTime(), 300000);
    // Short times keep the overhead of one move back, and at most half of the time.
    clock.setMoveTime(200);
    EXPECT_EQ(clock.usableTime(), 200 - TimeControl::MOVE_OVERHEAD - 4);
    clock.setMoveTime(40);
    EXPECT_EQ(clock.usableTime(), 20);
}

TEST(TimeControl, DepthModeNeverStopsForTime) {
    TimeControl clock;
    SearchLevel level;
    level.levelMode = LevelMode::DEPTH;
    EXPECT_TRUE(clock.timeAllowsIteration(level, 9, 10000000, 16));
}

TEST(TimeControl, InSearchTest) {
    TimeControl clock;  // 300000 available, 299400 usable, one period for the game
    SearchLevel level;
    // Two shares of the 40 moves the game is planned to last at least: 2 x 7485
    EXPECT_FALSE(clock.isTimeUp(level, 14969));
    EXPECT_TRUE(clock.isTimeUp(level, 14970));
    // A large increment makes the share larger; the quarter rule still caps it:
    // (299400 + 100000 - e) / 3 <= e from e = 99850
    clock.increment = 100000;
    clock.movesMade = 1;
    EXPECT_FALSE(clock.isTimeUp(level, 99849));
    EXPECT_TRUE(clock.isTimeUp(level, 99850));
    clock.increment = 0;
    clock.movesMade = 0;
    level.oneSecondMode = true;
    EXPECT_FALSE(clock.isTimeUp(level, 999));
    EXPECT_TRUE(clock.isTimeUp(level, 1000));
}

}  // namespace
}  // namespace talvora
