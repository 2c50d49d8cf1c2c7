#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "engine/search/LineAnalysis.h"
#include "engine/search/SearchDriver.h"

namespace talvora {

class GameLogic;

// The engine's best lines for the position on the game board, searched on a thread of its own
// while the caller goes on. Every completed iteration goes to the listener, on the analysis
// thread, until the limits end the analysis or stop() is called. While it runs, the engine and
// the game board are the analysis's: the caller changes the position only after stop().
class LiveAnalysis final {
  public:
    // Called on the analysis thread once the analysis has ended by its limits (not after stop()):
    // its last completed iteration.
    using FinishedListener = std::function<void(const IterationReport&)>;

    explicit LiveAnalysis(GameLogic& logic);
    // Stops a running analysis.
    ~LiveAnalysis();
    LiveAnalysis(const LiveAnalysis&) = delete;
    LiveAnalysis& operator=(const LiveAnalysis&) = delete;

    // Starts analysing the position on the game board (stopping an analysis still running first).
    // The limits' own cancel flag is not used: stop() ends it.
    void start(AnalysisLimits limits, IterationListener listener, FinishedListener finished = {});
    // Ends the analysis at once and waits until its thread has finished (a moment: the first
    // iteration always completes). Nothing is reported after it returns.
    void stop();
    // An analysis was started and has not been stopped (it may have ended by its limits).
    bool started() const { return thread_.joinable(); }

  private:
    GameLogic& logic_;
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};

}  // namespace talvora
