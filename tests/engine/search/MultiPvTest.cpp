// Several best lines from one search: each a legal line, their first moves distinct, sorted by
// value, with values that are the lines' own and not bounds; and the analysis that reports them
// iteration by iteration and ends when asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "engine/search/SearchFixture.h"
#include "engine/search/SearchTestAccess.h"
#include "engine/search/SearchTypes.h"

namespace talvora::test {
namespace {

// Captures of different worth: the queen (with check), the rook, the knight (which the rook
// takes back).
constexpr const char* THREE_CAPTURES = "q6k/6p1/7p/2n1r3/1P6/8/1B4PP/R6K w - - 0 1";
// Two different mates in one (Ra8# and Rb8#), and nothing else that mates.
constexpr const char* TWO_MATES = "7k/6pp/8/8/8/8/1R4PP/R5K1 w - - 0 1";
// The king in check has two moves.
constexpr const char* TWO_MOVES = "k7/8/8/Q7/8/8/8/6K1 b - - 0 1";

// The lines are legal in turn from the position, the board as it was afterwards; first moves
// distinct; values from best to worst.
void expectSoundLines(SearchEngine& engine, const std::vector<PvLine>& lines) {
    const std::string before = engine.board().toFen();
    std::set<std::string> firstMoves;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE("line " + std::to_string(k + 1));
        ASSERT_FALSE(lines[k].moves.empty());
        EXPECT_TRUE(firstMoves.insert(lines[k].moves.front().toString()).second);
        if (k > 0) {
            EXPECT_GE(lines[k - 1].value, lines[k].value);
        }
        int made = 0;
        for (const Move& move : lines[k].moves) {
            ASSERT_TRUE(engine.isLegal(move)) << move.toString() << " after " << made;
            engine.board().makeMove(move);
            ++made;
        }
        for (; made > 0; --made) engine.board().unmakeMove();
    }
    EXPECT_EQ(engine.board().toFen(), before);
}

std::string lineText(const std::vector<Move>& moves) {
    std::string text;
    for (const Move& move : moves) text += move.toString() + " ";
    return text;
}

std::string firstMove(const PvLine& line) {
    return line.moves.empty() ? "" : line.moves.front().toString();
}

// With one thread and with the split search of two.
class MultiPvSearch : public ::testing::TestWithParam<int> {};

TEST_P(MultiPvSearch, EachLineHasItsOwnValue) {
    SearchEngine engine(GetParam());
    engine.setFen(THREE_CAPTURES);
    engine.depthLevel(5);
    engine.search().setMultiPv(3);
    std::vector<IterationReport> reports;
    engine.search().setIterationListener([&](const IterationReport& r) { reports.push_back(r); });
    const std::optional<Move> move = engine.search().think();
    ASSERT_EQ(reports.size(), 5u);
    for (const IterationReport& report : reports) {
        SCOPED_TRACE("depth " + std::to_string(report.depth));
        ASSERT_EQ(report.lines.size(), 3u);
        expectSoundLines(engine, report.lines);
        EXPECT_EQ(report.lines.front().value, report.value);
        EXPECT_EQ(lineText(report.lines.front().moves), lineText(report.principalVariation));
    }
    // Taking the queen, then the rook: the second line's value is its own, a queen's and a rook's
    // difference below the first (a search for one line only knows that the others are worse
    // than the best).
    const IterationReport& last = reports.back();
    EXPECT_EQ(firstMove(last.lines[0]), "a1a8");
    EXPECT_EQ(firstMove(last.lines[1]), "b2e5");
    const int pawn = engine.set().evaluator->getPawnScore();
    EXPECT_GT(last.lines[0].value - last.lines[1].value, 2 * pawn);
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->toString(), "a1a8");
}

TEST_P(MultiPvSearch, EveryMateIsALine) {
    SearchEngine engine(GetParam());
    engine.setFen(TWO_MATES);
    engine.depthLevel(3);
    engine.search().setMultiPv(3);
    std::vector<IterationReport> reports;
    engine.search().setIterationListener([&](const IterationReport& r) { reports.push_back(r); });
    ASSERT_TRUE(engine.search().think().has_value());
    ASSERT_FALSE(reports.empty());
    const IterationReport& last = reports.back();
    ASSERT_EQ(last.lines.size(), 3u);
    expectSoundLines(engine, last.lines);
    const std::set<std::string> mates = {firstMove(last.lines[0]), firstMove(last.lines[1])};
    EXPECT_EQ(mates, (std::set<std::string>{"a1a8", "b2b8"}));
    // Both mates in one are worth a mate, the line after them is not.
    EXPECT_GE(last.lines[1].value, MATE_BOUND);
    EXPECT_LT(last.lines[2].value, MATE_BOUND);
}

