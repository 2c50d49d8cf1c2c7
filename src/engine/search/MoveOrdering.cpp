/*
 * Orders move lists for the search: sorting of scored moves, bonuses for the table move and the
 * killer moves, a late-move reduction table, and the shared quiet-move history with counter moves.
 * keyQuietMoves expects a list that sortMoves left with its score-0 quiet moves at the end; it
 * keys that tail, and pickQuietMove then pulls the best remaining quiet move one at a time.
 */
#include "engine/search/MoveOrdering.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace talvora {

namespace {

// Stable insertion sort, highest score first; the lists are short and must not allocate.
void sortRange(Move* first, Move* last) {
    for (Move* i = first + 1; i < last; ++i) {
        const Move key = *i;
        Move* j = i;
        // Strict less-than: equal scores never pass each other, which keeps the sort stable.
        while (j > first && (j - 1)->score < key.score) {
            *j = *(j - 1);
            --j;
        }
        *j = key;
    }
}

}  // namespace

void sortMoves(MoveList& moves, bool nonZeroFirst) {
    const int n = moves.size();
    if (!nonZeroFirst) {
        sortRange(moves.begin(), moves.end());
        return;
    }
    // Bring the scored moves to the front, then sort only those.
    int j = n - 1;
    while (j > 0 && moves[j].score == 0) --j;
    // Swaps each unscored move at i with the scored move at j. Example [3,0,7]: 0 and 7 swap,
    // giving [3,7,0], and only [3,7] is sorted, to [7,3].
    int i = 0;
    while (i < j) {
        if (moves[i].score != 0) {
            ++i;
        } else {
            std::swap(moves[i], moves[j]);
            ++i;
            --j;
            while (i < j && moves[j].score == 0) --j;
        }
    }
    // The loop can stop with the move at i unexamined; it counts only if scored. For a single
    // scored move, i becomes 1; for an empty or all-zero list, i stays 0.
    if (i < n && moves[i].score != 0) ++i;
    sortRange(moves.begin(), moves.begin() + i);
}

void addTableMoveBonus(int from, int to, int promotion, MoveList& moves, int bonus) {
    // Only the first matching move gets the bonus, and the sum is narrowed to the 16-bit score.
    if (from == -1) return;
    for (Move& move : moves) {
        if (move.from == from && move.to == to && move.promotion == promotion) {
            move.score = static_cast<std::int16_t>(move.score + bonus);
            return;
        }
    }
}

void KillerMoves::applyBonus(MoveList& moves, int ply, int bonus) const {
    // Plies never stored hold no killers.
    if (ply >= length_) return;
    const Move& k1 = first_[static_cast<std::size_t>(ply)];
    if (k1.isNull()) return;
    for (Move& move : moves) {
        if (move.sameAs(k1)) {
            move.score = static_cast<std::int16_t>(move.score + bonus);
            return;
        }
    }
    // Killer 2 is tried only when killer 1 is not in the list.
    const Move& k2 = second_[static_cast<std::size_t>(ply)];
    if (k2.isNull()) return;
    for (Move& move : moves) {
        if (move.sameAs(k2)) {
            move.score = static_cast<std::int16_t>(move.score + bonus);
            return;
        }
    }
}

void KillerMoves::store(const Move& move, int ply) {
    // Killers at or past MAX_PLY are dropped.
    if (ply >= MAX_PLY) return;
    // Plies skipped below the new one get null killers: a first store at ply 5 sets the length to
    // 6.
    while (length_ <= ply) {
        first_[static_cast<std::size_t>(length_)] = Move();
        second_[static_cast<std::size_t>(length_)] = Move();
        ++length_;
    }
    // Nothing checks for a repeat, so storing the same move twice leaves both killers equal.
    second_[static_cast<std::size_t>(ply)] = first_[static_cast<std::size_t>(ply)];
    first_[static_cast<std::size_t>(ply)] = move;
}

void KillerMoves::clear() {
    for (int i = 0; i < length_; ++i) {
        first_[static_cast<std::size_t>(i)] = Move();
        second_[static_cast<std::size_t>(i)] = Move();
    }
}

int tableReduction(int depth, int moveNumber) {
    // Built once: plies for depths and move numbers up to 63 (later ones count as 63).
    static const auto TABLE = [] {
        std::array<std::array<std::int8_t, 64>, 64> table{};
        for (int d = 1; d < 64; ++d)
            for (int m = 1; m < 64; ++m)
                table[static_cast<std::size_t>(d)][static_cast<std::size_t>(m)] =
                    static_cast<std::int8_t>(0.8 + std::log(d) * std::log(m) / 2.4);
        return table;
    }();
    return TABLE[static_cast<std::size_t>(std::clamp(depth, 0, 63))]
                [static_cast<std::size_t>(std::clamp(moveNumber, 0, 63))];
}

void QuietHistory::update(int side, const Move& move, int bonus) {
    std::atomic<int>& cell = scores_[index(side, move)];
    const int score = cell.load(std::memory_order_relaxed);
    // The pull towards the bound keeps scores within LIMIT. Example: 8192 with bonus 1000 becomes
    // 8192 + 1000 − 500 = 8692; at LIMIT a positive bonus leaves it unchanged.
    cell.store(score + bonus - score * std::abs(bonus) / LIMIT, std::memory_order_relaxed);
}

void QuietHistory::age() {
    // Integer halving rounds toward zero, so -3 becomes -1; the counter moves are kept.
    for (std::atomic<int>& cell : scores_)
        cell.store(cell.load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
}

void QuietHistory::clear() {
    // Unlike age, this also forgets every counter move.
    for (std::atomic<int>& cell : scores_) cell.store(0, std::memory_order_relaxed);
    for (std::atomic<std::uint32_t>& cell : counters_) cell.store(0, std::memory_order_relaxed);
}

int keyQuietMoves(const MoveList& moves, const QuietHistory& history, int side,
                  const Move* previous, QuietKeys& keys) {
    const int n = moves.size();
    int first = n;
    while (first > 0 && moves[first - 1].score == 0) --first;
    for (int i = first; i < n; ++i) {
        const Move& move = moves[i];
        // LIMIT + 1 is above any history score, so the counter move is picked first.
        keys[static_cast<std::size_t>(i)] =
            previous != nullptr && history.isCounter(*previous, move) ? QuietHistory::LIMIT + 1
                                                                      : history.score(side, move);
    }
    return first;
}

void pickQuietMove(MoveList& moves, QuietKeys& keys, int index) {
    int best = index;
    for (int i = index + 1; i < moves.size(); ++i)
        if (keys[static_cast<std::size_t>(i)] > keys[static_cast<std::size_t>(best)]) best = i;
    if (best == index) return;
    std::swap(moves[index], moves[best]);
    // The keys swap with their moves, so each key stays with its move for later picks.
    std::swap(keys[static_cast<std::size_t>(index)], keys[static_cast<std::size_t>(best)]);
}

}  // namespace talvora
