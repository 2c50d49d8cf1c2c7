#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "chess/model/Move.h"
#include "engine/search/NodeSearch.h"

namespace talvora {

class Board;
class MoveGenerator;
class SearchShared;
class SearchThread;

// The parallel search along the leftmost path. At each split node the calling thread (the master)
// first searches the first move itself, recursively as a split node, with every board following
// it; then it hands the remaining moves out one at a time to the workers, each of which searches
// its move with the serial search on its own board; the master waits until all moves are done.
// Split nodes never cut off on beta.
class SplitSearch final {
  public:
    // One board and serial search per thread (index 0 is the game board); generator 0 generates
    // the split nodes' moves. With more than one thread the workers start at once and wait.
    SplitSearch(SearchShared& shared, std::vector<Board*> boards, MoveGenerator& generator0,
                std::vector<ThreadSearch*> searches);
    ~SplitSearch();
    SplitSearch(const SplitSearch&) = delete;
    SplitSearch& operator=(const SplitSearch&) = delete;

    int splitSearch(int ply, int depth, int alpha, int beta, bool inCheck);

  private:
    friend class SearchThread;

    // Called by a worker, holding the split lock, when its move is done; hands it the next move.
    bool jobDone(SplitJob& job, int value);
    void resetSplitState(int alpha);
    // Moves of a node searched with an open window: at the root one per line wanted.
    int openMoves(int ply) const;
    // At a root that reports several lines, alpha is the weakest of the best values so far (at
    // least the node's own alpha). Called holding the split lock.
    void followWeakestLine(int ply);

    SearchShared& shared_;
    std::vector<Board*> boards_;
    MoveGenerator& generator0_;
    std::vector<ThreadSearch*> searches_;
    std::vector<std::unique_ptr<SearchThread>> workers_;

    // Split state of the node that is handing out moves, guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable done_;
    int splitFloor_ = 0;  // the node's alpha when it began
    int splitAlpha_ = 0;
    int splitBest_ = 0;
    Move splitAlphaMove_;
    Move splitBestMove_;
    bool splitHasAlphaMove_ = false;
    bool splitHasBestMove_ = false;
    int nextMoveIndex_ = 0;
    int splitMoveCount_ = 0;
    int outstandingJobs_ = 0;
};

// A worker of the split search. It waits for a move of a split node, searches it on its own
// board with the serial search, reports it and takes the next move until none is left.
class SearchThread final {
  public:
    SearchThread(SplitSearch& split, int index);
    ~SearchThread();
    SearchThread(const SearchThread&) = delete;
    SearchThread& operator=(const SearchThread&) = delete;

    void start();
    // Called by the master holding the split lock, after it has set the job.
    void wake();
    void stopAndJoin();

  private:
    friend class SplitSearch;
    void run();

    SplitSearch& split_;
    const int index_;

    // The job handed over by the master; guarded by the split lock.
    SplitJob job_;
    // Guarded by mutex_: a job is waiting / the program is ending.
    bool hasWork_ = false;
    bool shutdown_ = false;
    // Mirrors hasWork_ for the short spin before sleeping.
    std::atomic<bool> pending_{false};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace talvora
