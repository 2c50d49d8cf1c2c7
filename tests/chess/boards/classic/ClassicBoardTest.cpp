/*
 * Checks that the 8x8 array board keeps Zobrist-style keys identical to the bitboard's, that its
 * step tables come in the expected order and stop at the board edge, and that it prints the shared
 * listing format.
 */
#include <gtest/gtest.h>

#include "chess/ChessFixture.h"
#include "chess/boards/classic/ArrayBoardSupport.h"
#include "main/Main.h"
#include "support/CapturedOutput.h"

namespace talvora::test {
namespace {

// ClassicBoard draws the same key tables as BitBoard and follows the same key rule.
TEST(ClassicBoard, KeysAreThoseOfTheBitBoard) {
    const ConfigFile config = configWith("");
    ClassicBoardSet classic = makeClassicBoardSet(config, false);
    BitBoardSet bit(config);
    // Both colours, seven type indices and all 64 squares; ASSERT stops at the first differing key
    // instead of reporting thousands.
    for (int colour = 0; colour < 2; ++colour)
        for (int type = 0; type < 7; ++type)
            for (int square = 0; square < 64; ++square)
                ASSERT_EQ(classic.board->pieceKey(colour, type, square),
                          bit.board->pieceKey(colour, type, square));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(classic.board->enPassantKey(i), bit.board->enPassantKey(i));
    EXPECT_EQ(classic.board->getHashKey(), bit.board->getHashKey());
    // The game includes an en passant capture (e5d6) and castling (e1g1), so both special key
    // updates are compared.
    const char* game = "e2e4 a7a6 e4e5 d7d5 e5d6 e7d6 g1f3 b8c6 f1c4 c8g4 e1g1 d8d7";
    play(classic, game);
    bit.play(game);
    EXPECT_EQ(classic.board->getHashKey(), bit.board->getHashKey());
    EXPECT_EQ(classic.board->toFen(), bit.board->toFen());
}

TEST(ClassicBoard, StepTablesInTheirOrder) {
    using L = ClassicLayout;
    // The king's neighbours come in increasing square order.
    for (int i = 1; i < 8; ++i) {
        // rank * 8 + file is the square index, so increasing values mean a1..h8 order.
        const int previous = L::KING_STEPS[i - 1].rank * 8 + L::KING_STEPS[i - 1].file;
        EXPECT_LT(previous, L::KING_STEPS[i].rank * 8 + L::KING_STEPS[i].file);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(L::QUEEN_DIRECTIONS[i].file, L::ROOK_DIRECTIONS[i].file);
        EXPECT_EQ(L::QUEEN_DIRECTIONS[i + 4].rank, L::BISHOP_DIRECTIONS[i].rank);
    }
    // next returns -1 when a step leaves the board: a1 one file left, h1 one file right, e8 (60)
    // one rank up.
    EXPECT_EQ(L::next(0, {-1, 0}), -1);
    EXPECT_EQ(L::next(7, {1, 0}), -1);
    EXPECT_EQ(L::next(60, {0, 1}), -1);
    // d4 is 27 (rank 3, file 3); the step {2, 1} gives file 5, rank 4, so 4 * 8 + 5 = 37, f5.
    EXPECT_EQ(L::next(27, {2, 1}), 37);
}

TEST(ClassicBoard, PrintsTheListing) {
    ClassicBoardSet set = makeClassicBoardSet(configWith(""), false);
    // The empty board and then the start position are printed into one capture, so both listings
    // are searched in a single text.
    set.board->clearBoard(false);
    test::OutputCapture capture;
    set.board->print();
    set.board->newGame(false);
    set.board->print();
    const std::string text = capture.text();
    EXPECT_NE(text.find("8 . . . . . . . . \n"), std::string::npos) << text;
    EXPECT_NE(text.find("  a b c d e f g h\npW e0 cf0 w0 b0\n50m0 3r0 h0\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("8 r n b q k b n r \n"), std::string::npos) << text;
    EXPECT_NE(text.find("pW e0 cf15 w39 b39"), std::string::npos) << text;
    // Neither printout may report an internal error.
    EXPECT_EQ(text.find("Internal Error"), std::string::npos);
}

}  // namespace
}  // namespace talvora::test
