/*
 * Builds one thread's classic evaluator, board and generator in an order fixed by their
 * dependencies.
 */
#include "chess/boards/classic/ClassicBoardFactory.h"

namespace talvora {

ClassicBoardSet makeClassicBoardSet(const ConfigFile& config, bool log) {
    ClassicBoardSet set;
    set.evaluator = std::make_unique<ClassicBoardEvaluator>(config);
    set.board = std::make_unique<ClassicBoard>(*set.evaluator, config, log);
    // The board is constructed from the evaluator, so the evaluator must exist first and only
    // receives its board here.
    set.evaluator->setBoard(*set.board);
    set.generator = std::make_unique<ClassicBoardMoveGenerator>(*set.board);
    return set;
}

}  // namespace talvora
