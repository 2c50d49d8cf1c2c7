#include <gtest/gtest.h>

#include <set>

#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchFixture.h"
#include "engine/search/SearchTestAccess.h"
#include "main/Main.h"
#include "support/Process.h"

namespace talvora {
namespace {

using test::ManualClock;
using test::SearchEngine;

TEST(SearchReports, ScoreTexts) {
    struct Case {
        float value;
        const char* text;
    };
    for (const Case c :
         {Case{0.5f, "0.5"}, Case{1.0f, "1.0"}, Case{-2.5f, "-2.5"}, Case{0.35f, "0.35"},
          Case{299.9f, "299.9"}, Case{0.0f, "0.0"}, Case{-0.01f, "-0.01"}, Case{1e-4f, "1.0E-4"},
          Case{12345678.0f, "1.2345678E7"}})
        EXPECT_EQ(SearchAlgorithm::floatText(c.value), c.text);
    SearchEngine engine;  // pawn score 100
    EXPECT_EQ(SearchTestAccess(engine.search()).formatScore(35), "0.35");
    EXPECT_EQ(SearchTestAccess(engine.search()).formatScore(-250), "-2.5");
    EXPECT_EQ(SearchTestAccess(engine.search()).formatScore(29990), "299.9");
}

// Analyses stop after one second of their own clock; this one runs 40 ms per reading.
class AnalysisTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock.step = 40;
        SearchTestAccess(engine.search()).setMillisecondClock(clock.function());
        engine.search().setLevelMode(LevelMode::TIME_AND_DEPTH);
        engine.search().setDepthLimit(3);
    }
    SearchEngine engine;
    ManualClock clock;
};

TEST_F(AnalysisTest, QuickScoreAndTheOneSecondLimit) {
    engine.board().newGame(false);
    const std::string text = SearchTestAccess(engine.search()).quickScoreText();
    EXPECT_EQ(text.rfind("Current position after ", 0), 0u) << text;
    EXPECT_NE(text.find(" move(s) score: "), std::string::npos);
    EXPECT_GE(engine.search().getAnalysedDepth(), 2);
    EXPECT_FALSE(SearchTestAccess(engine.search()).isThinking());
    // The clock of the game is not charged by an analysis.
    EXPECT_EQ(engine.search().getClock().movesMade, 0);
    EXPECT_EQ(engine.search().getClock().timeUsed, 0);
}

TEST_F(AnalysisTest, FixedDepthAnalysisStopsAtItsDepth) {
    engine.setFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    engine.search().prepareSearch();
    engine.search().analysePosition(true, 3);
    EXPECT_EQ(engine.search().getAnalysedDepth(), 3);
}

TEST_F(AnalysisTest, HintListsTheBestMovesAndKnowsTheUsersMove) {
    engine.setFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    const std::optional<std::string> hint = engine.search().hintText(std::nullopt, false);
    ASSERT_TRUE(hint.has_value());
    EXPECT_EQ(*hint, "a1a8");
    const std::optional<Move> mate = engine.set().generator->findMove("a1a8");
    ASSERT_TRUE(mate.has_value());
    EXPECT_FALSE(engine.search().hintText(mate, true).has_value());
}

TEST_F(AnalysisTest, FullHintJudgesTheUsersMove) {
    engine.setFen("4k3/8/8/3q4/8/8/3Q4/4K3 w - - 0 1");
    const std::string before = engine.board().toFen();
    const std::optional<Move> poor = engine.set().generator->findMove("e1f1");
    ASSERT_TRUE(poor.has_value());
    const std::optional<std::string> hint = engine.search().hintText(poor, true);
    ASSERT_TRUE(hint.has_value());
    const std::string& text = *hint;
    EXPECT_EQ(text.rfind("Current position score: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nCurrent position after "), std::string::npos) << text;
    EXPECT_NE(text.find("\nYour move e1f1 (score: "), std::string::npos) << text;
    EXPECT_NE(text.find("\n\nBest move(s) are:\nd2d5 (score: "), std::string::npos) << text;
    EXPECT_NE(text.find("\n\nGame path(s) could be:\nd2d5 "), std::string::npos) << text;
    EXPECT_NE(text.find("\nQuick analyse depth = "), std::string::npos) << text;
    EXPECT_EQ(engine.board().toFen(), before);
}

TEST_F(AnalysisTest, PrincipalLineLeavesTheBoardAsItWas) {
    engine.board().newGame(false);
    const std::string before = engine.board().toFen();
    const std::string line = engine.search().principalLine(std::nullopt, 3);
    const std::vector<std::string> words = Main::splitWords(line);
    EXPECT_EQ(words.size(), 3u) << line;
    EXPECT_EQ(line.back(), ' ');
    EXPECT_EQ(engine.board().toFen(), before);
    EXPECT_EQ(engine.search().getLevelMode(), LevelMode::TIME_AND_DEPTH);
    EXPECT_EQ(engine.search().getDepthLimit(), 3);
    EXPECT_FALSE(engine.search().isOpeningBook());
    // A given first move opens the line.
    const std::optional<Move> first = engine.set().generator->findMove("g1f3");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(engine.search().principalLine(first, 2).rfind("g1f3 ", 0), 0u);
}

