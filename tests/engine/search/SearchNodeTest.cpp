#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/search/MoveOrdering.h"
#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchFixture.h"
#include "engine/search/SearchTestAccess.h"

namespace talvora {
namespace {

using test::SearchEngine;
using test::withHorizonPruning;

MoveList scored(std::initializer_list<int> scores) {
    MoveList list;
    int from = 0;
    for (int score : scores) {
        Move m;
        m.set(from, from + 8, 0, 0, -1, 0, 0, 0, 0, score);
        ++from;
        list.add(m);
    }
    return list;
}

std::string order(const MoveList& list) {
    std::string text;
    for (const Move& m : list) text += std::to_string(m.from) + ":" + std::to_string(m.score) + " ";
    return text;
}

TEST(SearchNode, SortMovesPartitionsThenSortsTheScoredMoves) {
    struct Case {
        std::initializer_list<int> scores;
        bool nonZeroFirst;
        const char* expected;
    };
    const Case cases[] = {
        {{0, 5, 0, 7}, true, "3:7 1:5 2:0 0:0 "},    {{0, 0, 0}, true, "0:0 1:0 2:0 "},
        {{3, 3, 0, 9}, true, "3:9 0:3 1:3 2:0 "},    {{}, true, ""},
        {{-5, 0, 4, 4}, false, "2:4 3:4 1:0 0:-5 "}, {{0, -1, 2}, true, "2:2 1:-1 0:0 "},
    };
    for (const Case& c : cases) {
        MoveList list = scored(c.scores);
        SearchTestAccess::sortMoves(list, c.nonZeroFirst);
        EXPECT_EQ(order(list), c.expected);
    }
}

// The quiet moves (score 0) at the end of a sorted list follow the counter move of the last move,
// then their history; the scored moves before them keep their places.
TEST(SearchNode, QuietMovesFollowTheCounterMoveThenTheirHistory) {
    const MoveList original = scored({9, 4, 0, 0, 0, 0});
    auto history = std::make_unique<QuietHistory>();
    history->update(WHITE, original[3], 800);
    history->update(WHITE, original[4], 3000);
    history->update(WHITE, original[5], -500);
    history->update(BLACK, original[2], 5000);  // the other side's history does not count
    Move previous;
    previous.set(50, 42, 0, 0, -1, 0, 0, 0, 0, 0);
    history->setCounter(previous, original[5]);
    const auto ordered = [&](const Move* last) {
        MoveList list = original;
        QuietKeys keys;
        const int first = keyQuietMoves(list, *history, WHITE, last, keys);
        EXPECT_EQ(first, 2);
        for (int i = first; i < list.size(); ++i) pickQuietMove(list, keys, i);
        return order(list);
    };
    EXPECT_EQ(ordered(&previous), "0:9 1:4 5:0 4:0 3:0 2:0 ");
    // Without the last move the history alone orders them.
    EXPECT_EQ(ordered(nullptr), "0:9 1:4 4:0 3:0 2:0 5:0 ");
}

// However often a move cuts off, its history stays within the bound, and aging halves it.
TEST(SearchNode, HistoryScoresStayBoundedAndAge) {
    auto history = std::make_unique<QuietHistory>();
    const MoveList list = scored({0, 0});
    for (int i = 0; i < 1000; ++i) {
        history->update(WHITE, list[0], 6400);
        history->update(WHITE, list[1], -6400);
    }
    EXPECT_LE(history->score(WHITE, list[0]), QuietHistory::LIMIT);
    EXPECT_GT(history->score(WHITE, list[0]), QuietHistory::LIMIT / 2);
    EXPECT_GE(history->score(WHITE, list[1]), -QuietHistory::LIMIT);
    const int before = history->score(WHITE, list[0]);
    history->age();
    EXPECT_EQ(history->score(WHITE, list[0]), before / 2);
}

// The reduction grows with depth and with the move's place, never below nothing.
TEST(SearchNode, ReductionTableGrowsWithDepthAndMoveNumber) {
    EXPECT_EQ(tableReduction(3, 1), 0);
    for (int depth = 1; depth < 70; ++depth) {
        for (int move = 1; move < 70; ++move) {
            EXPECT_GE(tableReduction(depth, move), 0);
            EXPECT_GE(tableReduction(depth + 1, move), tableReduction(depth, move));
            EXPECT_GE(tableReduction(depth, move + 1), tableReduction(depth, move));
        }
    }
    EXPECT_GE(tableReduction(12, 30), 3);
}

TEST(SearchNode, KillerBonusesFollowTheTwoSlots) {
    SearchEngine engine;
    SearchAlgorithm& s = engine.search();
    MoveList list = scored({0, 0, 0, 0});
    SearchTestAccess(s).applyKillerBonus(0, list, 3);  // no killer lists yet
    EXPECT_EQ(order(list), "0:0 1:0 2:0 3:0 ");
    SearchTestAccess(s).storeKiller(0, list[1], 3);
    SearchTestAccess(s).storeKiller(0, list[2], 3);  // slot 1: move 2, slot 2: move 1
    SearchTestAccess(s).applyKillerBonus(0, list, 3);
    EXPECT_EQ(order(list), "0:0 1:0 2:12 3:0 ");
    MoveList without2 = scored({0, 0, 0, 0});
    without2.removeAt(2);
    SearchTestAccess(s).applyKillerBonus(0, without2, 3);  // slot 1 absent: slot 2 counts
    EXPECT_EQ(order(without2), "0:0 1:12 3:0 ");
    s.prepareSearch();  // entries emptied: nothing at ply 3 any more
    MoveList fresh = scored({0, 0, 0, 0});
    SearchTestAccess(s).applyKillerBonus(0, fresh, 3);
    EXPECT_EQ(order(fresh), "0:0 1:0 2:0 3:0 ");
}

TEST(SearchNode, TableMoveBonusDependsOnTheExactDepth) {
    SearchEngine engine;
    MoveList list = scored({0, 0, 0});
    SearchTestAccess(engine.search()).addTableMoveBonus(1, 9, 0, list, false);
    SearchTestAccess(engine.search()).addTableMoveBonus(2, 10, 0, list, true);
    SearchTestAccess(engine.search()).addTableMoveBonus(-1, 0, 0, list, true);
    SearchTestAccess(engine.search())
        .addTableMoveBonus(0, 8, 5, list, true);  // promotion differs: no bonus
    EXPECT_EQ(order(list), "0:0 1:2000 2:3000 ");
}

TEST(SearchNode, NoLegalMoveIsMateOrStalemateAndStoresNothing) {
    struct Case {
        const char* fen;
        bool inCheck;
        int expected;
    };
    // Mated three plies from the root.
    for (const Case c : {Case{"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", true, -SearchAlgorithm::MATE + 3},
                         Case{"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, 0}}) {
        SearchEngine engine;
        engine.setFen(c.fen);
        engine.search().prepareSearch();
        EXPECT_EQ(SearchTestAccess(engine.search())
                      .alphaBeta(0, 3, 2, -30000, 30000, c.inCheck, false, false, false),
                  c.expected);
        const auto key = static_cast<std::int64_t>(engine.board().getHashKey());
        EXPECT_NE(SearchTestAccess(engine.search()).getTable().snapshot(key).key, key);
    }
}

TEST(SearchNode, RandomMistakesRemoveMovesBelowTheRoot) {
    // White has exactly ten quiet moves and nothing to capture: each searched move is one
    // quiescence node (inside a zero-window search: no re-searches).
    const char* fen = "7k/8/8/8/8/P7/1P1P1P2/7K w - - 0 1";
    for (int percent : {0, 50, 90}) {
        SearchEngine engine(1, {{"Algorithm.RandomMistakesPercent", std::to_string(percent)}});
        engine.setFen(fen);
        engine.search().prepareSearch();
        SearchTestAccess(engine.search())
            .alphaBeta(0, 1, 1, -30000, 30000, false, true, false, false);
        EXPECT_EQ(SearchTestAccess(engine.search()).quiescenceNodes(), 10 - 10 * percent / 100)
            << percent;
        // The root always searches everything.
        engine.search().prepareSearch();
        SearchTestAccess(engine.search()).searchRoot(1);
        EXPECT_EQ(SearchTestAccess(engine.search()).getRootMoves().size(), 10);
    }
}

TEST(SearchNode, QuiescenceStandsPatAndPrunesLosingCaptures) {
    SearchEngine engine;
    // The only capture, Qxd5, loses the queen to the pawn on c6.
    engine.setFen("4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1");
    SearchAlgorithm& s = engine.search();
    s.prepareSearch();
    const int pruned = SearchTestAccess(s).quiesce(0, 0, -30000, 30000);
    EXPECT_EQ(SearchTestAccess(s).quiescenceNodes(), 1);
    s.setSeeQuiescencePruning(false);
    s.prepareSearch();
    const int searched = SearchTestAccess(s).quiesce(0, 0, -30000, 30000);
    EXPECT_GT(SearchTestAccess(s).quiescenceNodes(), 1);
    EXPECT_EQ(pruned, searched);  // standing pat is better than the losing capture
    // A stand-pat score at or above beta ends the node at once.
    s.prepareSearch();
    const int cut = SearchTestAccess(s).quiesce(0, 0, -30000, -20000);
    EXPECT_GE(cut, -20000);
    EXPECT_EQ(SearchTestAccess(s).quiescenceNodes(), 1);
}

TEST(SearchNode, ThirdRepetitionScoresZeroWithoutSearch) {
    SearchEngine engine;
    engine.board().newGame(false);
    engine.set().play("g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1");
    engine.search().prepareSearch();
    SearchTestAccess(engine.search()).searchRoot(3);
    SearchAlgorithm& s = engine.search();
    bool seen = false;
    for (int i = 0; i < SearchTestAccess(s).getRootMoves().size(); ++i) {
        if (SearchTestAccess(s).getRootMoves()[i].toString() != "f6g8") continue;
        EXPECT_EQ(SearchTestAccess(s).getRootValue(i), 0);
        seen = true;
    }
    EXPECT_TRUE(seen);
}

// White is a queen up. Black, to move three plies into the searched line, can bring the knight
// back and so repeat the position where the line began: a draw, when the key counts repetitions
// inside the line. A position repeated from before the search's root is no such draw (a second
// occurrence in the game ends nothing), nor is anything with the key off.
TEST(SearchNode, RepetitionInsideTheSearchedLineIsADraw) {
    struct Case {
        const char* key;
        bool rootBeforeTheMoves;
        bool draw;
    };
    for (const Case c : {Case{"true", true, true}, Case{"true", false, false},
                         Case{"false", true, false}, Case{"", true, false}}) {
        SearchEngine engine(1, {{"<OptionalValue>Algorithm.PathRepetitionDraw", c.key}});
        engine.setFen("1n4k1/8/8/8/8/8/8/1N1Q2K1 w - - 0 1");
        SearchAlgorithm& s = engine.search();
        if (c.rootBeforeTheMoves) {
            s.prepareSearch();
            SearchTestAccess(s).searchRoot(1);
        }
        engine.set().play("b1c3 b8c6 c3b1");
        if (!c.rootBeforeTheMoves) {
            s.prepareSearch();
            SearchTestAccess(s).searchRoot(1);
        }
        s.clearTranspositionTable();
        s.prepareSearch();
        const int v =
            SearchTestAccess(s).alphaBeta(0, 3, 1, -30000, 30000, false, false, false, false);
        if (c.draw)
            EXPECT_EQ(v, 0) << c.key << " " << c.rootBeforeTheMoves;
        else
            EXPECT_LT(v, -500) << c.key << " " << c.rootBeforeTheMoves;
    }
}

// The reply to a null move never passes. With the recursive key the nodes below it may, which
// changes the search of such a subtree; without null moves at all the key changes nothing.
TEST(SearchNode, PassingBelowTheNullMoveReplyOnlyWithTheRecursiveKey) {
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    const auto nodes = [fen](const char* nullMove, const char* recursive) {
        // (The adaptive null move passes below the reply whatever the recursive key says.)
        SearchEngine engine(1, {{"Algorithm.NullMove", nullMove},
                                {"<OptionalValue>Algorithm.NullMove.Adaptive", "false"},
                                {"<OptionalValue>Algorithm.NullMove.Recursive", recursive}});
        engine.setFen(fen);
        engine.search().prepareSearch();
        SearchTestAccess(engine.search()).alphaBeta(0, 1, 5, 0, 1, false, true, true, false);
        return SearchTestAccess(engine.search()).alphaBetaNodes() +
               SearchTestAccess(engine.search()).quiescenceNodes();
    };
    EXPECT_NE(nodes("true", "true"), nodes("true", "false"));
    EXPECT_EQ(nodes("false", "true"), nodes("false", "false"));
}

// The pruning rules near the horizon go with the null move: without it (the depth levels) every
// move is searched to the depth, whatever the rules' keys say.
TEST(SearchNode, HorizonPruningOnlyWithTheNullMove) {
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    const auto nodes = [fen](const char* nullMove, const char* rules) {
        SearchEngine engine(1, withHorizonPruning({{"Algorithm.NullMove", nullMove}}, rules));
        engine.setFen(fen);
        engine.search().prepareSearch();
        SearchTestAccess(engine.search()).searchRoot(6);
        return SearchTestAccess(engine.search()).alphaBetaNodes() +
               SearchTestAccess(engine.search()).quiescenceNodes();
    };
    EXPECT_LT(nodes("true", "true"), nodes("true", "false"));
    EXPECT_EQ(nodes("false", "true"), nodes("false", "false"));
}

TEST(SearchNode, TableStoresFinishedNodes) {
    SearchEngine engine;
    engine.setFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    engine.search().prepareSearch();
    const int value = SearchTestAccess(engine.search()).searchRoot(3);
    const auto key = static_cast<std::int64_t>(engine.board().getHashKey());
    const TableEntry root = SearchTestAccess(engine.search()).getTable().snapshot(key);
    EXPECT_EQ(root.key, key);
    EXPECT_EQ(root.depth, 3);
    EXPECT_EQ(root.boundType, Bound::EXACT);
    EXPECT_EQ(root.value, value);
    engine.search().clearTranspositionTable();
    EXPECT_EQ(SearchTestAccess(engine.search()).getTable().snapshot(key).key, 0);
}

// With the selective rules on, a node keeps the static score they read in its table entry, from
// its own side to move's view, and a later search of the position reads it from there.
TEST(SearchNode, TableKeepsTheStaticScoreOfTheSelectiveRules) {
    SearchEngine engine(1, {{"<OptionalValue>Algorithm.ReverseFutility", "true"}});
    engine.set().evaluator->setLazyEval(false);
    engine.setFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    engine.search().prepareSearch();
    SearchTestAccess(engine.search()).searchRoot(4);
    MoveList moves;
    engine.set().generator->generateMoves(moves, false, false, false);
    int withScore = 0;
    for (const Move& move : moves) {
        engine.board().makeMove(move);
        const TableEntry entry =
            SearchTestAccess(engine.search())
                .getTable()
                .snapshot(static_cast<std::int64_t>(engine.board().getHashKey()));
        if (entry.boundType != Bound::NONE && !engine.board().isInCheck()) {
            ASSERT_NE(entry.staticScore, TableEntry::NO_STATIC_SCORE) << move.toString();
            EXPECT_EQ(entry.staticScore,
                      engine.set().evaluator->evaluate(-INFINITE_SCORE, INFINITE_SCORE))
                << move.toString();
            ++withScore;
        }
        engine.board().unmakeMove();
    }
    EXPECT_GT(withScore, 0);
    // The root itself has no static score.
    EXPECT_EQ(SearchTestAccess(engine.search())
                  .getTable()
                  .snapshot(static_cast<std::int64_t>(engine.board().getHashKey()))
                  .staticScore,
              TableEntry::NO_STATIC_SCORE);
}

}  // namespace
}  // namespace talvora
