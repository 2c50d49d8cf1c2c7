#pragma once

#include <array>

#include "chess/model/Move.h"

namespace talvora {

namespace extendedlayout {
// True for the playing squares (rows 2..9, columns 4..11) when `value` is true, for the border
// squares when it is false.
constexpr std::array<bool, 192> playingArea(bool value) {
    std::array<bool, 192> table{};
    for (int index = 0; index < 192; ++index) {
        const int column = index & 15;
        const int row = index >> 4;
        const bool playing = column >= 4 && column <= 11 && row >= 2 && row <= 9;
        table[index] = playing == value;
    }
    return table;
}
}  // namespace extendedlayout

// Square layout of the bordered array board: 16 columns by 12 rows, the playing area in columns
// 4 to 11 and rows 2 to 9, index = (rank + 2) * 16 + file + 4 (a1 = 36, h8 = 155). Every step is
// one index offset; the border is wide enough that a king step or knight jump from a playing square
// stays inside the array, so a single lookup in OFF_BOARD tells whether a step left the board.
struct ExtendedLayout final {
    static constexpr int SQUARES = 192;
    static constexpr int WIDTH = 16;
    static constexpr int HEIGHT = 12;
    static constexpr int COLUMNS = 16;
    static constexpr int FILE_A_COLUMN = 4;
    static constexpr int EN_PASSANT_KEYS = 17;
    static constexpr SquareLayout MOVE_LAYOUT = SquareLayout::EXTENDED;
    static constexpr int RANK_STEP = 16;

    using Step = int;

    // Same order as the (file, rank) steps of the classic board: offset = rank step * 16 + file
    // step.
    static constexpr Step KNIGHT_OFFSETS[8] = {-14, 18, -18, 14, 31, 33, -33, -31};
    static constexpr Step KING_OFFSETS[8] = {-17, -16, -15, -1, 1, 15, 16, 17};
    static constexpr Step ROOK_OFFSETS[4] = {-1, 1, -16, 16};
    static constexpr Step BISHOP_OFFSETS[4] = {-17, 15, -15, 17};
    static constexpr Step QUEEN_OFFSETS[8] = {-1, 1, -16, 16, -17, 15, -15, 17};

    static constexpr const Step (&KNIGHT_STEPS)[8] = KNIGHT_OFFSETS;
    static constexpr const Step (&KING_STEPS)[8] = KING_OFFSETS;
    static constexpr const Step (&ROOK_DIRECTIONS)[4] = ROOK_OFFSETS;
    static constexpr const Step (&BISHOP_DIRECTIONS)[4] = BISHOP_OFFSETS;
    static constexpr const Step (&QUEEN_DIRECTIONS)[8] = QUEEN_OFFSETS;

    static constexpr std::array<bool, SQUARES> ON_BOARD = extendedlayout::playingArea(true);
    static constexpr std::array<bool, SQUARES> OFF_BOARD = extendedlayout::playingArea(false);

    static constexpr int square(int file, int rank) { return (rank + 2) * 16 + file + 4; }
    static constexpr int fileOf(int square) { return (square & 15) - 4; }
    static constexpr int rankOf(int square) { return (square >> 4) - 2; }
    static constexpr int columnOf(int square) { return square & 15; }
    static constexpr bool onBoard(int square) {
        return square >= 0 && square < SQUARES && ON_BOARD[square];
    }

    // The index one step away, or -1 when the step leaves the playing area.
    static constexpr int next(int square, Step offset) {
        const int target = square + offset;
        return OFF_BOARD[target] ? -1 : target;
    }

    static constexpr Step LEFT = -1, RIGHT = 1, DOWN = -16, UP = 16;
    static constexpr Step DOWN_LEFT = -17, UP_LEFT = 15, DOWN_RIGHT = -15, UP_RIGHT = 17;
};

}  // namespace talvora
