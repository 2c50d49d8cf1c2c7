#pragma once

#include <cstdint>
#include <vector>

#include "chess/model/Move.h"

namespace talvora {

// What limits a search: the clock, the depth, or both (a bit each).
enum class LevelMode : int { TIME = 1, DEPTH = 2, TIME_AND_DEPTH = 3 };

// The mode of a number 1 to 3 as level settings store it; any other number reads as both limits.
constexpr LevelMode levelModeOf(int number) {
    return number == 1   ? LevelMode::TIME
           : number == 2 ? LevelMode::DEPTH
                         : LevelMode::TIME_AND_DEPTH;
}
constexpr int levelModeNumber(LevelMode mode) {
    return static_cast<int>(mode);
}

// The standing level of the engine's searches: whether the clock, a depth or both end them, and
// the two ways a search may spend the clock other than a game's share of it.
struct SearchLevel {
    LevelMode levelMode = LevelMode::TIME;
    int depthLimit = 4;
    // Every search ends after its first second (the quick analyses of hints and scores).
    bool oneSecondMode = false;
    // A search may spend what is left of the whole period (one position, not a game).
    bool wholeTimeMode = false;

    bool hasTimeLimit() const noexcept { return (levelModeNumber(levelMode) & 1) != 0; }
    bool hasDepthLimit() const noexcept { return (levelModeNumber(levelMode) & 2) != 0; }
};

// What may end one search, as a front end read it from its user or host: the clocks of both
// sides with their increments and the moves to the next time control, a depth, a node count, a
// fixed time for this move, or nothing but a stop (infinite, pondering); and what the search looks
// at: the root moves allowed, the number of best lines, the book. Times in milliseconds; NONE
// where nothing was given. Every limit given applies: the first reached ends the search. Limits
// that give none of clock, move time, depth, nodes, infinite or ponder leave the search to the
// configured level's clock.
struct SearchLimits {
    static constexpr std::int64_t NONE = -1;
    // Deepest iteration of a search planned from these limits (a game's clock alone ends the
    // deepening at the deepest depth the transposition table records).
    static constexpr int MAX_DEPTH = 64;

    std::int64_t whiteTime = NONE;
    std::int64_t blackTime = NONE;
    std::int64_t whiteIncrement = 0;
    std::int64_t blackIncrement = 0;
    int movesToGo = 0;  // moves to the next time control; 0: the rest of the game
    int depth = 0;      // deepest iteration; 0: none given
    std::int64_t nodes = 0;
    std::int64_t moveTime = NONE;  // the whole time for this move
    // Until stopped: the search may end by its depth or nodes, but its result waits for the stop.
    bool infinite = false;
    // On the opponent's time: no clock until the control's ponder hit, when the clocks above
    // apply from that moment on; the result waits for the hit or a stop.
    bool ponder = false;
    // The root moves the search may choose from; empty: every legal move. Moves not legal in the
    // position are left out; when none is left, every legal move is searched.
    std::vector<Move> searchMoves;
    // Best lines found exactly and reported with every iteration (multi-PV), at least 1.
    int multiPv = 1;
    // The opening book may answer (when the engine's book switch is on and the game began at the
    // standard start); analyses for the player look at the position itself.
    bool book = true;
    // The engine's random mistakes (the weaker levels) apply; analyses for the player are made at
    // full strength.
    bool randomMistakes = true;

    // The same clock for both sides: periods of `moves` moves (0: the whole game) of `time`
    // each, `increment` added after every move.
    static SearchLimits bothSides(int moves, std::int64_t time, std::int64_t increment) {
        SearchLimits limits;
        limits.whiteTime = limits.blackTime = time;
        limits.whiteIncrement = limits.blackIncrement = increment;
        limits.movesToGo = moves;
        return limits;
    }

    // A search to this depth and nothing else.
    static SearchLimits toDepth(int depth) {
        SearchLimits limits;
        limits.depth = depth;
        return limits;
    }
    // A search of this many milliseconds (less the reply's safety margin).
    static SearchLimits forTime(std::int64_t ms) {
        SearchLimits limits;
        limits.moveTime = ms;
        return limits;
    }

    std::int64_t time(bool white) const noexcept { return white ? whiteTime : blackTime; }
    std::int64_t increment(bool white) const noexcept {
        return white ? whiteIncrement : blackIncrement;
    }
};

}  // namespace talvora
