#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchFixture.h"
#include "engine/search/SearchTestAccess.h"

namespace talvora {
namespace {

using test::ManualClock;
using test::SearchEngine;

const char* const MIDDLEGAME =
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7";

bool twoProcessors() {
    return std::thread::hardware_concurrency() >= 2;
}

std::vector<int> threadCounts() {
    if (twoProcessors()) return {1, 2};
    return {1};
}

// A search stopped from outside before it begins: every node returns at once, and neither the
// table nor the killer lists may keep anything of it (a split node used to store the value it
// built from its moves' zeros).
TEST(SearchSoundness, AStoppedSearchStoresNothing) {
    for (int threads : threadCounts()) {
        SCOPED_TRACE(threads);
        SearchEngine engine(threads);
        engine.setFen(MIDDLEGAME);
        SearchAlgorithm& search = engine.search();
        search.prepareSearch();
        search.clearTranspositionTable();
        search.setStopFlags(true);
        const int value =
            threads == 1
                ? SearchTestAccess(search).alphaBeta(0, 0, 5, -SearchAlgorithm::INFINITE_SCORE,
                                                     SearchAlgorithm::INFINITE_SCORE, false, false,
                                                     false, false)
                : SearchTestAccess(search).splitSearch(0, 5, -SearchAlgorithm::INFINITE_SCORE,
                                                       SearchAlgorithm::INFINITE_SCORE, false);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(search.countUsedEntries(), 0u);
        MoveList list;
        engine.set(0).generator->generateMoves(list, false, true, false);
        for (int t = 0; t < threads; ++t)
            for (int ply = 0; ply < 8; ++ply) {
                MoveList scored = list;
                for (Move& m : scored) m.score = 0;
                SearchTestAccess(search).applyKillerBonus(t, scored, ply);
                for (const Move& m : scored) EXPECT_EQ(m.score, 0) << t << " " << ply;
            }
    }
}

// A split node searched in a window its true value lies outside: the value it returns and the
// bound it stores say which side of the window the value lies on, never that it is exact. (A
// split node used to store a fail-high value as exact, which a later probe then trusted.)
TEST(SearchSoundness, ASplitNodeOutsideItsWindowStoresABound) {
    if (!twoProcessors()) GTEST_SKIP() << "one processor";
    // White is a queen up: the value lies far above the first window and far below the second.
    const char* const queenUp = "4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1";
    struct Case {
        const char* name;
        int alpha;
        int beta;
        Bound bound;
    };
    const Case cases[] = {
        {"fails high", -100, -50, Bound::LOWER},
        {"fails low", 5000, 5050, Bound::UPPER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchEngine engine(2);
        engine.setFen(queenUp);
        SearchAlgorithm& search = engine.search();
        search.prepareSearch();
        search.clearTranspositionTable();
        const int value = SearchTestAccess(search).splitSearch(0, 4, c.alpha, c.beta, false);
        const TableEntry root =
            SearchTestAccess(search).getTable().snapshot(engine.board().getHashKey());
        if (c.bound == Bound::LOWER) {
            EXPECT_GE(value, c.beta);
        } else {
            EXPECT_LE(value, c.alpha);
        }
        EXPECT_EQ(root.boundType, c.bound);
        EXPECT_EQ(root.value, value);
    }
}

// A timed search whose clock runs out in the middle of an iteration: the driver discards that
// iteration, and the table must not hold its root result either. The root entry is the one of
// the last completed iteration.
TEST(SearchSoundness, AnIterationStoppedByTheClockLeavesNoRootEntry) {
    for (int threads : threadCounts()) {
        SCOPED_TRACE(threads);
        SearchEngine engine(threads);
        engine.setFen(MIDDLEGAME);
        SearchAlgorithm& search = engine.search();
        search.setLevelMode(LevelMode::TIME);
        search.setTimeControl(SearchLimits::bothSides(0, 4000, 0));
        ManualClock clock;
        clock.step = 1;  // a millisecond per reading: the clock follows the nodes searched
        SearchTestAccess(search).setMillisecondClock(clock.function());
        ASSERT_TRUE(search.think().has_value());
        const int completed = SearchTestAccess(search).getLastDepth();
        ASSERT_GE(completed, 3);
        const TableEntry root =
            SearchTestAccess(search).getTable().snapshot(engine.board().getHashKey());
        EXPECT_EQ(root.boundType, Bound::EXACT);
        EXPECT_EQ(root.depth, completed);
    }
}

// Every thread's board sees the positions of the game played before the search, so that a
// repetition is found whichever thread searches the move.
TEST(SearchSoundness, WorkerBoardsSeeTheGameHistory) {
    if (!twoProcessors()) GTEST_SKIP() << "one processor";
    SearchEngine engine(2);
    engine.setFen("1r6/7k/8/8/8/8/Q7/6K1 w - - 0 1");
    engine.set(0).play("a2a1 b8b7 a1a2 b7b8 a2a1 b8b7 a1a2");
    engine.search().prepareSearch();
    Board& game = engine.board();
    Board& worker = *engine.set(1).board;
    EXPECT_EQ(worker.toFen(), game.toFen());
    EXPECT_EQ(worker.historySize(), game.historySize());
    for (const Move& move : game.getHistory())
        EXPECT_EQ(worker.repetitionCount(move.hashBefore), game.repetitionCount(move.hashBefore));
    // The move that repeats the position for the third time is a draw on the worker's board too.
    engine.set(1).play("b7b8");
    EXPECT_TRUE(worker.isDrawDetected());
    EXPECT_EQ(worker.getDrawReason(), DrawReason::REPETITION);
}

struct DrawCase {
    const char* name;
    const char* fen;
    const char* moves;  // played first: the game before the search
    std::set<std::string> drawingMoves;
};

// The side to move is lost unless it takes the draw that the rules give it: the search must find
// it with any number of threads and at any depth.
TEST(SearchSoundness, EveryThreadCountSeesTheDraws) {
    const DrawCase cases[] = {
        // A queen down, Black repeats the position for the third time.
        {"repetition",
         "1r6/7k/8/8/8/8/Q7/6K1 w - - 0 1",
         "a2a1 b8b7 a1a2 b7b8 a2a1 b8b7 a1a2",
         {"b7b8"}},
        // A queen down, Black's hundredth quiet half-move ends the game.
        {"fifty moves", "7k/8/8/8/8/8/1r6/Q5K1 b - - 99 80", "", {"h8h7", "h8g8", "h8g7"}},
    };
    for (const DrawCase& c : cases) {
        for (int threads : threadCounts()) {
            for (int depth : {2, 3, 4}) {
                SCOPED_TRACE(std::string(c.name) + " threads " + std::to_string(threads) +
                             " depth " + std::to_string(depth));
                SearchEngine engine(threads);
                engine.setFen(c.fen);
                if (*c.moves) engine.set(0).play(c.moves);
                engine.depthLevel(depth);
                const std::optional<Move> move = engine.search().think();
                ASSERT_TRUE(move.has_value());
                EXPECT_TRUE(c.drawingMoves.count(move->toString())) << move->toString();
                EXPECT_EQ(SearchTestAccess(engine.search()).getLastValue(), 0);
            }
        }
    }
}

struct MateCase {
    const char* name;
    const char* fen;
    int depth;
    int plies;  // to the mate
};

// One thread and two threads agree on forced mates (the draws are above): the same value, and a
// move that keeps it.
TEST(SearchSoundness, OneAndTwoThreadsAgreeOnMates) {
    if (!twoProcessors()) GTEST_SKIP() << "one processor";
    const MateCase cases[] = {
        {"back-rank mate", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, 1},
        {"queen mates for Black", "8/8/8/8/8/6k1/5q2/7K b - - 0 1", 2, 1},
        {"rook ladder", "7k/8/8/8/8/8/R7/1R5K w - - 0 1", 5, 3},
    };
    for (const MateCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int threads : {1, 2}) {
            SCOPED_TRACE(threads);
            SearchEngine engine(threads);
            engine.setFen(c.fen);
            engine.depthLevel(c.depth);
            const std::optional<Move> move = engine.search().think();
            ASSERT_TRUE(move.has_value());
            EXPECT_TRUE(engine.isLegal(*move));
            EXPECT_EQ(SearchTestAccess(engine.search()).getLastValue(),
                      SearchAlgorithm::MATE - c.plies);
        }
    }
}

}  // namespace
}  // namespace talvora
