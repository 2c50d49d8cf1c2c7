/*
 * Runs one search from a SearchPlan. It first tries the opening book. Otherwise it prepares every
 * thread's board and counters, installs the plan in the shared state for the duration, and deepens
 * from depth 1 until a stop, depth, time, mate or node limit ends it. Each iteration goes through
 * searchRoot, to the split search when several threads are active and otherwise to thread 0's
 * alpha-beta; root lists are saved after each completed iteration and restored after an aborted
 * one. The choice among best-valued root moves favours those that reached the best value in most
 * iterations. Reports rebuild lines by walking table moves on board 0.
 */
#include "engine/search/SearchDriver.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "engine/book/OpeningBook.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/NodeSearch.h"
#include "engine/search/ScoreText.h"
#include "engine/search/SearchControl.h"
#include "engine/search/SearchShared.h"
#include "engine/search/SplitSearch.h"
#include "engine/search/TranspositionTable.h"
#include "main/Main.h"

namespace talvora {

namespace {

void logLine(const std::string& text) {
    Main::log(text, true, false);
}

// Book text and move text are compared in lower case, so "E2E4" matches "e2e4"; the cast to
// unsigned char keeps negative chars away from std::tolower.
std::string lowerCase(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

SearchDriver::SearchDriver(SearchShared& shared, std::vector<Board*> boards,
                           MoveGenerator& generator0, Evaluator& evaluator0, ThreadSearch& search0,
                           SplitSearch& split, OpeningBook& book, std::uint64_t seed)
    : shared_(shared),
      boards_(std::move(boards)),
      generator0_(generator0),
      evaluator0_(evaluator0),
      search0_(search0),
      split_(split),
      book_(book),
      random_(seed),
      rootBestHistory_(HISTORY_SQUARES * HISTORY_SQUARES, 0) {}

// Must run before searchRoot. It copies board 0 to the other boards and clears every thread's
// counters, stop flag and killers.
void SearchDriver::prepareSearch() {
    // hardware_concurrency may report 0, which counts as 1 here. activeThreads only shrinks: 8
    // active on a 4-core machine gives 4.
    const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    shared_.activeThreads = std::min(shared_.activeThreads, processors);
    Board& board0 = *boards_[0];
    board0.clearDrawFlag();
    for (std::size_t t = 1; t < boards_.size(); ++t) boards_[t]->copyFrom(board0);
    for (auto& state : shared_.threads) {
        state->maxPly.store(0, std::memory_order_relaxed);
        state->abNodes.store(0, std::memory_order_relaxed);
        state->qNodes.store(0, std::memory_order_relaxed);
        state->stop.store(false, std::memory_order_relaxed);
        state->killers.clear();
    }
    if (shared_.settings.historyOrdering) shared_.history.age();
    // Time checks stay off until depth 1 completes, so the first iteration always finishes and
    // yields a move.
    shared_.timeChecksEnabled.store(false, std::memory_order_relaxed);
    // The level's mistakes unless the search's plan says otherwise.
    shared_.randomMistakesPercent = shared_.settings.randomMistakesPercent;
    // A root without a legal move keeps no list from the search before.
    shared_.root.moves.clear();
    // Counts from an earlier search would bias the choice among equal moves.
    std::fill(rootBestHistory_.begin(), rootBestHistory_.end(), 0);
}

void SearchDriver::logMoveNumber() {
    logLine(std::to_string(boards_[0]->historySize() / 2 + 1) + ".");
}

// A full copy of moves and values. restoreRootLists puts it back after an aborted iteration, so
// the choice rests on the last complete one.
void SearchDriver::saveRootLists() {
    shared_.savedRoot = shared_.root;
}

void SearchDriver::restoreRootLists() {
    shared_.root = shared_.savedRoot;
}

std::int64_t SearchDriver::alphaBetaNodes() const {
    std::int64_t sum = 0;
    for (const auto& state : shared_.threads) sum += state->abNodes.load(std::memory_order_relaxed);
    return sum;
}

std::int64_t SearchDriver::quiescenceNodes() const {
    std::int64_t sum = 0;
    for (const auto& state : shared_.threads) sum += state->qNodes.load(std::memory_order_relaxed);
    return sum;
}

int SearchDriver::deepestPly() const {
    int deepest = 0;
    for (const auto& state : shared_.threads)
        deepest = std::max(deepest, state->maxPly.load(std::memory_order_relaxed));
    return deepest;
}

// Consulted only with the book switched on and from the standard start, with the game's moves
// given as text. The book's answer must match a generated move case-insensitively, and must also
// be in `allowed` when that list is not empty. Any other outcome gives none, and the search runs.
std::optional<Move> SearchDriver::bookMove(const std::vector<Move>& allowed) {
    Board& board0 = *boards_[0];
    if (!shared_.settings.openingBook || !board0.isStandardStart()) return std::nullopt;
    std::vector<std::string> history;
    for (const Move& move : board0.getHistory()) history.push_back(move.toString());
    const std::optional<std::string> text = book_.getMove(history);
    if (!text) return std::nullopt;
    const std::string wanted = lowerCase(*text);
    MoveList legal;
    generator0_.generateMoves(legal, false, false, false);
    for (const Move& move : legal) {
        if (lowerCase(move.toString()) != wanted) continue;
        const bool permitted =
            allowed.empty() || std::any_of(allowed.begin(), allowed.end(),
                                           [&](const Move& m) { return m.sameAs(move); });
        // The first matching move decides, so a book move outside `allowed` is not looked past.
        return permitted ? std::optional<Move>(move) : std::nullopt;
    }
    return std::nullopt;
}

// An empty wanted list stays empty, which bookMove reads as every move allowed. Wanted moves not
// generated here are dropped, so a list of only such moves also comes back empty.
std::vector<Move> SearchDriver::allowedRootMoves(const std::vector<Move>& wanted) {
    std::vector<Move> allowed;
    if (wanted.empty()) return allowed;
    MoveList legal;
    generator0_.generateMoves(legal, false, false, false);
    for (const Move& move : legal)
        if (std::any_of(wanted.begin(), wanted.end(),
                        [&](const Move& m) { return m.sameAs(move); }))
            allowed.push_back(move);
    return allowed;
}

namespace {

// The plan of the search under way in the shared state for the lifetime of a search; the state
// between searches holds no control.
class PlanInForce final {
  public:
    PlanInForce(SearchShared& shared, const SearchPlan& plan, SearchControl& control,
                std::vector<Move> allowed)
        : shared_(shared) {
        shared.clock = plan.clock;
        shared.level = plan.level;
        shared.nodeLimit = std::max<std::int64_t>(0, plan.nodeLimit);
        shared.multiPv = std::clamp(plan.multiPv, 1, MoveList::CAPACITY);
        // Random mistakes use the configured percentage only when the plan asks for them,
        // otherwise 0.
        shared.randomMistakesPercent =
            plan.randomMistakes ? shared.settings.randomMistakesPercent : 0;
        shared.searchMoves = std::move(allowed);
        shared.control = &control;
    }
    // The control pointer is valid only while this object lives. It is cleared here, along with
    // pondering and the search moves, on every return path from run.
    ~PlanInForce() {
        shared_.control = nullptr;
        shared_.pondering.store(false, std::memory_order_release);
        shared_.searchMoves.clear();
    }
    PlanInForce(const PlanInForce&) = delete;
    PlanInForce& operator=(const PlanInForce&) = delete;

  private:
    SearchShared& shared_;
};

}  // namespace

// Decides before iteration `next` whether the clock leaves room for it, and never refuses while
// pondering or without a time limit. With prediction on, a move target and next above 3, the
// iteration is refused once elapsed reaches a sixteenth of the usable time (2000 ms of 32000). It
// is also refused when half the foreseen iteration would overrun the target: 1200 ms elapsed plus
// 900 of a foreseen 1800 exceeds a 2000 ms target. Otherwise the clock's own rule decides.
bool SearchDriver::timeForbids(int next, const IterationEnds& ends) const {
    const SearchLevel& level = shared_.level;
    if (!level.hasTimeLimit() || shared_.pondering.load(std::memory_order_acquire)) return false;
    const TimeControl& clock = shared_.clock;
    const Board& board0 = *boards_[0];
    const int pieces = std::min(board0.pieceCount(WHITE), board0.pieceCount(BLACK));
    const std::int64_t elapsed = shared_.clockElapsed();
    const int target = clock.moveTarget(level, next, pieces);
    if (shared_.settings.predictIterationTime && target > 0 && next > 3) {
        if (4 * elapsed >= clock.usableTime() / 4) return true;
        return elapsed + foreseenIteration(ends) / 2 > target;
    }
    return !clock.timeAllowsIteration(level, next, elapsed, pieces);
}

SearchResult SearchDriver::run(const SearchPlan& plan, const SearchCallbacks& callbacks,
                               SearchControl& control) {
    SearchResult result;
    const TimeControl& clock = plan.clock;
    const SearchLevel& level = plan.level;
    finalMoves_.clear();
    lastDepth_ = 0;
    lastValue_ = 0;
    const std::vector<Move> allowed = allowedRootMoves(plan.searchMoves);
    // Taken before anything else, so even a book answer carries the static value.
    result.staticValue = evaluator0_.evaluateFull();

    // The answer of a search that waits for a stop (infinite) or for its ponder hit waits too.
    const auto awaitRelease = [&] {
        if (plan.infinite || plan.ponder) control.waitForStop(!plan.infinite);
    };

    // A book answer returns before prepareSearch, so it leaves the shared search state untouched,
    // and its single line holds only the book move.
    if (plan.book && !plan.infinite) {
        if (const std::optional<Move> move = bookMove(allowed)) {
            finalMoves_.push_back(*move);
            result.best = move;
            result.fromBook = true;
            result.bestMoves = result.choices = finalMoves_;
            PvLine line;
            line.moves.push_back(*move);
            result.lines.push_back(std::move(line));
            awaitRelease();
            result.stopped = control.stopped();
            return result;
        }
    }

    prepareSearch();
    // From here until return the plan sits in the shared state, where the limit checks and reports
    // below read it.
    PlanInForce inForce(shared_, plan, control, allowed);
    reportedFirst_.reset();
    logMoveNumber();
    shared_.searchStart = shared_.now();
    shared_.clockStart.store(shared_.searchStart, std::memory_order_relaxed);
    // A ponder hit that arrived before the start makes the search timed from the beginning.
    shared_.pondering.store(plan.ponder && !control.ponderHitReceived(), std::memory_order_release);
    ThinkingFlag thinking(shared_.thinking);
    if (level.hasTimeLimit() && !shared_.pondering.load(std::memory_order_relaxed)) {
        if (level.wholeTimeMode)
            logLine("timeForPuzzle = " + std::to_string(clock.periodTime - clock.timeUsed));
        else
            logLine("timeLeft = " + std::to_string(clock.availableTime() - shared_.elapsed()));
    }

    shared_.firstIteration.store(true, std::memory_order_relaxed);
    int value = searchRoot(1);
    shared_.firstIteration.store(false, std::memory_order_relaxed);
    updateRootHistory(value);
    lastDepth_ = 1;
    lastValue_ = value;
    result.value = value;
    result.depth = 1;
    // No legal move: mated or stalemated.
    if (shared_.root.moves.empty() ||
        std::none_of(shared_.root.values.begin(),
                     shared_.root.values.begin() + shared_.root.moves.size(),
                     [](int v) { return v > -INFINITE_SCORE; })) {
        // Depth 0 tells the caller nothing was searched; best stays empty.
        result.depth = 0;
        shared_.thinking.store(false, std::memory_order_release);
        awaitRelease();
        result.stopped = control.stopped();
        return result;
    }
    // Depth 1 becomes the fallback an aborted depth 2 restores.
    saveRootLists();
    IterationEnds iterationEnds;
    iterationEnds.push(shared_.elapsed());
    reportIteration(callbacks, 1, value);
    // From here on, time checks may abort an iteration; depth 1 ran without them.
    shared_.timeChecksEnabled.store(true, std::memory_order_relaxed);
    int lastValue = value;
    int lastDepth = 1;
    while (true) {
        const int next = lastDepth + 1;
        if (control.stopped()) break;
        shared_.notePonderHit();
        if (level.hasDepthLimit() && next > level.depthLimit) break;
        // When every root move ends the game at once (a draw by repetition or by material) an
        // iteration costs a node, and a clock alone would let thousands of them flood the host
        // with lines. Nothing deeper than the table can record is worth an iteration.
        if (next > TranspositionTable::MAX_DEPTH) break;
        if (timeForbids(next, iterationEnds)) break;
        // A mate within the depth searched is proven (every shorter line was searched): deeper
        // iterations would only find it again. One found beyond that depth (through the table
        // or an extension) may have a quicker one, or a longer defence: the search goes on.
        if (isMateScore(lastValue) && matePlies(lastValue) <= lastDepth) break;
        if (shared_.nodeLimitReached()) break;
        logLine("Depth " + std::to_string(lastDepth) + " done  Time passed " +
                std::to_string(shared_.elapsed()) + "ms");
        value = searchAround(next, lastValue);
        if (shared_.isStopRequested()) {
            logLine("Depth " + std::to_string(next) + " aborted");
            // The partial lists are dropped for the last complete ones, and lastDepth and
            // lastValue stay at that iteration.
            restoreRootLists();
            break;
        }
        updateRootHistory(value);
        saveRootLists();
        lastValue = value;
        lastDepth = next;
        iterationEnds.push(shared_.elapsed());
        reportIteration(callbacks, next, value);
    }
    // Until stopped, or until the pondered move is played: the host takes no answer before.
    if (plan.infinite || (plan.ponder && shared_.pondering.load(std::memory_order_acquire)))
        awaitRelease();

    // Elapsed time is taken after any wait, so for infinite and pondering searches it includes the
    // waiting.
    const std::int64_t spent = shared_.elapsed();
    // The search is over; the choice follows.
    shared_.thinking.store(false, std::memory_order_release);
    const std::int64_t ab = alphaBetaNodes();
    const std::int64_t q = quiescenceNodes();
    logLine("depth = " + std::to_string(lastDepth) + "/" + std::to_string(deepestPly()) +
            " time(ms) = " + std::to_string(spent));
    logLine("nodes = " + std::to_string(ab + q) + " alpha-beta nodes = " + std::to_string(ab) +
            " quiescence nodes = " + std::to_string(q));
    logLine("bestMoveValue = " + scoreText(shownScore(lastValue), evaluator0_.getPawnScore()));
    lastDepth_ = lastDepth;
    lastValue_ = lastValue;
    // When only depth 1 completed without quiescence, moves that leave the king in check are
    // dropped, and the best remaining value is the one the choice matches.
    if (lastDepth == 1 && !shared_.settings.quiescence) lastValue = purgeIllegalRootMoves();
    const std::optional<Move> chosen = selectBestMove(lastValue, plan.randomChoice);

    result.best = chosen;
    result.value = lastValue;
    result.depth = lastDepth;
    result.selectiveDepth = deepestPly();
    result.nodes = ab + q;
    result.elapsedMs = spent;
    const RootLists& root = shared_.root;
    // bestMoves lists every root move at the final value before the tie-break; choices lists those
    // the tie-break kept.
    for (int i = 0; i < root.moves.size(); ++i)
        if (root.values[static_cast<std::size_t>(i)] == lastValue)
            result.bestMoves.push_back(root.moves[i]);
    result.choices = finalMoves_;
    // Passing the count of best moves lets the lines hold every equally good move, even beyond
    // multiPv.
    const IterationReport last = iterationReport(lastDepth, lastValue, chosen ? &*chosen : nullptr,
                                                 static_cast<int>(result.bestMoves.size()));
    result.lines = last.lines;
    // The ponder move is the reply in the first line, taken only when that line starts with the
    // chosen move.
    if (chosen && !result.lines.empty() && result.lines.front().moves.size() >= 2 &&
        result.lines.front().moves.front().sameAs(*chosen))
        result.ponder = result.lines.front().moves[1];
    // Hosts take the last line reported for the line of the move played. When the choice among
    // equally good moves fell on another move than the first of that line, the chosen move's
    // line is reported last.
    if (chosen && callbacks.iteration && !(reportedFirst_ && reportedFirst_->sameAs(*chosen)))
        reportIteration(callbacks, lastDepth, lastValue, &*chosen);
    result.stopped = control.stopped();
    return result;
}

// Extrapolates the next iteration's duration as last²/before, clamped to between 1.5 and 5 times
// the last. Iterations of 100 then 300 ms foresee 900 ms; 100 then 900 ms give 8100, clamped to
// 4500.
std::int64_t SearchDriver::foreseenIteration(const IterationEnds& ends) {
    const std::int64_t last = ends.last - ends.beforeLast;
    const std::int64_t before = ends.beforeLast - ends.twoBefore;
    // Too short to measure a growth: assume the usual threefold.
    if (before < 2 || last < 2) return 3 * std::max<std::int64_t>(last, 1);
    const std::int64_t grown = last * last / before;
    return std::clamp(grown, 3 * last / 2, 5 * last);
}

void SearchDriver::reportIteration(const SearchCallbacks& callbacks, int depth, int value,
                                   const Move* first) {
    if (!callbacks.iteration) return;
    IterationReport report = iterationReport(depth, value, first);
    // Remembers the first move of the last line shown, so run can tell whether the chosen move's
    // line was reported last.
    if (!report.principalVariation.empty()) reportedFirst_ = report.principalVariation.front();
    callbacks.iteration(report);
}

IterationReport SearchDriver::iterationReport(int depth, int value, const Move* first, int lines) {
    IterationReport report;
    report.depth = depth;
    report.selectiveDepth = deepestPly();
    report.value = value;
    report.nodes = alphaBetaNodes() + quiescenceNodes();
    report.elapsedMs = shared_.elapsed();
    // The root moves by value, best first; among equal values the search's order decides, so that
    // the first line is the principal variation. Moves without a value were not searched (not
    // legal). The move played, when given, leads among its equals.
    const RootLists& root = shared_.root;
    std::vector<int> order;
    for (int i = 0; i < root.moves.size(); ++i)
        if (root.values[static_cast<std::size_t>(i)] > -INFINITE_SCORE) order.push_back(i);
    const auto leads = [&](int i) { return first != nullptr && root.moves[i].sameAs(*first); };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int va = root.values[static_cast<std::size_t>(a)];
        const int vb = root.values[static_cast<std::size_t>(b)];
        if (va != vb) return va > vb;
        return leads(a) && !leads(b);
    });
    order.resize(
        std::min(order.size(), static_cast<std::size_t>(std::max({1, shared_.multiPv, lines}))));
    for (const int i : order) {
        PvLine line;
        line.value = root.values[static_cast<std::size_t>(i)];
        // Check extensions find mates beyond the iteration's depth: the line of a mate score goes
        // on to the mate.
        line.moves =
            lineAfter(root.moves[i],
                      isMateScore(line.value) ? std::max(depth, matePlies(line.value)) : depth);
        report.lines.push_back(std::move(line));
    }
    if (!report.lines.empty()) report.principalVariation = report.lines.front().moves;
    return report;
}

// Follows table moves from board 0 after `first`, up to `plies` moves. It stops at a repeated
// position, a position without an entry, or a stored move not among the generated moves. The final
// loop unmakes as many moves as were made.
std::vector<Move> SearchDriver::lineAfter(const Move& first, int plies) {
    std::vector<Move> line{first};
    Board& board0 = *boards_[0];
    std::vector<std::uint64_t> seen{board0.getHashKey()};
    board0.makeMove(line.front());
    int made = 1;
    while (static_cast<int>(line.size()) < plies) {
        const std::uint64_t key = board0.getHashKey();
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) break;
        seen.push_back(key);
        const TableEntry entry = shared_.table.snapshot(key);
        if (entry.boundType == Bound::NONE) break;
        MoveList legal;
        generator0_.generateMoves(legal, false, false, false);
        const Move* next = nullptr;
        // The stored move is matched by from, to and promotion; only a generated move is made.
        for (const Move& move : legal)
            if (move.from == entry.moveFrom && move.to == entry.moveTo &&
                move.promotion == entry.movePromotion)
                next = &move;
        if (next == nullptr) break;
        line.push_back(*next);
        board0.makeMove(*next);
        ++made;
    }
    for (; made > 0; --made) board0.unmakeMove();
    return line;
}

