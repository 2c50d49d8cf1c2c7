// A game reviewed by the engine: scores after every move, the marks of the moves that gave away
// winning chances, the engine's better move, the summary of each side, and the notes it leaves
// for the PGN export. Every position is searched to a fixed depth, so that what the review finds
// does not depend on the machine's speed.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/Pgn.h"
#include "engine/search/SearchFixture.h"
#include "game/GameLogic.h"
#include "game/GameReview.h"

namespace talvora {
namespace {

// Black's rook leaves the back rank (a blunder: White mates in two), and White mates.
constexpr const char* BACK_RANK = "3r2k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 1";
constexpr const char* BACK_RANK_MOVES[] = {"d8d2", "a1a8", "d2d8", "a8d8"};

class GameReviewTest : public ::testing::TestWithParam<int> {
  protected:
    GameReviewTest() {
        std::map<std::string, std::string> keys = test::quietSearchKeys();
        keys["LogicalProcessorsCount"] = std::to_string(GetParam());
        config_ = std::make_unique<ConfigFile>(test::configWith(keys));
        logic_ = std::make_unique<GameLogic>(*config_);
    }

    Board& board() { return logic_->mainBoard(); }
    MoveGenerator& generator() { return logic_->mainGenerator(); }

    void setUpGame() {
        board().setBoardFromFen(BACK_RANK);
        for (const char* move : BACK_RANK_MOVES) {
            const std::optional<Move> found = generator().findMove(move);
            ASSERT_TRUE(found.has_value()) << move;
            board().makeMove(*found);
        }
    }

    static AnalysisLimits depth(int plies) {
        AnalysisLimits limits;
        limits.depth = plies;
        return limits;
    }

    test::LogWatch log_;  // a directory of its own for the log file
    std::unique_ptr<ConfigFile> config_;
    std::unique_ptr<GameLogic> logic_;
};

TEST_P(GameReviewTest, TheBlunderIsMarkedAndTheMateAfterItIsNot) {
    setUpGame();
    const std::string fen = board().toFen();
    std::vector<int> done;
    GameReview review(*logic_, depth(5));
    const ReviewResult result = review.run([&](const ReviewProgress& progress) {
        EXPECT_EQ(progress.positionsTotal, 5);
        EXPECT_EQ(progress.move == nullptr, progress.positionsDone == 1);
        done.push_back(progress.positionsDone);
    });
    EXPECT_EQ(done, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(result.cancelled);
    // The game is on the board as before.
    EXPECT_EQ(board().toFen(), fen);
    EXPECT_EQ(board().historySize(), 4);

    ASSERT_EQ(result.moves.size(), 4u);
    EXPECT_FALSE(result.start.mate);
    EXPECT_LT(std::abs(result.start.centipawns), 100);
    const std::vector<std::string> sans = {"Rd2", "Ra8+", "Rd8", "Rxd8#"};
    const std::vector<std::string> scores = {"#2", "#1", "#1", "#0"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.moves[i].san, sans[i]);
        EXPECT_EQ(result.moves[i].after.text(), scores[i]);
        EXPECT_EQ(result.moves[i].moveNumber, static_cast<int>(i + 3) / 2);
    }
    const ReviewedMove& blunder = result.moves[0];
    EXPECT_EQ(blunder.mark, MoveMark::BLUNDER);
    EXPECT_GT(blunder.winPercentLost, 40.0);
    ASSERT_TRUE(blunder.best.has_value());
    EXPECT_FALSE(blunder.bestSan.empty());
    EXPECT_NE(blunder.bestSan, "Rd2");
    // The mating moves, and the forced reply in between, lose nothing.
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(result.moves[i].mark, MoveMark::NONE) << i;
        EXPECT_FALSE(result.moves[i].best.has_value()) << i;
    }
    const SideSummary& white = result.sides[WHITE];
    const SideSummary& black = result.sides[BLACK];
    EXPECT_EQ(white.moves, 2);
    EXPECT_EQ(black.moves, 2);
    EXPECT_EQ(white.blunders + white.mistakes + white.inaccuracies, 0);
    EXPECT_EQ(black.blunders, 1);
    EXPECT_EQ(black.mistakes + black.inaccuracies, 0);
    ASSERT_TRUE(white.accuracy && black.accuracy);
    EXPECT_NEAR(*white.accuracy, 100.0, 0.001);
    EXPECT_LT(*black.accuracy, 75.0);

