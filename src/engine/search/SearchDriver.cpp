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
#include "engine/search/SearchShared.h"
#include "engine/search/SplitSearch.h"
#include "engine/search/TranspositionTable.h"
#include "main/Main.h"

namespace talvora {

namespace {

void logLine(const std::string& text) {
    Main::log(text, true, false);
}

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

void SearchDriver::prepareSearch() {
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
    shared_.timeChecksEnabled.store(false, std::memory_order_relaxed);
    std::fill(rootBestHistory_.begin(), rootBestHistory_.end(), 0);
}

void SearchDriver::logMoveNumber() {
    logLine(std::to_string(boards_[0]->historySize() / 2 + 1) + ".");
}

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

std::optional<Move> SearchDriver::bookMove() {
    Board& board0 = *boards_[0];
    if (!shared_.settings.openingBook || !board0.isStandardStart()) return std::nullopt;
    std::vector<std::string> history;
    for (const Move& move : board0.getHistory()) history.push_back(move.toString());
    const std::optional<std::string> text = book_.getMove(history);
    if (!text) return std::nullopt;
    const std::string wanted = lowerCase(*text);
    MoveList legal;
    generator0_.generateMoves(legal, false, false, false);
    for (const Move& move : legal)
        if (lowerCase(move.toString()) == wanted) return move;
    return std::nullopt;
}

std::optional<Move> SearchDriver::think() {
    Board& board0 = *boards_[0];
    TimeControl& clock = shared_.clock;
    const SearchLevel& level = shared_.level;
    finalMoves_.clear();
    if (const std::optional<Move> move = bookMove()) {
        clock.movesMade += 1;
        finalMoves_.push_back(*move);
        return move;
    }

    prepareSearch();
    reportedFirst_.reset();
    logMoveNumber();
    shared_.searchStart = shared_.now();
    ThinkingFlag thinking(shared_.thinking);
    if (level.hasTimeLimit()) {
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
    if (isMatedScore(value)) return std::nullopt;
    saveRootLists();
    IterationEnds iterationEnds;
    iterationEnds.push(shared_.elapsed());
    reportIteration(1, value);
    shared_.timeChecksEnabled.store(true, std::memory_order_relaxed);
    int lastValue = value;
    int lastDepth = 1;
    while (true) {
        const int next = lastDepth + 1;
        if (level.hasDepthLimit() && next > level.depthLimit) break;
        // When every root move ends the game at once (a draw by repetition or by material) an
        // iteration costs a node, and a clock alone would let thousands of them flood the host
        // with lines. Nothing deeper than the table can record is worth an iteration.
        if (next > TranspositionTable::MAX_DEPTH) break;
        if (level.hasTimeLimit()) {
            const int pieces = std::min(board0.pieceCount(WHITE), board0.pieceCount(BLACK));
            const std::int64_t elapsed = shared_.elapsed();
            const int target = clock.moveTarget(level, next, pieces);
            if (shared_.settings.predictIterationTime && target > 0 && next > 3) {
                if (4 * elapsed >= clock.usableTime() / 4) break;
                if (elapsed + foreseenIteration(iterationEnds) / 2 > target) break;
            } else if (!clock.timeAllowsIteration(level, next, elapsed, pieces)) {
                break;
            }
        }
        // A mate found beyond the depth searched (through the table or an extension) may have a
        // quicker one: the search goes on until none can be shorter.
        if (isShortestMate(lastValue, lastDepth)) break;
        if (shared_.nodeLimitReached()) break;
        logLine("Depth " + std::to_string(lastDepth) + " done  Time passed " +
                std::to_string(shared_.elapsed()) + "ms");
        value = searchAround(next, lastValue);
        if (isMatedScore(value)) {
            logLine("Depth " + std::to_string(next) + " found hit checkmate but continue playing");
            restoreRootLists();
            break;
        }
        if (shared_.isStopRequested()) {
            logLine("Depth " + std::to_string(next) + " aborted");
            restoreRootLists();
            break;
        }
        updateRootHistory(value);
        saveRootLists();
        lastValue = value;
        lastDepth = next;
        iterationEnds.push(shared_.elapsed());
        reportIteration(next, value);
    }

    const std::int64_t spent = shared_.elapsed();
    clock.timeUsed += static_cast<int>(spent);
    clock.movesMade += 1;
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
    if (lastDepth == 1 && !shared_.settings.quiescence) lastValue = purgeIllegalRootMoves();
    const std::optional<Move> chosen = selectBestMove(lastValue);
    // Hosts take the last line reported for the line of the move played. When the choice among
    // equally good moves fell on another move than the first of that line, the chosen move's
    // line is reported last.
    if (chosen && listener_ && !(reportedFirst_ && reportedFirst_->sameAs(*chosen)))
        reportIteration(lastDepth, lastValue, &*chosen);
    return chosen;
}

std::int64_t SearchDriver::foreseenIteration(const IterationEnds& ends) {
    const std::int64_t last = ends.last - ends.beforeLast;
    const std::int64_t before = ends.beforeLast - ends.twoBefore;
    // Too short to measure a growth: assume the usual threefold.
    if (before < 2 || last < 2) return 3 * std::max<std::int64_t>(last, 1);
    const std::int64_t grown = last * last / before;
    return std::clamp(grown, 3 * last / 2, 5 * last);
}

void SearchDriver::reportIteration(int depth, int value, const Move* first) {
    if (!listener_) return;
    const IterationReport report = iterationReport(depth, value, first);
    if (!report.principalVariation.empty()) reportedFirst_ = report.principalVariation.front();
    listener_(report);
}

IterationReport SearchDriver::iterationReport(int depth, int value, const Move* first) {
    IterationReport report;
    report.depth = depth;
    report.selectiveDepth = deepestPly();
    report.value = value;
    report.nodes = alphaBetaNodes() + quiescenceNodes();
    report.elapsedMs = shared_.elapsed();
    // The root moves by value, best first; among equal values the search's order decides, so that
    // the first line is the principal variation. Moves without a value were not searched (not
    // legal). The move played, when given, leads.
    const RootLists& root = shared_.root;
    std::vector<int> order;
    for (int i = 0; i < root.moves.size(); ++i)
        if (root.values[static_cast<std::size_t>(i)] > -INFINITE_SCORE) order.push_back(i);
    const auto leads = [&](int i) { return first != nullptr && root.moves[i].sameAs(*first); };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (leads(a) != leads(b)) return leads(a);
        return root.values[static_cast<std::size_t>(a)] > root.values[static_cast<std::size_t>(b)];
    });
    order.resize(std::min(order.size(), static_cast<std::size_t>(std::max(1, shared_.multiPv))));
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
    if (shared_.activeThreads > 1) return split_.splitSearch(0, depth, alpha, beta, inCheck);
    return search0_.alphaBeta(0, depth, alpha, beta, inCheck, false, false, false);
}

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
        if (shared_.isStopRequested()) return value;
        // Outside the window the value is only a bound: widen that side and search again.
        delta *= 2;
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

void SearchDriver::updateRootHistory(int value) {
    const RootLists& root = shared_.root;
    for (int i = 0; i < root.moves.size(); ++i) {
        if (root.values[static_cast<std::size_t>(i)] == value) {
            const Move& move = root.moves[i];
            rootBestHistory_[static_cast<std::size_t>(move.from * HISTORY_SQUARES + move.to)] += 1;
        }
    }
}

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

std::optional<Move> SearchDriver::selectBestMove(int value) {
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
    std::uniform_int_distribution<std::size_t> draw(0, finalMoves_.size() - 1);
    return finalMoves_[draw(random_)];
}

}  // namespace talvora
