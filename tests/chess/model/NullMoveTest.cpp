// The search's null move keeps the position key right on every representation.
#include <gtest/gtest.h>

#include "chess/ChessFixture.h"
#include "chess/boards/classic/ArrayBoardSupport.h"

namespace talvora {
namespace {

void checkNullMove(Board& board, Board& reference) {
    // White has just been given the chance of exf6 en passant.
    board.setBoardFromFen("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    const std::uint64_t before = board.getHashKey();
    const std::string fenBefore = board.toFen();
    const Board::NullMoveState saved = board.makeNullMove();
    // Passing leaves Black to move with no en-passant capture possible.
    reference.setBoardFromFen("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3");
    EXPECT_EQ(board.getHashKey(), reference.getHashKey());
    EXPECT_EQ(board.getEnPassantFile(), -1);
    board.unmakeNullMove(saved);
    EXPECT_EQ(board.getHashKey(), before);
    EXPECT_EQ(board.toFen(), fenBefore);
}

TEST(NullMove, KeyFollowsSideAndEnPassantOnEveryBoard) {
    {
        test::BitBoardSet a, b;
        checkNullMove(*a.board, *b.board);
    }
    const ConfigFile& config = test::shippedConfig();
    {
        auto a = makeClassicBoardSet(config, false);
        auto b = makeClassicBoardSet(config, false);
        checkNullMove(*a.board, *b.board);
    }
    {
        auto a = makeExtendedBoardSet(config, false);
        auto b = makeExtendedBoardSet(config, false);
        checkNullMove(*a.board, *b.board);
    }
}

}  // namespace
}  // namespace talvora
