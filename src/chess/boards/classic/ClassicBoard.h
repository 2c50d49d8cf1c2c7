#pragma once

#include "chess/boards/classic/ArrayBoard.h"
#include "chess/boards/classic/ClassicLayout.h"

namespace talvora {

extern template class ArrayBoard<ClassicLayout>;
extern template class ArrayMoveGenerator<ClassicLayout>;

// The plain representation: one byte per square of an 8x8 array, walked along (file, rank) steps.
// Same key tables and square numbering as the bitboard, so a position has the same key under both.
class ClassicBoard final : public ArrayBoard<ClassicLayout> {
  public:
    using Step = ClassicLayout::Step;
    static constexpr const Step (&KNIGHT_STEPS)[8] = ClassicLayout::KNIGHT_STEPS;
    static constexpr const Step (&KING_STEPS)[8] = ClassicLayout::KING_STEPS;
    static constexpr const Step (&ROOK_DIRECTIONS)[4] = ClassicLayout::ROOK_DIRECTIONS;
    static constexpr const Step (&BISHOP_DIRECTIONS)[4] = ClassicLayout::BISHOP_DIRECTIONS;
    static constexpr const Step (&QUEEN_DIRECTIONS)[8] = ClassicLayout::QUEEN_DIRECTIONS;

    // Takes its piece-square values from the tables; ends with a new game.
    ClassicBoard(const PositionTables& tables, const OrderingScores& ordering,
                 std::size_t repetitionEntries, bool log);
};

class ClassicBoardMoveGenerator final : public ArrayMoveGenerator<ClassicLayout> {
  public:
    explicit ClassicBoardMoveGenerator(ClassicBoard& board);
};

}  // namespace talvora
