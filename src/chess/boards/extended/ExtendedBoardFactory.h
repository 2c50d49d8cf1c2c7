#pragma once

#include "chess/boards/BoardSet.h"
#include "chess/boards/extended/ExtendedBoard.h"
#include "engine/eval/ExtendedBoardEvaluator.h"

namespace talvora {

// One search thread's board, generator and evaluator of the extended structure.
using ExtendedBoardSet =
    BoardSet<ExtendedBoardEvaluator, ExtendedBoard, ExtendedBoardMoveGenerator>;

inline ExtendedBoardSet makeExtendedBoardSet(const ConfigFile& config, bool log) {
    return ExtendedBoardSet::make(config, log);
}

}  // namespace talvora
