#include "engine/search/LineAnalysis.h"

#include <algorithm>

#include "engine/search/SearchShared.h"
#include "engine/search/SearchTypes.h"

namespace talvora {

namespace {

// The analysis's own clock, depth, node limit, line count and switches for its lifetime; the
// level's come back however it ends.
class AnalysisSettings final {
  public:
    AnalysisSettings(SearchShared& shared, const AnalysisLimits& limits)
        : shared_(shared),
          clock_(shared.clock),
          level_(shared.level),
          nodeLimit_(shared.nodeLimit),
          multiPv_(shared.multiPv),
          randomMistakes_(shared.settings.randomMistakesPercent) {
        shared.clock = TimeControl{};
        shared.clock.periodTime =
            static_cast<int>(std::min<std::int64_t>(limits.timeMs, TimeControl::LONGEST_TIME));
        // The whole time is this position's: the in-search test stops at its end.
        SearchLevel& level = shared.level;
        level = SearchLevel{};
        level.levelMode = limits.timeMs > 0 ? LevelMode::TIME_AND_DEPTH : LevelMode::DEPTH;
        level.wholeTimeMode = true;
        level.depthLimit = limits.depth > 0 ? std::min(limits.depth, AnalysisLimits::MAX_DEPTH)
                                            : AnalysisLimits::MAX_DEPTH;
        shared.nodeLimit = std::max<std::int64_t>(0, limits.nodes);
        shared.multiPv = std::clamp(limits.lines, 1, MoveList::CAPACITY);
        shared.settings.randomMistakesPercent = 0;
    }
    ~AnalysisSettings() {
        shared_.clock = clock_;
        shared_.level = level_;
        shared_.nodeLimit = nodeLimit_;
        shared_.multiPv = multiPv_;
        shared_.settings.randomMistakesPercent = randomMistakes_;
    }
    AnalysisSettings(const AnalysisSettings&) = delete;
    AnalysisSettings& operator=(const AnalysisSettings&) = delete;

  private:
    SearchShared& shared_;
    const TimeControl clock_;
    const SearchLevel level_;
    const std::int64_t nodeLimit_;
    const int multiPv_;
    const int randomMistakes_;
};

bool cancelled(const AnalysisLimits& limits) {
    return limits.cancel != nullptr && limits.cancel->load();
}

}  // namespace

LineAnalysis::LineAnalysis(SearchShared& shared, SearchDriver& driver)
    : shared_(shared), driver_(driver) {}

IterationReport LineAnalysis::run(const AnalysisLimits& limits, const IterationListener& listener) {
    AnalysisSettings settings(shared_, limits);
    const SearchLevel& level = shared_.level;
    driver_.prepareSearch();
    IterationReport last;
    // The stop flags were cleared just now: a cancellation that raised them before is seen here.
    if (cancelled(limits)) return last;
    shared_.searchStart = shared_.now();
    ThinkingFlag thinking(shared_.thinking);
    shared_.firstIteration.store(true, std::memory_order_relaxed);
    int value = driver_.searchRoot(1);
    shared_.firstIteration.store(false, std::memory_order_relaxed);
    last = driver_.iterationReport(1, value);
    if (last.lines.empty()) {
        // No legal move: mate or stalemate, nothing to report.
        last.depth = 0;
        return last;
    }
    driver_.saveRootLists();
    if (listener) listener(last);
    shared_.timeChecksEnabled.store(true, std::memory_order_relaxed);
    for (int depth = 2; depth <= level.depthLimit; ++depth) {
        // A mate is known for sure once its line reaches it; until then deeper iterations tell
        // how far away it is.
        if (isMateScore(value) && driver_.endsInMate(last.lines.front().moves)) break;
        if (cancelled(limits) || shared_.nodeLimitReached()) break;
        // An iteration takes longer than all before it together: past half the time, the next
        // would not end in time.
        if (limits.timeMs > 0 && 2 * shared_.elapsed() >= limits.timeMs) break;
        const int next = driver_.searchAround(depth, value);
        if (shared_.isStopRequested()) {
            driver_.restoreRootLists();
            break;
        }
        driver_.saveRootLists();
        value = next;
        last = driver_.iterationReport(depth, value);
        if (listener) listener(last);
    }
    return last;
}

}  // namespace talvora
