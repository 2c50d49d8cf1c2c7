#pragma once

#include <array>
#include <atomic>
#include <cstdint>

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

// What the search learned about quiet moves: a score per side to move, origin and destination
// that grows when the move cut a node off and shrinks when it was tried in vain before the move
// that did (history), and for every move the quiet reply that last refuted it (counter move).
// Squares count from a1 to h8 in every representation, so that the tables stay small. All search
// threads share one: a worker of the split search searches the siblings of the master's moves
// and needs what the master learned. Its cells are atomics read and written whole without a
// lock; an update that another thread overwrites at the same moment is lost, which an ordering
// hint can afford.
class QuietHistory final {
  public:
    // Scores stay within plus and minus this: every change moves a score part of the way towards
    // the bound, so that old results fade as new ones come in.
    static constexpr int LIMIT = 16384;

    int score(int side, const Move& move) const {
        return scores_[index(side, move)].load(std::memory_order_relaxed);
    }
    // Adds `bonus` (negative for a penalty), scaled down as the score nears the bound.
    void update(int side, const Move& move, int bonus);
    // The quiet move that last refuted `previous`, or a null move.
    bool isCounter(const Move& previous, const Move& move) const {
        const std::uint32_t stored = counters_[pairIndex(previous)].load(std::memory_order_relaxed);
        return stored != 0 && stored == pack(move);
    }
    void setCounter(const Move& previous, const Move& move) {
        counters_[pairIndex(previous)].store(pack(move), std::memory_order_relaxed);
    }
    // Between searches: what was learned counts half.
    void age();
    void clear();

  private:
    static std::size_t pairIndex(const Move& move) {
        return static_cast<std::size_t>((move.fromRank() * 8 + move.fromFile()) * 64 +
                                        move.toRank() * 8 + move.toFile());
    }
    static std::size_t index(int side, const Move& move) {
        return static_cast<std::size_t>(side) * 64 * 64 + pairIndex(move);
    }
    static std::uint32_t pack(const Move& move) {
        return static_cast<std::uint32_t>(pairIndex(move)) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(move.promotion)) << 16 |
               1u << 24;
    }

    std::array<std::atomic<int>, 2 * 64 * 64> scores_{};
    std::array<std::atomic<std::uint32_t>, 64 * 64> counters_{};
};

// Plies taken off a late quiet move by the reduction table: growing with the logarithms of the
// depth left and of the move's number in the node's order.
int tableReduction(int depth, int moveNumber);

// Ordering keys of the quiet moves at the end of a sorted list (those scoring 0, after the scored
// ones): the counter move of `previous` above all, the others their history. Returns the index of
// the first quiet move (the list's size when there is none).
using QuietKeys = std::array<int, MoveList::CAPACITY>;
int keyQuietMoves(const MoveList& moves, const QuietHistory& history, int side,
                  const Move* previous, QuietKeys& keys);
// Brings the quiet move with the highest key at or after `index` to `index`: the quiet moves are
// chosen one at a time as the search reaches them, since most nodes end after a few.
void pickQuietMove(MoveList& moves, QuietKeys& keys, int index);

}  // namespace talvora
