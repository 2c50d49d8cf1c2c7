#pragma once

#include "chess/boards/classic/ArrayBoard.h"
#include "chess/boards/extended/ExtendedLayout.h"

namespace talvora {

extern template class ArrayBoard<ExtendedLayout>;
extern template class ArrayMoveGenerator<ExtendedLayout>;

// The bordered representation: the 8x8 playing area inside a 16x12 array, every step one index
// offset checked against OFF_BOARD. It draws its own key tables over 192 squares and 17
// en-passant entries, and keeps the en-passant file as a board column (file + 4).
class ExtendedBoard final : public ArrayBoard<ExtendedLayout> {
  public:
    static constexpr const auto& ON_BOARD = ExtendedLayout::ON_BOARD;
    static constexpr const auto& OFF_BOARD = ExtendedLayout::OFF_BOARD;
    static constexpr const int (&KNIGHT_OFFSETS)[8] = ExtendedLayout::KNIGHT_OFFSETS;
    static constexpr const int (&KING_OFFSETS)[8] = ExtendedLayout::KING_OFFSETS;
    static constexpr const int (&ROOK_OFFSETS)[4] = ExtendedLayout::ROOK_OFFSETS;
    static constexpr const int (&BISHOP_OFFSETS)[4] = ExtendedLayout::BISHOP_OFFSETS;
    static constexpr const int (&QUEEN_OFFSETS)[8] = ExtendedLayout::QUEEN_OFFSETS;

    // Takes its piece-square values from the tables; ends with a new game.
    ExtendedBoard(const PositionTables& tables, const OrderingScores& ordering,
                  std::size_t repetitionEntries, bool log);
};

class ExtendedBoardMoveGenerator final : public ArrayMoveGenerator<ExtendedLayout> {
  public:
    explicit ExtendedBoardMoveGenerator(ExtendedBoard& board);
};

}  // namespace talvora