// Plays the line on board 0 through a LineWalk; mate means check with no generated reply.
bool SearchDriver::endsInMate(const std::vector<Move>& line) {
    Board& board0 = *boards_[0];
    LineWalk walk(board0);
    for (const Move& move : line) walk.make(move);
    if (!board0.isInCheck()) return false;
    MoveList replies;
    generator0_.generateMoves(replies, false, false, false);
    return replies.empty();
}

bool SearchDriver::inCheckAtRoot() {
    Board& board0 = *boards_[0];
    const std::optional<Move> last = board0.getLastMove();
    if (last) return board0.isCheckAfter(&*last);
    return board0.isInCheck();
}

int SearchDriver::searchRoot(int depth) {
    return searchRoot(depth, -INFINITE_SCORE, INFINITE_SCORE);
}

int SearchDriver::searchRoot(int depth, int alpha, int beta) {
    const bool inCheck = inCheckAtRoot();
    shared_.rootHistory = boards_[0]->historySize();
    // With more than one active thread the split search takes the root; otherwise thread 0 alone
    // searches at ply 0.
    if (shared_.activeThreads > 1) return split_.splitSearch(0, depth, alpha, beta, inCheck);
    return search0_.alphaBeta(0, depth, alpha, beta, inCheck, false, false, false);
}

