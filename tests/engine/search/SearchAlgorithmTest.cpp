#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchFixture.h"
#include "engine/search/SearchTestAccess.h"
#include "main/Main.h"
#include "support/Process.h"

namespace talvora {
namespace {

using test::SearchEngine;
using test::withHorizonPruning;

struct TacticCase {
    const char* name;
    const char* fen;
    int depth;
    std::set<std::string> best;  // the moves that solve it
    bool mate;
};

TEST(SearchTactics, FindsMatesAndWinningCaptures) {
    const TacticCase cases[] = {
        {"back-rank mate in 1", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 2, {"a1a8"}, true},
        {"mate in 1 for black",
         "8/8/8/8/8/6k1/5q2/7K b - - 0 1",
         2,
         {"f2g2", "f2f1", "f2h2", "f2e1"},
         true},
        {"rook ladder mate in 2",
         "7k/8/8/8/8/8/R7/1R5K w - - 0 1",
         5,
         {"a2a7", "b1b7", "b1g1"},
         true},
        {"queen takes an undefended queen",
         "4k3/8/8/3q4/8/8/3Q4/4K3 w - - 0 1",
         3,
         {"d2d5"},
         false},
        {"knight fork wins the queen", "4k3/8/q7/1N6/8/8/7P/4K3 w - - 0 1", 4, {"b5c7"}, false},
        // Deep enough for every selective rule to act on the way.
        {"rook sacrifice, mate in 2",
         "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1",
         6,
         {"g2g1"},
         true},
        {"queen sacrifice on f7, mate in 4",
         "r1b2rk1/pp1p1pp1/1b1p2B1/n1qQ2p1/8/5N2/P3RPPP/4R1K1 w - - 0 1",
         8,
         {"d5f7"},
         true},
        {"queen check, mate in 3",
         "2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1",
         7,
         {"b1g6"},
         true},
    };
    // The plain search (every null move verified, one-ply reductions, no futility pruning), the
    // shipped one and one with every pruning, each with one and two threads.
    const std::map<std::string, std::string> plain = {
        {"Algorithm.NullMove.Verified", "true"},
        {"<OptionalValue>Algorithm.LMR.Deep", "false"},
        {"<OptionalValue>Algorithm.FutilityPruning", "false"}};
    const std::map<std::string, std::string> allPrunings = {
        {"<OptionalValue>Algorithm.LMR.Deep", "true"},
        {"<OptionalValue>Algorithm.FutilityPruning", "true"}};
    const std::map<std::string, std::string> selective = {
        {"<OptionalValue>Algorithm.HistoryOrdering", "true"},
        {"<OptionalValue>Algorithm.LMR.Table", "true"},
        {"<OptionalValue>Algorithm.AspirationWindow", "30"},
        {"<OptionalValue>Algorithm.ReverseFutility", "true"},
        {"<OptionalValue>Algorithm.Razoring", "true"},
        {"<OptionalValue>Algorithm.LateMovePruning", "true"},
        {"<OptionalValue>Algorithm.ExchangePruning", "true"},
        {"<OptionalValue>Algorithm.InternalIterativeReduction", "true"},
        {"<OptionalValue>Algorithm.NullMove.Adaptive", "true"},
        {"<OptionalValue>Algorithm.FutilityPruning", "true"}};
    for (const auto& settings :
         {plain, std::map<std::string, std::string>{}, allPrunings, selective}) {
        for (int threads : {1, 2}) {
            SCOPED_TRACE(settings.empty()       ? "shipped settings"
                         : settings.size() == 2 ? "every pruning"
                         : settings.size() == 3 ? "plain search"
                                                : "the selective search");
            SCOPED_TRACE(threads);
            for (const TacticCase& c : cases) {
                SCOPED_TRACE(c.name);
                SearchEngine engine(threads, settings);
                engine.setFen(c.fen);
                engine.depthLevel(c.depth);
                const std::optional<Move> move = engine.search().think();
                ASSERT_TRUE(move.has_value());
                EXPECT_TRUE(c.best.count(move->toString())) << move->toString();
                if (c.mate) {
                    EXPECT_GE(SearchTestAccess(engine.search()).getLastValue(), MATE_BOUND);
                } else {
                    EXPECT_LT(SearchTestAccess(engine.search()).getLastValue(), MATE_BOUND);
                }
            }
        }
    }
}

// Without verification a null move is trusted outright, so a side with only king and pawns (where
// passing might be the best move, a zugzwang) must not try it: there the search with null moves
// visits exactly the nodes of the search without them. With a piece on the board it does not.
TEST(SearchTactics, NoUnverifiedNullMoveWithKingAndPawnsOnly) {
    // Shallow enough that no pawn reaches its last rank in these trees (a queen would allow
    // null moves again).
    constexpr int DEPTH = 7;
    const auto nodes = [](const char* fen, bool nullMove) {
        // The pruning rules near the horizon go with the null move: off, so that the null move
        // alone makes the difference.
        SearchEngine engine(
            1, withHorizonPruning({{"Algorithm.NullMove.Verified", "false"},
                                   {"Algorithm.NullMove", nullMove ? "true" : "false"}},
                                  "false"));
        engine.setFen(fen);
        engine.depthLevel(DEPTH);
        EXPECT_TRUE(engine.search().think().has_value());
        return SearchTestAccess(engine.search()).alphaBetaNodes();
    };
    for (const char* fen :
         {"8/8/8/4pK2/3kP3/8/8/8 w - - 0 1", "8/5k2/p5p1/1p1p3p/1P1P3P/P5P1/5K2/8 b - - 0 1"}) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(nodes(fen, true), nodes(fen, false));
    }
    const char* knight = "8/5k2/p5p1/1p1p3p/1P1P3P/P5P1/5K2/6N1 b - - 0 1";
    EXPECT_NE(nodes(knight, true), nodes(knight, false));
}

const char* const MIDDLEGAMES[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/3P4/2P1PN2/PP3PPP/RNBQKB1R w KQkq - 0 5",
    "r2qkbnr/ppp2ppp/2np4/4p3/2B1P1b1/5N2/PPPP1PPP/RNBQ1RK1 w kq - 2 5",
};

TEST(SearchDriver, FixedDepthSearchIsReproducible) {
    for (const char* fen : MIDDLEGAMES) {
        SCOPED_TRACE(fen);
        std::vector<std::string> runs;
        for (int run = 0; run < 2; ++run) {
            SearchEngine engine;
            engine.setFen(fen);
            engine.depthLevel(4);
            const std::vector<Move> finals = engine.search().thinkAll();
            SearchAlgorithm& s = engine.search();
            std::ostringstream summary;
            summary << SearchTestAccess(s).getLastValue() << ' '
                    << SearchTestAccess(s).alphaBetaNodes() << ' '
                    << SearchTestAccess(s).quiescenceNodes() << ':';
            for (const Move& m : finals) summary << ' ' << m.toString();
            for (int i = 0; i < SearchTestAccess(s).getRootMoves().size(); ++i)
                summary << ' ' << SearchTestAccess(s).getRootMoves()[i].toString() << '='
                        << SearchTestAccess(s).getRootValue(i);
            runs.push_back(summary.str());
            ASSERT_FALSE(finals.empty());
            for (const Move& m : finals) EXPECT_TRUE(engine.isLegal(m)) << m.toString();
        }
        EXPECT_EQ(runs[0], runs[1]);
    }
}

TEST(SearchDriver, MatedSideHasNoMoveAndStalemateGivesNone) {
    {
        SearchEngine engine;
        engine.setFen("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
        engine.depthLevel(3);
        const test::LogWatch log;
        EXPECT_FALSE(engine.search().think().has_value());
        EXPECT_FALSE(SearchTestAccess(engine.search()).isThinking());
        EXPECT_EQ(engine.search().getClock().movesMade, 0);  // the clock is not charged
        EXPECT_EQ(log.text().find("depth = "), std::string::npos);
    }
    {
        SearchEngine engine;
        engine.setFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
        engine.depthLevel(3);
        EXPECT_FALSE(engine.search().think().has_value());
        EXPECT_EQ(SearchTestAccess(engine.search()).getLastValue(), 0);
    }
}

TEST(SearchDriver, LogLinesOfADepthSearch) {
    SearchEngine engine;
    engine.board().newGame(false);
    engine.depthLevel(2);
    const test::LogWatch log;
    const std::optional<Move> move = engine.search().think();
    ASSERT_TRUE(move.has_value());
    const std::vector<std::string> lines = test::lines(log.text());
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "1.");
    EXPECT_EQ(lines[1].rfind("Depth 1 done  Time passed ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("depth = 2/", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("nodes = ", 0), 0u);
    EXPECT_NE(lines[3].find(" alpha-beta nodes = "), std::string::npos);
    EXPECT_EQ(lines[4].rfind("bestMoveValue = ", 0), 0u);
    EXPECT_EQ(lines[5].rfind("Best Moves Count = ", 0), 0u);
    EXPECT_EQ(lines[6].rfind("Best Moves: ", 0), 0u);
    EXPECT_EQ(lines[7].rfind("Final Moves: ", 0), 0u);
    EXPECT_EQ(engine.search().getClock().movesMade, 1);
}

TEST(SearchDriver, DepthOneWithoutQuiescencePurgesIllegalRootMoves) {
    SearchEngine engine;
    // The white king may not step next to the rook's file; every remaining move is legal.
    engine.setFen("4k3/8/8/8/8/8/3r4/4K3 w - - 0 1");
    engine.depthLevel(1);
    engine.search().setQuiescence(false);
    const test::LogWatch log;
    const std::vector<Move> finals = engine.search().thinkAll();
    ASSERT_FALSE(finals.empty());
    for (const Move& m : finals) EXPECT_TRUE(engine.isLegal(m)) << m.toString();
    EXPECT_EQ(log.text().find("done  Time passed"), std::string::npos);
    const MoveList& root = SearchTestAccess(engine.search()).getRootMoves();
    for (const Move& m : root) EXPECT_TRUE(engine.isLegal(m)) << m.toString();
}

TEST(SearchDriver, EqualRootMovesAreAllKeptAndChosenAtRandom) {
    // Taking either knight leaves king against king and knight: two root moves scoring exactly
    // 0, every other move leaves Black two knights up.
    std::set<std::string> chosen;
    for (std::uint64_t seed = 1; seed <= 16; ++seed) {
        SearchEngine engine;
        SearchTestAccess(engine.search()).seedRandom(seed);
        engine.setFen("7k/8/8/2n1n3/3K4/8/8/8 w - - 0 1");
        engine.depthLevel(3);
        const std::optional<Move> move = engine.search().think();
        ASSERT_TRUE(move.has_value());
        chosen.insert(move->toString());
        const std::vector<Move>& finals = SearchTestAccess(engine.search()).getFinalMoves();
        std::set<std::string> texts;
        for (const Move& m : finals) texts.insert(m.toString());
        EXPECT_EQ(texts, (std::set<std::string>{"d4c5", "d4e5"}));
        EXPECT_EQ(SearchTestAccess(engine.search()).getLastValue(), 0);
        SearchAlgorithm& s = engine.search();
        // Best in all three iterations: equal counts, so chance decides.
        for (const Move& m : finals)
            EXPECT_EQ(SearchTestAccess(s).getRootBestHistory(m.from, m.to), 3);
    }
    EXPECT_TRUE(chosen.count("d4c5"));
    EXPECT_TRUE(chosen.count("d4e5"));
}

TEST(SearchDriver, MateFoundAgainstUsCountsAndEndsTheSearch) {
    // Black's only move Ka7 runs into Ra1 mate: depth 1 does not see it, depth 2 does. The mate is
    // the truth of the deeper iteration, and proven within its depth: the search ends there.
    SearchEngine engine;
    engine.setFen("k7/2K5/8/8/8/8/8/7R b - - 0 1");
    engine.depthLevel(6);
    const std::optional<Move> move = engine.search().think();
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->toString(), "a8a7");
    EXPECT_EQ(SearchTestAccess(engine.search()).getLastDepth(), 2);
    EXPECT_EQ(SearchTestAccess(engine.search()).getLastValue(), matedIn(2));
}

// With every mate worth the same, any move that keeps a mate within the horizon looks best and
// the winner may shuffle about for ever. Shorter mates are worth more: once the engine (playing
// both sides) has seen a mate in n moves, it mates in at most n, every later score promising no
// more moves than the one before. One thread sees the quickest mate from the start and plays it.
TEST(SearchDriver, ForcedMateIsPlayedOutInTheMovesItPromised) {
    struct Case {
        const char* name;
        const char* fen;
        int depth;
        int moves;  // the quickest mate
    };
    const Case cases[] = {
        {"rook mates in three", "6k1/8/8/5K2/8/8/8/1R6 w - - 0 1", 6, 3},
        // (The pruning near the horizon needs a ply more than the full tree to see this one.)
        {"queen mates in four", "7k/8/8/8/5K2/8/8/1Q6 w - - 0 1", 11, 4},
    };
    for (const Case& c : cases) {
        for (int threads : {1, 2}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(threads);
            SearchEngine engine(threads);
            SearchTestAccess(engine.search()).seedRandom(7);
            engine.setFen(c.fen);
            engine.depthLevel(c.depth);
            int whiteMoves = 0;
            int promised = 0;  // the White move that mates at the latest, once a mate is seen
            std::string game;
            for (int ply = 0; ply < 30; ++ply) {
                MoveList legal;
                engine.set().generator->generateMoves(legal, false, false, false);
                if (legal.empty()) break;
                const bool white = engine.board().getSideToMove() == WHITE;
                std::optional<Move> move = engine.search().think();
                if (!move) {
                    // Black resigns a mate it cannot escape; the mate must come in time whatever
                    // it plays.
                    ASSERT_FALSE(white) << game;
                    move = legal[0];
                }
                game += move->toString() + " ";
                if (white) {
                    const int value = SearchTestAccess(engine.search()).getLastValue();
                    game += '(';
                    game += std::to_string(value);
                    game += ") ";
                    if (value >= MATE_BOUND) {
                        const int deadline = whiteMoves + mateMoves(value);
                        if (promised > 0) {
                            EXPECT_LE(deadline, promised) << game;
                        }
                        promised = deadline;
                    }
                    if (threads == 1 && whiteMoves == 0) {
                        EXPECT_EQ(promised, c.moves) << game;
                    }
                    ++whiteMoves;
                }
                engine.board().makeMove(*move);
            }
            EXPECT_TRUE(engine.board().isInCheck()) << game;
            ASSERT_GT(promised, 0) << game;
            EXPECT_EQ(whiteMoves, promised) << game;
        }
    }
}

// Whatever its distance, a mate reads in the log as the plain mate score.
TEST(SearchDriver, MateScoreTextKeepsItsForm) {
    SearchEngine engine;
    engine.setFen("6k1/8/8/5K2/8/8/8/1R6 w - - 0 1");
    engine.depthLevel(6);
    const test::LogWatch log;
    ASSERT_TRUE(engine.search().think().has_value());
    EXPECT_EQ(SearchTestAccess(engine.search()).getLastValue(), SearchAlgorithm::MATE - 5);
    EXPECT_NE(log.text().find("bestMoveValue = 299.9\n"), std::string::npos) << log.text();
    EXPECT_EQ(SearchTestAccess(engine.search()).formatScore(SearchAlgorithm::MATE - 5), "299.9");
    EXPECT_EQ(SearchTestAccess(engine.search()).formatScore(-SearchAlgorithm::MATE + 4), "-299.9");
}

TEST(SearchDriver, BookMoveIsPlayedWithoutSearching) {
    test::TempDir dir;
    dir.write("Talvora.book", "e2e4 e7e5 \n");
    SearchEngine engine(1, {{"<OptionalValue>Algorithm.OpenBook.Default", "true"}});
    engine.search().getOpeningBook().load((dir / "Talvora.book").string());
    engine.board().newGame(false);
    std::optional<Move> move = engine.search().think();
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->toString(), "e2e4");
    EXPECT_EQ(engine.search().getClock().movesMade, 1);
    EXPECT_EQ(SearchTestAccess(engine.search()).alphaBetaNodes(), 0);
    // A game set up from a position never asks the book.
    engine.setFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    engine.depthLevel(1);
    move = engine.search().think();
    ASSERT_TRUE(move.has_value());
    EXPECT_GT(SearchTestAccess(engine.search()).alphaBetaNodes(), 0);
}

}  // namespace
}  // namespace talvora
