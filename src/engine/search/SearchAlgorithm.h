#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "chess/model/Move.h"
#include "chess/model/MoveList.h"
#include "engine/book/OpeningBook.h"
#include "engine/search/TimeControl.h"
#include "engine/search/TranspositionTable.h"

namespace talvora {

class Board;
class ConfigFile;
class Evaluator;
class MoveGenerator;
class SearchThread;

// The engine's search: iterative deepening over a fail-soft alpha-beta search with check
// extension, null move, late-move reductions, zero-window searches, killer and table moves and a
// quiescence search; a transposition table shared by all threads; a split search over worker
// threads; time control; the opening book; and the analysis texts.
class SearchAlgorithm final {
  public:
    static constexpr int INFINITE_SCORE = 30000;
    static constexpr int MATE = 29990;
    // Deepest ply that keeps killer moves.
    static constexpr int MAX_KILLER_PLY = 256;

    // Number of transposition-table entries for the configured memory: the largest power of two
    // not above MB x 16384 (64 bytes per entry), MB capped at 65536. Shows the value used.
    static std::size_t tableEntriesFor(const ConfigFile& config);

    // One board, generator and evaluator per search thread (index 0 is the game board); there
    // must be at least GameLogic::processorsCount of each.
    SearchAlgorithm(const ConfigFile& config, std::vector<Evaluator*> evaluators,
                    std::vector<MoveGenerator*> generators, std::vector<Board*> boards);
    ~SearchAlgorithm();
    SearchAlgorithm(const SearchAlgorithm&) = delete;
    SearchAlgorithm& operator=(const SearchAlgorithm&) = delete;

    // ---- driver ----
    // The computer's move for board 0; none when the side to move is mated at depth 1.
    std::optional<Move> think();
    // Runs think() and returns all moves among which the final choice was made.
    std::vector<Move> thinkAll();
    void prepareSearch();
    void setStopFlags(bool stop) noexcept;
    bool isStopRequested() const noexcept;
    bool isThinking() const noexcept { return thinking_.load(std::memory_order_acquire); }
    bool isTimeUp() const noexcept;

    // ---- clock ----
    void setTimeControl(int movesPerPeriod, int periodTimeMs, int incrementMs);
    void resetClock() { clock_.resetClock(); }
    void setRemainingTime(int ms);
    void subtractPeriod() { clock_.subtractPeriod(); }
    int getAvailableTime() const { return clock_.availableTime(); }
    int getTimeLeft() const;
    int getTimeLimit() const { return clock_.periodTime; }
    void setWholeTimeMode(bool on) { clock_.wholeTimeMode = on; }
    const TimeControl& getClock() const { return clock_; }
    TimeControl& clockSettings() { return clock_; }
    // Replaces the wall clock (tests). The function is called from every search thread.
    void setMillisecondClock(MillisecondClock clock) { now_ = std::move(clock); }

    // ---- levels and switches ----
    bool isQuiescence() const { return quiescence_; }
    void setQuiescence(bool on) { quiescence_ = on; }
    bool isOpeningBook() const { return openingBook_; }
    void setOpeningBook(bool on) { openingBook_ = on; }
    bool isNullMove() const { return nullMove_; }
    void setNullMove(bool on) { nullMove_ = on; }
    bool isNullMoveVerified() const { return nullMoveVerified_; }
    void setNullMoveVerified(bool on) { nullMoveVerified_ = on; }
    bool isLateMoveReduction() const { return lateMoveReduction_; }
    void setLateMoveReduction(bool on) { lateMoveReduction_ = on; }
    bool isSeeQuiescencePruning() const { return seePruning_; }
    void setSeeQuiescencePruning(bool on) { seePruning_ = on; }
    int getRandomMistakesPercent() const { return randomMistakesPercent_; }
    void setRandomMistakesPercent(int percent) { randomMistakesPercent_ = percent; }
    int getLevelMode() const { return clock_.levelMode; }
    void setLevelMode(int mode) { clock_.levelMode = mode; }
    int getDepthLimit() const { return clock_.depthLimit; }
    void setDepthLimit(int depth) { clock_.depthLimit = depth; }
    void setThreadCount(int count);
    int getThreadCount() const { return activeThreads_; }
    OpeningBook& getOpeningBook() { return book_; }
    // Makes the search's own random choices repeatable (tests, benchmarks).
    void seedRandom(std::uint64_t seed);

    // ---- node search ----
    int searchRoot(int depth);
    int alphaBeta(int t, int ply, int depth, int alpha, int beta, bool inCheck, bool inScout,
                  bool noNullMove, bool reduced);
    int quiesce(int t, int ply, int alpha, int beta);
    int splitSearch(int ply, int depth, int alpha, int beta, bool inCheck);
    // Orders a list, highest score first. With nonZeroFirst only the scored moves are sorted;
    // moves scoring 0 follow in the order a partition leaves them.
    static void sortMoves(MoveList& moves, bool nonZeroFirst);
    void applyKillerBonus(int t, MoveList& moves, int ply);
    void storeKiller(int t, const Move& move, int ply);

    // ---- transposition table ----
    void storeEntry(const Board& board, int depth, int value, int boundType, const Move& move);
    void addTableMoveBonus(int from, int to, int promotion, MoveList& moves, bool exactDepth) const;
    void clearTranspositionTable() { table_->clear(); }
    std::size_t getTableSize() const { return table_->size(); }
    std::size_t countUsedEntries() const { return table_->size(); }
    const TranspositionTable& getTable() const { return *table_; }

