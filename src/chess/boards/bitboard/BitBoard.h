#pragma once

#include <array>
#include <cstdint>

#include "chess/boards/bitboard/BitBoardTables.h"
#include "chess/model/Board.h"
#include "chess/model/MoveList.h"

namespace talvora {

class BitBoardMoveGenerator;
class PositionTables;

// The position as 64-bit square sets (one per piece code, one per colour, one for all pieces)
// beside a square array of piece codes (type + 8 x colour). Everything is updated incrementally
// by making and taking back moves; nothing is copied during a search.
class BitBoard final : public Board {
  public:
    using Bits = bitboard::Bits;
    static constexpr int WHITE_PIECES = 7;
    static constexpr int BLACK_PIECES = 15;
    static constexpr int ALL_PIECES = 0;

    static constexpr int code(int colour, int type) { return type + 8 * colour; }
    static constexpr int typeOf(int code) { return code & 7; }
    static constexpr int colourOf(int code) { return (code & 8) >> 3; }

    // The piece-square values come from the tables; ends with a new game (`log` writes the
    // "newgame" lines, set for the game board only).
    BitBoard(const PositionTables& tables, const OrderingScores& ordering,
             std::size_t repetitionEntries, bool log);

    void setEnPassantFile(int file) override;
    void print() override;
    void makeMove(const Move& move) override;
    int pieceCount(int colour) const override;
    int getEnPassantFile() const override { return enPassantFile; }
    // Defined here so that callers holding a BitBoard get it inlined.
    bool leavesKingAttacked(const Move& move, bool fullTest) override {
        using namespace bitboard;
        // The mover is now `opponent`; its king is tested against the side to move.
        const int king = kingSquare[opponent];
        // King moves and castling, and en passant (the taken pawn's square opens lines too), get
        // the complete test; otherwise only a line from the king through the vacated origin can
        // open.
        if (fullTest || king == move.to ||
            (move.enPassantFileBefore >= 0 && isEnPassant(move, squares[move.to])))
            return attackedBy(king, sideToMove, pieceSets[0]);
        const int direction = TABLES.lineDirection[king][move.from];
        const int base = 8 * sideToMove;
        const Bits sliders =
            pieceSets[base + (direction <= DOWN ? ROOK : BISHOP)] | pieceSets[base + QUEEN];
        if (!(TABLES.rays[direction][king] & sliders)) return false;  // also when NO_LINE
        return (sliders & bit(firstOccupied(direction, king, pieceSets[0]))) != 0;
    }
    void copyFrom(const Board& source) override;
    bool isCheckAfter(const Move* move) override;
    // Whether a quiet move (no capture, no promotion) of the side to move would give check,
    // found without making it; castling counts as giving check.
    bool quietMoveGivesCheck(const Move& move) const;
    char getPieceLetter(int file, int rank) const override;
    bool isSquareAttacked(int square) const override;
    void unmakeMove() override;

    // Read access for the generator, the evaluator and tests.
    Bits pieces(int code) const { return pieceSets[code]; }
    Bits colourPieces(int colour) const { return pieceSets[colour == WHITE ? 7 : 15]; }
    Bits occupied() const { return pieceSets[0]; }
    int pieceAt(int square) const { return squares[square]; }
    int pawnsOnFile(int colour, int file) const { return pawnsPerFile[colour][file]; }
    // Is the square attacked by pieces of the colour, given the occupied set?
    bool attackedBy(int square, int attacker, Bits occupiedSet) const;

    // The position key after the move, as far as it can be told without making it: exact for
    // ordinary moves and captures, close for the rare kinds (where only a cache hint uses it).
    std::uint64_t keyAfter(const Move& move) const {
        const int p = squares[move.from];
        std::uint64_t key = hashKey ^ sideKeys[0] ^ sideKeys[1] ^ keyChange[p][move.from] ^
                            keyChange[p][move.to] ^ enPassantKeys[enPassantFile + 1] ^
                            enPassantKeys[0];
        if (squares[move.to] != 0) key ^= keyChange[squares[move.to]][move.to];
        return key;
    }

    // Of a list of pseudo-legal moves generated for this position, the number that are legal and
    // after which the board detects no draw: what making, testing and taking back each of them
    // would count, mostly found without making them (pins, material and counters tell).
    int countLeafMoves(const MoveList& moves, bool inCheck);

    // Recomputes the key from scratch (tests compare it with the incremental one).
    std::uint64_t computeKey() const;
    // Checks every invariant between squares, sets and counters; returns a description of the
    // first broken one, empty when all hold.
    std::string checkInvariants() const;

  protected:
    void placeLetter(int file, int rank, char letter) override;
    void clearSquares() override;

  private:
    friend class BitBoardMoveGenerator;

    void placePiece(int square, int code) {
        const Bits b = bitboard::bit(square);
        squares[square] = code;
        pieceSets[code] |= b;
        pieceSets[0] |= b;
        pieceSets[(code & 8) | 7] |= b;
    }
    void removePiece(int square) {
        const Bits b = bitboard::bit(square);
        const int code = squares[square];
        pieceSets[code] &= ~b;
        pieceSets[0] &= ~b;
        pieceSets[(code & 8) | 7] &= ~b;
        squares[square] = 0;
    }
    void replacePiece(int square, int code) {
        const Bits b = bitboard::bit(square);
        const int old = squares[square];
        pieceSets[old] &= ~b;
        pieceSets[(old & 8) | 7] &= ~b;
        squares[square] = code;
        pieceSets[code] |= b;
        pieceSets[(code & 8) | 7] |= b;
    }
    int pieceSquareValue(int code, int square) const { return squareValues[code][square]; }
    std::uint64_t keyOf(int code, int square) const { return codeKeys[code][square]; }
    bool isEnPassant(const Move& move, int movedCode) const {
        return (movedCode & 7) == PAWN && ((move.from ^ move.to) & 7) != 0 &&
               move.enPassantFileBefore == (move.to & 7) &&
               (move.to >> 3) == ((movedCode & 8) ? 2 : 5);
    }
    void removeRights(int rights, std::uint64_t& key) {
        const int updated = castlingRights & ~rights;
        key ^= castlingKeys[castlingRights] ^ castlingKeys[updated];
        castlingRights = updated;
    }
    // The rare kinds of moves stay out of line, so that the common path keeps its registers.
    [[gnu::noinline]] void makePromotion(const Move& move, std::uint64_t& key);
    [[gnu::noinline]] void makeEnPassant(const Move& move, std::uint64_t& key);
    [[gnu::noinline]] void makeCastling(const Move& move, std::uint64_t& key);
    void detectRepetition();
    // Pieces of the side to move pinned against its king.
    Bits pinnedPieces() const;
    // Would the board declare insufficient material after this capture or promotion?
    bool drawsByMaterial(const Move& move) const;
    void adjustKingSquareAfterRemoval(int colour);

    std::array<Bits, 16> pieceSets{};
    // Piece codes are kept as int, not as bytes: byte stores may alias every other field, which
    // would force the compiler to reload the whole position after each write.
    std::array<std::int32_t, 64> squares{};
    std::array<std::array<int, 8>, 2> pawnsPerFile{};
    std::array<std::int32_t, 64> scratchSquares{};
    // Piece-square values and keys by piece code (code 0: empty square; kings value 0).
    std::array<std::array<int, 64>, 16> squareValues{};
    std::array<std::array<std::uint64_t, 64>, 16> codeKeys{};
    // Key change when the piece of a code appears on or leaves an otherwise empty square.
    std::array<std::array<std::uint64_t, 64>, 16> keyChange{};
};

}  // namespace talvora
