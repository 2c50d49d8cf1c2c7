#include "engine/search/MoveOrdering.h"

#include <utility>

namespace talvora {

namespace {

// Stable insertion sort, highest score first; the lists are short and must not allocate.
void sortRange(Move* first, Move* last) {
    for (Move* i = first + 1; i < last; ++i) {
        const Move key = *i;
        Move* j = i;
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
    if (i < n && moves[i].score != 0) ++i;
    sortRange(moves.begin(), moves.begin() + i);
}

void addTableMoveBonus(int from, int to, int promotion, MoveList& moves, int bonus) {
    if (from == -1) return;
    for (Move& move : moves) {
        if (move.from == from && move.to == to && move.promotion == promotion) {
            move.score = static_cast<std::int16_t>(move.score + bonus);
            return;
        }
    }
}

void KillerMoves::applyBonus(MoveList& moves, int ply, int bonus) const {
    if (ply >= length_) return;
    const Move& k1 = first_[static_cast<std::size_t>(ply)];
    if (k1.isNull()) return;
    for (Move& move : moves) {
        if (move.sameAs(k1)) {
            move.score = static_cast<std::int16_t>(move.score + bonus);
            return;
        }
    }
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
    if (ply >= MAX_PLY) return;
    while (length_ <= ply) {
        first_[static_cast<std::size_t>(length_)] = Move();
        second_[static_cast<std::size_t>(length_)] = Move();
        ++length_;
    }
    second_[static_cast<std::size_t>(ply)] = first_[static_cast<std::size_t>(ply)];
    first_[static_cast<std::size_t>(ply)] = move;
}

void KillerMoves::clear() {
    for (int i = 0; i < length_; ++i) {
        first_[static_cast<std::size_t>(i)] = Move();
        second_[static_cast<std::size_t>(i)] = Move();
    }
}

}  // namespace talvora
