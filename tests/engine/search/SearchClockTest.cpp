#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchFixture.h"
#include "engine/search/SearchTestAccess.h"
#include "main/Main.h"
#include "support/Process.h"

namespace talvora {
namespace {

using test::ManualClock;
using test::SearchEngine;

const char* const POSITION = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

// The clock stands still after the start of the search at a chosen elapsed time: the iteration
// decisions then depend on that time only.
struct FrozenElapsed {
    explicit FrozenElapsed(std::int64_t elapsedMs) : elapsed(elapsedMs) {}
    std::int64_t elapsed;
    std::atomic<int> reads{0};
    MillisecondClock function() {
        return [this] { return reads.fetch_add(1) == 0 ? std::int64_t{0} : elapsed; };
    }
};

TEST(SearchClock, SecondAndThirdIterationsAlwaysStart) {
    // 3000 ms of 300000: too late for iteration 4 of a 48-move game (5e >= 2 x 6250) by the fixed
    // rule, far from the in-search limit (a quarter of the available time).
    SearchEngine engine(1, {{"<OptionalValue>Algorithm.PredictIterationTime", "false"}});
    engine.setFen(POSITION);
    engine.search().setLevelMode(LevelMode::TIME_AND_DEPTH);
    engine.search().setDepthLimit(6);
    FrozenElapsed clock(3000);
    SearchTestAccess(engine.search()).setMillisecondClock(clock.function());
    const test::LogWatch watch;
    ASSERT_TRUE(engine.search().think().has_value());
    EXPECT_EQ(SearchTestAccess(engine.search()).getLastDepth(), 3);
    const std::string log = watch.text();
    EXPECT_NE(log.find("timeLeft = 297000\n"), std::string::npos);  // read after the start
    EXPECT_NE(log.find("Depth 2 done  Time passed 3000ms\n"), std::string::npos);
    EXPECT_EQ(log.find("Depth 3 done"), std::string::npos);
    EXPECT_NE(log.find("depth = 3/"), std::string::npos);
    // The time is charged and the move counted.
    EXPECT_EQ(engine.search().getClock().timeUsed, 3000);
    EXPECT_EQ(engine.search().getClock().movesMade, 1);
    EXPECT_EQ(engine.search().getAvailableTime(), 297000);
}

// With the iteration's time foreseen, the rule is the planned time of the move (the shipped level,
// 40 moves in 300 s: (300000 - 40 x 30) / 40 = 7470 ms): iterations that cost nothing go on while
// it lasts, however late, and none starts after it.
TEST(SearchClock, ForeseenIterationTimeDecidesAgainstThePlannedTime) {
    const std::map<std::string, std::string> predict = {
        {"<OptionalValue>Algorithm.PredictIterationTime", "true"}};
    struct Case {
        std::int64_t elapsed;
        int depth;
    };
    for (const Case c : {Case{3000, 6}, Case{7400, 6}, Case{7500, 3}}) {
        SCOPED_TRACE(c.elapsed);
        SearchEngine engine(1, predict);
        engine.setFen(POSITION);
        engine.search().setLevelMode(LevelMode::TIME_AND_DEPTH);
        engine.search().setDepthLimit(6);
        FrozenElapsed clock(c.elapsed);
        SearchTestAccess(engine.search()).setMillisecondClock(clock.function());
        ASSERT_TRUE(engine.search().think().has_value());
        EXPECT_EQ(SearchTestAccess(engine.search()).getLastDepth(), c.depth);
    }
}

TEST(SearchClock, EarlyIterationsGoOnToTheDepthLimit) {
    SearchEngine engine;
    engine.setFen(POSITION);
    engine.search().setLevelMode(LevelMode::TIME_AND_DEPTH);
    engine.search().setDepthLimit(5);
    FrozenElapsed clock(2000);  // 5 x 2000 < 2 x 6250: every iteration may start
    SearchTestAccess(engine.search()).setMillisecondClock(clock.function());
    ASSERT_TRUE(engine.search().think().has_value());
    EXPECT_EQ(SearchTestAccess(engine.search()).getLastDepth(), 5);
}

// Bare kings: every root move is a draw and an iteration costs a node. With a clock that never
// runs out the deepening still ends, at the deepest depth the table records, instead of
// reporting iterations as fast as it can for as long as the time lasts.
TEST(SearchClock, IterationsEndWhereTheTableCannotRecordMore) {
    SearchEngine engine;
    engine.setFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    engine.search().setLevelMode(LevelMode::TIME);
    FrozenElapsed clock(0);
    SearchTestAccess(engine.search()).setMillisecondClock(clock.function());
    int reports = 0;
    engine.search().setIterationListener([&](const IterationReport&) { ++reports; });
    ASSERT_TRUE(engine.search().think().has_value());
    EXPECT_EQ(SearchTestAccess(engine.search()).getLastDepth(), TranspositionTable::MAX_DEPTH);
    EXPECT_LE(reports, TranspositionTable::MAX_DEPTH + 1);
}

TEST(SearchClock, InSearchClockTestAbortsTheIteration) {
    // 80000 ms of 300000 passed: (300000 - 80000) / 3 <= 80000, so the search stops itself at
    // its next clock test; the move comes from the first iteration.
    SearchEngine engine;
    engine.setFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    engine.search().setLevelMode(LevelMode::TIME_AND_DEPTH);
    engine.search().setDepthLimit(8);
    FrozenElapsed clock(80000);
    SearchTestAccess(engine.search()).setMillisecondClock(clock.function());
    const test::LogWatch log;
    const std::optional<Move> move = engine.search().think();
    ASSERT_TRUE(move.has_value());
    EXPECT_TRUE(engine.isLegal(*move));
    EXPECT_EQ(SearchTestAccess(engine.search()).getLastDepth(), 1);
    EXPECT_NE(log.text().find("Depth 2 aborted\n"), std::string::npos);
    EXPECT_TRUE(SearchTestAccess(engine.search()).isStopRequested());
    EXPECT_TRUE(SearchTestAccess(engine.search()).isTimeUp());
}

TEST(SearchClock, DepthModeIgnoresTheClock) {
    SearchEngine engine;
    engine.setFen(POSITION);
    engine.depthLevel(4);
    FrozenElapsed clock(10000000);
    SearchTestAccess(engine.search()).setMillisecondClock(clock.function());
    const test::LogWatch log;
    ASSERT_TRUE(engine.search().think().has_value());
    EXPECT_EQ(SearchTestAccess(engine.search()).getLastDepth(), 4);
    EXPECT_EQ(log.text().find("timeLeft"), std::string::npos);
}

TEST(SearchClock, WholeTimeModeLogsThePuzzleTime) {
    SearchEngine engine;
    engine.setFen(POSITION);
    SearchLevel level;
    level.levelMode = LevelMode::TIME_AND_DEPTH;
    level.depthLimit = 2;
    level.wholeTimeMode = true;
    engine.search().setLevel(level);
    engine.search().setTimeControl(SearchLimits::bothSides(0, 20000, 0));
    FrozenElapsed clock(10);
    SearchTestAccess(engine.search()).setMillisecondClock(clock.function());
    const test::LogWatch log;
    ASSERT_TRUE(engine.search().think().has_value());
    EXPECT_NE(log.text().find("timeForPuzzle = 20000\n"), std::string::npos);
}

TEST(SearchClock, TimeCorrectionIsLoggedOnlyWhenNeeded) {
    SearchEngine engine;
    engine.search().setTimeControl(SearchLimits::bothSides(40, 300000, 0));
    const test::LogWatch log;
    engine.search().setRemainingTime(300000);
    EXPECT_EQ(log.text(), "");
    engine.search().setRemainingTime(290000);
    EXPECT_EQ(log.text(), "Time correction = -10000\n\n");
    EXPECT_EQ(engine.search().getAvailableTime(), 290000);
    EXPECT_EQ(engine.search().getTimeLimit(), 300000);
    engine.search().resetClock();
    EXPECT_EQ(engine.search().getAvailableTime(), 300000);
}

// A long endgame through several periods of 40 moves, on a clock that moves on by a fixed step
// at every reading: the search reads it every 1024 nodes of a thread, so its time follows the
// work done. The engine defends with a rook against a queen played by a second engine searching
// to a fixed depth on its own board; when a game is over the next one starts from the same
// position and the clock runs on. A host charges every move of the engine with the search's time
// plus its own overhead, reports the remaining time before every move as XBoard's "time" does
// (whole centiseconds), and adds a period after every 40 moves.
TEST(SearchClock, LongEndgameLastsThroughSeveralPeriods) {
    constexpr int MOVES_PER_PERIOD = 40;
    constexpr int PERIOD_MS = 12000;
    constexpr int HOST_OVERHEAD_MS = 10;
    constexpr int MOVES = 3 * MOVES_PER_PERIOD + 1;  // three period ends crossed
    const char* const fen = "8/8/4k3/3r4/8/8/2Q5/4K3 w - - 0 60";
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        SearchEngine engine(threads);
        SearchEngine opponent;
        opponent.depthLevel(5);
        engine.search().setLevelMode(LevelMode::TIME);
        engine.search().setTimeControl(SearchLimits::bothSides(MOVES_PER_PERIOD, PERIOD_MS, 0));
        ManualClock clock;
        clock.step = 20;
        SearchTestAccess(engine.search()).setMillisecondClock(clock.function());
        const test::LogWatch log;
        std::string game;
        auto start = [&] {
            engine.setFen(fen);
            opponent.setFen(fen);
            game += "| ";
        };
        auto play = [&](const Move& move) {
            game += move.toString() + " ";
            engine.board().makeMove(move);
            opponent.board().makeMove(move);
        };

        int remaining = PERIOD_MS;
        int lowest = remaining;
        int made = 0;
        start();
        while (made < MOVES) {
            const std::optional<Move> attack = opponent.search().think();
            if (!attack) {
                start();
                continue;
            }
            play(*attack);
            engine.search().setRemainingTime(remaining / 10 * 10);
            const int usedBefore = engine.search().getClock().timeUsed;
            const std::optional<Move> move = engine.search().think();
            if (!move) {
                start();
                continue;
            }
            ++made;
            remaining -= engine.search().getClock().timeUsed - usedBefore + HOST_OVERHEAD_MS;
            ASSERT_GT(remaining, 0) << "the flag fell at move " << made << ": " << game;
            lowest = std::min(lowest, remaining);
            if (made % MOVES_PER_PERIOD == 0) remaining += PERIOD_MS;
            play(*move);
        }
        EXPECT_GT(lowest, HOST_OVERHEAD_MS) << game;
    }
}

TEST(SearchClock, TimeUsedIsTheSearchsClockTime) {
    SearchEngine engine;
    ManualClock clock;
    clock.step = 250;
    SearchTestAccess(engine.search()).setMillisecondClock(clock.function());
    engine.setFen(POSITION);
    engine.depthLevel(1);
    ASSERT_TRUE(engine.search().think().has_value());
    // Each reading of the clock moves it on by 250 ms.
    const int used = engine.search().getClock().timeUsed;
    EXPECT_GT(used, 0);
    EXPECT_EQ(used % 250, 0);
    EXPECT_EQ(engine.search().getAvailableTime(), 300000 - used);
}

TEST(SearchClock, NodeLimitEndsTheSearchSoonAfterItIsReached) {
    // A depth the search cannot reach in 30000 nodes: the node limit alone ends it, checked with
    // the clock every 1024 nodes of each counter.
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        SearchEngine engine(threads);
        engine.setFen(POSITION);
        engine.depthLevel(30);
        engine.search().setNodeLimit(30000);
        const std::optional<Move> move = engine.search().think();
        ASSERT_TRUE(move.has_value());
        EXPECT_TRUE(engine.isLegal(*move));
        const std::int64_t nodes = SearchTestAccess(engine.search()).alphaBetaNodes() +
                                   SearchTestAccess(engine.search()).quiescenceNodes();
        EXPECT_GE(nodes, 30000);
        EXPECT_LE(nodes, 30000 + 2 * 1024 * threads);
        EXPECT_LT(SearchTestAccess(engine.search()).getLastDepth(), 30);
        // Without the limit the same search goes deeper.
        const int limitedDepth = SearchTestAccess(engine.search()).getLastDepth();
        engine.search().setNodeLimit(0);
        engine.depthLevel(limitedDepth + 1);
        ASSERT_TRUE(engine.search().think().has_value());
        EXPECT_EQ(SearchTestAccess(engine.search()).getLastDepth(), limitedDepth + 1);
    }
}

