#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace talvora {

// Step and ray directions. Left and right change the file by -1 and +1, up and down the rank by
// +1 and -1.
enum class Direction : int {
    KING = 0,
    KNIGHT,
    LINE_LEFT,
    LINE_RIGHT,
    LINE_UP,
    LINE_DOWN,
    LINE_UP_LEFT,
    LINE_UP_RIGHT,
    LINE_DOWN_LEFT,
    LINE_DOWN_RIGHT,
    COUNT
};

namespace bitboard {

using Bits = std::uint64_t;

inline constexpr int DIRECTION_COUNT = static_cast<int>(Direction::COUNT);
// Row of the ray table without squares: the "direction" between squares on no common line.
inline constexpr int NO_LINE = DIRECTION_COUNT;
inline constexpr int LEFT = 2, RIGHT = 3, UP = 4, DOWN = 5, UP_LEFT = 6, UP_RIGHT = 7,
                     DOWN_LEFT = 8, DOWN_RIGHT = 9;

// Lists of the sliding pieces; odd positions point to higher squares, even ones to lower.
inline constexpr std::array<int, 4> ROOK_DIRECTIONS = {LEFT, RIGHT, DOWN, UP};
inline constexpr std::array<int, 4> BISHOP_DIRECTIONS = {DOWN_LEFT, UP_LEFT, DOWN_RIGHT, UP_RIGHT};
inline constexpr std::array<int, 8> QUEEN_DIRECTIONS = {LEFT,      RIGHT,   DOWN,       UP,
                                                        DOWN_LEFT, UP_LEFT, DOWN_RIGHT, UP_RIGHT};

// Towards higher square numbers the nearest square of a set is its lowest bit.
constexpr bool towardsHigher(int direction) {
    return direction == RIGHT || direction == UP || direction == UP_LEFT || direction == UP_RIGHT;
}

constexpr int lowest(Bits set) {
    return std::countr_zero(set);
}
constexpr int highest(Bits set) {
    return 63 - std::countl_zero(set);
}
constexpr Bits bit(int square) {
    return Bits{1} << square;
}

struct Tables {
    // [direction][square]: king steps, knight jumps, then every square of a ray to the edge;
    // one more empty row stands for "no direction" (see lineDirection).
    std::array<std::array<Bits, 64>, DIRECTION_COUNT + 1> rays{};
    std::array<Bits, 64> rookLines{};    // union of the four straight rays
    std::array<Bits, 64> bishopLines{};  // union of the four diagonal rays
    // [colour][square]: squares a pawn of that colour on the square attacks (no wrap).
    std::array<std::array<Bits, 64>, 2> pawnAttacks{};
    // [from][to]: direction leading from one square to the other along a line, NO_LINE when none.
    std::array<std::array<std::int8_t, 64>, 64> lineDirection{};
    // Squares at most two files and two ranks away, the square itself included.
    std::array<Bits, 64> box{};
};

constexpr Tables buildTables() {
    Tables t{};
    constexpr int fileStep[10] = {0, 0, -1, 1, 0, 0, -1, 1, -1, 1};
    constexpr int rankStep[10] = {0, 0, 0, 0, 1, -1, 1, 1, -1, -1};
    constexpr int knightFile[8] = {1, 2, 2, 1, -1, -2, -2, -1};
    constexpr int knightRank[8] = {2, 1, -1, -2, -2, -1, 1, 2};
    for (int square = 0; square < 64; ++square) {
        const int file = square & 7, rank = square >> 3;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = file + df, r = rank + dr;
                if ((df != 0 || dr != 0) && f >= 0 && f < 8 && r >= 0 && r < 8)
                    t.rays[0][square] |= bit(r * 8 + f);
            }
        for (int i = 0; i < 8; ++i) {
            const int f = file + knightFile[i], r = rank + knightRank[i];
            if (f >= 0 && f < 8 && r >= 0 && r < 8) t.rays[1][square] |= bit(r * 8 + f);
        }
        for (int d = 2; d < 10; ++d) {
            int f = file + fileStep[d], r = rank + rankStep[d];
            while (f >= 0 && f < 8 && r >= 0 && r < 8) {
                t.rays[d][square] |= bit(r * 8 + f);
                f += fileStep[d];
                r += rankStep[d];
            }
        }
        t.rookLines[square] = t.rays[LEFT][square] | t.rays[RIGHT][square] | t.rays[UP][square] |
                              t.rays[DOWN][square];
        t.bishopLines[square] = t.rays[UP_LEFT][square] | t.rays[UP_RIGHT][square] |
                                t.rays[DOWN_LEFT][square] | t.rays[DOWN_RIGHT][square];
        if (rank < 7) {
            if (file > 0) t.pawnAttacks[0][square] |= bit(square + 7);
            if (file < 7) t.pawnAttacks[0][square] |= bit(square + 9);
        }
        if (rank > 0) {
            if (file > 0) t.pawnAttacks[1][square] |= bit(square - 9);
            if (file < 7) t.pawnAttacks[1][square] |= bit(square - 7);
        }
        for (int df = -2; df <= 2; ++df)
            for (int dr = -2; dr <= 2; ++dr) {
                const int f = file + df, r = rank + dr;
                if (f >= 0 && f < 8 && r >= 0 && r < 8) t.box[square] |= bit(r * 8 + f);
            }
        for (int other = 0; other < 64; ++other) {
            t.lineDirection[square][other] = NO_LINE;
            for (int d = 2; d < 10; ++d)
                if (t.rays[d][square] & bit(other)) t.lineDirection[square][other] = d;
        }
    }
    return t;
}

// Built at compile time: read-only for every board, generator and evaluator.
inline constexpr Tables TABLES = buildTables();

// Squares a slider on `square` reaches along one direction, the first occupied square included.
template <int D>
inline Bits rayAttacks(int square, Bits occupied) {
    const Bits ray = TABLES.rays[D][square];
    const Bits blockers = ray & occupied;
    if (!blockers) return ray;
    const int first = towardsHigher(D) ? lowest(blockers) : highest(blockers);
    return ray ^ TABLES.rays[D][first];
}

inline Bits rayAttacks(int direction, int square, Bits occupied) {
    const Bits ray = TABLES.rays[direction][square];
    const Bits blockers = ray & occupied;
    if (!blockers) return ray;
    const int first = towardsHigher(direction) ? lowest(blockers) : highest(blockers);
    return ray ^ TABLES.rays[direction][first];
}

inline Bits rookAttacks(int square, Bits occupied) {
    return rayAttacks<LEFT>(square, occupied) | rayAttacks<RIGHT>(square, occupied) |
           rayAttacks<UP>(square, occupied) | rayAttacks<DOWN>(square, occupied);
}

inline Bits bishopAttacks(int square, Bits occupied) {
    return rayAttacks<UP_LEFT>(square, occupied) | rayAttacks<UP_RIGHT>(square, occupied) |
           rayAttacks<DOWN_LEFT>(square, occupied) | rayAttacks<DOWN_RIGHT>(square, occupied);
}

// Nearest occupied square along a direction, -1 when the ray is empty.
inline int firstOccupied(int direction, int square, Bits occupied) {
    const Bits blockers = TABLES.rays[direction][square] & occupied;
    if (!blockers) return -1;
    return towardsHigher(direction) ? lowest(blockers) : highest(blockers);
}

}  // namespace bitboard
}  // namespace talvora
