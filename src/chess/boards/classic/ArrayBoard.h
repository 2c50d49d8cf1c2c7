#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"

namespace talvora {

class PositionTables;
struct OrderingScores;

// Piece codes of the array boards: 16 + type for White, 32 + type for Black, 0 for empty. The
// colour mask is code & 48, the colour index (code & 48) >> 5, the type code & 15.
namespace arraycode {
inline constexpr int WHITE_MASK = 16;
inline constexpr int BLACK_MASK = 32;
inline constexpr int COLOUR_MASK = 48;
constexpr int maskOf(int colour) {
    return colour == WHITE ? WHITE_MASK : BLACK_MASK;
}
constexpr int colourOf(int code) {
    return (code & COLOUR_MASK) >> 5;
}
constexpr int typeOf(int code) {
    return code & 15;
}
constexpr int make(int colour, int type) {
    return maskOf(colour) + type;
}
}  // namespace arraycode

template <class Layout>
class ArrayMoveGenerator;

// The position logic shared by the two array representations: one byte per square, walked along
// the step tables of the layout. ClassicBoard uses the plain 8x8 layout, ExtendedBoard the
// bordered 16x12 one; everything that differs between them lives in the layout type.
template <class Layout>
class ArrayBoard : public Board {
  public:
    static constexpr int SQUARES = Layout::SQUARES;

    void setEnPassantFile(int file) override;
    void print() override;
    void makeMove(const Move& move) override;
    int pieceCount(int colour) const override;
    int getEnPassantFile() const override {
        return enPassantFile < 0 ? -1 : enPassantFile - Layout::FILE_A_COLUMN;
    }
    bool leavesKingAttacked(const Move& move, bool fullTest) override;
    void copyFrom(const Board& source) override;
    bool isCheckAfter(const Move* move) override;
    char getPieceLetter(int file, int rank) const override;
    bool isSquareAttacked(int square) const override;
    void unmakeMove() override;

    // Recomputes every count, sum and the key from the squares; empty text when they agree with
    // the incrementally kept values, otherwise what disagrees.
    std::string checkInvariants() const;

    // Read access for the evaluator and the tests.
    int pieceAt(int square) const { return squares[square]; }
    int pawnsOnColumn(int colour, int column) const { return pawnsPerFile[colour][column]; }
    // The stored en-passant value: file (classic) or board column (extended), -1 for none.
    int enPassantColumn() const { return enPassantFile; }

  protected:
    ArrayBoard(const PositionTables& tables, const OrderingScores& ordering,
               std::size_t repetitionEntries);

    void placeLetter(int file, int rank, char letter) override;
    void clearSquares() override;

  private:
    friend class ArrayMoveGenerator<Layout>;

    static constexpr int A1 = Layout::square(0, 0), C1 = Layout::square(2, 0),
                         D1 = Layout::square(3, 0), E1 = Layout::square(4, 0),
                         F1 = Layout::square(5, 0), G1 = Layout::square(6, 0),
                         H1 = Layout::square(7, 0), A8 = Layout::square(0, 7),
                         C8 = Layout::square(2, 7), D8 = Layout::square(3, 7),
                         E8 = Layout::square(4, 7), F8 = Layout::square(5, 7),
                         G8 = Layout::square(6, 7), H8 = Layout::square(7, 7);
    static constexpr int UP = Layout::RANK_STEP;

