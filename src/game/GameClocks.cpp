/*
 * Keeps two human clocks and two engine clocks, and formats their times. A human clock counts down
 * when direction is below zero, counts up when it is above zero, and is off at zero. Callers take
 * the time since the last reading with takeElapsed and pass it to charge. An engine clock holds
 * the time its search has available and, while it searches, subtracts the wall time since the
 * search began, read from the injected millisecond source.
 */
#include "game/GameClocks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace talvora {

GameClocks::GameClocks(MillisecondClock now, long long initialMs) : now_(std::move(now)) {
    for (HumanClock& c : human_) c.timeMs = c.initialMs = initialMs;
    // This first reading makes the first takeElapsed measure from construction.
    lastReading_ = now_();
}

long long GameClocks::takeElapsed() {
    const long long now = now_();
    const long long elapsed = now - lastReading_;
    lastReading_ = now;
    // A source that steps backwards charges nothing.
    return elapsed > 0 ? elapsed : 0;
}

bool GameClocks::charge(int clock, long long ms, bool& textChanged) {
    HumanClock& c = human_[clock];
    const std::string before = humanText(clock);
    // direction sets the sign: 5000 ms counting down, charged 6000 ms, gives -1000. That is a
    // flag, and the clock is held at 0.
    c.timeMs += ms * c.direction;
    const bool flag = c.direction < 0 && c.timeMs <= 0;
    if (flag) c.timeMs = 0;
    // Comparing the texts lets callers redraw only when the display changes.
    textChanged = humanText(clock) != before;
    return flag;
}

void GameClocks::addIncrement(int clock) {
    if (human_[clock].direction < 0) human_[clock].timeMs += incrementMs_;
}

void GameClocks::restart() {
    for (HumanClock& c : human_) {
        // A clock counting up starts again from zero, and a clock that is off is set to zero.
        c.timeMs = c.direction < 0 ? c.initialMs : 0;
        c.running = true;
    }
}

void GameClocks::runAgain() {
    for (HumanClock& c : human_) c.running = true;
}

std::string GameClocks::humanText(int clock) const {
    const HumanClock& c = human_[clock];
    if (c.direction == 0) return "--:--";
    return format(c.timeMs, c.direction < 0);
}

void GameClocks::setEngine(int engine, bool shown, long long availableMs, bool searching) {
    if (engine != 0 && engine != 1) return;
    EngineClock& c = engines_[engine];
    c.shown = shown;
    c.availableMs = availableMs;
    // Once a search has started, later calls that still report searching keep its start time, so
    // the count does not restart.
    if (!searching)
        c.since.reset();
    else if (!c.since)
        c.since = now_();
}

std::string GameClocks::engineText(int engine) const {
    const std::optional<long long> left = engineLeft(engine);
    return left ? format(*left, true) : "--:--";
}

std::optional<long long> GameClocks::engineLeft(int engine) const {
    const EngineClock& c = engines_[engine];
    if (!c.shown) return std::nullopt;
    long long left = c.availableMs;
    // While searching, the time left goes down with wall time and can go below zero, which format
    // shows with a leading '-'.
    if (c.since) left -= now_() - *c.since;
    return left;
}

std::string GameClocks::pgnClock(long long ms) {
    // 3725000 ms gives "1:02:05". Negative times read as zero.
    const long long s = std::max(0LL, ms) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

bool GameClocks::engineTextsChanged() {
    bool changed = false;
    for (int engine = 0; engine < 2; ++engine) {
        EngineClock& c = engines_[engine];
        // Only engines that are searching are compared. The stored text is updated even after a
        // change has already been found.
        if (!c.since) continue;
        const std::string text = engineText(engine);
        changed = changed || text != c.lastText;
        c.lastText = text;
    }
    return changed;
}

std::string GameClocks::format(long long ms, bool countingDown) {
    // A countdown below ten seconds shows tenths, with the seconds cut off rather than rounded. So
    // 9870 ms reads "00:09.8", while 59600 ms counting up rounds to "01:00".
    const bool tenths = countingDown && ms < 10000;
    const long long a = std::llabs(ms);
    const long long s = tenths ? a / 1000 : (a + 500) / 1000;
    const long long minutes = s / 60, seconds = s % 60;
    std::string text;
    if (ms < 0) text.push_back('-');
    // The tens of minutes go through to_string, so 125 minutes prints as "125:00".
    text.append(std::to_string(minutes / 10));
    text.push_back(static_cast<char>('0' + minutes % 10));
    text.push_back(':');
    text.push_back(static_cast<char>('0' + seconds / 10));
    text.push_back(static_cast<char>('0' + seconds % 10));
    if (tenths) {
        text.push_back('.');
        text.push_back(static_cast<char>('0' + a % 1000 / 100));
    }
    return text;
}

}  // namespace talvora
