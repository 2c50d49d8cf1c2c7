#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/search/TimeControl.h"
#include "game/SessionTypes.h"

namespace talvora {

// The clocks of a game in the window, on an injected clock: the two human clocks with their
// increment and the pauses of modal questions, and the engines' clocks as the window shows them.
// Which human clock runs is the game's rule (GameSession); the clocks count the time given to
// them, stop a counting-down clock at zero and say when its flag fell.
class GameClocks final {
  public:
    GameClocks(MillisecondClock now, long long initialMs);

    HumanClock& human(int clock) { return human_[clock]; }
    const HumanClock& human(int clock) const { return human_[clock]; }
    long long increment() const { return incrementMs_; }
    void setIncrement(long long ms) { incrementMs_ = ms > 0 ? ms : 0; }
    // Modal questions stop the clocks until they are answered (they nest).
    void pause() { ++pauses_; }
    void resume() {
        if (pauses_ > 0) --pauses_;
    }
    bool paused() const { return pauses_ > 0; }

    long long now() const { return now_(); }
    // The milliseconds passed on the injected clock since the last call.
    long long takeElapsed();

    // Adds `ms` of play to a human clock (in its direction); true when a counting-down clock
    // reached zero with it (it then stands at zero). `textChanged` says whether the clock now
    // shows another time.
    bool charge(int clock, long long ms, bool& textChanged);
    // The increment, for a counting-down clock whose player has moved.
    void addIncrement(int clock);
    // A new game: a counting-down clock starts again from its initial time, any other from zero;
    // every clock runs again.
    void restart();
    void runAgain();
    // A human clock as text, "--:--" when it is off.
    std::string humanText(int clock) const;

    // An engine's clock: shown for levels with a time limit, counting down from `availableMs`
    // while the engine searches.
    void setEngine(int engine, bool shown, long long availableMs, bool searching);
    std::string engineText(int engine) const;
    // The time an engine has left as its clock shows it; none when its clock is not shown.
    std::optional<long long> engineLeft(int engine) const;
    // A searching engine's clock shows another time than at the last call.
    bool engineTextsChanged();

    // Minutes and seconds; tenths in the last ten seconds of a counting-down clock.
    static std::string format(long long ms, bool countingDown);
    // Hours, minutes and whole seconds as PGN's "%clk" command writes them: "0:04:32".
    static std::string pgnClock(long long ms);

  private:
    struct EngineClock {
        bool shown = false;
        long long availableMs = 0;
        std::optional<long long> since;  // searching since then
        std::string lastText;            // the text last reported while searching
    };

    MillisecondClock now_;
    std::array<HumanClock, 2> human_{};
    long long incrementMs_ = 0;
    int pauses_ = 0;
    long long lastReading_ = 0;
    std::array<EngineClock, 2> engines_{};
};

}  // namespace talvora
