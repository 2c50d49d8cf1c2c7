#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chess/model/Board.h"
#include "chess/model/Move.h"
#include "chess/model/MoveList.h"
#include "engine/book/OpeningBook.h"
#include "engine/search/LineAnalysis.h"
#include "engine/search/MoveOrdering.h"
#include "engine/search/ScoreText.h"
#include "engine/search/SearchControl.h"
#include "engine/search/SearchDriver.h"
#include "engine/search/SearchLimits.h"
#include "engine/search/SearchReports.h"
#include "engine/search/SearchResult.h"
#include "engine/search/SearchShared.h"
#include "engine/search/SearchTypes.h"
#include "engine/search/SplitSearch.h"
#include "engine/search/TimeControl.h"
#include "engine/search/TranspositionTable.h"

namespace talvora {

class ConfigFile;
class Evaluator;
class MoveGenerator;
class ThreadSearch;

// Builds the serial search of thread t (see makeThreadSearch) once the shared state exists.
using ThreadSearchMaker = std::function<std::unique_ptr<ThreadSearch>(SearchShared&, int)>;

// The engine's search, one per engine: iterative deepening (SearchDriver) over the node search
// of each thread (NodeSearch), a transposition table shared by all threads, the split search over
// worker threads (SplitSearch) and the opening book. This class owns them and gives the rest of
// the program one place to call: go().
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

    // ---- the one search entry ----
    // Searches `position` (put on board 0, where it stays) within `limits` and returns what it
    // found. Runs on the caller's thread; `callbacks` are called on it. Another thread ends the
    // search through `control` (a stop raised before the search starts ends it too: after its
    // first iteration, a moment, so that the result still holds a legal move) and turns a
    // pondering search into a timed one (ponderHit). An infinite search, and a pondering one
    // until its hit, return only when stopped, whatever ended their deepening. The search
    // changes no standing state of the engine: neither the level, nor the clock, nor the
    // control. Only one search runs at a time on one engine.
    SearchResult go(const Board::GameSnapshot& position, const SearchLimits& limits,
                    const SearchCallbacks& callbacks, SearchControl& control);
    // How go() plans a search from its limits (tests look at it).
    SearchPlan planFor(const SearchLimits& limits) const;

    // ---- the older entries, over the same loop, until their callers use go() ----
    // The computer's move for board 0 at the standing level and clock; none when the side to
    // move has no legal move. The clock is charged.
    std::optional<Move> think();
    // Runs think() and returns all moves among which the final choice was made.
    std::vector<Move> thinkAll() {
        think();
        return driver_->finalMoves();
    }
    void prepareSearch() { driver_->prepareSearch(); }
    // Hosts that show the engine's thinking get a report after every completed iteration of
    // think(), on the searching thread.
    void setIterationListener(IterationListener listener) { listener_ = std::move(listener); }
    // Stops the search of the older entries under way (a search they start afterwards runs).
    void setStopFlags(bool stop);

    // ---- clock and limits ----
    // The limits of the next think(), as a front end read them (see SearchLimits); the standing
    // clock and level follow from them as go() plans them. A search whose limits give no depth
    // goes to `depthCap` when it is positive.
    void planSearch(const SearchLimits& limits, int depthCap = 0);
    // The time control of the games that follow, for the side to move on board 0: a fixed time
    // for every move when `limits` give a move time (unused time is not carried over), otherwise
    // periods of `movesToGo` moves (0: the whole game) of that side's time, with its increment.
    // The clock starts afresh.
    void setTimeControl(const SearchLimits& limits);
    void resetClock() { clock_.resetClock(); }
    // The host's report of the time left on the computer's clock.
    void setRemainingTime(int ms);
    int getAvailableTime() const { return clock_.availableTime(); }
    int getTimeLimit() const { return clock_.periodTime; }
    const TimeControl& getClock() const { return clock_; }
    // Puts back a clock taken with getClock, with the time and moves it had counted.
    void restoreClock(const TimeControl& clock) { clock_ = clock; }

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
    const SearchLevel& getLevel() const { return level_; }
    void setLevel(const SearchLevel& level) { level_ = level; }
    LevelMode getLevelMode() const { return level_.levelMode; }
    void setLevelMode(LevelMode mode) { level_.levelMode = mode; }
    int getDepthLimit() const { return level_.depthLimit; }
    void setDepthLimit(int depth) { level_.depthLimit = depth; }
    // A depth limit on top of the level: a timed level becomes timed and limited in depth.
    void limitDepth(int depth);
    // A time limit on top of the level: a depth level becomes limited in depth and time.
    void limitTime();
    // Nodes a search may visit, all threads together; 0 for no limit. The limit is checked with
    // the clock (every 1024 nodes of a thread, from the second iteration on), so a search may
    // pass it by a little.
    void setNodeLimit(std::int64_t nodes) { nodeLimit_ = nodes > 0 ? nodes : 0; }
    // How many of the best root moves think() finds exactly and reports as lines (at least 1).
    void setMultiPv(int lines) { multiPv_ = std::clamp(lines, 1, MoveList::CAPACITY); }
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
    // The best lines of the position on board 0, iteration by iteration. Runs on the caller's
    // thread; another thread ends it by raising limits.cancel and then the stop flags.
    IterationReport analyseLines(const AnalysisLimits& limits,
                                 const IterationListener& listener = {});

    // ---- reports ----
    // The analysis's score as texts show it: every mate as the plain mate score.
    int analysePosition(bool fixedDepth, int depth) {
        return shownScore(reports_->analysePosition(fixedDepth, depth, freshControl()));
    }
    std::optional<std::string> hintText(const std::optional<Move>& userMove, bool fullReport) {
        return reports_->hintText(userMove, fullReport, freshControl());
    }
    std::string principalLine(const std::optional<Move>& firstMove, int plies) {
        return reports_->principalLine(firstMove, plies, freshControl());
    }
    bool isAheadByPawn() { return reports_->isAheadByPawn(); }
    // The depth the last analysePosition reached.
    int getAnalysedDepth() const { return reports_->analysedDepth(); }
    static std::string floatText(float value) { return talvora::floatText(value); }

  private:
    // Tests and benchmarks look inside through it.
    friend class SearchTestAccess;

    // The plan of think() from the standing level and clock.
    SearchPlan standingPlan() const;
    // A new control for a search of the older entries, which setStopFlags stops.
    SearchControl& freshControl();

    OpeningBook book_;
    Board* board0_;
    // The level and clock the configuration gives, for searches whose limits give none.
    TimeControl configuredClock_;
    SearchLevel configuredLevel_;
    // The standing level, clock and limits of think() and the reports.
    TimeControl clock_;
    SearchLevel level_;
    std::int64_t nodeLimit_ = 0;
    int multiPv_ = 1;
    IterationListener listener_;
    // The control of the older entries' search under way; replaced by each.
    std::mutex controlMutex_;
    std::unique_ptr<SearchControl> control_;
    std::unique_ptr<SearchShared> shared_;
    std::vector<std::unique_ptr<ThreadSearch>> searches_;
    std::unique_ptr<SplitSearch> split_;
    std::unique_ptr<SearchDriver> driver_;
    std::unique_ptr<SearchReports> reports_;
};

}  // namespace talvora