    std::uint64_t keyOf(int code, int square) const {
        return pieceKeys[arraycode::colourOf(code)][arraycode::typeOf(code)][square];
    }
    int pieceSquareValue(int colour, int code, int square) const {
        return squareValues[colour][arraycode::typeOf(code)][square];
    }
    // The castling right that belongs to a corner square, 0 for any other square.
    static int cornerRight(int square) {
        return square == A1   ? WHITE_LONG
               : square == H1 ? WHITE_SHORT
               : square == A8 ? BLACK_LONG
               : square == H8 ? BLACK_SHORT
                              : 0;
    }
    // The right of the captured side that goes with a rook taken on its own corner.
    static int capturedRookRight(int captured, int square) {
        if (arraycode::typeOf(captured) != ROOK) return 0;
        return cornerRight(square) &
               (arraycode::colourOf(captured) == WHITE ? (WHITE_SHORT | WHITE_LONG)
                                                       : (BLACK_SHORT | BLACK_LONG));
    }
    void changeCastlingRights(int rights) {
        hashKey ^= castlingKeys[castlingRights] ^ castlingKeys[rights];
        castlingRights = rights;
    }
    static bool isCastling(int from, int to) {
        return (from == E1 && (to == G1 || to == C1)) || (from == E8 && (to == G8 || to == C8));
    }
    // A pawn of the colour that arrived on the passed square of the en-passant file saved in the
    // move; the captured pawn stood beside the origin.
    static bool isEnPassant(const Move& move, int pawnCode) {
        const int colour = arraycode::colourOf(pawnCode);
        return arraycode::typeOf(pawnCode) == PAWN && move.promotion == 0 &&
               Layout::columnOf(move.to) == move.enPassantFileBefore &&
               Layout::columnOf(move.from) != Layout::columnOf(move.to) &&
               Layout::rankOf(move.to) == (colour == WHITE ? 5 : 2);
    }
    // First piece on the walk from a square along a step: its type when its colour mask is the
    // given one, otherwise 0; 0 as well when the walk leaves the board.
    int firstPieceOnLine(int colourMask, int square, typename Layout::Step step) const {
        while ((square = Layout::next(square, step)) >= 0) {
            const int code = squares[square];
            if (code != 0)
                return (code & arraycode::COLOUR_MASK) == colourMask ? arraycode::typeOf(code) : 0;
        }
        return 0;
    }
    // The step from a king towards a square on one of its lines, and whether that line is a
    // diagonal; false when the square is on none of its lines.
    static bool lineFrom(int king, int square, typename Layout::Step& step, bool& diagonal);
    // Whether a line piece of the attacker stands first on the line from the king through square.
    bool lineAttack(int king, int square, int attackerMask) const;
    bool stepAttacks(int square, int attackerMask, int attackerKing) const;
    void finishMove(bool repetitionTest);
    void testRepetition();
    void lowerPieceCounts(int code, int square);
    void raisePieceCounts(int code, int square);

    // The piece-square values of the position tables (which never change), kings counting 0.
    std::array<std::array<std::array<int, SQUARES>, 8>, 2> squareValues{};
    std::array<std::uint8_t, SQUARES> squares{};
    std::array<std::array<int, Layout::COLUMNS>, 2> pawnsPerFile{};
    std::array<std::int8_t, SQUARES> squareBalance{};
    std::array<std::uint8_t, SQUARES> scratchSquares{};
};

// The move generator of an array board: walks the squares in order a1, b1, ..., h8 and each
// piece's steps in table order.
template <class Layout>
class ArrayMoveGenerator : public MoveGenerator {
  public:
    void generateMoves(MoveList& moves, bool capturesOnly, bool skipLegalityTest,
                       bool useExchangeScores) override;
    Board& getBoard() override { return board; }

    // What the side to move wins by capturing first on the square and exchanging there, in
    // exchange units; never negative.
    int staticExchange(int square);

  protected:
    explicit ArrayMoveGenerator(ArrayBoard<Layout>& arrayBoard) : board(arrayBoard) {}

  private:
    void addMove(int from, int to, int captured, int promotion);
    void addPromotions(int from, int to, int captured, int colour);
    void addSteps(int square, const typename Layout::Step (&steps)[8]);
    template <int N>
    void addLines(int square, const typename Layout::Step (&directions)[N]);
    void addPawnMoves(int square);
    void addCastling(int king);
    bool kingAttacked(int kingSquare);

    ArrayBoard<Layout>& board;
    MoveList* list = nullptr;
    bool capturesOnly = false;
    bool skipLegalityTest = false;
    bool useExchangeScores = false;
    int ownMask = 0;
    int enemyMask = 0;
    // Attack test on the king's square, computed at most once per castling block.
    bool kingAttackValid = false;
    bool kingAttackValue = false;
};

}  // namespace talvora