TEST(SearchClock, ConfiguredNodeLimitHoldsForEveryMove) {
    SearchEngine engine(1, {{"<OptionalValue>Algorithm.Level.Nodes.Default", "20000"}});
    EXPECT_EQ(SearchTestAccess(engine.search()).getNodeLimit(), 20000);
    engine.setFen(POSITION);
    engine.depthLevel(30);
    for (int move = 0; move < 2; ++move) {
        const std::optional<Move> best = engine.search().think();
        ASSERT_TRUE(best.has_value());
        const std::int64_t nodes = SearchTestAccess(engine.search()).alphaBetaNodes() +
                                   SearchTestAccess(engine.search()).quiescenceNodes();
        EXPECT_GE(nodes, 20000);
        EXPECT_LE(nodes, 20000 + 2 * 1024);
        engine.board().makeMove(*best);
    }
}

TEST(SearchClock, NodeLimitBelowTheFirstIterationStillGivesItsMove) {
    SearchEngine engine;
    engine.setFen(POSITION);
    engine.depthLevel(30);
    engine.search().setNodeLimit(1);
    const std::optional<Move> move = engine.search().think();
    ASSERT_TRUE(move.has_value());
    EXPECT_TRUE(engine.isLegal(*move));
    EXPECT_EQ(SearchTestAccess(engine.search()).getLastDepth(), 1);
}

}  // namespace
}  // namespace talvora

