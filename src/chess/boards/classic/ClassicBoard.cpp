/*
 * Instantiates the shared array board and move generator once for the plain 8x8 layout, matching
 * the header's extern declarations, and defines both thin constructors.
 */
#include "chess/boards/classic/ClassicBoard.h"

#include "chess/boards/classic/ArrayBoardImpl.h"

namespace talvora {

template class ArrayBoard<ClassicLayout>;
template class ArrayMoveGenerator<ClassicLayout>;

ClassicBoard::ClassicBoard(const PositionTables& tables, const OrderingScores& ordering,
                           std::size_t repetitionEntries, bool log)
    : ArrayBoard<ClassicLayout>(tables, ordering, repetitionEntries) {
    // Runs after the ArrayBoard base is fully built, so the starting position is set up on the
    // finished board.
    newGame(log);
}

ClassicBoardMoveGenerator::ClassicBoardMoveGenerator(ClassicBoard& board)
    : ArrayMoveGenerator<ClassicLayout>(board) {}

}  // namespace talvora