TEST_P(MultiPvSearch, NoMoreLinesThanMoves) {
    SearchEngine engine(GetParam());
    engine.setFen(TWO_MOVES);
    engine.depthLevel(4);
    engine.search().setMultiPv(5);
    std::vector<IterationReport> reports;
    engine.search().setIterationListener([&](const IterationReport& r) { reports.push_back(r); });
    ASSERT_TRUE(engine.search().think().has_value());
    ASSERT_FALSE(reports.empty());
    for (const IterationReport& report : reports) {
        EXPECT_EQ(report.lines.size(), 2u);
        expectSoundLines(engine, report.lines);
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, MultiPvSearch, ::testing::Values(1, 2));

TEST(LineAnalysis, ReportsEveryIterationToItsDepthAndPutsTheLevelBack) {
    SearchEngine engine;
    engine.setFen(THREE_CAPTURES);
    engine.search().setLevelMode(LevelMode::TIME);
    engine.search().setNodeLimit(123456);
    const TimeControl clockBefore = engine.search().getClock();
    AnalysisLimits limits;
    limits.lines = 2;
    limits.depth = 4;
    std::vector<int> depths;
    const IterationReport last =
        engine.search().analyseLines(limits, [&](const IterationReport& r) {
            depths.push_back(r.depth);
            EXPECT_EQ(r.lines.size(), 2u);
            expectSoundLines(engine, r.lines);
        });
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(last.depth, 4);
    ASSERT_EQ(last.lines.size(), 2u);
    EXPECT_EQ(firstMove(last.lines[0]), "a1a8");
    EXPECT_EQ(SearchTestAccess(engine.search()).getMultiPv(), 1);
    EXPECT_EQ(SearchTestAccess(engine.search()).getNodeLimit(), 123456);
    EXPECT_EQ(engine.search().getLevelMode(), LevelMode::TIME);
    EXPECT_EQ(engine.search().getClock().periodTime, clockBefore.periodTime);
    EXPECT_FALSE(SearchTestAccess(engine.search()).isThinking());
}

TEST(LineAnalysis, APositionWithoutMovesHasNoLines) {
    SearchEngine engine;
    AnalysisLimits limits;
    limits.depth = 3;
    engine.setFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");  // stalemate
    IterationReport report = engine.search().analyseLines(limits);
    EXPECT_TRUE(report.lines.empty());
    EXPECT_EQ(report.value, 0);
    engine.setFen("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");  // mate
    report = engine.search().analyseLines(limits);
    EXPECT_TRUE(report.lines.empty());
    EXPECT_LE(report.value, -MATE_BOUND);
}

// Ended from another thread while it deepens without limit: it returns its last completed
// iteration. Nothing here waits for a time: the analysis is stopped once it has reported.
TEST(LineAnalysis, CancelEndsItAtOnceFromAnotherThread) {
    SearchEngine engine(2);
    engine.board().newGame(false);
    std::atomic<bool> cancel{false};
    AnalysisLimits limits;
    limits.lines = 3;
    limits.cancel = &cancel;
    std::mutex mutex;
    std::condition_variable reported;
    int reports = 0;
    IterationReport last;
    std::thread analysis([&] {
        last = engine.search().analyseLines(limits, [&](const IterationReport&) {
            std::lock_guard<std::mutex> lock(mutex);
            ++reports;
            reported.notify_all();
        });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        reported.wait(lock, [&] { return reports >= 2; });
    }
    cancel.store(true);
    engine.search().setStopFlags(true);
    analysis.join();
    EXPECT_GE(last.depth, 2);
    EXPECT_LT(last.depth, AnalysisLimits::MAX_DEPTH);
    EXPECT_EQ(last.lines.size(), 3u);
    // Cancelled before it starts: no search at all.
    last = engine.search().analyseLines(limits);
    EXPECT_EQ(last.depth, 0);
    EXPECT_TRUE(last.lines.empty());
}

}  // namespace
}  // namespace talvora::test