// Aspiration search around the previous value. With aspirationWindow 25 and pawn score 100 the
// width is 25, so around a previous 40 the window is [15, 65]. A result of 10 fails low: delta
// doubles to 50 and alpha drops to -40 while beta stays. Once delta passes 8 × 25 = 200, both
// bounds open fully.
int SearchDriver::searchAround(int depth, int previous) {
    const int width = shared_.settings.aspirationWindow * evaluator0_.getPawnScore() / 100;
    // The shallow iterations are cheap and their values jump: they search the full window. So do
    // searches for several lines, whose window must hold the weaker lines too.
    if (width <= 0 || depth < 5 || isMateScore(previous) || shared_.multiPv > 1)
        return searchRoot(depth);
    int delta = width;
    int alpha = std::max(-INFINITE_SCORE, previous - delta);
    int beta = std::min(INFINITE_SCORE, previous + delta);
    while (true) {
        const int value = searchRoot(depth, alpha, beta);
        // A stopped search returns its partial value at once; run sees the stop and discards it.
        if (shared_.isStopRequested()) return value;
        // Outside the window the value is only a bound: widen that side and search again.
        delta *= 2;
        // A side already open to the full bound is not widened, so a result there is returned as
        // exact instead of looping.
        if (value <= alpha && alpha > -INFINITE_SCORE) {
            alpha = std::max(-INFINITE_SCORE, value - delta);
        } else if (value >= beta && beta < INFINITE_SCORE) {
            beta = std::min(INFINITE_SCORE, value + delta);
        } else {
            return value;
        }
        if (delta > 8 * width) {
            alpha = -INFINITE_SCORE;
            beta = INFINITE_SCORE;
        }
    }
}

