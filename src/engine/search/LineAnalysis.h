#pragma once

#include <atomic>
#include <cstdint>

#include "engine/search/SearchDriver.h"

namespace talvora {

class SearchShared;

// What an analysis of the position on board 0 looks at and when it ends. It ends at the first of
// its limits; without any it deepens to MAX_DEPTH (or until stopped).
struct AnalysisLimits {
    static constexpr int MAX_DEPTH = 64;
    // Most lines a host or a user can ask for (no position has more legal moves).
    static constexpr int MAX_LINES = 256;
    int lines = 1;            // best root moves reported with their lines (multi-PV)
    int depth = 0;            // deepest iteration; 0: MAX_DEPTH
    std::int64_t timeMs = 0;  // thinking time; 0: no limit
    std::int64_t nodes = 0;   // nodes of all threads; 0: no limit (checked every 1024 nodes)
    // Raised by the caller (from any thread, together with the search's stop flags) to end the
    // analysis at once; checked when the search starts and between iterations.
    const std::atomic<bool>* cancel = nullptr;
};

// Iterative deepening over the position on board 0 that reports the best lines of every
// completed iteration, for the player rather than for a move: no opening book, no clock charged,
// no random mistakes, and a deeper iteration that finds a mate against the side to move counts.
// The level's depth, time, node limit and line count are put back when it ends.
class LineAnalysis final {
  public:
    LineAnalysis(SearchShared& shared, SearchDriver& driver);

    // Runs on the caller's thread; `listener` (may be empty) gets every completed iteration.
    // Returns the last completed iteration: depth 0 and no lines when the side to move has no
    // legal move (its value is then -MATE_SCORE for a mate, 0 for stalemate) or when cancelled
    // before the first iteration.
    IterationReport run(const AnalysisLimits& limits, const IterationListener& listener);

  private:
    SearchShared& shared_;
    SearchDriver& driver_;
};

}  // namespace talvora
