#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chess/model/Move.h"
#include "chess/model/MoveList.h"
#include "engine/book/OpeningBook.h"
#include "engine/search/LineAnalysis.h"
#include "engine/search/MoveOrdering.h"
#include "engine/search/ScoreText.h"
#include "engine/search/SearchDriver.h"
#include "engine/search/SearchLimits.h"
#include "engine/search/SearchReports.h"
#include "engine/search/SearchShared.h"
#include "engine/search/SearchTypes.h"
#include "engine/search/SplitSearch.h"
#include "engine/search/TimeControl.h"
#include "engine/search/TranspositionTable.h"

namespace talvora {

class Board;
class ConfigFile;
class Evaluator;
class MoveGenerator;
class ThreadSearch;

// Builds the serial search of thread t (see makeThreadSearch) once the shared state exists.
using ThreadSearchMaker = std::function<std::unique_ptr<ThreadSearch>(SearchShared&, int)>;

// The engine's search, one per engine: iterative deepening (SearchDriver) over the node search
// of each thread (NodeSearch), a transposition table shared by all threads, the split search over
// worker threads (SplitSearch), the opening book and the analysis texts (SearchReports). This
// class owns them and gives the rest of the program one place to call.
class SearchAlgorithm final {
  public:
    static constexpr int INFINITE_SCORE = talvora::INFINITE_SCORE;
    static constexpr int MATE = MATE_SCORE;

    // Number of transposition-table entries for the configured memory (see tableEntriesFor).
    static std::size_t tableEntriesFor(const ConfigFile& config) {
        return talvora::tableEntriesFor(config);
    }
    // The configured table memory in megabytes (see tableMegabytesFor).
    static int tableMegabytesFor(const ConfigFile& config) {
        return talvora::tableMegabytesFor(config);
    }

    // One board, generator and evaluator per search thread (index 0 is the game board); their
    // number is the number of search threads. `makeSearch` builds each thread's node search over
    // the same objects, of their concrete representation.
    SearchAlgorithm(const ConfigFile& config, std::vector<Evaluator*> evaluators,
                    std::vector<MoveGenerator*> generators, std::vector<Board*> boards,
                    const ThreadSearchMaker& makeSearch);
    ~SearchAlgorithm();
    SearchAlgorithm(const SearchAlgorithm&) = delete;
    SearchAlgorithm& operator=(const SearchAlgorithm&) = delete;

    // ---- driver ----
    // The computer's move for board 0; none when the side to move is mated at depth 1.
    std::optional<Move> think() { return driver_->think(); }
    // Runs think() and returns all moves among which the final choice was made.
    std::vector<Move> thinkAll() {
        think();
        return driver_->finalMoves();
    }
    void prepareSearch() { driver_->prepareSearch(); }
    // Hosts that show the engine's thinking get a report after every completed iteration of
    // think(), on the searching thread.
    void setIterationListener(IterationListener listener) {
        driver_->setIterationListener(std::move(listener));
    }
    void setStopFlags(bool stop) noexcept { shared_->setStopFlags(stop); }

    // ---- clock and limits ----
    // The limits of the next search, as a front end read them (see SearchLimits); the clock and
    // level follow from them. A clock of the side to move (on board 0) plays that game's share of
    // it, a move time is spent whole, infinite and pondering searches end only when stopped or
    // at the deepest iteration, a depth or node count alone limits nothing else. Limits without
    // any of these leave the search to the configured level and clock (a fresh clock). A search
    // whose limits give no depth goes to `depthCap` when it is positive.
    void planSearch(const SearchLimits& limits, int depthCap = 0);
    // The time control of the games that follow, for the side to move on board 0: a fixed time
    // for every move when `limits` give a move time (unused time is not carried over), otherwise
    // periods of `movesToGo` moves (0: the whole game) of that side's time, with its increment.
    // The clock starts afresh.
    void setTimeControl(const SearchLimits& limits);
    void resetClock() { shared_->clock.resetClock(); }
    // The host's report of the time left on the computer's clock.
    void setRemainingTime(int ms);
    int getAvailableTime() const { return shared_->clock.availableTime(); }
    int getTimeLimit() const { return shared_->clock.periodTime; }
    const TimeControl& getClock() const { return shared_->clock; }
    // Puts back a clock taken with getClock, with the time and moves it had counted.
    void restoreClock(const TimeControl& clock) { shared_->clock = clock; }

