#pragma once

#include "chess/boards/BoardSet.h"
#include "chess/boards/classic/ClassicBoard.h"
#include "engine/eval/ClassicBoardEvaluator.h"

namespace talvora {

// One search thread's board, generator and evaluator of the classic structure.
using ClassicBoardSet = BoardSet<ClassicBoardEvaluator, ClassicBoard, ClassicBoardMoveGenerator>;

inline ClassicBoardSet makeClassicBoardSet(const ConfigFile& config, bool log) {
    return ClassicBoardSet::make(config, log);
}

}  // namespace talvora