// Adds one, per from-to pair, for each root move at the iteration's value; selectBestMove prefers
// the moves counted most.
void SearchDriver::updateRootHistory(int value) {
    const RootLists& root = shared_.root;
    for (int i = 0; i < root.moves.size(); ++i) {
        if (root.values[static_cast<std::size_t>(i)] == value) {
            const Move& move = root.moves[i];
            rootBestHistory_[static_cast<std::size_t>(move.from * HISTORY_SQUARES + move.to)] += 1;
        }
    }
}

// Compacts the root lists in place, keeping the order and values of moves that do not leave the
// king in check. Returns the best kept value, or -INFINITE_SCORE when none remain.
int SearchDriver::purgeIllegalRootMoves() {
    Board& board0 = *boards_[0];
    RootLists& root = shared_.root;
    int kept = 0;
    int best = -INFINITE_SCORE;
    for (int i = 0; i < root.moves.size(); ++i) {
        const Move move = root.moves[i];
        const int value = root.values[static_cast<std::size_t>(i)];
        if (board0.moveLeavesKingInCheck(move)) continue;
        root.moves[kept] = move;
        root.values[static_cast<std::size_t>(kept)] = value;
        ++kept;
        best = std::max(best, value);
    }
    root.moves.setSize(kept);
    return best;
}

