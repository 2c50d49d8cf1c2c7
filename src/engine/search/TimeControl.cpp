#include "engine/search/TimeControl.h"

#include <algorithm>
#include <chrono>

namespace talvora {

std::int64_t steadyMilliseconds() noexcept {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t TimeControl::exactAvailableTime() const noexcept {
    // In 64 bits: over a long game the periods and increments add up to more than an int holds.
    const std::int64_t periods = movesPerPeriod > 0 ? movesMade / movesPerPeriod + 1 : 1;
    return periods * periodTime - timeUsed + std::int64_t{increment} * movesMade + timeCorrection;
}

int TimeControl::availableTime() const noexcept {
    if (moveTime > 0) return moveTime;
    return static_cast<int>(
        std::clamp<std::int64_t>(exactAvailableTime(), -LONGEST_TIME, LONGEST_TIME));
}

int TimeControl::movesLeftInPeriod() const noexcept {
    return movesPerPeriod > 0 ? movesPerPeriod - movesMade % movesPerPeriod : 0;
}

int TimeControl::usableTime() const noexcept {
    if (moveTime > 0)
        return moveTime -
               std::min(moveTime / 2, MOVE_OVERHEAD + moveTime / MOVE_TIME_RESERVE_SHARE);
    const int moves = movesPerPeriod > 0 ? movesLeftInPeriod() : RESERVE_MOVES;
    return std::max(0, availableTime() - moves * MOVE_OVERHEAD);
}

bool TimeControl::timeAllowsIteration(const SearchLevel& level, int next, std::int64_t elapsed,
                                      int pieces) const noexcept {
    if (!level.hasTimeLimit()) return true;
    // The one-second analyses deepen until their second is over.
    if (level.oneSecondMode) return true;
    if (level.wholeTimeMode)
        return !(4 * elapsed >= 2 * static_cast<std::int64_t>(periodTime - timeUsed) - elapsed);
    // A fixed time per move is this move's alone: nothing is saved by stopping early, and the
    // clock inside the search ends the iteration when the time is spent.
    if (moveTime > 0) return true;
    // The second and third iterations are cheap enough to start always.
    if (next <= 3) return true;
    if (4 * elapsed >= usableTime() / 4) return false;
    const int target = moveTarget(level, next, pieces);
    // An iteration costs several times the one before: start it only while there is room for it.
    return !(4 * elapsed >= 2 * static_cast<std::int64_t>(target) - elapsed);
}

int TimeControl::moveTarget(const SearchLevel& level, int next, int pieces) const noexcept {
    if (level.wholeTimeMode || moveTime > 0) return 0;
    const int usable = usableTime();
    // With periods, every move left in the period must be paid from this time, however few pieces
    // are left: the game goes on past the period's end. Without periods the game is expected to
    // end in about three moves per piece of the weaker side, but never in fewer than
    // MIN_MOVES_TO_GO: a won ending against a bare king still takes many moves to mate.
    const int movesToGo =
        movesPerPeriod > 0 ? movesLeftInPeriod() : std::max({3 * pieces, next, MIN_MOVES_TO_GO});
    return std::min(usable / movesToGo + increment, usable / 4);
}

bool TimeControl::isTimeUp(const SearchLevel& level, std::int64_t elapsed) const noexcept {
    if (level.oneSecondMode) return elapsed >= 1000;
    if (level.wholeTimeMode) return periodTime - timeUsed - elapsed <= 0;
    if (moveTime > 0) return elapsed >= usableTime();
    const int usable = usableTime();
    if ((usable - elapsed) / 3 <= elapsed) return true;
    // A quarter of the time is too much for one move when many moves remain: an iteration that
    // runs long would take it from all of them. With periods the moves left in the period pay
    // from this time; without them, at least MIN_MOVES_TO_GO more moves.
    const int movesAhead = movesPerPeriod > 0 ? movesLeftInPeriod() : MIN_MOVES_TO_GO;
    const std::int64_t share = usable / movesAhead + increment;
    return elapsed >= HARD_LIMIT_SHARES * share;
}

void TimeControl::setTimeControl(int moves, int periodMs, int incrementMs) noexcept {
    moveTime = 0;
    movesPerPeriod = moves;
    periodTime = periodMs;
    increment = incrementMs;
    resetClock();
}

void TimeControl::setMoveTime(int ms) noexcept {
    moveTime = ms;
    resetClock();
}

void TimeControl::resetClock() noexcept {
    movesMade = 0;
    timeCorrection = 0;
    timeUsed = 0;
}

bool TimeControl::setRemainingTime(int remaining) noexcept {
    if (moveTime > 0) return false;
    const std::int64_t available = exactAvailableTime();
    timeCorrection += remaining - available;
    return available != remaining;
}

}  // namespace talvora
