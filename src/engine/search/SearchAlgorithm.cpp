/*
 * Builds the engine's search from the configuration and from one board, generator and evaluator
 * per thread, then turns callers' limits into a SearchPlan for SearchDriver::run. The constructor
 * creates the shared state, the per-thread searches, the split search, the driver and the reports
 * in that order, since each later object holds references to earlier ones. go() and analyseLines
 * plan from explicit limits. think() plans from the standing clock and level, which planSearch,
 * setTimeControl, limitDepth and limitTime shape, and charges that clock afterwards. Each search
 * of the older entries gets a fresh SearchControl under controlMutex_, so setStopFlags reaches the
 * one under way.
 */
#include "engine/search/SearchAlgorithm.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <random>
#include <stdexcept>

#include "chess/model/Board.h"
#include "engine/search/NodeSearch.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

namespace {

std::uint64_t timeSeed() {
    return static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace

SearchAlgorithm::SearchAlgorithm(const ConfigFile& config, std::vector<Evaluator*> evaluators,
                                 std::vector<MoveGenerator*> generators, std::vector<Board*> boards,
                                 const ThreadSearchMaker& makeSearch)
    : book_(config), board0_(boards.empty() ? nullptr : boards.front()) {
    const std::size_t n = boards.size();
    // Every thread needs all three objects, and a mismatch or an empty list throws before any
    // state is built; past this check n is at least 1, so board0_ is not null.
    if (n < 1 || evaluators.size() != n || generators.size() != n)
        throw std::invalid_argument(
            "SearchAlgorithm needs a board, generator and evaluator per thread");

    // The keys are read, and echoed, in the configuration's order: the table is built as soon as
    // its size is known.
    SearchSettings settings;
    settings.readOrdering(config);
    const std::size_t entries = talvora::tableEntriesFor(config);
    std::mt19937_64 seeds(timeSeed());
    shared_ = std::make_unique<SearchShared>(static_cast<int>(n), entries, seeds());
    shared_->settings = settings;
    shared_->settings.readSwitches(config, clock_, level_);
    // These copies stay apart from clock_ and level_, which planSearch and think change, so
    // planFor can fall back on the configured values when the limits give none.
    configuredClock_ = clock_;
    configuredLevel_ = level_;
    nodeLimit_ = shared_->settings.nodesPerMove;
    control_ = std::make_unique<SearchControl>();

    book_.load("Talvora.book");

    // Thread index t pairs with boards[t], generators[t] and evaluators[t]. A null search throws,
    // and the searches already built are freed with searches_.
    for (std::size_t t = 0; t < n; ++t) {
        searches_.push_back(makeSearch(*shared_, static_cast<int>(t)));
        if (!searches_.back()) throw std::invalid_argument("No node search for a search thread");
    }
    // The split search gets raw pointers while searches_ keeps ownership; split_ is declared after
    // searches_, so it is destroyed first.
    std::vector<ThreadSearch*> searches;
    for (auto& search : searches_) searches.push_back(search.get());
    // The workers start here and wait for jobs; should anything below fail, destroying the split
    // search joins them again.
    split_ = std::make_unique<SplitSearch>(*shared_, boards, *generators[0], searches);
    // The driver uses only thread 0's generator, evaluator and search, and hands root searches to
    // split_ when more than one thread is active.
    driver_ = std::make_unique<SearchDriver>(*shared_, boards, *generators[0], *evaluators[0],
                                             *searches_[0], *split_, book_, seeds());
    reports_ = std::make_unique<SearchReports>(*shared_, *driver_, *boards[0], *evaluators[0]);
}

SearchAlgorithm::~SearchAlgorithm() = default;

void SearchAlgorithm::setThreadCount(int count) {
    const int processors = shared_->threadCount();
    // On a one-thread state, or when the count is already active, nothing changes. Otherwise the
    // count is clamped into [1, threadCount()], so 12 on an 8-thread state gives 8 and 0 gives 1.
    if (processors == 1 || count == shared_->activeThreads) return;
    shared_->activeThreads = std::max(1, std::min(count, processors));
}

void SearchAlgorithm::setRemainingTime(int ms) {
    if (clock_.setRemainingTime(ms)) {
        Main::appendLog("Time correction = " + std::to_string(clock_.timeCorrection));
        Main::appendLog("");
    }
}

SearchResult SearchAlgorithm::go(const Board::GameSnapshot& position, const SearchLimits& limits,
                                 const SearchCallbacks& callbacks, SearchControl& control) {
    // The snapshot goes on board 0 before planning, because planFor reads the side to move from
    // it.
    board0_->restoreSnapshot(position);
    return driver_->run(planFor(limits), callbacks, control);
}

SearchPlan SearchAlgorithm::planFor(const SearchLimits& limits) const {
    SearchPlan plan;
    const bool white = board0_->getSideToMove() == WHITE;
    const int depthLimit = limits.depth > 0 ? std::min(limits.depth, SearchLimits::MAX_DEPTH)
                                            : SearchLimits::MAX_DEPTH;
    const auto milliseconds = [](std::int64_t ms) {
        return static_cast<int>(std::clamp<std::int64_t>(ms, 0, TimeControl::LONGEST_TIME));
    };
    plan.nodeLimit = std::max<std::int64_t>(0, limits.nodes);
    plan.multiPv = limits.multiPv;
    plan.searchMoves = limits.searchMoves;
    // An infinite search never takes a book answer, which would end it at once, and is never
    // marked as pondering.
    plan.book = limits.book && !limits.infinite;
    plan.randomMistakes = limits.randomMistakes;
    plan.ponder = limits.ponder && !limits.infinite;
    plan.infinite = limits.infinite;
    plan.level.depthLimit = depthLimit;
    // The first matching limit decides the mode: infinite, then move time, then the side's clock,
    // then depth, nodes or ponder alone. For example, depth 10 with 5000 ms left becomes timed and
    // capped at depth 10.
    if (limits.infinite) {
        // Until stopped: no clock, only the deepest iteration ends the deepening.
        plan.level.levelMode = LevelMode::DEPTH;
    } else if (limits.moveTime >= 0) {
        // The whole time for this move, less a margin for the answer's way to the host.
        plan.clock.setMoveTime(std::max(1, milliseconds(limits.moveTime)));
        plan.level.levelMode = LevelMode::TIME_AND_DEPTH;
    } else if (limits.time(white) >= 0) {
        // The side's clock as the engine's own: the moves to the next time control (none: the
        // rest of the game), the time left and the increment; the clock's rules share it out.
        plan.clock.setTimeControl(std::max(0, limits.movesToGo), milliseconds(limits.time(white)),
                                  milliseconds(limits.increment(white)));
        plan.level.levelMode = LevelMode::TIME_AND_DEPTH;
    } else if (limits.depth > 0 || limits.nodes > 0 || limits.ponder) {
        plan.level.levelMode = LevelMode::DEPTH;
    } else {
        // Nothing given: the configured level for one move, on a fresh clock.
        plan.clock = configuredClock_;
        plan.clock.resetClock();
        plan.level = configuredLevel_;
        plan.level.oneSecondMode = false;
        plan.level.wholeTimeMode = false;
    }
    return plan;
}

// Each call replaces control_, so a stop raised for an earlier search never ends the next one; the
// lock orders the replacement against setStopFlags.
SearchControl& SearchAlgorithm::freshControl() {
    std::lock_guard<std::mutex> lock(controlMutex_);
    control_ = std::make_unique<SearchControl>();
    return *control_;
}

void SearchAlgorithm::setStopFlags(bool stop) {
    if (!stop) return;
    std::lock_guard<std::mutex> lock(controlMutex_);
    control_->stop();
    shared_->setStopFlags(true);
}

SearchPlan SearchAlgorithm::standingPlan() const {
    SearchPlan plan;
    plan.clock = clock_;
    plan.level = level_;
    plan.nodeLimit = nodeLimit_;
    plan.multiPv = multiPv_;
    return plan;
}

std::optional<Move> SearchAlgorithm::think() {
    SearchControl& control = freshControl();
    const SearchResult result = driver_->run(standingPlan(), SearchCallbacks{listener_}, control);
    // A book move counts as a move made without charging time, and a searched move charges its
    // elapsed time. When there is no move (mate or stalemate), the clock is left as it was.
    if (result.fromBook) {
        clock_.movesMade += 1;
    } else if (result.best) {
        clock_.timeUsed += static_cast<int>(result.elapsedMs);
        clock_.movesMade += 1;
    }
    return result.best;
}

IterationReport SearchAlgorithm::analyseLines(const AnalysisLimits& limits,
                                              const IterationListener& listener) {
    SearchControl& control = freshControl();
    const auto cancelled = [&] { return limits.cancel != nullptr && limits.cancel->load(); };
    // The control is new: a cancellation raised before is seen here.
    if (cancelled()) return IterationReport{};
    SearchLimits searchLimits;
    // A positive depth is capped at AnalysisLimits::MAX_DEPTH. If neither depth nor nodes is
    // positive, the depth becomes that maximum so the search still ends. With depth 0 and 50000
    // nodes, depth stays 0 here and planFor supplies its own maximum beside the node cap.
    searchLimits.depth = limits.depth > 0 ? std::min(limits.depth, AnalysisLimits::MAX_DEPTH) : 0;
    searchLimits.nodes = std::max<std::int64_t>(0, limits.nodes);
    if (limits.depth <= 0 && limits.nodes <= 0) searchLimits.depth = AnalysisLimits::MAX_DEPTH;
    searchLimits.multiPv = std::clamp(limits.lines, 1, MoveList::CAPACITY);
    searchLimits.book = false;
    searchLimits.randomMistakes = false;
    SearchPlan plan = planFor(searchLimits);
    plan.randomChoice = false;
    if (limits.timeMs > 0) {
        // The time is at most this analysis's: no iteration starts that would not end in it.
        plan.clock = TimeControl{};
        // A fresh clock whose whole period is the analysis time, capped at LONGEST_TIME; in
        // whole-time mode the driver logs this period less the time used.
        plan.clock.periodTime =
            static_cast<int>(std::min<std::int64_t>(limits.timeMs, TimeControl::LONGEST_TIME));
        plan.level.levelMode = LevelMode::TIME_AND_DEPTH;
        plan.level.wholeTimeMode = true;
    }
    SearchCallbacks callbacks;
    // Cancellation is polled once per completed iteration: it stops the control instead of passing
    // the report on, and the driver's loop then starts no further iteration.
    callbacks.iteration = [&](const IterationReport& report) {
        if (cancelled()) {
            control.stop();
            return;
        }
        if (listener) listener(report);
    };
    const SearchResult result = driver_->run(plan, callbacks, control);
    IterationReport report;
    report.value = result.value;
    if (!result.best || result.lines.empty()) return report;
    report.depth = result.depth;
    report.selectiveDepth = result.selectiveDepth;
    report.nodes = result.nodes;
    report.elapsedMs = result.elapsedMs;
    report.lines = result.lines;
    // The driver may report more lines than asked when several moves share the best value; they
    // are cut back to the requested count.
    if (static_cast<int>(report.lines.size()) > searchLimits.multiPv)
        report.lines.resize(static_cast<std::size_t>(searchLimits.multiPv));
    report.principalVariation = report.lines.front().moves;
    return report;
}

void SearchAlgorithm::planSearch(const SearchLimits& limits, int depthCap) {
    SearchLimits capped = limits;
    // The cap fills only a missing depth: depthCap 8 with depth 0 plans depth 8, while depth 12
    // stays 12.
    if (capped.depth <= 0 && depthCap > 0) capped.depth = depthCap;
    setNodeLimit(capped.nodes);
    const SearchPlan plan = planFor(capped);
    // Judged on the limits as given, so a depth that came only from the cap still counts as no
    // limit.
    const bool anyLimit = limits.infinite || limits.ponder || limits.moveTime >= 0 ||
                          limits.time(board0_->getSideToMove() == WHITE) >= 0 || limits.depth > 0 ||
                          limits.nodes > 0;
    clock_ = plan.clock;
    level_ = plan.level;
    // Nothing given: the configured level, with the cap laid on top of it.
    if (!anyLimit) {
        // The configured level replaces the planned one whole, keeping its one-second and
        // whole-time modes. The clock stays the plan's, which with a cap is the plan's default
        // clock.
        level_ = configuredLevel_;
        if (depthCap > 0) limitDepth(depthCap);
    }
}

void SearchAlgorithm::setTimeControl(const SearchLimits& limits) {
    const auto milliseconds = [](std::int64_t ms) {
        return static_cast<int>(std::clamp<std::int64_t>(ms, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    };
    if (limits.moveTime >= 0) {
        clock_.setMoveTime(milliseconds(limits.moveTime));
        return;
    }
    const bool white = board0_->getSideToMove() == WHITE;
    clock_.setTimeControl(limits.movesToGo, milliseconds(limits.time(white)),
                          milliseconds(limits.increment(white)));
}

void SearchAlgorithm::limitDepth(int depth) {
    level_.depthLimit = depth;
    // A TIME level gains the depth cap as TIME_AND_DEPTH; other modes keep their mode with the new
    // depth.
    if (level_.levelMode == LevelMode::TIME) level_.levelMode = LevelMode::TIME_AND_DEPTH;
}

void SearchAlgorithm::limitTime() {
    if (level_.levelMode == LevelMode::DEPTH) level_.levelMode = LevelMode::TIME_AND_DEPTH;
}

}  // namespace talvora
