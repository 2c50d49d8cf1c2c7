#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "chess/model/Move.h"

namespace talvora {

class Board;
class Evaluator;
class MoveGenerator;
class OpeningBook;
class SearchShared;
class SplitSearch;
class ThreadSearch;

// One of the best lines of a search: a root move with its exact value (the side to move's score)
// and the moves the table holds after it, a legal sequence.
struct PvLine {
    int value = 0;
    std::vector<Move> moves;
};

// What a completed iteration of the computer's search found, for hosts that show the engine's
// thinking.
struct IterationReport {
    int depth = 0;           // the iteration's depth
    int selectiveDepth = 0;  // the deepest ply any thread reached
    int value = 0;           // the side to move's score
    std::int64_t nodes = 0;  // alpha-beta and quiescence nodes of all threads so far
    std::int64_t elapsedMs = 0;
    std::vector<Move> principalVariation;  // the best root move and the table's moves after it
    // The best lines, as many as the search was asked for (fewer when the position has fewer
    // legal moves), best first; distinct first moves. The first is the principal variation.
    std::vector<PvLine> lines;
};
using IterationListener = std::function<void(const IterationReport&)>;

// Iterative deepening for the computer's move: the opening book first, then one root search per
// depth under the level's depth limit and clock, keeping the last completed iteration's root
// lists, and finally one move among the equally best, chosen by how often each was best in
// earlier iterations and then by chance.
class SearchDriver final {
  public:
    SearchDriver(SearchShared& shared, std::vector<Board*> boards, MoveGenerator& generator0,
                 Evaluator& evaluator0, ThreadSearch& search0, SplitSearch& split,
                 OpeningBook& book, std::uint64_t seed);

    // The computer's move for board 0; none when the side to move is mated at depth 1.
    std::optional<Move> think();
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
    // Called on the searching thread after every completed iteration of think(); none: nothing.
    void setIterationListener(IterationListener listener) { listener_ = std::move(listener); }
    // A root move followed by the moves the table holds for the positions after it, at most
    // `plies` moves, legal and without repeating a position.
    std::vector<Move> lineAfter(const Move& first, int plies);
    // The line (legal in turn from the position on board 0) ends in checkmate.
    bool endsInMate(const std::vector<Move>& line);
    // The report of the iteration of `depth` that has just ended with `value`: counters, time and
    // the best lines of the root lists (as many as SearchShared::multiPv asks), the line of
    // `first` leading when given.
    IterationReport iterationReport(int depth, int value, const Move* first = nullptr);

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

    std::optional<Move> bookMove();
    // Tells the listener of a completed iteration; its line starts with `first` when given.
    void reportIteration(int depth, int value, const Move* first = nullptr);
    void updateRootHistory(int value);
    int purgeIllegalRootMoves();
    std::optional<Move> selectBestMove(int value);
    bool inCheckAtRoot();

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
    IterationListener listener_;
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
