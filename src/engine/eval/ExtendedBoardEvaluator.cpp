/*
 * Builds the extended-layout array evaluator and binds it only to an ExtendedBoard, throwing
 * PositionError for any other board.
 */
#include "engine/eval/ExtendedBoardEvaluator.h"

#include "chess/boards/extended/ExtendedBoard.h"

namespace talvora {

ExtendedBoardEvaluator::ExtendedBoardEvaluator(const ConfigFile& config,
                                               const PositionTables& tables)
    : ArrayBoardEvaluator<ExtendedLayout, false>(config, tables) {}

void ExtendedBoardEvaluator::setBoard(Board& target) {
    // A failed cast gives null; the throw then comes before the assignment, so the earlier bound
    // board stays.
    const auto* extended = dynamic_cast<const ExtendedBoard*>(&target);
    if (extended == nullptr)
        throw PositionError("The extended evaluator needs a board of the extended structure");
    board = extended;
}

}  // namespace talvora
