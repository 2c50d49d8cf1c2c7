#pragma once

#include <array>

#include "chess/model/Move.h"
#include "chess/model/MoveList.h"

namespace talvora {

// Orders a list, highest score first. With nonZeroFirst only the scored moves are sorted (a
// partition brings them to the front); the unscored quiet moves follow in the order the partition
// leaves them, unsorted, which is most of a list and needs no sorting.
void sortMoves(MoveList& moves, bool nonZeroFirst);

// Gives the table move's ordering bonus to the first move of the list with the same squares and
// promotion; a from-square of -1 means there is no table move.
void addTableMoveBonus(int from, int to, int promotion, MoveList& moves, int bonus);

// The two killer moves of one search thread at every ply: quiet or not, moves that raised alpha
// or cut off at the same depth of a sibling node, tried early at the next sibling.
class KillerMoves final {
  public:
    // Deepest ply that keeps killer moves.
    static constexpr int MAX_PLY = 256;

    // Adds the bonus to the first move matching killer 1 at the ply, or if none matches, to the
    // first matching killer 2. An empty killer 1 gives no bonus at all.
    void applyBonus(MoveList& moves, int ply, int bonus) const;
    // The move becomes killer 1 at the ply, the old killer 1 becomes killer 2.
    void store(const Move& move, int ply);
    // Empties every entry; the lists keep their length.
    void clear();
    int length() const { return length_; }

  private:
    int length_ = 0;  // plies that have entries
    std::array<Move, MAX_PLY> first_{};
    std::array<Move, MAX_PLY> second_{};
};

}  // namespace talvora
