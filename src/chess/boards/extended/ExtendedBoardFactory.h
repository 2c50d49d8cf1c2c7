#pragma once

#include <memory>

#include "chess/boards/extended/ExtendedBoard.h"
#include "engine/eval/ExtendedBoardEvaluator.h"

namespace talvora {

class ConfigFile;

// One search thread's board, generator and evaluator of the extended structure, bound together.
// The generator refers to the board and the board to the evaluator, so they are kept together.
struct ExtendedBoardSet {
    std::unique_ptr<ExtendedBoardEvaluator> evaluator;
    std::unique_ptr<ExtendedBoard> board;
    std::unique_ptr<ExtendedBoardMoveGenerator> generator;
};

// Builds the evaluator from the configuration, the board on it (new game; `log` writes the
// "newgame" lines, set for the game board only) and the generator on the board.
ExtendedBoardSet makeExtendedBoardSet(const ConfigFile& config, bool log);

}  // namespace talvora