    // ---- levels and switches ----
    bool isQuiescence() const { return settings().quiescence; }
    void setQuiescence(bool on) { settings().quiescence = on; }
    bool isOpeningBook() const { return settings().openingBook; }
    void setOpeningBook(bool on) { settings().openingBook = on; }
    bool isNullMove() const { return settings().nullMove; }
    void setNullMove(bool on) { settings().nullMove = on; }
    bool isLateMoveReduction() const { return settings().lateMoveReduction; }
    void setLateMoveReduction(bool on) { settings().lateMoveReduction = on; }
    bool isSeeQuiescencePruning() const { return settings().seePruning; }
    void setSeeQuiescencePruning(bool on) { settings().seePruning = on; }
    int getRandomMistakesPercent() const { return settings().randomMistakesPercent; }
    void setRandomMistakesPercent(int percent) { settings().randomMistakesPercent = percent; }
    const SearchLevel& getLevel() const { return shared_->level; }
    void setLevel(const SearchLevel& level) { shared_->level = level; }
    LevelMode getLevelMode() const { return shared_->level.levelMode; }
    void setLevelMode(LevelMode mode) { shared_->level.levelMode = mode; }
    int getDepthLimit() const { return shared_->level.depthLimit; }
    void setDepthLimit(int depth) { shared_->level.depthLimit = depth; }
    // A depth limit on top of the level: a timed level becomes timed and limited in depth.
    void limitDepth(int depth);
    // A time limit on top of the level: a depth level becomes limited in depth and time.
    void limitTime();
    // Nodes a search may visit, all threads together; 0 for no limit. The limit is checked with
    // the clock (every 1024 nodes of a thread, from the second iteration on), so a search may
    // pass it by a little.
    void setNodeLimit(std::int64_t nodes) { shared_->nodeLimit = nodes > 0 ? nodes : 0; }
    // How many of the best root moves think() finds exactly and reports as lines (at least 1).
    void setMultiPv(int lines) { shared_->multiPv = std::clamp(lines, 1, MoveList::CAPACITY); }
    void setThreadCount(int count);
    int getThreadCount() const { return shared_->activeThreads; }
    OpeningBook& getOpeningBook() { return book_; }
    const SearchSettings& settings() const { return shared_->settings; }
    SearchSettings& settings() { return shared_->settings; }

    // ---- transposition table ----
    void clearTranspositionTable() { shared_->table.clear(); }
    // Replaces the table by an empty one of `entries` slots (a power of two), while no search
    // runs. When the memory cannot be had, throws FatalConfigError and keeps the table as it was.
    void resizeTranspositionTable(std::size_t entries) {
        TranspositionTable resized(entries);
        shared_->table = std::move(resized);
    }
    std::size_t getTableSize() const { return shared_->table.size(); }
    // Slots that hold a stored search result.
    std::size_t countUsedEntries() const { return shared_->table.countUsed(); }

    // ---- analysis for the player ----
    // The best lines of the position on board 0, iteration by iteration (see LineAnalysis). Runs
    // on the caller's thread; another thread ends it by raising limits.cancel and then the stop
    // flags.
    IterationReport analyseLines(const AnalysisLimits& limits,
                                 const IterationListener& listener = {}) {
        return analysis_->run(limits, listener);
    }

    // ---- reports ----
    // The analysis's score as texts show it: every mate as the plain mate score.
    int analysePosition(bool fixedDepth, int depth) {
        return shownScore(reports_->analysePosition(fixedDepth, depth));
    }
    std::optional<std::string> hintText(const std::optional<Move>& userMove, bool fullReport) {
        return reports_->hintText(userMove, fullReport);
    }
    std::string principalLine(const std::optional<Move>& firstMove, int plies) {
        return reports_->principalLine(firstMove, plies);
    }
    bool isAheadByPawn() { return reports_->isAheadByPawn(); }
    // The depth the last analysePosition reached.
    int getAnalysedDepth() const { return reports_->analysedDepth(); }
    static std::string floatText(float value) { return talvora::floatText(value); }

  private:
    // Tests and benchmarks look inside through it.
    friend class SearchTestAccess;

    OpeningBook book_;
    Board* board0_;
    // The level and clock the configuration gives, for searches whose limits give none.
    TimeControl configuredClock_;
    SearchLevel configuredLevel_;
    std::unique_ptr<SearchShared> shared_;
    std::vector<std::unique_ptr<ThreadSearch>> searches_;
    std::unique_ptr<SplitSearch> split_;
    std::unique_ptr<SearchDriver> driver_;
    std::unique_ptr<SearchReports> reports_;
    std::unique_ptr<LineAnalysis> analysis_;
};

}  // namespace talvora
