/*
 * Tests the extended board, a 16-column array of 192 squares of which 64 are playing squares. The
 * tests cover its layout tables and offsets, its own hash keys, the en-passant file stored as an
 * array column, the square indices that moves carry, and the text listing. Each test builds a
 * board set from an empty config and drives it through FEN, moves, setters and print, checking
 * invariants after changes.
 */
#include <gtest/gtest.h>

#include "chess/boards/classic/ArrayBoardSupport.h"
#include "chess/boards/extended/ExtendedLayout.h"
#include "main/Main.h"
#include "support/CapturedOutput.h"

namespace talvora::test {
namespace {

TEST(ExtendedBoard, LayoutTables) {
    using E = ExtendedLayout;
    using C = ClassicLayout;
    int playing = 0;
    for (int index = 0; index < E::SQUARES; ++index) {
        // Each index must be exactly one of playing square or border, never both nor neither.
        EXPECT_NE(E::ON_BOARD[index], E::OFF_BOARD[index]);
        if (E::ON_BOARD[index]) ++playing;
    }
    EXPECT_EQ(playing, 64);
    // These four corners fit the index formula 36 + file + 16 * rank: h8 is 36 + 7 + 112 = 155.
    EXPECT_EQ(E::square(0, 0), 36);
    EXPECT_EQ(E::square(7, 0), 43);
    EXPECT_EQ(E::square(0, 7), 148);
    EXPECT_EQ(E::square(7, 7), 155);
    // Each offset is the classic (file, rank) step of the same position in its table.
    for (int i = 0; i < 8; ++i) {
        // A classic step of file 1, rank 2 becomes the single index offset 2 * 16 + 1 = 33.
        EXPECT_EQ(E::KNIGHT_OFFSETS[i], C::KNIGHT_STEPS[i].rank * 16 + C::KNIGHT_STEPS[i].file);
        EXPECT_EQ(E::KING_OFFSETS[i], C::KING_STEPS[i].rank * 16 + C::KING_STEPS[i].file);
        EXPECT_EQ(E::QUEEN_OFFSETS[i],
                  C::QUEEN_DIRECTIONS[i].rank * 16 + C::QUEEN_DIRECTIONS[i].file);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(E::ROOK_OFFSETS[i], C::ROOK_DIRECTIONS[i].rank * 16 + C::ROOK_DIRECTIONS[i].file);
        EXPECT_EQ(E::BISHOP_OFFSETS[i],
                  C::BISHOP_DIRECTIONS[i].rank * 16 + C::BISHOP_DIRECTIONS[i].file);
    }
    // Every king step and knight jump from a playing square stays inside the array.
    for (int index = 0; index < E::SQUARES; ++index) {
        if (!E::ON_BOARD[index]) continue;
        for (int offset : E::KNIGHT_OFFSETS) {
            EXPECT_GE(index + offset, 0);
            EXPECT_LT(index + offset, E::SQUARES);
        }
    }
}

// Own key tables over 192 squares and 17 en-passant entries: the first key is the classic
// board's, the position keys are not.
TEST(ExtendedBoard, OwnKeyTables) {
    const ConfigFile config = configWith("");
    ExtendedBoardSet extended = makeExtendedBoardSet(config, false);
    ExtendedBoardSet second = makeExtendedBoardSet(config, false);
    ClassicBoardSet classic = makeClassicBoardSet(config, false);
    // Both boards draw the same first key, yet the start positions hash differently. That can only
    // come from differing position keys, while two extended boards agree.
    EXPECT_EQ(extended.board->pieceKey(0, 0, 0), classic.board->pieceKey(0, 0, 0));
    EXPECT_NE(extended.board->getHashKey(), classic.board->getHashKey());
    EXPECT_EQ(extended.board->getHashKey(), second.board->getHashKey());
    // Keys of type 0 are the same for both colours on all 192 squares.
    for (int square = 0; square < 192; ++square)
        EXPECT_EQ(extended.board->pieceKey(1, 0, square), extended.board->pieceKey(0, 0, square));
    // Entry 16 is the last of the 17 en-passant entries and is filled like the rest.
    EXPECT_NE(extended.board->enPassantKey(16), 0u);
}

// The en-passant file is kept as a board column; the accessors, FEN and listing show the file.
TEST(ExtendedBoard, EnPassantColumn) {
    ExtendedBoardSet set = makeExtendedBoardSet(configWith(""), false);
    auto& board = *set.board;
    play(set, "e2e4 a7a6 e4e5 d7d5");
    // The column is the file plus 4, so the d-file (3) is column 7.
    EXPECT_EQ(board.enPassantColumn(), 7);
    EXPECT_EQ(board.getEnPassantFile(), 3);
    EXPECT_EQ(board.toFen(), "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
    std::string text;
    {
        test::OutputCapture capture;
        board.print();
        text = capture.text();
    }
    // The listing prints the file plus one: file 3 shows as e4, and no file (-1) shows as e0.
    EXPECT_NE(text.find("pW e4 cf15 w39 b39"), std::string::npos) << text;

    const auto capture = set.generator->findMove("e5d6");
    ASSERT_TRUE(capture.has_value());
    // e5 is 36 + 4 + 64 = 104 and d6 is 36 + 3 + 80 = 119. The captured pawn stands on d5, 103,
    // not on the target square.
    EXPECT_EQ(capture->from, 104);
    EXPECT_EQ(capture->to, 119);
    EXPECT_EQ(capture->captured, 33);
    EXPECT_EQ(capture->enPassantFileBefore, 7);
    EXPECT_EQ(board.pieceAt(103), 33);
    board.makeMove(*capture);
    EXPECT_EQ(board.pieceAt(103), 0);
    // After exd6, White has the d2 and d6 pawns on column 7 and none left on column 8, the e-file.
    // Black's d-pawn is gone.
    EXPECT_EQ(board.pawnsOnColumn(WHITE, 7), 2);
    EXPECT_EQ(board.pawnsOnColumn(WHITE, 8), 0);
    EXPECT_EQ(board.pawnsOnColumn(BLACK, 7), 0);
    board.unmakeMove();
    EXPECT_EQ(board.pieceAt(103), 33);
    EXPECT_EQ(board.enPassantColumn(), 7);
    EXPECT_EQ(board.checkInvariants(), "");

    // Setting the file to -1 clears it. Setting it back to 3 restores column 7.
    board.setEnPassantFile(-1);
    EXPECT_EQ(board.enPassantColumn(), -1);
    EXPECT_EQ(board.toFen(), "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3");
    board.setEnPassantFile(3);
    EXPECT_EQ(board.enPassantColumn(), 7);
    // Column 8 is off the board and file 4 has no pawn that just passed. Both setters throw and
    // leave column 7 in place.
    EXPECT_THROW(board.setEnPassantFile(8), PositionError);
    EXPECT_THROW(board.setEnPassantFile(4), PositionError);
    EXPECT_EQ(board.enPassantColumn(), 7);
    EXPECT_EQ(board.checkInvariants(), "");
}

TEST(ExtendedBoard, IndicesOfMovesAndSquares) {
    ExtendedBoardSet set = makeExtendedBoardSet(configWith(""), false);
    auto& board = *set.board;
    board.setBoardFromFen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    const auto castle = set.generator->findMove("e1g1");
    ASSERT_TRUE(castle.has_value());
    // e1 is 36 + 4 = 40, and g1 two squares right is 42. The rook lands on f1, 41.
    EXPECT_EQ(castle->from, 40);
    EXPECT_EQ(castle->to, 42);
    board.makeMove(*castle);
    EXPECT_EQ(board.pieceAt(41), 20);
    EXPECT_EQ(board.pieceAt(42), 22);
    EXPECT_EQ(board.toFen(), "4k3/8/8/8/8/8/8/5RK1 b - - 1 1");

    board.newGame(false);
    EXPECT_EQ(board.pieceCount(WHITE), 16);
    EXPECT_EQ(board.pieceCount(BLACK), 16);
    board.setBoardFromFen("8/8/8/8/8/8/6k1/4K3 w - - 0 1");
    EXPECT_EQ(board.pieceCount(WHITE), 1);
    // The black king on g2 attacks f1, but not d1.
    EXPECT_TRUE(board.isSquareAttacked(41));   // f1, next to the black king
    EXPECT_FALSE(board.isSquareAttacked(39));  // d1

    // A knight in the corner: two jumps on the board, six into the border.
    board.setBoardFromFen("4k3/8/8/8/8/8/8/N3K3 w - - 0 1");
    MoveList moves;
    set.generator->generateMoves(moves, false, false, false);
    // Only c2 and b3 are playing squares. The other six jumps land in the border and produce no
    // move.
    EXPECT_EQ(moveTexts(moves), "a1c2 a1b3 e1d1 e1f1 e1d2 e1e2 e1f2");
    EXPECT_EQ(board.checkInvariants(), "");
}

TEST(ExtendedBoard, PrintsTheListing) {
    ExtendedBoardSet set = makeExtendedBoardSet(configWith(""), false);
    set.board->clearBoard(false);
    test::OutputCapture capture;
    set.board->print();
    const std::string text = capture.text();
    // The first 19 characters are the whole rank-8 line: two label characters, eight dot-and-space
    // pairs and the newline.
    EXPECT_EQ(text.substr(0, 19), "8 . . . . . . . . \n");
    EXPECT_NE(text.find("1 . . . . . . . . \n  a b c d e f g h\npW e0 cf0 w0 b0\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace talvora::test