    // ---- reports ----
    int analysePosition(bool fixedDepth, int depth);
    std::string quickScoreText();
    std::optional<std::string> hintText(const std::optional<Move>& userMove, bool fullReport);
    std::string principalLine(const std::optional<Move>& firstMove, int plies);
    bool isAheadByPawn();
    std::string formatScore(int value) const;
    // Shortest decimal text that reads back as the same float, with a digit after the point.
    static std::string floatText(float value);

    // ---- results of the last search ----
    const MoveList& getRootMoves() const { return rootMoves_; }
    int getRootValue(int index) const { return rootValues_[static_cast<std::size_t>(index)]; }
    const std::vector<Move>& getFinalMoves() const { return finalMoves_; }
    int getAnalysedDepth() const { return analysedDepth_; }
    int getLastDepth() const { return lastDepth_; }
    int getLastValue() const { return lastValue_; }
    std::int64_t alphaBetaNodes() const;
    // Alpha-beta plus quiescence nodes of one thread.
    std::int64_t threadNodes(int t) const;
    std::int64_t quiescenceNodes() const;
    int getRootBestHistory(int from, int to) const {
        return rootBestHistory_[static_cast<std::size_t>(from * HISTORY_SQUARES + to)];
    }

  private:
    friend class SearchThread;
    static constexpr int HISTORY_SQUARES = 192;

    // One move of a split node handed to a worker.
    struct SplitJob {
        const MoveList* moves = nullptr;
        Move move;
        int moveIndex = 0;
        bool first = false;
        int ply = 0;
        int depth = 0;
        int alpha = 0;
        int beta = 0;
        bool nodeInCheck = false;
    };

    // What one search thread owns besides its board, generator and evaluator. Counters and the
    // stop flag are read by other threads, so they are atomics; each sits on its own cache line.
    struct alignas(64) ThreadState {
        std::atomic<bool> stop{false};
        std::atomic<std::int64_t> abNodes{0};
        std::atomic<std::int64_t> qNodes{0};
        std::atomic<int> maxPly{0};
        int killerCount = 0;  // length of the killer lists
        std::array<Move, MAX_KILLER_PLY> killers1{};
        std::array<Move, MAX_KILLER_PLY> killers2{};
        std::mt19937_64 random;  // the random mistakes of this thread
    };

    std::int64_t now() const { return now_(); }
    std::int64_t elapsed() const { return now() - searchStart_; }
    bool clockTestDue(std::int64_t nodes) const noexcept;
    // A raised stop flag ends the search, except in the first iteration: that one always runs to
    // its end (it takes a moment), so that the root lists belong to this position and a stopped
    // search still answers with a legal move.
    bool stopping(const ThreadState& state) const noexcept {
        return state.stop.load(std::memory_order_relaxed) &&
               !firstIteration_.load(std::memory_order_relaxed);
    }
    void updateRootHistory(int value);
    int purgeIllegalRootMoves();
    std::optional<Move> selectBestMove(int value);
    void saveRootLists();
    void restoreRootLists();
    void logMoveNumber();
    void removeRandomMoves(int t, MoveList& moves);
    bool inCheckAtRoot();
    int analysisIteration(int depth);
    int deepestPly() const;

    // split search
    int runJob(int t, const SplitJob& job);
    bool jobDone(SplitJob& job, int value);

    std::vector<Evaluator*> evaluators_;
    std::vector<MoveGenerator*> generators_;
    std::vector<Board*> boards_;
    int processors_ = 1;
    int activeThreads_ = 1;
    std::vector<std::unique_ptr<ThreadState>> threads_;
    std::vector<std::unique_ptr<SearchThread>> workers_;

    std::unique_ptr<TranspositionTable> table_;
    OpeningBook book_;
    std::mt19937_64 random_;

    // settings
    int killerBonus_ = 0;
    int tableMoveBonus_ = 0;
    int tableMoveExactBonus_ = 0;
    bool quiescence_ = true;
    bool openingBook_ = true;
    bool nullMove_ = true;
    bool nullMoveVerified_ = true;
    int nullMoveReduce_ = 0;
    bool lateMoveReduction_ = true;
    bool seePruning_ = true;
    int randomMistakesPercent_ = 0;

    // clock
    TimeControl clock_;
    MillisecondClock now_;
    std::int64_t searchStart_ = 0;
    std::atomic<bool> thinking_{false};
    std::atomic<bool> timeChecksEnabled_{false};
    std::atomic<bool> firstIteration_{false};

    // root lists
    MoveList rootMoves_;
    std::array<int, MoveList::CAPACITY> rootValues_{};
    MoveList savedRootMoves_;
    std::array<int, MoveList::CAPACITY> savedRootValues_{};
    std::vector<int> rootBestHistory_;
    std::vector<Move> finalMoves_;
    int lastDepth_ = 0;
    int lastValue_ = 0;
    int analysedDepth_ = 0;

    // split state of the node that is handing out moves, guarded by splitMutex_
    std::mutex splitMutex_;
    std::condition_variable splitDone_;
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
    SearchThread(SearchAlgorithm& search, int index, Board& board);
    ~SearchThread();
    SearchThread(const SearchThread&) = delete;
    SearchThread& operator=(const SearchThread&) = delete;

    void start();
    bool isRunning() const { return running_.load(std::memory_order_acquire); }
    // Called by the master holding the split lock, after it has set the job.
    void wake();

  private:
    friend class SearchAlgorithm;
    void run();
    void stopAndJoin();

    SearchAlgorithm& search_;
    const int index_;
    Board& board_;

    // The job handed over by the master; guarded by the search's split lock.
    SearchAlgorithm::SplitJob job_;
    // Guarded by mutex_: a job is waiting / the program is ending.
    bool hasWork_ = false;
    bool shutdown_ = false;
    // Mirrors hasWork_ for the short spin before sleeping.
    std::atomic<bool> pending_{false};

    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace talvora
