/*
 * Compiles the node search once for each of the three board representations and hands each out
 * behind the ThreadSearch interface. The explicit instantiations put the template's method bodies
 * in this translation unit. Each makeThreadSearch overload is picked by the caller's board,
 * generator and evaluator types, and callers then use only the virtual alphaBeta, quiesce and
 * searchSplitMove.
 */
#include "engine/search/NodeSearches.h"

#include "chess/boards/bitboard/BitBoard.h"
#include "chess/boards/bitboard/BitBoardMoveGenerator.h"
#include "chess/boards/classic/ClassicBoard.h"
#include "chess/boards/extended/ExtendedBoard.h"
#include "engine/eval/BitBoardEvaluator.h"
#include "engine/eval/ClassicBoardEvaluator.h"
#include "engine/eval/ExtendedBoardEvaluator.h"
#include "engine/search/NodeSearch.h"

namespace talvora {

// Each board goes with the generator and evaluator of its own representation; a mixed triple has
// no instance here.
template class NodeSearch<BitBoard, BitBoardMoveGenerator, BitBoardEvaluator>;
template class NodeSearch<ClassicBoard, ClassicBoardMoveGenerator, ClassicBoardEvaluator>;
template class NodeSearch<ExtendedBoard, ExtendedBoardMoveGenerator, ExtendedBoardEvaluator>;

// The search keeps references to shared, board, generator and evaluator, so they must outlive the
// returned object.
std::unique_ptr<ThreadSearch> makeThreadSearch(SearchShared& shared, int thread, BitBoard& board,
                                               BitBoardMoveGenerator& generator,
                                               BitBoardEvaluator& evaluator) {
    return std::make_unique<NodeSearch<BitBoard, BitBoardMoveGenerator, BitBoardEvaluator>>(
        shared, thread, board, generator, evaluator);
}

std::unique_ptr<ThreadSearch> makeThreadSearch(SearchShared& shared, int thread,
                                               ClassicBoard& board,
                                               ClassicBoardMoveGenerator& generator,
                                               ClassicBoardEvaluator& evaluator) {
    return std::make_unique<
        NodeSearch<ClassicBoard, ClassicBoardMoveGenerator, ClassicBoardEvaluator>>(
        shared, thread, board, generator, evaluator);
}

std::unique_ptr<ThreadSearch> makeThreadSearch(SearchShared& shared, int thread,
                                               ExtendedBoard& board,
                                               ExtendedBoardMoveGenerator& generator,
                                               ExtendedBoardEvaluator& evaluator) {
    return std::make_unique<
        NodeSearch<ExtendedBoard, ExtendedBoardMoveGenerator, ExtendedBoardEvaluator>>(
        shared, thread, board, generator, evaluator);
}

}  // namespace talvora
