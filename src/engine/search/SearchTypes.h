#pragma once

#include <cstdint>

namespace talvora {

// Scores are from the point of view of the side to move, in the evaluator's unit (a pawn is
// "Evaluator.Material.PawnScore"). The full window reaches a few units past a mate either way.
inline constexpr int INFINITE_SCORE = 30000;
// What a side mated at the root scores. A side mated n plies from the root scores n more, and the
// side that gives that mate n less: a shorter mate is worth more than a longer one, so the search
// heads for the quickest mate and puts off one it cannot escape.
inline constexpr int MATE_SCORE = 29990;
// Mates lie closer to the root than this many plies; every score beyond the bound below is a mate.
inline constexpr int MAX_MATE_PLIES = 1000;
inline constexpr int MATE_BOUND = MATE_SCORE - MAX_MATE_PLIES;

constexpr bool isMateScore(int value) {
    return value >= MATE_BOUND || value <= -MATE_BOUND;
}
// The side to move is mated (now or by force).
constexpr bool isMatedScore(int value) {
    return value <= -MATE_BOUND;
}
// The score of a side mated `ply` plies from the root.
constexpr int matedIn(int ply) {
    return -MATE_SCORE + ply;
}
// Plies from the root to the mate of a mate score.
constexpr int matePlies(int value) {
    const int plies = MATE_SCORE - (value < 0 ? -value : value);
    return plies > 0 ? plies : 0;
}
// Moves to the mate of a mate score, as engine hosts count them: positive when the side to move
// gives mate (its last move mates), negative when it is mated.
constexpr int mateMoves(int value) {
    return value > 0 ? (matePlies(value) + 1) / 2 : -(matePlies(value) / 2);
}
// A mate we give that a search of `depth` plies has proven the quickest: every shorter line lies
// within that depth.
constexpr bool isShortestMate(int value, int depth) {
    return value >= MATE_BOUND && matePlies(value) <= depth;
}
// The table keeps a mate score relative to the position stored, so that a result found through
// another path, at another distance from the root, still counts the plies from its own node.
constexpr int scoreToTable(int value, int ply) {
    return value >= MATE_BOUND ? value + ply : value <= -MATE_BOUND ? value - ply : value;
}
constexpr int scoreFromTable(int value, int ply) {
    return value >= MATE_BOUND ? value - ply : value <= -MATE_BOUND ? value + ply : value;
}
// A score as the program's texts show it: every mate as the plain mate score (hosts that count
// the moves to mate read them from mateMoves).
constexpr int shownScore(int value) {
    return value >= MATE_BOUND ? MATE_SCORE : value <= -MATE_BOUND ? -MATE_SCORE : value;
}

// What a stored search result says about the true value of its position.
enum class Bound : std::int8_t {
    NONE = 0,   // a slot that holds no result
    LOWER = 1,  // the search failed high: the value is at least this
    UPPER = 2,  // the search failed low: the value is at most this
    EXACT = 3,
};

}  // namespace talvora
