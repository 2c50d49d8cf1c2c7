#include "engine/search/SplitSearch.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "engine/search/SearchShared.h"
#include "main/Main.h"

namespace talvora {

namespace {

inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

SplitSearch::SplitSearch(SearchShared& shared, std::vector<Board*> boards,
                         MoveGenerator& generator0, std::vector<ThreadSearch*> searches)
    : shared_(shared),
      boards_(std::move(boards)),
      generator0_(generator0),
      searches_(std::move(searches)) {
    const int n = shared_.threadCount();
    if (boards_.size() < static_cast<std::size_t>(n) ||
        searches_.size() < static_cast<std::size_t>(n))
        throw std::invalid_argument("The split search needs a board and a search per thread");
    if (n > 1) {
        for (int t = 0; t < n; ++t) workers_.push_back(std::make_unique<SearchThread>(*this, t));
        for (auto& worker : workers_) worker->start();
    }
}

SplitSearch::~SplitSearch() {
    for (auto& worker : workers_) worker->stopAndJoin();
}

void SplitSearch::resetSplitState(int alpha) {
    splitFloor_ = alpha;
    splitAlpha_ = alpha;
    splitBest_ = -INFINITE_SCORE;
    splitHasAlphaMove_ = false;
    splitHasBestMove_ = false;
}

int SplitSearch::splitSearch(int ply, int depth, int alpha, int beta, bool inCheck) {
    // Every worker is idle while the master walks down the leftmost path, so the master may use
    // all boards and the counters of thread 0 here.
    ThreadState& state0 = shared_.thread(0);
    bumpCounter(state0.abNodes);
    reachPly(state0.maxPly, ply);
    Board& board0 = *boards_[0];
    const SearchSettings& settings = shared_.settings;
    // Near the root the table gives no bound (the probe itself refuses one below ply 2) but its
    // move, the best of the previous iteration, is what makes the first move a good one; without
    // it the master's first move is merely the best-scored capture and every worker then searches
    // against a poor alpha.
    const ProbeResult probe = shared_.table.probe(board0.getHashKey(), depth, ply, alpha, beta);
    if (probe.cutoff) return probe.value;
    alpha = probe.alpha;
    beta = probe.beta;
    if (inCheck) depth += 1;

    MoveList moves;
    generator0_.generateMoves(moves, false, true, false);
    int legal = 0;
    for (int i = 0; i < moves.size(); ++i) {
        const Move move = moves[i];
        if (ply == 0 && !shared_.allowedAtRoot(move)) continue;
        board0.makeMove(move);
        const bool illegal = board0.leavesKingAttacked(move, inCheck);
        board0.unmakeMove();
        if (!illegal) moves[legal++] = move;
    }
    moves.setSize(legal);
    if (moves.empty()) return inCheck ? matedIn(ply) : 0;

    const int active = shared_.activeThreads;
    for (int t = 0; t < active; ++t)
        shared_.thread(t).killers.applyBonus(moves, ply, settings.killerBonus);
    addTableMoveBonus(probe.moveFrom, probe.moveTo, probe.movePromotion, moves,
                      probe.exactDepth ? settings.tableMoveExactBonus : settings.tableMoveBonus);
    sortMoves(moves, true);
    // The quiet moves in the order of their history, as the serial search orders them: a split
    // node hands its late moves to reductions by their place in this list.
    if (settings.historyOrdering) {
        const std::optional<Move> previous = board0.getLastMove();
        QuietKeys quietKeys;
        int firstQuiet = keyQuietMoves(moves, shared_.history, board0.getSideToMove(),
                                       previous ? &*previous : nullptr, quietKeys);
        for (; firstQuiet < moves.size(); ++firstQuiet) pickQuietMove(moves, quietKeys, firstQuiet);
    }
    if (ply == 0) {
        shared_.root.moves = moves;
        shared_.root.values.fill(-INFINITE_SCORE);
    }

    std::unique_lock<std::mutex> lock(mutex_);
    resetSplitState(alpha);
    int start = 0;
    if (depth > 1) {
        // The first move is searched alone, splitting again below it.
        const Move first = moves[0];
        lock.unlock();
        for (int t = 0; t < active; ++t) boards_[static_cast<std::size_t>(t)]->makeMove(first);
        const int v =
            isDrawInSearch(shared_, board0)
                ? 0
                : -splitSearch(ply + 1, depth - 1, -beta, -alpha, board0.isCheckAfter(&first));
        for (int t = 0; t < active; ++t) boards_[static_cast<std::size_t>(t)]->unmakeMove();
        // A stopped search leaves no trace: no table entry, no killer.
        if (shared_.searchStopped()) return 0;
        lock.lock();
        resetSplitState(alpha);
        if (ply == 0) shared_.root.values[0] = v;
        if (v > splitBest_) {
            splitBest_ = v;
            splitBestMove_ = first;
            splitHasBestMove_ = true;
        }
        if (v > splitAlpha_) {
            splitAlpha_ = v;
            splitAlphaMove_ = first;
            splitHasAlphaMove_ = true;
        }
        followWeakestLine(ply);
        start = 1;
        // The first move already refutes the window: the other moves need no search.
        if (v >= beta) {
            lock.unlock();
            for (int t = 0; t < active; ++t) shared_.thread(t).killers.store(first, ply);
            shared_.table.store(board0.getHashKey(), depth, v, Bound::LOWER, first.from, first.to,
                                first.promotion, ply);
            return v;
        }
    }

    const int jobs = std::min(active, moves.size() - start);
    splitMoveCount_ = moves.size();
    nextMoveIndex_ = start + jobs;
    outstandingJobs_ = jobs;
    for (int t = 0; t < jobs; ++t) {
        SearchThread& worker = *workers_[static_cast<std::size_t>(t)];
        SplitJob& job = worker.job_;
        job.moves = &moves;
        job.move = moves[start + t];
        job.moveIndex = start + t;
        job.first = start + t < openMoves(ply);
        job.ply = ply;
        job.depth = depth;
        job.alpha = splitAlpha_;
        job.beta = beta;
        job.nodeInCheck = inCheck;
        worker.wake();
    }
    done_.wait(lock, [this] { return outstandingJobs_ == 0; });
    const int best = splitBest_;
    const bool hasAlphaMove = splitHasAlphaMove_;
    const bool hasBestMove = splitHasBestMove_;
    const Move alphaMove = splitAlphaMove_;
    const Move bestMove = splitBestMove_;
    lock.unlock();

    // The moves of a stopped search returned 0 without being searched: the value is no result.
    if (shared_.searchStopped()) return 0;
    if (hasAlphaMove) {
        // A value at or above beta is only a lower bound: the moves handed out after it were
        // searched against a window it had already closed.
        for (int t = 0; t < active; ++t) shared_.thread(t).killers.store(alphaMove, ply);
        shared_.table.store(board0.getHashKey(), depth, best,
                            best >= beta ? Bound::LOWER : Bound::EXACT, alphaMove.from,
                            alphaMove.to, alphaMove.promotion, ply);
    } else if (hasBestMove) {
        shared_.table.store(board0.getHashKey(), depth, best, Bound::UPPER, bestMove.from,
                            bestMove.to, bestMove.promotion, ply);
    }
    return best;
}

int SplitSearch::openMoves(int ply) const {
    return ply == 0 ? shared_.multiPv : 1;
}

void SplitSearch::followWeakestLine(int ply) {
    const int lines = openMoves(ply);
    if (lines > 1) splitAlpha_ = std::max(splitFloor_, shared_.root.nthBestValue(lines));
}

bool SplitSearch::jobDone(SplitJob& job, int value) {
    // A move of a stopped search returned without a result: the root keeps no value for it.
    if (job.ply == 0 && !shared_.searchStopped())
        shared_.root.values[static_cast<std::size_t>(job.moveIndex)] = value;
    if (value > splitBest_) {
        splitBest_ = value;
        splitBestMove_ = job.move;
        splitHasBestMove_ = true;
        if (value > splitAlpha_) {
            splitAlpha_ = value;
            splitAlphaMove_ = job.move;
            splitHasAlphaMove_ = true;
        }
    }
    followWeakestLine(job.ply);
    // Once a move reaches beta the node is refuted: the moves not yet handed out are not needed.
    if (nextMoveIndex_ < splitMoveCount_ && splitAlpha_ < job.beta) {
        job.move = (*job.moves)[nextMoveIndex_];
        job.moveIndex = nextMoveIndex_;
        job.first = nextMoveIndex_ < openMoves(job.ply);
        job.alpha = splitAlpha_;
        ++nextMoveIndex_;
        return true;
    }
    if (--outstandingJobs_ == 0) done_.notify_all();
    return false;
}

SearchThread::SearchThread(SplitSearch& split, int index) : split_(split), index_(index) {}

SearchThread::~SearchThread() {
    stopAndJoin();
}

void SearchThread::start() {
    thread_ = std::thread([this] { run(); });
}

void SearchThread::stopAndJoin() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shutdown_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SearchThread::wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hasWork_ = true;
        pending_.store(true, std::memory_order_release);
    }
    wake_.notify_one();
}

