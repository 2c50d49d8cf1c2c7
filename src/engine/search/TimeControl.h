#pragma once

#include <cstdint>
#include <functional>

#include "engine/search/SearchLimits.h"

namespace talvora {

// The computer's own clock for tournament-style time controls: periods of a number of moves, a
// time per period, an increment per move, and a correction fed by the host's "time" reports.
// All times are in milliseconds. How a search may spend the clock (the level's time limit, a
// whole period for one position, one second) is the level's, given to each rule. The rules are pure
// arithmetic on elapsed time so that they can be checked without waiting.
class TimeControl final {
  public:
    int movesPerPeriod = 0;  // 0: the whole game is one period
    int periodTime = 300000;
    int increment = 0;
    int movesMade = 0;
    int timeUsed = 0;
    // The host's reports may have to take back what a long game's periods and increments added
    // up to, more than an int holds.
    std::int64_t timeCorrection = 0;
    // A fixed time for every move ("st"), in milliseconds; 0: the periods above rule.
    int moveTime = 0;

    // Every move costs the host more than the search measures: reading the move, printing the
    // board, writing the log, the pipes and the host's own turn-around (a few milliseconds on a
    // quiet machine, spikes of 100 ms when it is busy). This much is held back for every move that
    // still has to be paid from the time available.
    static constexpr int MOVE_OVERHEAD = 30;
    // Without periods the end of the game is unknown: the reserve then covers this many moves.
    static constexpr int RESERVE_MOVES = 20;
    // A fixed time per move is a hard limit for the host and is spent whole but for a safety
    // margin: the move overhead and this share of the time (for a machine under load), at most
    // half of it.
    static constexpr int MOVE_TIME_RESERVE_SHARE = 50;
    // Without periods the game is planned to last at least this many more moves.
    static constexpr int MIN_MOVES_TO_GO = 40;
    // One move may take at most this many shares of the time left for the moves still to come.
    static constexpr int HARD_LIMIT_SHARES = 2;

    // Beyond this many milliseconds (eleven days) the time available is as good as unlimited, or
    // as spent; the clock's rules compute with times within it.
    static constexpr int LONGEST_TIME = 1'000'000'000;

    // Time the computer may still spend on the game as it stands, within +-LONGEST_TIME.
    int availableTime() const noexcept;
    // Moves still to be played before the next period adds time, the coming one included;
    // 0 when the whole game is one period.
    int movesLeftInPeriod() const noexcept;
    // The available time less the reserve for the overhead of the moves still to be paid from it.
    int usableTime() const noexcept;

    // Before iteration `next` (after `elapsed` ms of this search): false when time forbids it.
    // `pieces` is the smaller of the two sides' piece counts (kings and pawns included). A game's
    // clock starts no iteration that would not end in time (what it saves goes to later moves);
    // a fixed time per move starts every one, and the test inside the search ends it on time.
    bool timeAllowsIteration(const SearchLevel& level, int next, std::int64_t elapsed,
                             int pieces) const noexcept;
    // The time the periods plan for this move before iteration `next` (0 with a fixed time per
    // move or in whole-time mode, which plan otherwise).
    int moveTarget(const SearchLevel& level, int next, int pieces) const noexcept;

    // The test made inside the search.
    bool isTimeUp(const SearchLevel& level, std::int64_t elapsed) const noexcept;

    void setTimeControl(int moves, int periodMs, int incrementMs) noexcept;
    // Every move gets `ms`, unused time is not carried over; setTimeControl ends it.
    void setMoveTime(int ms) noexcept;
    void resetClock() noexcept;
    // Brings the available time to `remaining`; returns true when a correction was needed. With a
    // fixed time per move the host's clock starts afresh every move: nothing to correct.
    bool setRemainingTime(int remaining) noexcept;

  private:
    std::int64_t exactAvailableTime() const noexcept;
};

// Milliseconds of a monotonic wall clock; replaceable so that the clock rules can be tested.
using MillisecondClock = std::function<std::int64_t()>;
std::int64_t steadyMilliseconds() noexcept;

}  // namespace talvora
