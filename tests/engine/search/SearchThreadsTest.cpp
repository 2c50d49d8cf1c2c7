#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchFixture.h"
#include "engine/search/SearchTestAccess.h"

namespace talvora {
namespace {

using test::SearchEngine;

// Two workers need two processors; the machines this runs on have at least two.
bool twoProcessors() {
    return std::thread::hardware_concurrency() >= 2;
}

struct Tactic {
    const char* fen;
    int depth;
    std::set<std::string> best;
    bool mate;
};

TEST(SearchThreads, TwoWorkersSolveTheSameTactics) {
    if (!twoProcessors()) GTEST_SKIP() << "one processor";
    const Tactic cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 2, {"a1a8"}, true},
        {"7k/8/8/8/8/8/R7/1R5K w - - 0 1", 5, {}, true},
        {"4k3/8/8/3q4/8/8/3Q4/4K3 w - - 0 1", 3, {"d2d5"}, false},
        {"4k3/8/q7/1N6/8/8/7P/4K3 w - - 0 1", 4, {"b5c7"}, false},
    };
    for (const Tactic& c : cases) {
        SCOPED_TRACE(c.fen);
        SearchEngine engine(2);
        EXPECT_EQ(engine.search().getThreadCount(), 2);
        engine.setFen(c.fen);
        engine.depthLevel(c.depth);
        const std::optional<Move> move = engine.search().think();
        ASSERT_TRUE(move.has_value());
        EXPECT_TRUE(engine.isLegal(*move));
        if (!c.best.empty()) {
            EXPECT_TRUE(c.best.count(move->toString())) << move->toString();
        }
        EXPECT_EQ(SearchTestAccess(engine.search()).getLastValue() >= MATE_BOUND, c.mate);
    }
}

const char* const MIDDLEGAMES[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/3P4/2P1PN2/PP3PPP/RNBQKB1R w KQkq - 0 5",
};

// The split search shares the table between workers in an order that depends on timing, so its
// values at a given depth vary like those of a serial search with another table history (the
// serial search itself gives 6 or 63 in the first position depending on what the table holds).
// The moves chosen must be legal and, judged by the serial search of the same depth, about as good
// as the serial choice.
TEST(SearchThreads, EqualDepthResultsMatchTheSerialSearch) {
    if (!twoProcessors()) GTEST_SKIP() << "one processor";
    for (const char* fen : MIDDLEGAMES) {
        SCOPED_TRACE(fen);
        SearchEngine serial(1);
        serial.setFen(fen);
        serial.depthLevel(4);
        ASSERT_TRUE(serial.search().think().has_value());
        const int serialBest = SearchTestAccess(serial.search()).getLastValue();
        std::map<std::string, int> serialValues;
        SearchAlgorithm& s = serial.search();
        for (int i = 0; i < SearchTestAccess(s).getRootMoves().size(); ++i)
            serialValues[SearchTestAccess(s).getRootMoves()[i].toString()] =
                SearchTestAccess(s).getRootValue(i);

        SearchEngine parallel(2);
        parallel.setFen(fen);
        parallel.depthLevel(4);
        const std::vector<Move> finals = parallel.search().thinkAll();
        ASSERT_FALSE(finals.empty());
        EXPECT_EQ(SearchTestAccess(parallel.search()).getLastDepth(), 4);
        EXPECT_NEAR(SearchTestAccess(parallel.search()).getLastValue(), serialBest, 100);
        for (const Move& m : finals) {
            EXPECT_TRUE(parallel.isLegal(m)) << m.toString();
            EXPECT_GE(serialValues[m.toString()], serialBest - 70) << m.toString();
        }
        // Both workers had moves to search.
        for (int t = 0; t < 2; ++t)
            EXPECT_GT(SearchTestAccess(parallel.search()).threadNodes(t), 0);
    }
}