    // Written into the game's notes, exported, read back.
    annotateReview(board(), result);
    const std::string pgn = writePgn(board(), generator(), PgnHeader{});
    EXPECT_NE(pgn.find("1... Rd2 $4 {[%eval #2]} 2. Ra8+ {[%eval #1]} 2... Rd8 {[%eval #1]} "
                       "3. Rxd8#\n{[%eval #0]} 1-0"),
              std::string::npos)
        << pgn;
    const std::vector<Board::MoveNote> notes = board().currentNotes();
    board().newGame(false);
    readPgnText(board(), generator(), pgn);
    EXPECT_EQ(board().currentNotes(), notes);
}

// A review once more over an annotated game: the evaluations take the place of the old ones, the
// clock times and the words stay, a mark the review gives no longer goes, another glyph stays.
TEST_P(GameReviewTest, ASecondReviewKeepsWhatIsNotItsOwn) {
    setUpGame();
    std::vector<Board::MoveNote> notes(5);
    notes[1] = {"[%eval 0.10] [%clk 0:04:32] a natural move", {6}};
    notes[2] = {"", {2, 18}};
    board().setNotes(notes);
    GameReview review(*logic_, depth(5));
    annotateReview(board(), review.run({}));
    const std::vector<Board::MoveNote> after = board().currentNotes();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[1].comment, "[%eval #2] [%clk 0:04:32] a natural move");
    EXPECT_EQ(after[1].glyphs, std::vector<int>{4});
    EXPECT_EQ(after[2].comment, "[%eval #1]");
    EXPECT_EQ(after[2].glyphs, std::vector<int>{18});
}

// Cancelled before it starts, between two positions, or at any moment from another thread while
// it searches without a limit: it ends with what it had judged, and the game is on the board as
// before. Nothing here waits for a time.
TEST_P(GameReviewTest, CancelEndsTheReviewAndKeepsTheGame) {
    setUpGame();
    const std::string fen = board().toFen();
    {
        GameReview review(*logic_, depth(5));
        review.cancel();
        const ReviewResult result = review.run({});
        EXPECT_TRUE(result.cancelled);
        EXPECT_TRUE(result.moves.empty());
        EXPECT_EQ(board().toFen(), fen);
    }
    {
        GameReview review(*logic_, depth(5));
        const ReviewResult result = review.run([&](const ReviewProgress& progress) {
            if (progress.positionsDone == 3) review.cancel();
        });
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(result.moves.size(), 2u);
        EXPECT_EQ(result.moves[0].mark, MoveMark::BLUNDER);
        EXPECT_EQ(board().toFen(), fen);
        EXPECT_EQ(board().historySize(), 4);
    }
    board().newGame(false);
    for (const char* move : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"})
        board().makeMove(*generator().findMove(move));
    const std::string opening = board().toFen();
    GameReview review(*logic_, AnalysisLimits{});
    ReviewResult result;
    std::thread running([&] { result = review.run({}); });
    review.cancel();
    running.join();
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.moves.empty());
    EXPECT_EQ(board().toFen(), opening);
    EXPECT_EQ(board().historySize(), 6);
}

INSTANTIATE_TEST_SUITE_P(Threads, GameReviewTest, ::testing::Values(1, 2));

TEST(MoveMarks, ThresholdsAndAccuracy) {
    EXPECT_EQ(markForLoss(0.0), MoveMark::NONE);
    EXPECT_EQ(markForLoss(4.9), MoveMark::NONE);
    EXPECT_EQ(markForLoss(5.0), MoveMark::INACCURACY);
    EXPECT_EQ(markForLoss(10.0), MoveMark::MISTAKE);
    EXPECT_EQ(markForLoss(15.0), MoveMark::BLUNDER);
    EXPECT_STREQ(markText(MoveMark::BLUNDER), "??");
    EXPECT_EQ(markGlyph(MoveMark::INACCURACY), 6);
    EXPECT_NEAR(moveAccuracy(0.0), 100.0, 0.001);
    EXPECT_GT(moveAccuracy(5.0), moveAccuracy(10.0));
    EXPECT_DOUBLE_EQ(moveAccuracy(100.0), 0.0);
    // The winning chances: even at 0, a mate is all, and the curve is symmetric.
    EXPECT_DOUBLE_EQ(Evaluation::score(0).whiteWinPercent(), 50.0);
    EXPECT_DOUBLE_EQ(Evaluation::mateIn(3, BLACK).winPercent(BLACK),
                     Evaluation::score(1000).whiteWinPercent());
    EXPECT_NEAR(Evaluation::score(300).whiteWinPercent(), 75.2, 0.1);
    EXPECT_NEAR(Evaluation::score(-300).winPercent(BLACK), 75.2, 0.1);
}

TEST(EvaluationText, WrittenAndReadAsOtherProgramsDo) {
    EXPECT_EQ(Evaluation::score(35).text(), "0.35");
    EXPECT_EQ(Evaluation::score(-120).text(), "-1.20");
    EXPECT_EQ(Evaluation::score(0).text(), "0.00");
    EXPECT_EQ(Evaluation::mateIn(3, WHITE).text(), "#3");
    EXPECT_EQ(Evaluation::mateIn(3, BLACK).text(), "#-3");
    EXPECT_EQ(parseEvaluation("0.35"), Evaluation::score(35));
    EXPECT_EQ(parseEvaluation("+3"), Evaluation::score(300));
    EXPECT_EQ(parseEvaluation("-1.2"), Evaluation::score(-120));
    EXPECT_EQ(parseEvaluation("#-3"), Evaluation::mateIn(3, BLACK));
    for (const char* bad : {"", "#", "#x", "0.3x", "nan", "1e400", "--1"})
        EXPECT_EQ(parseEvaluation(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace talvora
