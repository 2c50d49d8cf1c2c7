#pragma once

#include <cstdint>
#include <string>

#include "chess/model/Pieces.h"

namespace talvora {

// How a move's squares are numbered: the 8x8 index (BitBoard, ClassicBoard) or the extended
// 16x12 index with a border (ExtendedBoard). Piece codes of all representations keep the type in
// their low three bits, so only the squares need the layout.
enum class SquareLayout : std::uint8_t { EIGHT_BY_EIGHT = 0, EXTENDED = 1 };

// One move together with the state of the position it was generated in, which making and taking
// it back rely on. A plain value: no heap, no virtual dispatch. Castling is a king move of two
// files, en passant a diagonal pawn move whose `captured` is the passed pawn, a promotion has a
// non-zero `promotion` code (with colour).
class Move {
  public:
    std::uint64_t hashBefore = 0;  // position key before the move
    // Fifty-move counter before the move. A game may go on past the fifty-move rule (the console
    // and hosts only declare the draw on the engine's move) for any number of moves, so the
    // counter has all of an int and is restored exactly however long the game.
    std::int32_t halfMoveClockBefore = 0;
    std::int16_t from = 0;
    std::int16_t to = 0;
    std::int16_t score = 0;  // move-ordering score
    // Reversible plies before the move. The boards count them only while the fifty-move counter
    // is below 100, so they never pass 99.
    std::int8_t reversibleCountBefore = 0;
    std::int8_t captured = 0;   // piece code taken, the passed pawn for en passant
    std::int8_t promotion = 0;  // piece code the pawn turns into, 0 for none
    std::int8_t enPassantFileBefore = -1;
    std::int8_t castlingBefore = 0;
    SquareLayout layout = SquareLayout::EIGHT_BY_EIGHT;

    constexpr Move() = default;
    constexpr explicit Move(SquareLayout squareLayout) : layout(squareLayout) {}

    // Fills all fields at once (squares first, key and score last).
    Move& set(int fromSquare, int toSquare, int capturedCode, int promotionCode, int enPassantFile,
              int castling, int halfMoveClock, int reversibleCount, std::uint64_t hash,
              int moveScore) {
        from = static_cast<std::int16_t>(fromSquare);
        to = static_cast<std::int16_t>(toSquare);
        captured = static_cast<std::int8_t>(capturedCode);
        promotion = static_cast<std::int8_t>(promotionCode);
        enPassantFileBefore = static_cast<std::int8_t>(enPassantFile);
        castlingBefore = static_cast<std::int8_t>(castling);
        halfMoveClockBefore = halfMoveClock;
        reversibleCountBefore = static_cast<std::int8_t>(reversibleCount);
        hashBefore = hash;
        score = static_cast<std::int16_t>(moveScore);
        return *this;
    }

    int fromFile() const { return fileOf(from); }
    int fromRank() const { return rankOf(from); }
    int toFile() const { return fileOf(to); }
    int toRank() const { return rankOf(to); }

    // Coordinate text: e2e4, e1g1, a7a8q (promotion letter always lower case).
    std::string toString() const;

    // 1 when the other move scores higher, 0 when equal, -1 otherwise: sorting ascending by this
    // puts the best score first.
    int compareTo(const Move& other) const {
        return other.score > score ? 1 : (other.score == score ? 0 : -1);
    }

    // Same squares and promotion; captured piece, score and saved state do not matter.
    bool sameAs(const Move& other) const {
        return from == other.from && to == other.to && promotion == other.promotion;
    }

    // A default-constructed move (no origin, no destination) stands for "no move".
    bool isNull() const { return from == 0 && to == 0; }

  private:
    int fileOf(int square) const {
        return layout == SquareLayout::EXTENDED ? (square & 15) - 4 : (square & 7);
    }
    int rankOf(int square) const {
        return layout == SquareLayout::EXTENDED ? (square >> 4) - 2 : (square >> 3);
    }
};

// The three move kinds of the representations differ only in how their squares are decoded.
// They add no data, so they convert freely to Move and live in move lists as Move values.
class BitBoardMove final : public Move {
  public:
    constexpr BitBoardMove() : Move(SquareLayout::EIGHT_BY_EIGHT) {}
};

class ClassicBoardMove final : public Move {
  public:
    constexpr ClassicBoardMove() : Move(SquareLayout::EIGHT_BY_EIGHT) {}
};

class ExtendedBoardMove final : public Move {
  public:
    constexpr ExtendedBoardMove() : Move(SquareLayout::EXTENDED) {}
};

static_assert(sizeof(Move) == 24, "a move stays a small value");

}  // namespace talvora
