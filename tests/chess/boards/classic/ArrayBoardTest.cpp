#include <gtest/gtest.h>

#include "chess/ChessFixture.h"
#include "chess/boards/classic/ArrayBoardSupport.h"
#include "chess/model/Perft.h"

namespace talvora::test {
namespace {

template <class Family>
class ArrayBoardTest : public ::testing::Test {
  protected:
    typename Family::Set set = Family::make(configWith(""));
    MoveList moves;

    std::string generate(const std::string& fen, bool capturesOnly = false) {
        set.board->setBoardFromFen(fen);
        set.generator->generateMoves(moves, capturesOnly, false, false);
        return moveTexts(moves);
    }
};
TYPED_TEST_SUITE(ArrayBoardTest, ArrayFamilies, FamilyNames);

TYPED_TEST(ArrayBoardTest, InitialPositionOrder) {
    this->set.board->newGame(false);
    this->set.generator->generateMoves(this->moves, false, false, false);
    EXPECT_EQ(moveTexts(this->moves),
              "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 "
              "g2g3 g2g4 h2h3 h2h4");
    this->set.generator->generateMoves(this->moves, true, false, false);
    EXPECT_TRUE(this->moves.empty());
}

// Castling both ways, en passant, promotions by a step and by captures on both sides, for either
// colour: squares in order a1..h8, each piece's steps in table order.
TYPED_TEST(ArrayBoardTest, OrderWithEveryKindOfMove) {
    struct Case {
        const char* fen;
        bool capturesOnly;
        const char* expected;
    };
    const Case cases[] = {
        {"r1n1k3/1P6/8/3pP3/8/8/8/R3K2R w KQ d6 0 1", false,
         "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 "
         "e1d1 e1f1 e1d2 e1e2 e1f2 e1g1 e1c1 "
         "h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 "
         "e5e6 e5d6 "
         "b7b8q b7b8n b7b8r b7b8b b7a8q b7a8n b7a8r b7a8b b7c8q b7c8n b7c8r b7c8b"},
        {"r1n1k3/1P6/8/3pP3/8/8/8/R3K2R w KQ d6 0 1", true,
         "a1a8 e5d6 b7b8q b7b8n b7b8r b7b8b b7a8q b7a8n b7a8r b7a8b b7c8q b7c8n b7c8r b7c8b"},
        {"r3k2r/8/8/8/3Pp3/8/1p6/R1N1K3 b kq d3 0 1", false,
         "b2b1q b2b1n b2b1r b2b1b b2a1q b2a1n b2a1r b2a1b b2c1q b2c1n b2c1r b2c1b "
         "e4e3 e4d3 "
         "a8b8 a8c8 a8d8 a8a7 a8a6 a8a5 a8a4 a8a3 a8a2 a8a1 "
         "e8d7 e8e7 e8f7 e8d8 e8f8 e8g8 e8c8 "
         "h8g8 h8f8 h8h7 h8h6 h8h5 h8h4 h8h3 h8h2 h8h1"},
        {"r3k2r/8/8/8/3Pp3/8/1p6/R1N1K3 b kq d3 0 1", true,
         "b2b1q b2b1n b2b1r b2b1b b2a1q b2a1n b2a1r b2a1b b2c1q b2c1n b2c1r b2c1b e4d3 a8a1"},
        // Rook walks: left, right, down, up; an enemy piece ends the walk with a capture.
        {"4k3/8/3p4/8/3R4/8/8/4K3 w - - 0 1", false,
         "e1d1 e1f1 e1d2 e1e2 e1f2 d4c4 d4b4 d4a4 d4e4 d4f4 d4g4 d4h4 d4d3 d4d2 d4d1 d4d5 d4d6"},
        // Knight jumps in table order.
        {"4k3/8/8/8/3N4/8/8/K7 w - - 0 1", false,
         "a1b1 a1a2 a1b2 d4f3 d4f5 d4b3 d4b5 d4c6 d4e6 d4c2 d4e2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(this->generate(c.fen, c.capturesOnly), c.expected) << c.fen;
}

// Castling is not offered out of check, through an attacked square, or without the rook (a
// position the readers refuse, but the board editors can make).
TYPED_TEST(ArrayBoardTest, CastlingConditions) {
    struct Case {
        const char* fen;
        bool shortCastle;
        bool longCastle;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},
        {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", false, false},  // in check
        {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", false, true},   // f1 attacked
        {"4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", true, false},   // d1 attacked
        {"4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", true, true},    // only b1 attacked
        {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", true, false},      // no rook on a1
        {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", false, true},    // g1 occupied
    };
    for (const Case& c : cases) {
        setUncheckedPosition(*this->set.board, c.fen);
        this->set.generator->generateMoves(this->moves, false, false, false);
        const std::vector<std::string> moves = sortedTexts(this->moves);
        auto has = [&moves](const char* text) {
            return std::find(moves.begin(), moves.end(), text) != moves.end();
        };
        EXPECT_EQ(has("e1g1"), c.shortCastle) << c.fen;
        EXPECT_EQ(has("e1c1"), c.longCastle) << c.fen;
    }
    // Castling into an attacked square is only a pseudo-legal move.
    this->set.board->setBoardFromFen("4k3/8/8/8/8/8/6r1/R3K2R w KQ - 0 1");
    this->set.generator->generateMoves(this->moves, false, true, false);
    EXPECT_NE(moveTexts(this->moves).find("e1g1"), std::string::npos);
    this->set.generator->generateMoves(this->moves, false, false, false);
    EXPECT_EQ(moveTexts(this->moves).find("e1g1"), std::string::npos);
}

// En passant can expose the king along a line that does not pass through the origin square
// (white king b3, black bishop f7, the captured pawn on d5 shields the king): the capture is
// illegal and is neither generated nor counted.
TYPED_TEST(ArrayBoardTest, EnPassantThatOpensALineToTheKingIsIllegal) {
    auto& board = *this->set.board;
    board.setBoardFromFen("7k/2p2b2/8/1P6/8/8/8/K7 b - - 0 1");
    play(this->set, "c7c5");
    EXPECT_EQ(board.toFen(), "7k/5b2/8/1Pp5/8/8/8/K7 w - c6 0 2");
    board.setBoardFromFen("7k/5b2/8/2Pp4/8/1K6/8/8 w - d6 0 1");
    EXPECT_EQ(this->generate(board.toFen()), "b3a2 b3b2 b3c2 b3a3 b3c3 b3a4 b3b4 c5c6");
    // The search's way: the pseudo-legal capture, made, then the partial test.
    this->set.generator->generateMoves(this->moves, false, true, false);
    int seen = 0;
    for (const Move& move : this->moves) {
        if (move.toString() != "c5d6") continue;
        ++seen;
        board.makeMove(move);
        EXPECT_TRUE(board.leavesKingAttacked(move, false));
        board.unmakeMove();
    }
    EXPECT_EQ(seen, 1);
    Perft perft(board, *this->set.generator);
    EXPECT_EQ(perft.leaves(1), 8u);
}

// A rook captured on its corner takes its castling right with it, by a plain capture and by a
// capturing promotion; the right is back after taking the capture back.
TYPED_TEST(ArrayBoardTest, RookCapturedOnItsCornerLosesItsRight) {
    auto& board = *this->set.board;
    struct Case {
        const char* fen;
        const char* moves;
        const char* fenAfter;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1"},
        {"r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1", "b7a8q", "Q3k2r/8/8/8/8/8/8/R3K2R b KQk - 0 1"},
        {"r3k2r/8/8/8/8/8/6p1/R3K2R b KQkq - 0 1", "g2h1n", "r3k2r/8/8/8/8/8/8/R3K2n w Qkq - 0 2"},
    };
    for (const Case& c : cases) {
        board.setBoardFromFen(c.fen);
        const std::uint64_t key = board.getHashKey();
        play(this->set, c.moves);
        EXPECT_EQ(board.toFen(), c.fenAfter);
        EXPECT_EQ(board.checkInvariants(), "");
        board.unmakeMove();
        EXPECT_EQ(board.toFen(), c.fen);
        EXPECT_EQ(board.getHashKey(), key);
    }
    // Black's rook reaching h8 again cannot castle after the original one was taken there.
    board.setBoardFromFen("4k2r/8/8/8/8/8/8/4K2R w Kk - 0 1");
    play(this->set, "h1h8 e8d7 h8h7 d7e8 h7h1");
    EXPECT_EQ(board.getCastlingRights(), 0);
}

// Positions without a king, taking back with an empty history, malformed FEN and boards of
// another structure are refused with exceptions and leave the board usable.
TYPED_TEST(ArrayBoardTest, RefusesWhatItCannotHandle) {
    auto& board = *this->set.board;
    board.newGame(false);
    const std::string start = board.toFen();
    EXPECT_THROW(board.unmakeMove(), PositionError);
    for (const char* fen : {"8/8/8/8/8/8/8/4K3 w - - 0 1", "rnbqkbnr/ppppppppp/8/8/8/8/8/4K3 w - -",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
                            "4k3/8/8/8/8/8/8/4K3 w - - x 1", "k7/8/8/8/8/8/8/9K w - - 0 1"}) {
        EXPECT_THROW(board.setBoardFromFen(fen), PositionError) << fen;
        EXPECT_EQ(board.toFen(), start) << fen;
        EXPECT_EQ(board.checkInvariants(), "");
    }
    EXPECT_THROW(board.setField(8, 0, 'P', false), PositionError);
    EXPECT_THROW(board.setField(0, -1, 'P', false), PositionError);
    EXPECT_EQ(board.checkInvariants(), "");

    board.setField(4, 7, '.', false);  // the black king is gone
    EXPECT_EQ(board.getKingSquare(BLACK), -1);
    EXPECT_EQ(board.checkInvariants(), "");
    EXPECT_THROW(this->set.generator->generateMoves(this->moves, false, false, false),
                 PositionError);
    EXPECT_THROW(this->set.generator->findMove("e2e4"), PositionError);
    board.switchSide();
    EXPECT_THROW(board.isInCheck(), PositionError);
    board.switchSide();
    board.setField(4, 7, 'k', false);
    EXPECT_NO_THROW(this->set.generator->generateMoves(this->moves, false, false, false));
    EXPECT_EQ(this->moves.size(), 20);

    BitBoardSet other(configWith(""));
    EXPECT_THROW(board.copyFrom(*other.board), PositionError);
    EXPECT_EQ(board.checkInvariants(), "");
}

// A worker board copied from the game board holds the same position, key and history, and goes
// on from there on its own.
TYPED_TEST(ArrayBoardTest, CopyFromTheGameBoard) {
    auto copy = TypeParam::make(configWith(""));
    play(this->set, "e2e4 c7c5 g1f3 d7d6 f1b5 c8d7 e1g1");
    copy.board->copyFrom(*this->set.board);
    EXPECT_EQ(copy.board->toFen().substr(0, 60), this->set.board->toFen().substr(0, 60));
    EXPECT_EQ(copy.board->getHashKey(), this->set.board->getHashKey());
    EXPECT_EQ(copy.board->historySize(), 7);
    EXPECT_TRUE(copy.board->isWhiteCastled());
    EXPECT_EQ(copy.board->checkInvariants(), "");
    MoveList copied;
    copy.generator->generateMoves(copied, false, false, false);
    this->set.generator->generateMoves(this->moves, false, false, false);
    EXPECT_EQ(moveTexts(copied), moveTexts(this->moves));
    play(copy, "d7b5");
    copy.board->unmakeMove();
    copy.board->unmakeMove();
    EXPECT_EQ(copy.board->checkInvariants(), "");
    EXPECT_FALSE(copy.board->isWhiteCastled());
    EXPECT_EQ(this->set.board->historySize(), 7);
}

}  // namespace
}  // namespace talvora::test
