#pragma once

#include <memory>

#include "chess/boards/classic/ClassicBoard.h"
#include "engine/eval/ClassicBoardEvaluator.h"

namespace talvora {

class ConfigFile;

// One search thread's board, generator and evaluator of the classic structure, bound together.
// The generator refers to the board and the board to the evaluator, so they are kept together.
struct ClassicBoardSet {
    std::unique_ptr<ClassicBoardEvaluator> evaluator;
    std::unique_ptr<ClassicBoard> board;
    std::unique_ptr<ClassicBoardMoveGenerator> generator;
};

// Builds the evaluator from the configuration, the board on it (new game; `log` writes the
// "newgame" lines, set for the game board only) and the generator on the board.
ClassicBoardSet makeClassicBoardSet(const ConfigFile& config, bool log);

}  // namespace talvora
