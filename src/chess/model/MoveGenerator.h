#pragma once

#include <optional>
#include <string_view>

#include "chess/model/Board.h"
#include "chess/model/MoveList.h"

namespace talvora {

// Produces the moves of the position on its board.
class MoveGenerator {
  public:
    virtual ~MoveGenerator() = default;

    // Fills `moves` (cleared first) in generation order, unsorted.
    //  capturesOnly: only captures (en passant included) and promotions, pawn-push promotions too.
    //  skipLegalityTest: pseudo-legal moves; the caller checks with Board::leavesKingAttacked.
    //  useExchangeScores: score by static exchange instead of the move-ordering tables.
    // Throws PositionError when a side has no king.
    virtual void generateMoves(MoveList& moves, bool capturesOnly, bool skipLegalityTest,
                               bool useExchangeScores) = 0;

    virtual Board& getBoard() = 0;

    // The legal move with this coordinate text (compared case-insensitively), or none.
    std::optional<Move> findMove(std::string_view text);

  protected:
    MoveGenerator() = default;

  private:
    MoveList scratch_;
};

}  // namespace talvora
