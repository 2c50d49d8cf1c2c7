#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchControl.h"
#include "engine/search/SearchFixture.h"
#include "engine/search/SearchTestAccess.h"

namespace talvora {
namespace {

using test::SearchEngine;

const char* const MIDDLEGAME =
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

// The clock stands still after the start of the search at a chosen elapsed time.
struct FrozenElapsed {
    explicit FrozenElapsed(std::int64_t elapsedMs) : elapsed(elapsedMs) {}
    std::int64_t elapsed;
    std::atomic<int> reads{0};
    MillisecondClock function() {
        return [this] { return reads.fetch_add(1) == 0 ? std::int64_t{0} : elapsed; };
    }
};

Move moveOf(SearchEngine& engine, const std::string& text) {
    const std::optional<Move> move = engine.set().generator->findMove(text);
    EXPECT_TRUE(move.has_value()) << text;
    return move.value_or(Move{});
}

Board::GameSnapshot position(SearchEngine& engine, const char* fen) {
    engine.setFen(fen);
    return engine.board().takeSnapshot();
}

// A stop raised before the search begins ends it after its first iteration, with a legal move;
// the search leaves the control stopped, so a second search with it ends the same way.
TEST(SearchGo, StopBeforeTheStartEndsTheSearchAfterItsFirstIteration) {
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        SearchEngine engine(threads);
        const Board::GameSnapshot start = position(engine, MIDDLEGAME);
        SearchControl control;
        control.stop();
        for (int round = 0; round < 2; ++round) {
            const SearchResult result =
                engine.search().go(start, SearchLimits::toDepth(40), {}, control);
            ASSERT_TRUE(result.best.has_value());
            EXPECT_TRUE(engine.isLegal(*result.best));
            EXPECT_EQ(result.depth, 1);
            EXPECT_TRUE(result.stopped);
            EXPECT_TRUE(control.stopped());
        }
    }
}

// An infinite search deepens until stopped and answers only then, however early its deepening
// ended; a stop from another thread during the search ends it at once.
TEST(SearchGo, InfiniteSearchAnswersOnlyWhenStopped) {
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        SearchEngine engine(threads);
        const Board::GameSnapshot start = position(engine, MIDDLEGAME);
        SearchLimits limits;
        limits.infinite = true;
        limits.depth = 3;  // the deepening ends at once, the answer waits
        SearchControl control;
        std::atomic<bool> returned{false};
        std::vector<int> depths;
        SearchCallbacks callbacks;
        callbacks.iteration = [&](const IterationReport& report) {
            depths.push_back(report.depth);
        };
        SearchResult result;
        std::thread searcher([&] {
            result = engine.search().go(start, limits, callbacks, control);
            returned = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(returned.load());
        control.stop();
        searcher.join();
        ASSERT_TRUE(result.best.has_value());
        EXPECT_EQ(result.depth, 3);
        EXPECT_EQ(depths.back(), 3);
        EXPECT_TRUE(result.stopped);

        // Without a depth: a stop during the deepening ends it.
        SearchControl second;
        limits.depth = 0;
        depths.clear();
        callbacks.iteration = [&](const IterationReport& report) {
            depths.push_back(report.depth);
            if (report.depth == 4) second.stop();
        };
        result = engine.search().go(start, limits, callbacks, second);
        ASSERT_TRUE(result.best.has_value());
        EXPECT_EQ(result.depth, 4);
        EXPECT_TRUE(result.stopped);
    }
}

// Only the allowed root moves are searched and played; an allowed move that is not legal is left
// out, and a list with no legal move leaves every move allowed.
TEST(SearchGo, SearchMovesRestrictTheRoot) {
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        SearchEngine engine(threads);
        // d2d5 wins the queen; only king moves are allowed, and only Ke2 keeps the queen
        // defended (the exchange on d2 leaves the bare kings).
        const Board::GameSnapshot start = position(engine, "4k3/8/8/3q4/8/8/3Q4/4K3 w - - 0 1");
        SearchLimits limits = SearchLimits::toDepth(4);
        limits.searchMoves = {moveOf(engine, "e1f1"), moveOf(engine, "e1e2")};
        limits.multiPv = 5;
        SearchControl control;
        const SearchResult result = engine.search().go(start, limits, {}, control);
        ASSERT_TRUE(result.best.has_value());
        const std::set<std::string> allowed = {"e1f1", "e1e2"};
        EXPECT_TRUE(allowed.count(result.best->toString())) << result.best->toString();
        EXPECT_EQ(result.lines.size(), 2u);
        for (const PvLine& line : result.lines)
            EXPECT_TRUE(allowed.count(line.moves.front().toString()));
        EXPECT_EQ(result.best->toString(), "e1e2");
        EXPECT_EQ(result.value, 0);
        EXPECT_LT(result.lines[1].value, -500);  // Kf1 loses the queen

        limits.searchMoves = {moveOf(engine, "d2d5")};
        limits.multiPv = 1;
        EXPECT_EQ(engine.search().go(start, limits, {}, control).best->toString(), "d2d5");
    }
}

// The best lines of a multi-PV search are distinct, best first, the best move's leading.
TEST(SearchGo, ResultCarriesLinesScoresAndTheExpectedReply) {
    SearchEngine engine;
    const Board::GameSnapshot start = position(engine, MIDDLEGAME);
    SearchLimits limits = SearchLimits::toDepth(5);
    limits.multiPv = 3;
    SearchControl control;
    const SearchResult result = engine.search().go(start, limits, {}, control);
    ASSERT_TRUE(result.best.has_value());
    ASSERT_GE(result.lines.size(), 3u);
    EXPECT_TRUE(result.lines.front().moves.front().sameAs(*result.best));
    EXPECT_EQ(result.lines.front().value, result.value);
    std::set<std::string> firsts;
    for (std::size_t i = 0; i < result.lines.size(); ++i) {
        firsts.insert(result.lines[i].moves.front().toString());
        if (i > 0) {
            EXPECT_LE(result.lines[i].value, result.lines[i - 1].value);
        }
    }
    EXPECT_EQ(firsts.size(), result.lines.size());
    EXPECT_EQ(result.depth, 5);
    EXPECT_GT(result.nodes, 0);
    ASSERT_TRUE(result.ponder.has_value());
    EXPECT_TRUE(result.ponder->sameAs(result.lines.front().moves[1]));
    EXPECT_FALSE(result.fromBook);
    EXPECT_FALSE(result.stopped);
    // The engine's standing level and clock are untouched.
    EXPECT_EQ(engine.search().getClock().movesMade, 0);
    EXPECT_EQ(engine.board().toFen(), std::string(MIDDLEGAME));
}

// No legal move: no best move, the mated or stalemate score.
TEST(SearchGo, NoLegalMove) {
    SearchEngine engine;
    SearchControl control;
    const SearchResult mated = engine.search().go(
        position(engine, "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"), SearchLimits::toDepth(3), {}, control);
    EXPECT_FALSE(mated.best.has_value());
    EXPECT_EQ(mated.value, -MATE_SCORE);
    EXPECT_EQ(mated.depth, 0);
    const SearchResult stalemate = engine.search().go(
        position(engine, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"), SearchLimits::toDepth(3), {}, control);
    EXPECT_FALSE(stalemate.best.has_value());
    EXPECT_EQ(stalemate.value, 0);
}

// A fixed time per move is spent whole but for the reply's margin: iterations start however
// late, and the clock inside the search ends the last one on time.
TEST(SearchGo, FixedMoveTimeStartsIterationsUntilTheTimeIsSpent) {
    struct Case {
        std::int64_t elapsed;  // where the clock stands after the start
        int depth;             // the deepest iteration completed, at most
    };
    // 1000 ms less the margin: 950 usable. At 900 ms every iteration still starts and ends (the
    // frozen clock never passes 950); at 950 the first clock test inside the search ends it
    // (which a small iteration may not reach).
    for (const Case c : {Case{100, 6}, Case{900, 6}, Case{950, 2}}) {
        SCOPED_TRACE(c.elapsed);
        SearchEngine engine;
        const Board::GameSnapshot start = position(engine, MIDDLEGAME);
        FrozenElapsed clock(c.elapsed);
        SearchTestAccess(engine.search()).setMillisecondClock(clock.function());
        SearchLimits limits = SearchLimits::forTime(1000);
        limits.depth = 6;
        SearchControl control;
        const SearchResult result = engine.search().go(start, limits, {}, control);
        ASSERT_TRUE(result.best.has_value());
        EXPECT_LE(result.depth, c.depth);
        if (c.depth == 6) {
            EXPECT_EQ(result.depth, 6);
        }
        EXPECT_FALSE(result.stopped);
    }
}

// While it ponders the search has no clock; from the ponder hit on, the clock of its limits runs
// and the search goes on where it stood.
TEST(SearchGo, PonderingPlaysForTimeFromItsHit) {
    // Every reading of the clock moves it on by a second: a 2-second clock with 40 moves to go
    // would end the search in its second iteration.
    struct Case {
        int hitAtDepth;  // 0: the hit comes after the deepening ended
        int depthAtLeast;
        int depthAtMost;
    };
    for (const Case c : {Case{0, 6, 6}, Case{2, 2, 3}}) {
        SCOPED_TRACE(c.hitAtDepth);
        SearchEngine engine;
        const Board::GameSnapshot start = position(engine, MIDDLEGAME);
        test::ManualClock clock;
        clock.step = 1000;
        SearchTestAccess(engine.search()).setMillisecondClock(clock.function());
        SearchLimits limits;
        limits.ponder = true;
        limits.whiteTime = limits.blackTime = 2000;
        limits.movesToGo = 40;
        limits.depth = 6;
        SearchControl control;
        SearchCallbacks callbacks;
        std::atomic<bool> deepest{false};
        callbacks.iteration = [&](const IterationReport& report) {
            if (report.depth == c.hitAtDepth) control.ponderHit();
            if (report.depth == 6) deepest = true;
        };
        SearchResult result;
        std::atomic<bool> returned{false};
        std::thread searcher([&] {
            result = engine.search().go(start, limits, callbacks, control);
            returned = true;
        });
        if (c.hitAtDepth == 0) {
            // The deepening ends at depth 6 and the answer waits for the hit.
            while (!deepest.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(returned.load());
            control.ponderHit();
        }
        searcher.join();
        ASSERT_TRUE(result.best.has_value());
        EXPECT_GE(result.depth, c.depthAtLeast);
        EXPECT_LE(result.depth, c.depthAtMost);
        EXPECT_FALSE(result.stopped);
    }
}

// A ponder miss: the search is stopped at once and its answer is not wanted.
TEST(SearchGo, PonderMissStopsAtOnce) {
    SearchEngine engine(2);
    const Board::GameSnapshot start = position(engine, MIDDLEGAME);
    SearchLimits limits;
    limits.ponder = true;
    limits.whiteTime = limits.blackTime = 60000;
    SearchControl control;
    SearchCallbacks callbacks;
    callbacks.iteration = [&](const IterationReport& report) {
        if (report.depth == 3) control.stop();
    };
    const SearchResult result = engine.search().go(start, limits, callbacks, control);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.depth, 3);
}

// The book answers a search that may use it, and only with an allowed move.
TEST(SearchGo, BookMoveWhenAllowed) {
    test::TempDir dir;
    dir.write("Talvora.book", "e2e4 e7e5 \n");
    SearchEngine engine(1, {{"<OptionalValue>Algorithm.OpenBook.Default", "true"}});
    engine.search().getOpeningBook().load((dir / "Talvora.book").string());
    engine.board().newGame(false);
    const Board::GameSnapshot start = engine.board().takeSnapshot();
    SearchControl control;
    SearchLimits limits = SearchLimits::toDepth(2);
    SearchResult result = engine.search().go(start, limits, {}, control);
    ASSERT_TRUE(result.best.has_value());
    EXPECT_TRUE(result.fromBook);
    EXPECT_EQ(result.best->toString(), "e2e4");
    limits.book = false;
    result = engine.search().go(start, limits, {}, control);
    EXPECT_FALSE(result.fromBook);
    EXPECT_EQ(result.depth, 2);
    limits.book = true;
    limits.searchMoves = {moveOf(engine, "d2d4")};
    result = engine.search().go(start, limits, {}, control);
    EXPECT_FALSE(result.fromBook);
    EXPECT_EQ(result.best->toString(), "d2d4");
}

}  // namespace
}  // namespace talvora
