#include "chess/boards/classic/ClassicBoard.h"

#include "chess/boards/classic/ArrayBoardImpl.h"
#include "engine/eval/ClassicBoardEvaluator.h"

namespace talvora {

template class ArrayBoard<ClassicLayout>;
template class ArrayMoveGenerator<ClassicLayout>;

ClassicBoard::ClassicBoard(const ClassicBoardEvaluator& evaluator, const ConfigFile& config,
                           bool log)
    : ArrayBoard<ClassicLayout>(evaluator, config) {
    newGame(log);
}

ClassicBoardMoveGenerator::ClassicBoardMoveGenerator(ClassicBoard& board)
    : ArrayMoveGenerator<ClassicLayout>(board) {}

}  // namespace talvora
