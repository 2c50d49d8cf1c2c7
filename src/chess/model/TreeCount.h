#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "chess/model/Move.h"
#include "chess/model/MoveList.h"

namespace talvora {

// The console's tree count and generator loop on the game board. They measure the speed of a
// board representation, so they are compiled for it (TreeCounterFor) and chosen once, where the
// representation is built.
class TreeCounter {
  public:
    virtual ~TreeCounter() = default;

    // Positions of the move tree from the root to `depth` inclusive (the root counts, 1 at depth
    // 0 or less), leaving out every position in which the board detects a draw together with the
    // tree below it.
    virtual std::int64_t countTree(int depth) = 0;
    // Generates the pseudo-legal moves of the position `count` times.
    virtual void generatorLoop(int count) = 0;
};

template <class BoardType, class GeneratorType>
class TreeCounterFor final : public TreeCounter {
  public:
    TreeCounterFor(BoardType& board, GeneratorType& generator)
        : board_(board), generator_(generator) {}

    std::int64_t countTree(int depth) override {
        if (depth <= 0) return 1;
        // One list per ply, allocated before the count so that counting allocates nothing.
        if (lists_.size() < static_cast<std::size_t>(depth)) lists_.resize(depth);
        const std::optional<Move> last = board_.getLastMove();
        return count(depth, 0, board_.isCheckAfter(last ? &*last : nullptr));
    }

    void generatorLoop(int count) override {
        for (int i = 0; i < count; ++i) generator_.generateMoves(scratch_, false, true, false);
    }

  private:
    std::int64_t count(int depth, int ply, bool inCheck) {
        MoveList& moves = lists_[static_cast<std::size_t>(ply)];
        generator_.generateMoves(moves, false, true, false);
        // Boards that can count the legal moves of a list without making them do so at the
        // last ply, where nearly all of the tree is.
        if constexpr (requires { board_.countLeafMoves(moves, inCheck); }) {
            if (depth == 1) return 1 + board_.countLeafMoves(moves, inCheck);
        }
        std::int64_t nodes = 1;
        for (const Move& move : moves) {
            board_.makeMove(move);
            if (!board_.leavesKingAttacked(move, inCheck) && !board_.isDrawDetected()) {
                // A child at depth 0 is one node with nothing below it.
                nodes += depth == 1 ? 1 : count(depth - 1, ply + 1, board_.isCheckAfter(&move));
            }
            board_.unmakeMove();
        }
        return nodes;
    }

    BoardType& board_;
    GeneratorType& generator_;
    std::vector<MoveList> lists_;
    MoveList scratch_;
};

}  // namespace talvora
