#include <gtest/gtest.h>

#include <string>

#include "chess/ChessFixture.h"
#include "chess/PerftSuite.h"
#include "chess/model/TreeCount.h"

namespace talvora {
namespace {

using test::BitBoardSet;

// The bitboard counts the last ply without making most moves; the same counter over the abstract
// board makes and takes back every move. Both must count the same positions, draws left out.
std::int64_t fastCount(BitBoardSet& set, int depth) {
    TreeCounterFor<BitBoard, BitBoardMoveGenerator> counter(*set.board, *set.generator);
    return counter.countTree(depth);
}

std::int64_t slowCount(BitBoardSet& set, int depth) {
    TreeCounterFor<Board, MoveGenerator> counter(*set.board, *set.generator);
    return counter.countTree(depth);
}

TEST(TreeCount, LeafCountingAgreesWithMakingEveryMoveOnTheSuite) {
    BitBoardSet set;
    for (const test::PerftCase& c : test::readPerftSuite()) {
        set.board->setBoardFromFen(c.fen);
        const std::string before = set.board->toFen();
        EXPECT_EQ(fastCount(set, 3), slowCount(set, 3)) << c.fen;
        EXPECT_EQ(set.board->toFen(), before);
    }
}

struct DrawCase {
    const char* name;
    const char* fen;
    const char* moves;  // played first, so that the history holds earlier positions
    int depth;
};

// Positions where the last ply reaches a draw, a pin decides legality or a check must be
// answered: the cases the shortcut has to get right.
TEST(TreeCount, LeafCountingAgreesWhereDrawsAndPinsDecide) {
    const DrawCase cases[] = {
        {"fifty-move rule at the last ply", "4k3/8/8/8/8/8/4P3/R3K3 w - - 97 80", "", 3},
        {"fifty-move rule reached at once", "4k3/8/8/8/8/8/8/R3K3 w - - 99 80", "", 2},
        {"repetition within reach", "4k3/8/8/8/8/8/8/R3K2R w - - 0 1",
         "a1a2 e8d8 a2a1 d8e8 a1a2 e8d8 a2a1", 3},
        {"capture leaving bishop against king", "4k3/8/8/3n4/8/8/1B6/4K3 w - - 0 1", "", 3},
        {"promotion capture to a bare board", "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "", 3},
        {"pinned knight and bishop", "4k3/4r3/8/8/b7/8/2N1N3/4K3 w - - 0 1", "", 3},
        {"pinned pawn takes its pinner", "4k3/8/8/8/8/2b5/3P4/4K3 w - - 0 1", "", 3},
        {"en passant exposing the king", "8/8/8/KPp4r/8/8/8/7k w - c6 0 2", "", 3},
        {"in check", "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "", 3},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        BitBoardSet set;
        set.board->setBoardFromFen(c.fen);
        if (*c.moves) set.play(c.moves);
        for (int depth = 1; depth <= c.depth; ++depth)
            EXPECT_EQ(fastCount(set, depth), slowCount(set, depth)) << depth;
    }
}

// A position whose draw is already flagged (the console's game board after a drawing move) is
// counted as making every move counts it.
TEST(TreeCount, LeafCountingAgreesWhenTheBoardHasFlaggedADraw) {
    BitBoardSet set;
    set.board->setBoardFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 99 80");
    set.play("a1a2");
    ASSERT_TRUE(set.board->isDrawDetected());
    const std::int64_t slow = slowCount(set, 1);
    set.board->setBoardFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 99 80");
    set.play("a1a2");
    EXPECT_EQ(fastCount(set, 1), slow);
}

}  // namespace
}  // namespace talvora
