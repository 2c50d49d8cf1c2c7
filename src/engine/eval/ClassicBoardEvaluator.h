#pragma once

#include "chess/boards/classic/ClassicLayout.h"
#include "engine/eval/ArrayBoardEvaluator.h"

namespace talvora {

// Evaluator of the classic board. Its lazy estimate prices material with the dynamic pawn value.
class ClassicBoardEvaluator final : public ArrayBoardEvaluator<ClassicLayout, true> {
  public:
    ClassicBoardEvaluator(const ConfigFile& config, const PositionTables& tables);
    // The board must be a ClassicBoard.
    void setBoard(Board& board) override;
};

}  // namespace talvora
