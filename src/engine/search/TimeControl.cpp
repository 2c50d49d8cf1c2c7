#include "engine/search/TimeControl.h"

#include <algorithm>
#include <chrono>

namespace talvora {

std::int64_t steadyMilliseconds() noexcept {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int TimeControl::availableTime() const noexcept {
    const int periods = movesPerPeriod > 0 ? movesMade / movesPerPeriod + 1 : 1;
    return periods * periodTime - timeUsed + increment * movesMade + timeCorrection;
}

bool TimeControl::timeAllowsIteration(int next, std::int64_t elapsed, int pieces) const noexcept {
    if (!hasTimeLimit()) return true;
    if (wholeTimeMode)
        return !(4 * elapsed >= 2 * static_cast<std::int64_t>(periodTime - timeUsed) - elapsed);
    // The second and third iterations are cheap enough to start always.
    if (next <= 3) return true;
    const int available = availableTime();
    if (4 * elapsed >= available / 4) return false;
    int movesToGo = std::max(3 * pieces, next);
    if (movesPerPeriod > 0)
        movesToGo = std::min(movesToGo, movesPerPeriod - movesMade % movesPerPeriod);
    const int target = std::min(available / movesToGo + increment, available / 4);
    // An iteration costs several times the one before: start it only while there is room for it.
    return !(4 * elapsed >= 2 * static_cast<std::int64_t>(target) - elapsed);
}

bool TimeControl::isTimeUp(std::int64_t elapsed) const noexcept {
    if (oneSecondMode) return elapsed >= 1000;
    if (wholeTimeMode) return periodTime - timeUsed - elapsed <= 0;
    return (availableTime() - elapsed) / 3 <= elapsed;
}

void TimeControl::setTimeControl(int moves, int periodMs, int incrementMs) noexcept {
    movesPerPeriod = moves;
    periodTime = periodMs;
    increment = incrementMs;
    resetClock();
}

void TimeControl::resetClock() noexcept {
    movesMade = 0;
    timeCorrection = 0;
    timeUsed = 0;
}

bool TimeControl::setRemainingTime(int remaining) noexcept {
    const int available = availableTime();
    timeCorrection += remaining - available;
    return available != remaining;
}

}  // namespace talvora