namespace talvora {
namespace {

// How the limits of one search become the clock and the level, for White to move.
TEST(SearchClock, LimitsPlanTheClockAndTheLevel) {
    struct Case {
        const char* name;
        SearchLimits limits;
        int depthCap;
        LevelMode mode;
        int depth;
        bool wholeTime;
        int movesPerPeriod, periodTime, increment;  // checked when periodTime > 0
    };
    const auto limits = [](auto&& set) {
        SearchLimits l;
        set(l);
        return l;
    };
    const Case cases[] = {
        {"infinite: only a stop ends it", limits([](SearchLimits& l) { l.infinite = true; }), 0,
         LevelMode::DEPTH, SearchLimits::MAX_DEPTH, false, 0, 0, 0},
        {"pondering with a depth cap", limits([](SearchLimits& l) { l.ponder = true; }), 7,
         LevelMode::DEPTH, 7, false, 0, 0, 0},
        {"a move time is spent whole, less the answer's way back",
         limits([](SearchLimits& l) { l.moveTime = 1000; }), 0, LevelMode::TIME_AND_DEPTH,
         SearchLimits::MAX_DEPTH, false, 0, 0, 0},
        {"the side to move's clock", limits([](SearchLimits& l) {
             l.whiteTime = 60000;
             l.whiteIncrement = 1000;
             l.blackTime = 5000;
             l.movesToGo = 20;
             l.depth = 12;
         }),
         0, LevelMode::TIME_AND_DEPTH, 12, false, 20, 60000, 1000},
        {"the other side's clock alone limits nothing; the depth does", limits([](SearchLimits& l) {
             l.blackTime = 5000;
             l.depth = 5;
         }),
         9, LevelMode::DEPTH, 5, false, 0, 0, 0},
        {"nodes alone", limits([](SearchLimits& l) { l.nodes = 5000; }), 0, LevelMode::DEPTH,
         SearchLimits::MAX_DEPTH, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchEngine engine;
        engine.setFen(POSITION);
        engine.search().planSearch(c.limits, c.depthCap);
        const SearchLevel& level = engine.search().getLevel();
        EXPECT_EQ(level.levelMode, c.mode);
        EXPECT_EQ(level.depthLimit, c.depth);
        EXPECT_EQ(level.wholeTimeMode, c.wholeTime);
        EXPECT_FALSE(level.oneSecondMode);
        EXPECT_EQ(SearchTestAccess(engine.search()).getNodeLimit(), c.limits.nodes);
        if (c.periodTime > 0) {
            const TimeControl& clock = engine.search().getClock();
            EXPECT_EQ(clock.movesPerPeriod, c.movesPerPeriod);
            EXPECT_EQ(clock.periodTime, c.periodTime);
            EXPECT_EQ(clock.increment, c.increment);
            EXPECT_EQ(clock.movesMade, 0);
        }
    }
}

// Without any limit the search plays at the configured level on a fresh clock, however the
// searches before were limited; a depth cap is laid on top of it.
TEST(SearchClock, NoLimitsMeanTheConfiguredLevel) {
    SearchEngine engine(1, {{"<OptionalValue>Algorithm.Level.Mode.Default", "Time"},
                            {"<OptionalValue>Algorithm.Level.Time.Default", "120"}});
    engine.setFen(POSITION);
    SearchLimits timed;
    timed.moveTime = 500;
    engine.search().planSearch(timed);
    engine.search().planSearch(SearchLimits{});
    EXPECT_EQ(engine.search().getLevel().levelMode, LevelMode::TIME);
    EXPECT_FALSE(engine.search().getLevel().wholeTimeMode);
    EXPECT_EQ(engine.search().getClock().periodTime, 120000);
    EXPECT_EQ(engine.search().getAvailableTime(), 120000);
    engine.search().planSearch(SearchLimits{}, 6);
    EXPECT_EQ(engine.search().getLevel().levelMode, LevelMode::TIME_AND_DEPTH);
    EXPECT_EQ(engine.search().getDepthLimit(), 6);
}

}  // namespace
}  // namespace talvora
