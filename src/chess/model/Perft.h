#pragma once

#include <cstdint>
#include <vector>

#include "chess/model/Board.h"
#include "chess/model/MoveList.h"

namespace talvora {

// Counts the legal move tree below the current position, making and taking back every move
// (leaves included). Works on any board/generator pair; with the concrete final classes the calls
// are direct. The move lists are allocated once, so counting allocates nothing.
template <class BoardType, class GeneratorType>
class Perft final {
  public:
    Perft(BoardType& board, GeneratorType& generator, int maxDepth = 32)
        : board_(board), generator_(generator), lists_(static_cast<std::size_t>(maxDepth) + 1) {}

    // Number of leaf positions at the depth (1 at depth 0).
    std::uint64_t leaves(int depth) {
        if (depth <= 0) return 1;
        return count(depth, 0);
    }

    // Legal moves made while counting (all depths), set by the last leaves() call.
    std::uint64_t madeMoves() const { return made_; }
    void resetMadeMoves() { made_ = 0; }

  private:
    std::uint64_t count(int depth, int ply) {
        MoveList& moves = lists_[ply];
        const bool inCheck = board_.isInCheck();
        generator_.generateMoves(moves, false, true, false);
        std::uint64_t total = 0;
        for (const Move& move : moves) {
            board_.makeMove(move);
            if (!board_.leavesKingAttacked(move, inCheck)) {
                ++made_;
                total += depth == 1 ? 1 : count(depth - 1, ply + 1);
            }
            board_.unmakeMove();
        }
        return total;
    }

    BoardType& board_;
    GeneratorType& generator_;
    std::vector<MoveList> lists_;
    std::uint64_t made_ = 0;
};

}  // namespace talvora