// The worker never holds its own lock while it takes the split lock: the master takes the two
// in the order split lock, worker lock (when it wakes a worker), and only in that order.
void SearchThread::run() {
    ThreadSearch& search = *split_.searches_[static_cast<std::size_t>(index_)];
    while (true) {
        // During a search the next move usually follows within microseconds, when the master has
        // finished the split node below; waiting a moment saves the slow wake-up of a sleeper.
        for (int spin = 0; spin < 4096 && !pending_.load(std::memory_order_acquire); ++spin) {
            if ((spin & 255) == 255)
                std::this_thread::yield();
            else
                cpuRelax();
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return hasWork_ || shutdown_; });
            if (shutdown_) return;
            hasWork_ = false;
            pending_.store(false, std::memory_order_relaxed);
        }
        SplitJob job;
        {
            std::lock_guard<std::mutex> split(split_.mutex_);
            job = job_;
        }
        bool more = true;
        while (more) {
            int value = 0;
            try {
                value = search.searchSplitMove(job);
            } catch (const std::exception& failure) {
                // A failing move must not leave the master waiting for ever: report it and
                // count the move as searched with no value.
                Main::reportException(failure);
            }
            std::lock_guard<std::mutex> split(split_.mutex_);
            more = split_.jobDone(job, value);
        }
    }
}

}  // namespace talvora
