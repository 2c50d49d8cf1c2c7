// The score and line of the thinking output that engine hosts read.
#include <gtest/gtest.h>

#include "chess/ChessFixture.h"
#include "engine/search/SearchTypes.h"
#include "game/Thinking.h"
#include "support/CapturedOutput.h"

namespace talvora {
namespace {

TEST(Thinking, HostScoreInCentipawnsAndMateInMoves) {
    struct Case {
        const char* name;
        int value;
        int pawnScore;
        int expected;
    };
    const Case cases[] = {
        {"pawn units of 100", 37, 100, 37},
        {"pawn units of 128 round to nearest", 64, 128, 50},
        {"negative scores round alike", -65, 128, -51},
        {"largest plain score", MATE_BOUND - 1, 100, MATE_BOUND - 1},
        // The side to move mates with its own move: after 1 ply (mate in one), after 3 (two).
        {"mate in one", MATE_SCORE - 1, 100, 100001},
        {"mate in two", MATE_SCORE - 3, 100, 100002},
        {"mate in twenty", MATE_SCORE - 39, 128, 100020},
        // The side to move is mated after the opponent's reply: 2 plies (one move), 4 (two).
        {"mated in one", -MATE_SCORE + 2, 100, -100001},
        {"mated in two", -MATE_SCORE + 4, 100, -100002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IterationReport report;
        report.depth = 5;
        report.value = c.value;
        EXPECT_EQ(hostScore(report, c.pawnScore), c.expected);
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
    EXPECT_EQ(thinkingLine(report, 100), "7 -12 123 98765 g1f1 g8f8");
    report.principalVariation.clear();
    EXPECT_EQ(thinkingLine(report, 100), "7 -12 123 98765");
}

}  // namespace
}  // namespace talvora
