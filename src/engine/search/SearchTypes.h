#pragma once

#include <cstdint>

namespace talvora {

// Scores are from the point of view of the side to move, in the evaluator's unit (a pawn is
// "Evaluator.Material.PawnScore"). The full window reaches one unit past a mate either way.
inline constexpr int INFINITE_SCORE = 30000;
// What a mated side scores, whatever the distance to the root.
inline constexpr int MATE_SCORE = 29990;

constexpr bool isMateScore(int value) {
    return value >= MATE_SCORE || value <= -MATE_SCORE;
}

// What a stored search result says about the true value of its position.
enum class Bound : std::int8_t {
    NONE = 0,   // a slot that holds no result
    LOWER = 1,  // the search failed high: the value is at least this
    UPPER = 2,  // the search failed low: the value is at most this
    EXACT = 3,
};

}  // namespace talvora
