#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chess/model/Move.h"
#include "chess/model/MoveList.h"
#include "engine/search/MoveOrdering.h"
#include "engine/search/NodeSearch.h"
#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchDriver.h"
#include "engine/search/SearchReports.h"
#include "engine/search/SearchShared.h"
#include "engine/search/SplitSearch.h"
#include "engine/search/TranspositionTable.h"

namespace talvora {

// The inside of a search as tests and benchmarks see it: its parts called one at a time (a node
// search of one thread, the split search, the ordering of moves), the results and counters of the
// last search, the clock they inject and the seed they fix. The program itself never uses it.
class SearchTestAccess final {
  public:
    explicit SearchTestAccess(SearchAlgorithm& search) : search_(search) {}

    // ---- the parts, one at a time ----
    int searchRoot(int depth) { return search_.driver_->searchRoot(depth); }
    int alphaBeta(int t, int ply, int depth, int alpha, int beta, bool inCheck, bool inScout,
                  bool noNullMove, bool reduced) {
        return thread(t).alphaBeta(ply, depth, alpha, beta, inCheck, inScout, noNullMove, reduced);
    }
    int quiesce(int t, int ply, int alpha, int beta) { return thread(t).quiesce(ply, alpha, beta); }
    int splitSearch(int ply, int depth, int alpha, int beta, bool inCheck) {
        return search_.split_->splitSearch(ply, depth, alpha, beta, inCheck);
    }
    static void sortMoves(MoveList& moves, bool nonZeroFirst) {
        talvora::sortMoves(moves, nonZeroFirst);
    }
    void applyKillerBonus(int t, MoveList& moves, int ply) {
        shared().thread(t).killers.applyBonus(moves, ply, search_.settings().killerBonus);
    }
    void storeKiller(int t, const Move& move, int ply) {
        shared().thread(t).killers.store(move, ply);
    }
    void addTableMoveBonus(int from, int to, int promotion, MoveList& moves,
                           bool exactDepth) const {
        const SearchSettings& settings = search_.settings();
        talvora::addTableMoveBonus(
            from, to, promotion, moves,
            exactDepth ? settings.tableMoveExactBonus : settings.tableMoveBonus);
    }
    std::string quickScoreText() {
        return search_.reports_->quickScoreText(search_.freshControl());
    }
    std::string formatScore(int value) const { return search_.reports_->formatScore(value); }

    // ---- state and results of the last search ----
    bool isThinking() const noexcept { return shared().thinking.load(std::memory_order_acquire); }
    bool isTimeUp() const noexcept { return shared().isTimeUp(); }
    bool isStopRequested() const noexcept { return shared().isStopRequested(); }
    std::int64_t getNodeLimit() const { return search_.nodeLimit_; }
    int getMultiPv() const { return search_.multiPv_; }
    const TranspositionTable& getTable() const { return shared().table; }
    const MoveList& getRootMoves() const { return shared().root.moves; }
    int getRootValue(int index) const {
        return shared().root.values[static_cast<std::size_t>(index)];
    }
    const std::vector<Move>& getFinalMoves() const { return search_.driver_->finalMoves(); }
    int getLastDepth() const { return search_.driver_->lastDepth(); }
    int getLastValue() const { return search_.driver_->lastValue(); }
    std::int64_t alphaBetaNodes() const { return search_.driver_->alphaBetaNodes(); }
    std::int64_t quiescenceNodes() const { return search_.driver_->quiescenceNodes(); }
    // Alpha-beta plus quiescence nodes of one thread.
    std::int64_t threadNodes(int t) const {
        const ThreadState& state = *shared().threads.at(static_cast<std::size_t>(t));
        return state.abNodes.load(std::memory_order_relaxed) +
               state.qNodes.load(std::memory_order_relaxed);
    }
    int getRootBestHistory(int from, int to) const {
        return search_.driver_->rootBestHistory(from, to);
    }

    // ---- what tests fix ----
    // Replaces the wall clock. The function is called from every search thread.
    void setMillisecondClock(MillisecondClock clock) { shared().now = std::move(clock); }
    // Makes the search's own random choices repeatable.
    void seedRandom(std::uint64_t seed) {
        std::mt19937_64 seeds(seed);
        search_.driver_->seed(seeds());
        for (auto& state : shared().threads) state->random.seed(seeds());
        search_.book_.seed(seeds());
    }

  private:
    SearchShared& shared() const { return *search_.shared_; }
    ThreadSearch& thread(int t) { return *search_.searches_.at(static_cast<std::size_t>(t)); }

    SearchAlgorithm& search_;
};

}  // namespace talvora
