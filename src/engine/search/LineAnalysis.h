#pragma once

#include <atomic>
#include <cstdint>

namespace talvora {

// What an analysis of the position on board 0 for the player looks at and when it ends (see
// SearchAlgorithm::analyseLines, which searches with SearchLimits). It ends at the first of its
// limits; without any it deepens to MAX_DEPTH (or until stopped).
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

}  // namespace talvora