// Among moves at exactly `value`, finalMoves_ keeps those with the highest root-history count; two
// moves at +30 counted 3 and 5 keep only the second. Without randomChoice the first kept move in
// root order is played; otherwise one is drawn uniformly.
std::optional<Move> SearchDriver::selectBestMove(int value, bool randomChoice) {
    finalMoves_.clear();
    const RootLists& root = shared_.root;
    std::vector<Move> best;
    for (int i = 0; i < root.moves.size(); ++i)
        if (root.values[static_cast<std::size_t>(i)] == value) best.push_back(root.moves[i]);
    if (best.empty()) return std::nullopt;
    logLine("Best Moves Count = " + std::to_string(best.size()));
    std::string text = "Best Moves: ";
    for (const Move& move : best) text += move.toString() + " ";
    logLine(text);
    int most = 0;
    for (const Move& move : best) most = std::max(most, rootBestHistory(move.from, move.to));
    text = "Final Moves: ";
    for (const Move& move : best) {
        if (rootBestHistory(move.from, move.to) == most) {
            finalMoves_.push_back(move);
            text += move.toString() + " ";
        }
    }
    logLine(text);
    if (!randomChoice) return finalMoves_.front();
    // finalMoves_ is never empty here, because a move holding the highest count is always kept, so
    // the range is valid.
    std::uniform_int_distribution<std::size_t> draw(0, finalMoves_.size() - 1);
    return finalMoves_[draw(random_)];
}

}  // namespace talvora
