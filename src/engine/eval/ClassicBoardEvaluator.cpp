/*
 * Builds the classic-layout array evaluator and binds it only to a ClassicBoard, throwing
 * PositionError for any other board.
 */
#include "engine/eval/ClassicBoardEvaluator.h"

#include "chess/boards/classic/ClassicBoard.h"

namespace talvora {

ClassicBoardEvaluator::ClassicBoardEvaluator(const ConfigFile& config, const PositionTables& tables)
    : ArrayBoardEvaluator<ClassicLayout, true>(config, tables) {}

void ClassicBoardEvaluator::setBoard(Board& target) {
    // On a mismatch the earlier bound board stays, since the throw comes before the assignment.
    const auto* classic = dynamic_cast<const ClassicBoard*>(&target);
    if (classic == nullptr)
        throw PositionError("The classic evaluator needs a board of the classic structure");
    board = classic;
}

}  // namespace talvora
