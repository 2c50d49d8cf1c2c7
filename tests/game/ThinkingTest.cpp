// The score and line of the thinking output that engine hosts read.
#include <gtest/gtest.h>

#include <sstream>

#include "chess/ChessFixture.h"
#include "game/Thinking.h"
#include "support/CapturedOutput.h"

namespace talvora {
namespace {

struct ScoreCase {
    const char* name;
    const char* fen;
    int value;
    const char* line;  // the principal variation in coordinates
    int pawnScore;
    int expected;
};

TEST(Thinking, HostScoreInCentipawnsAndMateInMoves) {
    const char* const backRank = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
    const char* const rookEnding = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
    // Black to move pushes the b-pawn and is mated on the back rank.
    const char* const lost = "7k/6pp/8/1p6/8/8/8/4R1K1 b - - 0 1";
    const ScoreCase cases[] = {
        {"pawn units of 100", backRank, 37, "g1f1", 100, 37},
        {"pawn units of 128 round to nearest", backRank, 64, "g1f1", 128, 50},
        {"negative scores round alike", backRank, -65, "g1f1", 128, -51},
        {"mate in one", backRank, 29990, "a1a8", 100, 100001},
        {"mate in two", rookEnding, 29990, "c6b6 a8b8 h1h8", 100, 100002},
        {"mated in one", lost, -29990, "b5b4 e1e8", 100, -100001},
        // A line the table cut short has no known distance: the score as it is.
        {"mate line cut short", rookEnding, 29990, "c6b6 a8b8", 100, 29990},
        // A line that does not end in the mate its score promises is not trusted either.
        {"line without mate", rookEnding, 29990, "h1h7", 100, 29990},
        {"mate score, mated line", lost, 29990, "b5b4 e1e8", 100, 29990},
    };
    test::OutputCapture quiet;
    test::BitBoardSet set;
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        set.board->setBoardFromFen(c.fen);
        IterationReport report;
        report.depth = 5;
        report.value = c.value;
        std::istringstream words(c.line);
        std::string word;
        while (words >> word) {
            set.play(word);
            report.principalVariation.push_back(*set.board->getLastMove());
        }
        for (std::size_t i = 0; i < report.principalVariation.size(); ++i) set.board->unmakeMove();
        const std::string before = set.board->toFen();
        EXPECT_EQ(hostScore(report, c.pawnScore, *set.board, *set.generator), c.expected);
        // The walk along the line leaves the board as it was.
        EXPECT_EQ(set.board->toFen(), before);
        EXPECT_EQ(set.board->historySize(), 0);
    }
}

TEST(Thinking, LineHasPlyScoreCentisecondsNodesAndMoves) {
    test::OutputCapture quiet;
    test::BitBoardSet set;
    set.board->setBoardFromFen("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    IterationReport report;
    report.depth = 7;
    report.value = -12;
    report.elapsedMs = 1234;
    report.nodes = 98765;
    set.play("g1f1");
    report.principalVariation.push_back(*set.board->getLastMove());
    set.play("g8f8");
    report.principalVariation.push_back(*set.board->getLastMove());
    set.board->unmakeMove();
    set.board->unmakeMove();
    EXPECT_EQ(thinkingLine(report, 100, *set.board, *set.generator), "7 -12 123 98765 g1f1 g8f8");
    report.principalVariation.clear();
    EXPECT_EQ(thinkingLine(report, 100, *set.board, *set.generator), "7 -12 123 98765");
}

}  // namespace
}  // namespace talvora
