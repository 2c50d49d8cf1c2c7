#pragma once

#include "chess/boards/extended/ExtendedLayout.h"
#include "engine/eval/ArrayBoardEvaluator.h"

namespace talvora {

// Evaluator of the extended board: position tables laid out on its 192 squares (border cells 0);
// its lazy estimate prices material with the plain pawn score.
class ExtendedBoardEvaluator final : public ArrayBoardEvaluator<ExtendedLayout, false> {
  public:
    ExtendedBoardEvaluator(const ConfigFile& config, const PositionTables& tables);
    // The board must be an ExtendedBoard.
    void setBoard(Board& board) override;
};

}  // namespace talvora
