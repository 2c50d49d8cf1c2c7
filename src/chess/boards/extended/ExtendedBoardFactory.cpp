/*
 * Builds one thread's extended evaluator, board and generator, in the order their references to
 * each other require.
 */
#include "chess/boards/extended/ExtendedBoardFactory.h"

namespace talvora {

ExtendedBoardSet makeExtendedBoardSet(const ConfigFile& config, bool log) {
    ExtendedBoardSet set;
    set.evaluator = std::make_unique<ExtendedBoardEvaluator>(config);
    set.board = std::make_unique<ExtendedBoard>(*set.evaluator, config, log);
    // The evaluator gets its board only now, after the board was built from it; the generator then
    // wraps that board.
    set.evaluator->setBoard(*set.board);
    set.generator = std::make_unique<ExtendedBoardMoveGenerator>(*set.board);
    return set;
}

}  // namespace talvora
