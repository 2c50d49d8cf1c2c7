#include "chess/boards/extended/ExtendedBoard.h"

#include "chess/boards/classic/ArrayBoardImpl.h"
#include "engine/eval/ExtendedBoardEvaluator.h"

namespace talvora {

template class ArrayBoard<ExtendedLayout>;
template class ArrayMoveGenerator<ExtendedLayout>;

ExtendedBoard::ExtendedBoard(const ExtendedBoardEvaluator& evaluator, const ConfigFile& config,
                             bool log)
    : ArrayBoard<ExtendedLayout>(evaluator, config) {
    newGame(log);
}

ExtendedBoardMoveGenerator::ExtendedBoardMoveGenerator(ExtendedBoard& board)
    : ArrayMoveGenerator<ExtendedLayout>(board) {}

}  // namespace talvora