TEST_F(AnalysisTest, PrincipalLineEndsAtMate) {
    engine.setFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_EQ(engine.search().principalLine(std::nullopt, 3), "a1a8 ");
}

TEST(SearchReports, AheadByAPawn) {
    SearchEngine engine;
    engine.board().newGame(false);
    EXPECT_FALSE(engine.search().isAheadByPawn());
    engine.setFen("4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1");
    EXPECT_TRUE(engine.search().isAheadByPawn());
}

// A host that shows the engine's thinking hears of every completed iteration: depths in order,
// the node count growing, and a line of legal moves that starts with a best root move.
TEST(IterationReports, FollowTheDeepeningWithALegalLine) {
    SearchEngine engine;
    engine.setFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    engine.depthLevel(5);
    std::vector<IterationReport> reports;
    engine.search().setIterationListener(
        [&reports](const IterationReport& report) { reports.push_back(report); });
    const std::optional<Move> move = engine.search().think();
    ASSERT_TRUE(move.has_value());
    // One report per iteration, and a second of the last when the move chosen among equally good
    // ones is not the first of its line.
    ASSERT_GE(reports.size(), 5u);
    ASSERT_LE(reports.size(), 6u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const IterationReport& r = reports[i];
        SCOPED_TRACE(r.depth);
        EXPECT_EQ(r.depth, std::min(static_cast<int>(i) + 1, 5));
        EXPECT_GE(r.selectiveDepth, r.depth);
        if (i > 0) {
            EXPECT_GE(r.nodes, reports[i - 1].nodes);
        }
        ASSERT_FALSE(r.principalVariation.empty());
        EXPECT_LE(static_cast<int>(r.principalVariation.size()), r.depth);
        // The line is playable from the position, and the board is as it was afterwards.
        const std::string before = engine.board().toFen();
        int made = 0;
        for (const Move& m : r.principalVariation) {
            ASSERT_TRUE(engine.isLegal(m)) << m.toString();
            engine.board().makeMove(m);
            ++made;
        }
        for (; made > 0; --made) engine.board().unmakeMove();
        EXPECT_EQ(engine.board().toFen(), before);
    }
    EXPECT_EQ(reports.back().value, SearchTestAccess(engine.search()).getLastValue());
    EXPECT_GE(reports.back().principalVariation.size(), 2u);
}

// Past the fifty-move count every move draws, so all root moves score the same and the move is
// drawn by chance among them; the last line reported is always the line of the move played.
TEST(IterationReports, LastLineStartsWithTheMovePlayedAmongEqualMoves) {
    SearchEngine engine;
    std::vector<IterationReport> reports;
    engine.search().setIterationListener(
        [&reports](const IterationReport& report) { reports.push_back(report); });
    std::set<std::string> played;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        engine.setFen("8/8/4k3/8/8/4K3/8/R7 w - - 120 100");
        engine.depthLevel(3);
        SearchTestAccess(engine.search()).seedRandom(seed);
        reports.clear();
        const std::optional<Move> move = engine.search().think();
        ASSERT_TRUE(move.has_value());
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().value, 0);
        ASSERT_FALSE(reports.back().principalVariation.empty());
        EXPECT_TRUE(reports.back().principalVariation.front().sameAs(*move))
            << reports.back().principalVariation.front().toString() << " reported, "
            << move->toString() << " played";
        played.insert(move->toString());
    }
    // The choice really was among several moves.
    EXPECT_GT(played.size(), 1u);
}

// Check extensions find mates deeper than the iteration: the line of a mate score still goes on
// to the mate, so that a host can count the moves. Black mates in three (Qe3+ Kh2 Qf2+ Kh1 Be4#),
// found at depth 3.
TEST(IterationReports, MateLineReachesTheMate) {
    SearchEngine engine;
    engine.setFen("8/pp6/5k2/5b2/8/6Kp/8/2q5 b - - 1 77");
    engine.depthLevel(3);
    std::vector<IterationReport> reports;
    engine.search().setIterationListener(
        [&reports](const IterationReport& report) { reports.push_back(report); });
    ASSERT_TRUE(engine.search().think().has_value());
    ASSERT_FALSE(reports.empty());
    const IterationReport& mate = reports.back();
    ASSERT_EQ(mate.value, SearchAlgorithm::MATE - 5);
    EXPECT_LE(mate.depth, 3);
    ASSERT_EQ(mate.principalVariation.size(), 5u);
    for (const Move& m : mate.principalVariation) {
        ASSERT_TRUE(engine.isLegal(m)) << m.toString();
        engine.board().makeMove(m);
    }
    MoveList replies;
    engine.set().generator->generateMoves(replies, false, false, false);
    EXPECT_TRUE(engine.board().isInCheck());
    EXPECT_EQ(replies.size(), 0);
}

}  // namespace
}  // namespace talvora
