#pragma once

#include <array>
#include <stdexcept>

#include "chess/model/Move.h"

namespace talvora {

// Fixed-capacity list of moves, a plain value: generating into it never allocates.
class MoveList final {
  public:
    // The most moves any position has is 218; pseudo-legal lists of odd set-ups stay well below.
    static constexpr int CAPACITY = 320;

    void clear() { count_ = 0; }
    void add(const Move& move) {
        if (count_ == CAPACITY) [[unlikely]]
            throw std::length_error("MoveList: more moves than a position can have");
        moves_[count_++] = move;
    }
    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Move& operator[](int index) { return moves_[index]; }
    const Move& operator[](int index) const { return moves_[index]; }
    Move* begin() { return moves_.data(); }
    Move* end() { return moves_.data() + count_; }
    const Move* begin() const { return moves_.data(); }
    const Move* end() const { return moves_.data() + count_; }
    // Direct access for generators that write moves in place and then set the count.
    Move* data() { return moves_.data(); }
    void setSize(int count) { count_ = count; }

    void removeAt(int index) {
        for (int i = index + 1; i < count_; ++i) moves_[i - 1] = moves_[i];
        --count_;
    }

    // Stable sort, highest score first (moves of equal score keep generation order).
    void sortByScore() {
        for (int i = 1; i < count_; ++i) {
            Move key = moves_[i];
            int j = i - 1;
            while (j >= 0 && moves_[j].score < key.score) {
                moves_[j + 1] = moves_[j];
                --j;
            }
            moves_[j + 1] = key;
        }
    }

  private:
    std::array<Move, CAPACITY> moves_;
    int count_ = 0;
};

}  // namespace talvora