// The master's first move at the root is the previous iteration's best, the move the table holds
// for the root, so that the workers search against a good alpha (a first move chosen by capture
// order alone costs four to five times the nodes). The rule itself is checked at every iteration,
// which no timing of the threads can change: the first root move of each iteration is the move the
// iteration before left in the table, one of its best.
TEST(SearchThreads, SplitSearchStartsWithThePreviousIterationsBest) {
    if (!twoProcessors()) GTEST_SKIP() << "one processor";
    // Killer moves would hide the fault: the previous best is a killer of ply 0 too.
    // An aspiration window's re-search puts the move that broke the window first: that is the
    // iteration's new best, not the previous one, so the windows are left out here.
    const std::map<std::string, std::string> noKillers = {
        {"MoveOrdering.KillerMove", "0"}, {"<OptionalValue>Algorithm.AspirationWindow", "0"}};
    for (const char* fen : MIDDLEGAMES) {
        SCOPED_TRACE(fen);
        SearchEngine engine(2, noKillers);
        engine.setFen(fen);
        engine.depthLevel(5);
        std::optional<Move> previousBest;
        int checked = 0;
        engine.search().setIterationListener([&](const IterationReport& report) {
            SCOPED_TRACE(report.depth);
            const MoveList& root = SearchTestAccess(engine.search()).getRootMoves();
            ASSERT_GT(root.size(), 0);
            if (previousBest) {
                EXPECT_TRUE(root[0].sameAs(*previousBest))
                    << root[0].toString() << " first, " << previousBest->toString() << " best";
                ++checked;
            }
            // What this iteration leaves for the next: its root entry holds one of its best moves.
            const TableEntry entry =
                SearchTestAccess(engine.search()).getTable().snapshot(engine.board().getHashKey());
            ASSERT_EQ(entry.boundType, Bound::EXACT);
            previousBest.reset();
            for (int i = 0; i < root.size(); ++i) {
                if (root[i].from == entry.moveFrom && root[i].to == entry.moveTo &&
                    root[i].promotion == entry.movePromotion) {
                    EXPECT_EQ(SearchTestAccess(engine.search()).getRootValue(i), report.value)
                        << root[i].toString();
                    previousBest = root[i];
                }
            }
            ASSERT_TRUE(previousBest.has_value());
        });
        ASSERT_TRUE(engine.search().think().has_value());
        EXPECT_GE(checked, 4);
    }
}

TEST(SearchThreads, ManySearchesInARowAndAStopFromOutside) {
    if (!twoProcessors()) GTEST_SKIP() << "one processor";
    SearchEngine engine(2);
    engine.board().newGame(false);
    // A game of short searches: the workers are handed jobs again and again.
    for (int ply = 0; ply < 12; ++ply) {
        engine.depthLevel(3);
        const std::optional<Move> move = engine.search().think();
        ASSERT_TRUE(move.has_value());
        ASSERT_TRUE(engine.isLegal(*move)) << move->toString();
        engine.board().makeMove(*move);
    }
    // A time search whose clock never moves ends only when someone stops it. The helper waits
    // for the search to be well under way, but never longer than the search itself: were it to
    // end by itself or fail, the helper gives up and the test fails instead of hanging.
    engine.search().setLevelMode(LevelMode::TIME);
    SearchTestAccess(engine.search()).setMillisecondClock([] { return std::int64_t{5}; });
    std::atomic<bool> returned{false};
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        while (!returned && !SearchTestAccess(engine.search()).isThinking())
            std::this_thread::yield();
        // Let it reach the deeper iterations, then press stop.
        while (!returned && SearchTestAccess(engine.search()).alphaBetaNodes() < 20000)
            std::this_thread::yield();
        if (returned) return;
        stopped = true;
        engine.search().setStopFlags(true);
    });
    std::optional<Move> move;
    try {
        move = engine.search().think();
    } catch (...) {
        returned = true;
        stopper.join();
        throw;
    }
    returned = true;
    stopper.join();
    EXPECT_TRUE(stopped) << "the search ended before anyone stopped it";
    ASSERT_TRUE(move.has_value());
    EXPECT_TRUE(engine.isLegal(*move));
    EXPECT_FALSE(SearchTestAccess(engine.search()).isThinking());
}

TEST(SearchThreads, ThreadCountFollowsTheProcessors) {
    SearchEngine single(1);
    single.search().setThreadCount(4);
    EXPECT_EQ(single.search().getThreadCount(), 1);
    SearchEngine two(2);
    two.search().setThreadCount(1);
    EXPECT_EQ(two.search().getThreadCount(), 1);
    two.search().setThreadCount(8);
    EXPECT_EQ(two.search().getThreadCount(), 2);
}

// A stop request can arrive at any moment, even before the first iteration has looked at a
// single root move (a window raises it repeatedly while it waits). The answer must still be a
// legal move of the position on the board, never a leftover of the previous search or none.
TEST(SearchThreads, StopRequestsDuringTheFirstIterationStillGiveALegalMove) {
    const char* positions[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "4k3/8/8/3q4/8/8/3Q4/4K3 b - - 0 1",
        "8/8/8/8/8/5k2/6p1/6K1 w - - 0 1",
    };
    for (int threads : {1, 2}) {
        if (threads == 2 && !twoProcessors()) continue;
        SCOPED_TRACE(threads);
        SearchEngine engine(threads);
        engine.depthLevel(30);
        std::atomic<bool> done{false};
        std::thread stopper([&] {
            while (!done.load()) engine.search().setStopFlags(true);
        });
        // However the rounds end, the helper is told to finish and is waited for.
        struct Finish {
            std::atomic<bool>& done;
            std::thread& thread;
            ~Finish() {
                done = true;
                thread.join();
            }
        } finish{done, stopper};
        for (int round = 0; round < 60; ++round) {
            engine.setFen(positions[round % 3]);
            const std::optional<Move> move = engine.search().think();
            ASSERT_TRUE(move.has_value()) << positions[round % 3];
            EXPECT_TRUE(engine.isLegal(*move)) << positions[round % 3] << " " << move->toString();
        }
    }
}

}  // namespace
}  // namespace talvora
