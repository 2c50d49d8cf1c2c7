#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "chess/model/Move.h"
#include "engine/search/SearchLimits.h"
#include "engine/search/SearchResult.h"
#include "engine/search/TimeControl.h"

namespace talvora {

class Board;
class Evaluator;
class MoveGenerator;
class OpeningBook;
class SearchControl;
class SearchShared;
class SplitSearch;
class ThreadSearch;

// How one search runs, planned from its limits (SearchAlgorithm::go) or from the engine's level.
struct SearchPlan {
    TimeControl clock;
    // What ends the search: the depth limit, and the clock when the level has a time limit (for
    // a pondering search from its ponder hit on).
    SearchLevel level;
    std::int64_t nodeLimit = 0;  // all threads together; 0: none
    int multiPv = 1;
    std::vector<Move> searchMoves;  // the root moves allowed; empty: all
    bool book = true;
    bool randomMistakes = true;
    // Chance chooses among equally good root moves (after how often each was best); otherwise
    // the first in the search's order is played.
    bool randomChoice = true;
    // No clock until the control's ponder hit; the result waits for the hit or a stop.
    bool ponder = false;
    // The result waits for a stop.
    bool infinite = false;
};

// The one iterative-deepening loop of the engine, for a move, an analysis or a hint alike: the
// opening book first, then one root search per depth until the plan's limits or the control end
// it, keeping the last completed iteration's root lists, and finally one move among the equally
// best, chosen by how often each was best in earlier iterations and then by chance.
class SearchDriver final {
  public:
    SearchDriver(SearchShared& shared, std::vector<Board*> boards, MoveGenerator& generator0,
                 Evaluator& evaluator0, ThreadSearch& search0, SplitSearch& split,
                 OpeningBook& book, std::uint64_t seed);

    // Searches the position on board 0 (the caller's thread; worker threads help). Board 0 is as
    // it was afterwards.
    SearchResult run(const SearchPlan& plan, const SearchCallbacks& callbacks,
                     SearchControl& control);
    // Before every search: thread count, worker boards copied from board 0, counters, stop flags,
    // killers and the root history cleared.
    void prepareSearch();
    // One iteration over the whole window: the split search with several active threads.
    int searchRoot(int depth);
    // One iteration in the window [alpha, beta]; outside it the value is a bound.
    int searchRoot(int depth, int alpha, int beta);
    // One iteration in the aspiration window around the last iteration's value when one is
    // configured, widened until the value falls inside.
    int searchAround(int depth, int previous);
    // The move number line of the log.
    void logMoveNumber();
    void saveRootLists();
    void restoreRootLists();

    const std::vector<Move>& finalMoves() const { return finalMoves_; }
    int lastDepth() const { return lastDepth_; }
    int lastValue() const { return lastValue_; }
    int rootBestHistory(int from, int to) const {
        return rootBestHistory_[static_cast<std::size_t>(from * HISTORY_SQUARES + to)];
    }
    int deepestPly() const;
    std::int64_t alphaBetaNodes() const;
    std::int64_t quiescenceNodes() const;
    void seed(std::uint64_t seed) { random_.seed(seed); }
    // A root move followed by the moves the table holds for the positions after it, at most
    // `plies` moves, legal and without repeating a position.
    std::vector<Move> lineAfter(const Move& first, int plies);
    // The line (legal in turn from the position on board 0) ends in checkmate.
    bool endsInMate(const std::vector<Move>& line);
    // The report of the iteration of `depth` that has just ended with `value`: counters, time and
    // the best lines of the root lists (as many as SearchShared::multiPv asks, and at least
    // `lines`), the line of `first` leading among equal values when given.
    IterationReport iterationReport(int depth, int value, const Move* first = nullptr,
                                    int lines = 0);

  private:
    static constexpr int HISTORY_SQUARES = 192;  // any representation's square numbers fit

    // When the last three completed iterations ended (ms after the search's start).
    struct IterationEnds {
        std::int64_t twoBefore = 0;
        std::int64_t beforeLast = 0;
        std::int64_t last = 0;
        void push(std::int64_t end) {
            twoBefore = beforeLast;
            beforeLast = last;
            last = end;
        }
    };
    // The time the next iteration will take: the last one's, grown as it grew over the one
    // before (between 1.5 and 5 times).
    static std::int64_t foreseenIteration(const IterationEnds& ends);

    std::optional<Move> bookMove(const std::vector<Move>& allowed);
    // Tells the listener of a completed iteration; its line starts with `first` when given.
    void reportIteration(const SearchCallbacks& callbacks, int depth, int value,
                         const Move* first = nullptr);
    void updateRootHistory(int value);
    int purgeIllegalRootMoves();
    std::optional<Move> selectBestMove(int value, bool randomChoice);
    bool inCheckAtRoot();
    // The plan's root moves that are legal here.
    std::vector<Move> allowedRootMoves(const std::vector<Move>& wanted);
    // The next iteration would not end in the time the plan gives.
    bool timeForbids(int next, const IterationEnds& ends) const;

    SearchShared& shared_;
    std::vector<Board*> boards_;
    MoveGenerator& generator0_;
    Evaluator& evaluator0_;
    ThreadSearch& search0_;
    SplitSearch& split_;
    OpeningBook& book_;
    std::mt19937_64 random_;

    std::vector<int> rootBestHistory_;
    std::vector<Move> finalMoves_;
    int lastDepth_ = 0;
    int lastValue_ = 0;
    // The first move of the line last reported in this search.
    std::optional<Move> reportedFirst_;
};

// Sets the thinking flag for its lifetime, so that however a search ends, a failure included,
// the front ends do not take the engine for busy afterwards.
class ThinkingFlag final {
  public:
    explicit ThinkingFlag(std::atomic<bool>& flag) : flag_(flag) {
        flag_.store(true, std::memory_order_release);
    }
    ~ThinkingFlag() { flag_.store(false, std::memory_order_release); }
    ThinkingFlag(const ThinkingFlag&) = delete;
    ThinkingFlag& operator=(const ThinkingFlag&) = delete;

  private:
    std::atomic<bool>& flag_;
};

}  // namespace talvora
