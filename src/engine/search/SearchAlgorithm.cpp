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
    shared_->settings.readSwitches(config, shared_->clock, shared_->level);
    configuredClock_ = shared_->clock;
    configuredLevel_ = shared_->level;
    shared_->nodeLimit = shared_->settings.nodesPerMove;

    book_.load("Talvora.book");

    for (std::size_t t = 0; t < n; ++t) {
        searches_.push_back(makeSearch(*shared_, static_cast<int>(t)));
        if (!searches_.back()) throw std::invalid_argument("No node search for a search thread");
    }
    std::vector<ThreadSearch*> searches;
    for (auto& search : searches_) searches.push_back(search.get());
    // The workers start here and wait for jobs; should anything below fail, destroying the split
    // search joins them again.
    split_ = std::make_unique<SplitSearch>(*shared_, boards, *generators[0], searches);
    driver_ = std::make_unique<SearchDriver>(*shared_, boards, *generators[0], *evaluators[0],
                                             *searches_[0], *split_, book_, seeds());
    reports_ = std::make_unique<SearchReports>(*shared_, *driver_, *boards[0], *evaluators[0]);
    analysis_ = std::make_unique<LineAnalysis>(*shared_, *driver_);
}

SearchAlgorithm::~SearchAlgorithm() = default;

void SearchAlgorithm::setThreadCount(int count) {
    const int processors = shared_->threadCount();
    if (processors == 1 || count == shared_->activeThreads) return;
    shared_->activeThreads = std::max(1, std::min(count, processors));
}

void SearchAlgorithm::setRemainingTime(int ms) {
    TimeControl& clock = shared_->clock;
    if (clock.setRemainingTime(ms)) {
        Main::appendLog("Time correction = " + std::to_string(clock.timeCorrection));
        Main::appendLog("");
    }
}

void SearchAlgorithm::planSearch(const SearchLimits& limits, int depthCap) {
    TimeControl& clock = shared_->clock;
    SearchLevel& level = shared_->level;
    const bool white = board0_->getSideToMove() == WHITE;
    const int depthLimit = limits.depth > 0 ? limits.depth
                           : depthCap > 0   ? depthCap
                                            : SearchLimits::MAX_DEPTH;
    setNodeLimit(limits.nodes);
    level.oneSecondMode = false;
    level.wholeTimeMode = false;
    if (limits.infinite || limits.ponder) {
        // Until stopped: no clock, only the deepest iteration ends it.
        level.levelMode = LevelMode::DEPTH;
        level.depthLimit = depthLimit;
    } else if (limits.moveTime >= 0) {
        // The whole time for this move, less what the answer takes to reach the host.
        const int moveTime =
            static_cast<int>(std::min<std::int64_t>(limits.moveTime, TimeControl::LONGEST_TIME));
        clock.setTimeControl(
            0, std::max(1, moveTime - std::min(TimeControl::MOVE_OVERHEAD, moveTime / 2)), 0);
        level.wholeTimeMode = true;
        level.levelMode = LevelMode::TIME_AND_DEPTH;
        level.depthLimit = depthLimit;
    } else if (limits.time(white) >= 0) {
        // The side's clock as the engine's own: the moves to the next time control (none: the
        // rest of the game), the time left and the increment; the clock's rules share it out.
        setTimeControl(limits);
        level.levelMode = LevelMode::TIME_AND_DEPTH;
        level.depthLimit = depthLimit;
    } else if (limits.depth > 0 || limits.nodes > 0) {
        level.levelMode = LevelMode::DEPTH;
        level.depthLimit = depthLimit;
    } else {
        clock = configuredClock_;
        clock.resetClock();
        level = configuredLevel_;
        if (depthCap > 0) limitDepth(depthCap);
    }
}

void SearchAlgorithm::setTimeControl(const SearchLimits& limits) {
    TimeControl& clock = shared_->clock;
    const auto milliseconds = [](std::int64_t ms) {
        return static_cast<int>(std::clamp<std::int64_t>(ms, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    };
    if (limits.moveTime >= 0) {
        clock.setMoveTime(milliseconds(limits.moveTime));
        return;
    }
    const bool white = board0_->getSideToMove() == WHITE;
    clock.setTimeControl(limits.movesToGo, milliseconds(limits.time(white)),
                         milliseconds(limits.increment(white)));
}

void SearchAlgorithm::limitDepth(int depth) {
    SearchLevel& level = shared_->level;
    level.depthLimit = depth;
    if (level.levelMode == LevelMode::TIME) level.levelMode = LevelMode::TIME_AND_DEPTH;
}

void SearchAlgorithm::limitTime() {
    SearchLevel& level = shared_->level;
    if (level.levelMode == LevelMode::DEPTH) level.levelMode = LevelMode::TIME_AND_DEPTH;
}

}  // namespace talvora
