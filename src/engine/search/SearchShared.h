#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "chess/model/Board.h"
#include "chess/model/MoveList.h"
#include "engine/search/MoveOrdering.h"
#include "engine/search/SearchControl.h"
#include "engine/search/SearchSettings.h"
#include "engine/search/TimeControl.h"
#include "engine/search/TranspositionTable.h"

namespace talvora {

// What one search thread owns besides its board, generator and evaluator. Counters and the stop
// flag are read by other threads, so they are atomics; each thread's state sits on its own cache
// lines.
struct alignas(64) ThreadState {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> abNodes{0};
    std::atomic<std::int64_t> qNodes{0};
    std::atomic<int> maxPly{0};
    KillerMoves killers;
    // The static score of the position at each ply of the line being searched (not for positions
    // in check): whether the side to move is doing better than two plies before.
    std::array<int, KillerMoves::MAX_PLY + 1> staticEval{};
    std::mt19937_64 random;  // the random mistakes of this thread
};

// The moves of the root node in search order with the value each got (-INFINITE_SCORE until
// searched).
struct RootLists {
    MoveList moves;
    std::array<int, MoveList::CAPACITY> values{};

    // The n-th greatest value of the root moves searched so far (n from 1); -INFINITE_SCORE while
    // fewer than n have a value.
    int nthBestValue(int n) const noexcept;
};

// Everything the search threads of one engine share: settings, the plan of the search under way
// (clock, level, limits), table, the threads' states and the root lists. The driver changes
// settings and plan only while no search runs.
class SearchShared final {
  public:
    SearchShared(int threadCount, std::size_t tableEntries, std::uint64_t seed);

    SearchSettings settings;
    // The clock and level of the search under way.
    TimeControl clock;
    SearchLevel level;
    MillisecondClock now;
    std::int64_t searchStart = 0;
    // The control of the search under way (none between searches).
    SearchControl* control = nullptr;
    // The search under way ponders: no clock until the control's ponder hit. The clock then
    // counts from clockStart (the search's start for a search that does not ponder).
    std::atomic<bool> pondering{false};
    std::atomic<std::int64_t> clockStart{0};
    // Percent of moves removed below the root in the search under way (the weaker levels).
    int randomMistakesPercent = 0;
    // The root moves the search under way may play; empty: all.
    std::vector<Move> searchMoves;
    std::atomic<bool> thinking{false};
    std::atomic<bool> timeChecksEnabled{false};
    std::atomic<bool> firstIteration{false};
    // Nodes a search may visit, all threads together (0: no limit). Set only while no search runs.
    std::int64_t nodeLimit = 0;
    // Root moves whose exact values the search finds (the best lines it reports), at least 1. The
    // root keeps alpha at the weakest of them, so that each of them is searched with an open
    // window. Set only while no search runs.
    int multiPv = 1;
    // Length of the game's move history at the root of the search under way: positions reached
    // from there on belong to the searched line. Set by the driver as each root search begins,
    // before any worker is handed a move.
    int rootHistory = 0;

    TranspositionTable table;
    QuietHistory history;  // of all threads
    std::vector<std::unique_ptr<ThreadState>> threads;
    int activeThreads = 1;

    RootLists root;       // of the iteration under way
    RootLists savedRoot;  // of the last completed iteration

    ThreadState& thread(int t) { return *threads[static_cast<std::size_t>(t)]; }
    int threadCount() const { return static_cast<int>(threads.size()); }

    std::int64_t elapsed() const { return now() - searchStart; }
    // The time the clock has run in this search (for a pondering search, since its hit).
    std::int64_t clockElapsed() const { return now() - clockStart.load(std::memory_order_relaxed); }
    bool isTimeUp() const {
        return !pondering.load(std::memory_order_acquire) && clock.isTimeUp(level, clockElapsed());
    }
    // A pondering search whose move was played plays for time from now on.
    void notePonderHit() {
        if (!pondering.load(std::memory_order_acquire) || control == nullptr ||
            !control->ponderHitReceived())
            return;
        clockStart.store(now(), std::memory_order_relaxed);
        pondering.store(false, std::memory_order_release);
    }
    // The in-search test, every 1024 nodes of a thread: the control's stop, the node limit, a
    // ponder hit, the clock (for depth levels only with `depthLevelsToo`).
    bool mustStop(bool depthLevelsToo) {
        if (control != nullptr && control->stopped()) return true;
        if (nodeLimitReached()) return true;
        notePonderHit();
        if (level.levelMode == LevelMode::DEPTH && !depthLevelsToo) return false;
        return isTimeUp();
    }
    // A root move the search under way may play.
    bool allowedAtRoot(const Move& move) const {
        if (searchMoves.empty()) return true;
        for (const Move& allowed : searchMoves)
            if (allowed.sameAs(move)) return true;
        return false;
    }
    // The in-search clock test is due every 1024 nodes of a thread once the first iteration is
    // over.
    bool clockTestDue(std::int64_t nodes) const noexcept {
        return (nodes & 1023) == 0 && timeChecksEnabled.load(std::memory_order_relaxed);
    }

    // Alpha-beta and quiescence nodes of all threads in the search under way.
    std::int64_t nodeCount() const noexcept;
    // The node limit is set and reached; looked at with the clock, not at every node.
    bool nodeLimitReached() const noexcept { return nodeLimit > 0 && nodeCount() >= nodeLimit; }

    void setStopFlags(bool stop) noexcept;
    bool isStopRequested() const noexcept;
    // A raised stop flag ends the search, except in the first iteration: that one always runs to
    // its end (it takes a moment), so that the root lists belong to this position and a stopped
    // search still answers with a legal move.
    bool stopping(const ThreadState& state) const noexcept {
        return state.stop.load(std::memory_order_relaxed) &&
               !firstIteration.load(std::memory_order_relaxed);
    }
    // The search under way has been stopped: its values are incomplete, so nothing of it may be
    // stored.
    bool searchStopped() const noexcept {
        return !firstIteration.load(std::memory_order_relaxed) && isStopRequested();
    }
};

// The position on the board after a move scores as a draw without a search: the board has found a
// draw by the game's rules, or (when switched on) the position repeats one of the searched line.
// The board marks a draw by material when a capture leaves it; a position set up with that
// material (a FEN, a host's position) carries no mark, and the search scores it alike.
inline bool isDrawInSearch(const SearchShared& shared, const Board& board) {
    return board.isDrawDetected() || board.hasDrawnMaterial() ||
           (shared.settings.pathRepetitionDraw && board.repeatsSince(shared.rootHistory));
}

// A counter that only its own thread writes: a plain load and store, no locked instruction.
inline std::int64_t bumpCounter(std::atomic<std::int64_t>& counter) noexcept {
    const std::int64_t value = counter.load(std::memory_order_relaxed) + 1;
    counter.store(value, std::memory_order_relaxed);
    return value;
}

inline void reachPly(std::atomic<int>& deepest, int ply) noexcept {
    if (ply > deepest.load(std::memory_order_relaxed))
        deepest.store(ply, std::memory_order_relaxed);
}

}  // namespace talvora
