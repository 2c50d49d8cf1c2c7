// Standard algebraic notation to coordinate text on a real bit board.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "chess/ChessFixture.h"
#include "game/GameLogic.h"

namespace talvora::test {
namespace {

// A position, the notation to read in it, and the coordinate text expected, or nothing when the
// notation names no legal move there.
struct SanCase {
    const char* fen;
    const char* san;
    std::optional<std::string> expected;
};

TEST(SanNotation, ConvertsToCoordinates) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* capture = "rnbqkbnr/ppp1pppp/8/3p4/2P1P3/8/PP1P1PPP/RNBQKBNR w KQkq - 0 1";
    const char* knights = "r3k2r/pp1n1ppp/5n2/1N6/8/8/PPP2PPP/R1B1K2R b KQkq - 0 1";
    const char* rooks = "4k3/8/8/8/8/8/4K3/R3R3 w - - 0 1";
    const char* queens = "4k3/8/8/8/7Q/8/4K3/1Q5Q w - - 0 1";
    const char* promotion = "3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const char* castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    // Notation that parses but fits no legal move, such as rank 9 or a queen that is not on a1,
    // gives nothing rather than an exception; check and mate signs are read past, and '=' may be
    // left out.
    const SanCase cases[] = {
        {start, "e4", "e2e4"},
        {start, "Nf3", "g1f3"},
        {start, "Nf3+", "g1f3"},
        {start, "e5", std::nullopt},
        {start, "Qxf7#", std::nullopt},
        {capture, "exd5", "e4d5"},
        {capture, "cxd5", "c4d5"},
        {knights, "Nbd7", std::nullopt},
        {knights, "Nfd5", "f6d5"},
        {knights, "Nbd5", std::nullopt},
        {rooks, "R1a2", "a1a2"},
        {rooks, "Rad1", "a1d1"},
        {rooks, "Red1", "e1d1"},
        {rooks, "R9d1", std::nullopt},
        {queens, "Qh4e1", "h4e1"},
        {queens, "Qh1e1", "h1e1"},
        {queens, "Qbe1", "b1e1"},
        {queens, "Qa1e1", std::nullopt},
        {promotion, "e8=Q+", "e7e8q"},
        {promotion, "e8Q", "e7e8q"},
        {promotion, "e8=N", "e7e8n"},
        {promotion, "exd8=R", "e7d8r"},
        {castling, "O-O", "e1g1"},
        {castling, "O-O-O", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", "e8g8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O+", "e8c8"},
    };
    // One board serves every case; loading each FEN replaces the previous position.
    BitBoardSet set;
    for (const SanCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.san);
        set.board->setBoardFromFen(c.fen);
        // With play false the move is only looked up, which the empty history checked below
        // confirms.
        EXPECT_EQ(GameLogic::sanToCoordinate(*set.board, *set.generator, c.san, false), c.expected);
        EXPECT_EQ(set.board->historySize(), 0);
    }
}

TEST(SanNotation, PlayMakesTheMove) {
    BitBoardSet set;
    // With play true each move is made, so the next notation is read in the position it leaves.
    for (const char* san : {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O"})
        ASSERT_TRUE(GameLogic::sanToCoordinate(*set.board, *set.generator, san, true).has_value())
            << san;
    // After a6 the half-move clock is 0; Ba4, Nf6 and O-O make it 3, and Black is to move in move
    // 5.
    EXPECT_EQ(set.board->toFen(),
              "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 3 5");
}

TEST(SanNotation, FailuresAreExceptions) {
    BitBoardSet set;
    // Text that names no square to move to throws instead of giving nothing.
    EXPECT_THROW(GameLogic::sanToCoordinate(*set.board, *set.generator, "", false),
                 std::invalid_argument);
    EXPECT_THROW(GameLogic::sanToCoordinate(*set.board, *set.generator, "N", false),
                 std::invalid_argument);
    EXPECT_THROW(GameLogic::sanToCoordinate(*set.board, *set.generator, "+", false),
                 std::invalid_argument);
    // Castling is not checked without play, and fails with play when it is not legal.
    EXPECT_EQ(GameLogic::sanToCoordinate(*set.board, *set.generator, "O-O", false), "e1g1");
    EXPECT_THROW(GameLogic::sanToCoordinate(*set.board, *set.generator, "O-O", true),
                 std::invalid_argument);
    // The refused castling leaves no move in the history.
    EXPECT_EQ(set.board->historySize(), 0);
}

}  // namespace
}  // namespace talvora::test
