/*
 * Instantiates the shared array board and move generator once for the bordered 16x12 layout,
 * matching the header's extern declarations, and defines both thin constructors.
 */
#include "chess/boards/extended/ExtendedBoard.h"

#include "chess/boards/classic/ArrayBoardImpl.h"

namespace talvora {

template class ArrayBoard<ExtendedLayout>;
template class ArrayMoveGenerator<ExtendedLayout>;

ExtendedBoard::ExtendedBoard(const PositionTables& tables, const OrderingScores& ordering,
                             std::size_t repetitionEntries, bool log)
    : ArrayBoard<ExtendedLayout>(tables, ordering, repetitionEntries) {
    // Runs after the ArrayBoard base is complete, so the starting position is laid out on the
    // finished bordered board.
    newGame(log);
}

ExtendedBoardMoveGenerator::ExtendedBoardMoveGenerator(ExtendedBoard& board)
    : ArrayMoveGenerator<ExtendedLayout>(board) {}

}  // namespace talvora
