#pragma once

#include <algorithm>
#include <stdexcept>

#include "chess/model/Move.h"

namespace talvora {

// Fixed-capacity list of moves, a plain value: generating into it never allocates.
class MoveList final {
  public:
    // The most moves any position has is 218; pseudo-legal lists of odd set-ups stay well below.
    static constexpr int CAPACITY = 320;

    // The slots are left unwritten: every search node has a list, and filling 320 moves per node
    // would cost more than generating them. Only the first size() slots ever hold moves.
    MoveList() noexcept {}
    MoveList(const MoveList& other) noexcept : count_(other.count_) {
        std::copy(other.begin(), other.end(), moves_);
    }
    MoveList& operator=(const MoveList& other) noexcept {
        if (this != &other) {
            count_ = other.count_;
            std::copy(other.begin(), other.end(), moves_);
        }
        return *this;
    }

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
    Move* begin() { return moves_; }
    Move* end() { return moves_ + count_; }
    const Move* begin() const { return moves_; }
    const Move* end() const { return moves_ + count_; }
    // Direct access for generators that write moves in place and then set the count.
    Move* data() { return moves_; }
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
    union {
        Move moves_[CAPACITY];
    };
    int count_ = 0;
};

}  // namespace talvora
