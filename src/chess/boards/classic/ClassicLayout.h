#pragma once

#include "chess/model/Move.h"

namespace talvora {

// Square layout of the plain 8x8 array board: square = rank * 8 + file (a1 = 0, h8 = 63). Every
// step is a (file, rank) pair; a walk leaves the board when either coordinate leaves 0..7.
struct ClassicLayout final {
    static constexpr int SQUARES = 64;
    static constexpr int WIDTH = 8;
    static constexpr int HEIGHT = 8;
    // Columns of the per-file pawn counts, and the column of file a.
    static constexpr int COLUMNS = 8;
    static constexpr int FILE_A_COLUMN = 0;
    static constexpr int EN_PASSANT_KEYS = 9;
    static constexpr SquareLayout MOVE_LAYOUT = SquareLayout::EIGHT_BY_EIGHT;
    static constexpr int RANK_STEP = 8;

    struct Step {
        int file;
        int rank;
    };

    // The order of the entries fixes the order of generated moves and which attacker the exchange
    // evaluation takes first.
    static constexpr Step KNIGHT_STEPS[8] = {{2, -1}, {2, 1}, {-2, -1}, {-2, 1},
                                             {-1, 2}, {1, 2}, {-1, -2}, {1, -2}};
    static constexpr Step KING_STEPS[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                           {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    static constexpr Step ROOK_DIRECTIONS[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr Step BISHOP_DIRECTIONS[4] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    static constexpr Step QUEEN_DIRECTIONS[8] = {{-1, 0},  {1, 0},  {0, -1}, {0, 1},
                                                 {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

    static constexpr int square(int file, int rank) { return rank * 8 + file; }
    static constexpr int fileOf(int square) { return square & 7; }
    static constexpr int rankOf(int square) { return square >> 3; }
    static constexpr int columnOf(int square) { return square & 7; }
    static constexpr bool onBoard(int square) { return square >= 0 && square < 64; }

    // The square one step away, or -1 when the step leaves the board.
    static constexpr int next(int square, Step step) {
        const int file = (square & 7) + step.file;
        const int rank = (square >> 3) + step.rank;
        return (static_cast<unsigned>(file) | static_cast<unsigned>(rank)) < 8u ? rank * 8 + file
                                                                                : -1;
    }

    // Steps of the lines through a king, used by the partial check tests.
    static constexpr Step LEFT{-1, 0}, RIGHT{1, 0}, DOWN{0, -1}, UP{0, 1};
    static constexpr Step DOWN_LEFT{-1, -1}, UP_LEFT{-1, 1}, DOWN_RIGHT{1, -1}, UP_RIGHT{1, 1};
};

}  // namespace talvora
