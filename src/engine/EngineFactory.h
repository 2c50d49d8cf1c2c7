#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chess/boards/bitboard/BitBoard.h"
#include "chess/boards/bitboard/BitBoardMoveGenerator.h"
#include "chess/boards/classic/ClassicBoard.h"
#include "chess/boards/extended/ExtendedBoard.h"
#include "chess/model/TreeCount.h"
#include "engine/eval/BitBoardEvaluator.h"
#include "engine/eval/ClassicBoardEvaluator.h"
#include "engine/eval/ExtendedBoardEvaluator.h"
#include "engine/search/NodeSearch.h"

namespace talvora {

class ConfigFile;
class SearchShared;

// One search thread's evaluator, board and generator of one representation, bound together: the
// generator refers to the board, the evaluator reads the board, so they are built, kept and
// moved together.
template <class E, class B, class G>
struct BoardSet {
    using EvaluatorType = E;
    using BoardType = B;
    using GeneratorType = G;
    std::unique_ptr<E> evaluator;
    std::unique_ptr<B> board;
    std::unique_ptr<G> generator;
};

using BitBoardSet = BoardSet<BitBoardEvaluator, BitBoard, BitBoardMoveGenerator>;
using ClassicBoardSet = BoardSet<ClassicBoardEvaluator, ClassicBoard, ClassicBoardMoveGenerator>;
using ExtendedBoardSet =
    BoardSet<ExtendedBoardEvaluator, ExtendedBoard, ExtendedBoardMoveGenerator>;

// Builds one set from the configuration, showing what it reads in this order: the position
// tables, the evaluator's keys, the move-ordering lists and the table size; the board starts a
// new game (`log` writes the "newgame" lines, set for the game board only).
BitBoardSet makeBitBoardSet(const ConfigFile& config, bool log);
ClassicBoardSet makeClassicBoardSet(const ConfigFile& config, bool log);
ExtendedBoardSet makeExtendedBoardSet(const ConfigFile& config, bool log);

// The serial search of thread t over a set.
template <class Set>
std::unique_ptr<ThreadSearch> makeThreadSearch(SearchShared& shared, int thread, Set& set) {
    return std::make_unique<NodeSearch<typename Set::BoardType, typename Set::GeneratorType,
                                       typename Set::EvaluatorType>>(
        shared, thread, *set.board, *set.generator, *set.evaluator);
}

// Everything one configuration's engine is made of below the search: for every search thread an
// evaluator, a board and a generator of the configured representation (index 0 holds the game),
// the tree counter on the game board, and the maker of each thread's node search.
struct EngineParts {
    std::vector<std::unique_ptr<Evaluator>> evaluators;
    std::vector<std::unique_ptr<Board>> boards;
    std::vector<std::unique_ptr<MoveGenerator>> generators;
    std::unique_ptr<TreeCounter> treeCounter;
    std::function<std::unique_ptr<ThreadSearch>(SearchShared&, int)> makeSearch;
};

// The one place where a "BoardStructure" name picks a representation; an unknown name is a fatal
// configuration error.
EngineParts buildEngineParts(const ConfigFile& config, const std::string& structure, int threads);

}  // namespace talvora
