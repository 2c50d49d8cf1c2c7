#include "engine/search/SearchAlgorithm.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <stdexcept>
#include <string>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "engine/eval/Evaluator.h"
#include "game/GameLogic.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

namespace {

const char* boolText(bool value) {
    return value ? "true" : "false";
}

void echo(const std::string& text) {
    Main::showMessage(text, false);
}

void logLine(const std::string& text) {
    Main::log(text, true, false);
}

// Clears the thinking flag however a search ends, a failure included, so that the front ends do
// not take the engine for busy afterwards.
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

inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

std::string lowerCase(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and settings

std::size_t SearchAlgorithm::tableEntriesFor(const ConfigFile& config) {
    static const std::string KEY = "TranspositionTableMemory(MB)";
    int megabytes = config.getInt(KEY);
    // The table (and the repetition table sized like it) needs at least one entry.
    if (megabytes < 1)
        throw FatalConfigError("Error in config file. Value " + KEY + " not set properly.");
    if (megabytes > 65536) megabytes = 65536;
    Main::showMessage(KEY + " = " + std::to_string(megabytes), false);
    const std::size_t budget = static_cast<std::size_t>(megabytes) * 16384;
    std::size_t entries = 1;
    while (entries * 2 <= budget) entries *= 2;
    return entries;
}

SearchAlgorithm::SearchAlgorithm(const ConfigFile& config, std::vector<Evaluator*> evaluators,
                                 std::vector<MoveGenerator*> generators, std::vector<Board*> boards)
    : evaluators_(std::move(evaluators)),
      generators_(std::move(generators)),
      boards_(std::move(boards)),
      book_(config),
      random_(static_cast<std::uint64_t>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count())),
      now_(steadyMilliseconds),
      rootBestHistory_(HISTORY_SQUARES * HISTORY_SQUARES, 0) {
    const int n = GameLogic::processorsCount;
    if (n < 1 || evaluators_.size() < static_cast<std::size_t>(n) ||
        generators_.size() < static_cast<std::size_t>(n) ||
        boards_.size() < static_cast<std::size_t>(n))
        throw std::invalid_argument(
            "SearchAlgorithm needs a board, generator and evaluator per thread");
    processors_ = n;
    for (int t = 0; t < n; ++t) {
        threads_.push_back(std::make_unique<ThreadState>());
        threads_.back()->random.seed(random_());
    }
    activeThreads_ = n;

    killerBonus_ = config.getInt("MoveOrdering.KillerMove");
    echo("MoveOrdering.KillerMove = " + std::to_string(killerBonus_));
    tableMoveBonus_ = config.getInt("MoveOrdering.TranspositionTableMove");
    echo("MoveOrdering.TranspositionTableMove = " + std::to_string(tableMoveBonus_));
    tableMoveExactBonus_ = config.getInt("MoveOrdering.TranspositionTableMove.ExactDepth");
    echo("MoveOrdering.TranspositionTableMove.ExactDepth = " +
         std::to_string(tableMoveExactBonus_));
    table_ = std::make_unique<TranspositionTable>(tableEntriesFor(config));

    const std::string quiescenceKey = "<OptionalValue>Algorithm.QuiescenceSearch.Default";
    if (config.contains(quiescenceKey)) {
        quiescence_ = config.getBoolean(quiescenceKey);
        echo(std::string("Algorithm.QuiescenceSearch.Default = ") + boolText(quiescence_));
    }
    nullMove_ = config.getBoolean("Algorithm.NullMove");
    echo(std::string("Algorithm.NullMove = ") + boolText(nullMove_));
    nullMoveVerified_ = config.getBoolean("Algorithm.NullMove.Verified");
    echo(std::string("Algorithm.NullMove.Verified = ") + boolText(nullMoveVerified_));
    nullMoveReduce_ = config.getInt("Algorithm.NullMove.Reduce");
    echo("Algorithm.NullMove.Reduce = " + std::to_string(nullMoveReduce_));
    lateMoveReduction_ = config.getBoolean("Algorithm.LMR");
    echo(std::string("Algorithm.LMR = ") + boolText(lateMoveReduction_));
    seePruning_ = config.getBoolean("Algorithm.SEEQuiescencePruning");
    echo(std::string("Algorithm.SEEQuiescencePruning = ") + boolText(seePruning_));
    randomMistakesPercent_ = config.getInt("Algorithm.RandomMistakesPercent");
    echo("Algorithm.RandomMistakesPercent = " + std::to_string(randomMistakesPercent_));

    const std::string bookKey = "<OptionalValue>Algorithm.OpenBook.Default";
    if (config.contains(bookKey)) {
        openingBook_ = config.getBoolean(bookKey);
        echo(bookKey + " = " + boolText(openingBook_));
    }
    const std::string modeKey = "<OptionalValue>Algorithm.Level.Mode.Default";
    if (config.contains(modeKey)) {
        const std::string& mode = config.getString(modeKey);
        clock_.levelMode = mode == "Time" ? 1 : (mode == "Depth" ? 2 : 3);
        echo("Algorithm.Level.Mode.Default = " + std::to_string(clock_.levelMode));
    }
    const std::string movesKey = "<OptionalValue>Algorithm.Level.TimeMoves.Default";
    if (config.contains(movesKey)) {
        clock_.movesPerPeriod = config.getInt(movesKey);
        echo("Algorithm.Level.TimeMoves.Default = " + std::to_string(clock_.movesPerPeriod));
    }
    const std::string timeKey = "<OptionalValue>Algorithm.Level.Time.Default";
    if (config.contains(timeKey)) {
        clock_.periodTime = config.getInt(timeKey) * 1000;
        echo("Algorithm.Level.Time.Default = " + std::to_string(clock_.periodTime));
    }
    const std::string incrementKey = "<OptionalValue>Algorithm.Level.TimeIncrement.Default";
    if (config.contains(incrementKey)) {
        clock_.increment = config.getInt(incrementKey) * 1000;
        echo("Algorithm.Level.TimeIncrement.Default = " + std::to_string(clock_.increment));
    }
    const std::string depthKey = "<OptionalValue>Algorithm.Level.Depth.Default";
    if (config.contains(depthKey)) {
        clock_.depthLimit = config.getInt(depthKey);
        echo("Algorithm.Level.Depth.Default = " + std::to_string(clock_.depthLimit));
    }
    echo("");

    book_.load("Talvora.book");

    // Workers last: nothing after this may fail, so a failed construction never leaves threads
    // running, and everything they touch exists.
    if (n > 1) {
        for (int t = 0; t < n; ++t)
            workers_.push_back(
                std::make_unique<SearchThread>(*this, t, *boards_[static_cast<std::size_t>(t)]));
        for (auto& worker : workers_) worker->start();
    }
}

SearchAlgorithm::~SearchAlgorithm() {
    for (auto& worker : workers_) worker->stopAndJoin();
}

void SearchAlgorithm::seedRandom(std::uint64_t seed) {
    random_.seed(seed);
    for (auto& state : threads_) state->random.seed(random_());
    book_.seed(random_());
}

void SearchAlgorithm::setThreadCount(int count) {
    if (processors_ == 1 || count == activeThreads_) return;
    activeThreads_ = std::min(count, processors_);
}

// ---------------------------------------------------------------------------------------------
// Clock

void SearchAlgorithm::setTimeControl(int movesPerPeriod, int periodTimeMs, int incrementMs) {
    clock_.setTimeControl(movesPerPeriod, periodTimeMs, incrementMs);
}

void SearchAlgorithm::setRemainingTime(int ms) {
    if (clock_.setRemainingTime(ms)) {
        Main::appendLog("Time correction = " + std::to_string(clock_.timeCorrection));
        Main::appendLog("");
    }
}

int SearchAlgorithm::getTimeLeft() const {
    return static_cast<int>(clock_.availableTime() - elapsed());
}

bool SearchAlgorithm::isTimeUp() const noexcept {
    return clock_.isTimeUp(elapsed());
}

bool SearchAlgorithm::clockTestDue(std::int64_t nodes) const noexcept {
    return (nodes & 1023) == 0 && timeChecksEnabled_.load(std::memory_order_relaxed);
}

void SearchAlgorithm::setStopFlags(bool stop) noexcept {
    for (auto& state : threads_) state->stop.store(stop, std::memory_order_relaxed);
}

bool SearchAlgorithm::isStopRequested() const noexcept {
    for (const auto& state : threads_)
        if (state->stop.load(std::memory_order_relaxed)) return true;
    return false;
}

std::int64_t SearchAlgorithm::alphaBetaNodes() const {
    std::int64_t sum = 0;
    for (const auto& state : threads_) sum += state->abNodes.load(std::memory_order_relaxed);
    return sum;
}

std::int64_t SearchAlgorithm::threadNodes(int t) const {
    const ThreadState& state = *threads_[static_cast<std::size_t>(t)];
    return state.abNodes.load(std::memory_order_relaxed) +
           state.qNodes.load(std::memory_order_relaxed);
}

std::int64_t SearchAlgorithm::quiescenceNodes() const {
    std::int64_t sum = 0;
    for (const auto& state : threads_) sum += state->qNodes.load(std::memory_order_relaxed);
    return sum;
}

int SearchAlgorithm::deepestPly() const {
    int deepest = 0;
    for (const auto& state : threads_)
        deepest = std::max(deepest, state->maxPly.load(std::memory_order_relaxed));
    return deepest;
}

// ---------------------------------------------------------------------------------------------
// Driver

void SearchAlgorithm::prepareSearch() {
    const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    activeThreads_ = std::min(activeThreads_, processors);
    Board& board0 = *boards_[0];
    board0.clearDrawFlag();
    for (int t = 1; t < processors_; ++t) boards_[static_cast<std::size_t>(t)]->copyFrom(board0);
    for (auto& state : threads_) {
        state->maxPly.store(0, std::memory_order_relaxed);
        state->abNodes.store(0, std::memory_order_relaxed);
        state->qNodes.store(0, std::memory_order_relaxed);
        state->stop.store(false, std::memory_order_relaxed);
        for (int i = 0; i < state->killerCount; ++i) {
            state->killers1[static_cast<std::size_t>(i)] = Move();
            state->killers2[static_cast<std::size_t>(i)] = Move();
        }
    }
    timeChecksEnabled_.store(false, std::memory_order_relaxed);
    std::fill(rootBestHistory_.begin(), rootBestHistory_.end(), 0);
}

void SearchAlgorithm::logMoveNumber() {
    logLine(std::to_string(boards_[0]->historySize() / 2 + 1) + ".");
}

void SearchAlgorithm::saveRootLists() {
    savedRootMoves_ = rootMoves_;
    savedRootValues_ = rootValues_;
}

void SearchAlgorithm::restoreRootLists() {
    rootMoves_ = savedRootMoves_;
    rootValues_ = savedRootValues_;
}

std::vector<Move> SearchAlgorithm::thinkAll() {
    think();
    return finalMoves_;
}

std::optional<Move> SearchAlgorithm::think() {
    Board& board0 = *boards_[0];
    finalMoves_.clear();
    if (openingBook_ && board0.isStandardStart()) {
        std::vector<std::string> history;
        for (const Move& move : board0.getHistory()) history.push_back(move.toString());
        if (std::optional<std::string> text = book_.getMove(history)) {
            const std::string wanted = lowerCase(*text);
            MoveList legal;
            generators_[0]->generateMoves(legal, false, false, false);
            for (const Move& move : legal) {
                if (lowerCase(move.toString()) == wanted) {
                    clock_.movesMade += 1;
                    finalMoves_.push_back(move);
                    return move;
                }
            }
        }
    }

    prepareSearch();
    logMoveNumber();
    searchStart_ = now();
    ThinkingFlag thinking(thinking_);
    if (clock_.hasTimeLimit()) {
        if (clock_.wholeTimeMode)
            logLine("timeForPuzzle = " + std::to_string(clock_.periodTime - clock_.timeUsed));
        else
            logLine("timeLeft = " + std::to_string(clock_.availableTime() - elapsed()));
    }

    firstIteration_.store(true, std::memory_order_relaxed);
    int value = searchRoot(1);
    firstIteration_.store(false, std::memory_order_relaxed);
    updateRootHistory(value);
    lastDepth_ = 1;
    lastValue_ = value;
    if (value <= -MATE) return std::nullopt;
    saveRootLists();
    timeChecksEnabled_.store(true, std::memory_order_relaxed);
    int lastValue = value;
    int lastDepth = 1;
    while (true) {
        const int next = lastDepth + 1;
        if (clock_.hasDepthLimit() && next > clock_.depthLimit) break;
        if (clock_.hasTimeLimit()) {
            const int pieces = std::min(board0.pieceCount(0), board0.pieceCount(1));
            if (!clock_.timeAllowsIteration(next, elapsed(), pieces)) break;
        }
        if (lastValue >= MATE || lastValue <= -MATE) break;
        logLine("Depth " + std::to_string(lastDepth) + " done  Time passed " +
                std::to_string(elapsed()) + "ms");
        value = searchRoot(next);
        if (value <= -MATE) {
            logLine("Depth " + std::to_string(next) + " found hit checkmate but continue playing");
            restoreRootLists();
            break;
        }
        if (isStopRequested()) {
            logLine("Depth " + std::to_string(next) + " aborted");
            restoreRootLists();
            break;
        }
        updateRootHistory(value);
        saveRootLists();
        lastValue = value;
        lastDepth = next;
    }

    const std::int64_t spent = elapsed();
    clock_.timeUsed += static_cast<int>(spent);
    clock_.movesMade += 1;
    thinking_.store(false, std::memory_order_release);  // the search is over; the choice follows
    const std::int64_t ab = alphaBetaNodes();
    const std::int64_t q = quiescenceNodes();
    logLine("depth = " + std::to_string(lastDepth) + "/" + std::to_string(deepestPly()) +
            " time(ms) = " + std::to_string(spent));
    logLine("nodes = " + std::to_string(ab + q) + " alpha-beta nodes = " + std::to_string(ab) +
            " quiescence nodes = " + std::to_string(q));
    logLine("bestMoveValue = " + formatScore(lastValue));
    lastDepth_ = lastDepth;
    lastValue_ = lastValue;
    if (lastDepth == 1 && !quiescence_) lastValue = purgeIllegalRootMoves();
    return selectBestMove(lastValue);
}

void SearchAlgorithm::updateRootHistory(int value) {
    for (int i = 0; i < rootMoves_.size(); ++i) {
        if (rootValues_[static_cast<std::size_t>(i)] == value) {
            const Move& move = rootMoves_[i];
            rootBestHistory_[static_cast<std::size_t>(move.from * HISTORY_SQUARES + move.to)] += 1;
        }
    }
}

int SearchAlgorithm::purgeIllegalRootMoves() {
    Board& board0 = *boards_[0];
    int kept = 0;
    int best = -INFINITE_SCORE;
    for (int i = 0; i < rootMoves_.size(); ++i) {
        const Move move = rootMoves_[i];
        const int value = rootValues_[static_cast<std::size_t>(i)];
        if (board0.moveLeavesKingInCheck(move)) continue;
        rootMoves_[kept] = move;
        rootValues_[static_cast<std::size_t>(kept)] = value;
        ++kept;
        best = std::max(best, value);
    }
    while (rootMoves_.size() > kept) rootMoves_.removeAt(rootMoves_.size() - 1);
    return best;
}

std::optional<Move> SearchAlgorithm::selectBestMove(int value) {
    finalMoves_.clear();
    std::vector<Move> best;
    for (int i = 0; i < rootMoves_.size(); ++i)
        if (rootValues_[static_cast<std::size_t>(i)] == value) best.push_back(rootMoves_[i]);
    if (best.empty()) return std::nullopt;
    logLine("Best Moves Count = " + std::to_string(best.size()));
    std::string text = "Best Moves: ";
    for (const Move& move : best) text += move.toString() + " ";
    logLine(text);
    int most = 0;
    for (const Move& move : best) most = std::max(most, getRootBestHistory(move.from, move.to));
    text = "Final Moves: ";
    for (const Move& move : best) {
        if (getRootBestHistory(move.from, move.to) == most) {
            finalMoves_.push_back(move);
            text += move.toString() + " ";
        }
    }
    logLine(text);
    std::uniform_int_distribution<std::size_t> draw(0, finalMoves_.size() - 1);
    return finalMoves_[draw(random_)];
}

bool SearchAlgorithm::inCheckAtRoot() {
    Board& board0 = *boards_[0];
    const std::optional<Move> last = board0.getLastMove();
    if (last) return board0.isCheckAfter(&*last);
    return board0.isInCheck();
}

int SearchAlgorithm::searchRoot(int depth) {
    const bool inCheck = inCheckAtRoot();
    if (activeThreads_ > 1) return splitSearch(0, depth, -INFINITE_SCORE, INFINITE_SCORE, inCheck);
    return alphaBeta(0, 0, depth, -INFINITE_SCORE, INFINITE_SCORE, inCheck, false, false, false);
}

// ---------------------------------------------------------------------------------------------
// Node search

namespace {

// Stable insertion sort, highest score first; the lists are short and must not allocate.
void sortRange(Move* first, Move* last) {
    for (Move* i = first + 1; i < last; ++i) {
        const Move key = *i;
        Move* j = i;
        while (j > first && (j - 1)->score < key.score) {
            *j = *(j - 1);
            --j;
        }
        *j = key;
    }
}

// A counter that only its own thread writes: a plain load and store, no locked instruction.
inline std::int64_t bump(std::atomic<std::int64_t>& counter) noexcept {
    const std::int64_t value = counter.load(std::memory_order_relaxed) + 1;
    counter.store(value, std::memory_order_relaxed);
    return value;
}

inline void reachPly(std::atomic<int>& deepest, int ply) noexcept {
    if (ply > deepest.load(std::memory_order_relaxed))
        deepest.store(ply, std::memory_order_relaxed);
}

}  // namespace

void SearchAlgorithm::sortMoves(MoveList& moves, bool nonZeroFirst) {
    const int n = moves.size();
    if (!nonZeroFirst) {
        sortRange(moves.begin(), moves.end());
        return;
    }
    // Bring the scored moves to the front, then sort only those.
    int j = n - 1;
    while (j > 0 && moves[j].score == 0) --j;
    int i = 0;
    while (i < j) {
        if (moves[i].score != 0) {
            ++i;
        } else {
            std::swap(moves[i], moves[j]);
            ++i;
            --j;
            while (i < j && moves[j].score == 0) --j;
        }
    }
    if (i < n && moves[i].score != 0) ++i;
    sortRange(moves.begin(), moves.begin() + i);
}

void SearchAlgorithm::applyKillerBonus(int t, MoveList& moves, int ply) {
    ThreadState& state = *threads_[static_cast<std::size_t>(t)];
    if (ply >= state.killerCount) return;
    const Move& k1 = state.killers1[static_cast<std::size_t>(ply)];
    if (k1.isNull()) return;
    for (Move& move : moves) {
        if (move.sameAs(k1)) {
            move.score = static_cast<std::int16_t>(move.score + killerBonus_);
            return;
        }
    }
    const Move& k2 = state.killers2[static_cast<std::size_t>(ply)];
    if (k2.isNull()) return;
    for (Move& move : moves) {
        if (move.sameAs(k2)) {
            move.score = static_cast<std::int16_t>(move.score + killerBonus_);
            return;
        }
    }
}

void SearchAlgorithm::storeKiller(int t, const Move& move, int ply) {
    ThreadState& state = *threads_[static_cast<std::size_t>(t)];
    if (ply >= MAX_KILLER_PLY) return;
    while (state.killerCount <= ply) {
        state.killers1[static_cast<std::size_t>(state.killerCount)] = Move();
        state.killers2[static_cast<std::size_t>(state.killerCount)] = Move();
        ++state.killerCount;
    }
    state.killers2[static_cast<std::size_t>(ply)] = state.killers1[static_cast<std::size_t>(ply)];
    state.killers1[static_cast<std::size_t>(ply)] = move;
}

void SearchAlgorithm::storeEntry(const Board& board, int depth, int value, int boundType,
                                 const Move& move) {
    table_->store(static_cast<std::int64_t>(board.getHashKey()), depth, value, boundType, move.from,
                  move.to, move.promotion);
}

void SearchAlgorithm::addTableMoveBonus(int from, int to, int promotion, MoveList& moves,
                                        bool exactDepth) const {
    if (from == -1) return;
    const int bonus = exactDepth ? tableMoveExactBonus_ : tableMoveBonus_;
    for (Move& move : moves) {
        if (move.from == from && move.to == to && move.promotion == promotion) {
            move.score = static_cast<std::int16_t>(move.score + bonus);
            return;
        }
    }
}

void SearchAlgorithm::removeRandomMoves(int t, MoveList& moves) {
    const int k = moves.size() * randomMistakesPercent_ / 100;
    std::mt19937_64& random = threads_[static_cast<std::size_t>(t)]->random;
    for (int i = 0; i < k; ++i) {
        if (moves.size() <= 1) break;
        std::uniform_int_distribution<int> draw(0, moves.size() - 1);
        moves.removeAt(draw(random));
    }
}

int SearchAlgorithm::alphaBeta(int t, int ply, int depth, int alpha, int beta, bool inCheck,
                               bool inScout, bool noNullMove, bool reduced) {
    ThreadState& state = *threads_[static_cast<std::size_t>(t)];
    if (stopping(state)) return 0;
    const std::int64_t nodes = bump(state.abNodes);
    reachPly(state.maxPly, ply);
    if (clockTestDue(nodes) && (clock_.levelMode != TimeControl::DEPTH || clock_.oneSecondMode) &&
        isTimeUp()) {
        setStopFlags(true);
        return 0;
    }
    if (inCheck) depth += 1;

    Board& board = *boards_[static_cast<std::size_t>(t)];
    const ProbeResult probe =
        table_->probe(static_cast<std::int64_t>(board.getHashKey()), depth, ply, alpha, beta);
    if (probe.cutoff) return probe.value;
    alpha = probe.alpha;
    beta = probe.beta;

    if (nullMove_ && !noNullMove && !inCheck && ply > 0 && depth > 1) {
        const Board::NullMoveState saved = board.makeNullMove();
        const int v = -alphaBeta(t, ply + 1, std::max(0, depth - 1 - nullMoveReduce_), -beta,
                                 -beta + 1, false, inScout, true, reduced);
        board.unmakeNullMove(saved);
        if (v >= beta) {
            if (!nullMoveVerified_) return v;
            depth -= 1;  // verify: search the node normally, one ply shallower
        }
    }

    if (depth <= 0)
        return quiescence_ ? quiesce(t, ply, alpha, beta)
                           : evaluators_[static_cast<std::size_t>(t)]->evaluate(alpha, beta);

    MoveList moves;
    generators_[static_cast<std::size_t>(t)]->generateMoves(moves, false, true, false);
    if (randomMistakesPercent_ > 0 && ply > 0) removeRandomMoves(t, moves);
    applyKillerBonus(t, moves, ply);
    addTableMoveBonus(probe.moveFrom, probe.moveTo, probe.movePromotion, moves, probe.exactDepth);
    sortMoves(moves, true);
    if (ply == 0) {
        rootMoves_ = moves;
        rootValues_.fill(-INFINITE_SCORE);
    }

    // At the root a move that only equals alpha must still get its exact value, so that all
    // equally good root moves are known: child windows there reach one point higher.
    const int rootSlack = ply == 0 ? 1 : 0;
    int best = -INFINITE_SCORE;
    Move bestMove;
    Move alphaMove;
    bool raisedAlpha = false;
    bool first = true;
    bool searchedAny = false;
    for (int i = 0; i < moves.size(); ++i) {
        const Move& move = moves[i];
        board.makeMove(move);
        if (board.leavesKingAttacked(move, inCheck)) {
            board.unmakeMove();
            continue;
        }
        int v = 0;
        if (!board.isDrawDetected()) {
            const bool givesCheck = board.isCheckAfter(&move);
            bool done = false;
            if (lateMoveReduction_ && !reduced && !inCheck && !first && depth > 1 &&
                move.score <= 0 && !givesCheck) {
                v = -alphaBeta(t, ply + 1, std::max(0, depth - 2), -alpha - 1, -alpha + rootSlack,
                               false, inScout, noNullMove, true);
                done = v <= alpha;
            }
            if (!done) {
                if (first || inScout || noNullMove || reduced) {
                    v = -alphaBeta(t, ply + 1, depth - 1, -beta, -alpha + rootSlack, givesCheck,
                                   inScout, noNullMove, reduced);
                } else {
                    v = -alphaBeta(t, ply + 1, depth - 1, -alpha - 1, -alpha + rootSlack,
                                   givesCheck, true, false, false);
                    if (alpha < v && v < beta)
                        v = -alphaBeta(t, ply + 1, depth - 1, -beta, -v + rootSlack, givesCheck,
                                       false, false, false);
                }
            }
        }
        board.unmakeMove();
        if (stopping(state)) return 0;
        if (ply == 0) rootValues_[static_cast<std::size_t>(i)] = v;
        if (v >= beta) {
            storeKiller(t, move, ply);
            storeEntry(board, depth, v, 1, move);
            return v;
        }
        if (v > best) {
            best = v;
            bestMove = move;
            if (v > alpha) {
                alpha = v;
                alphaMove = move;
                raisedAlpha = true;
            }
        }
        first = false;
        searchedAny = true;
    }
    if (!searchedAny) return inCheck ? -MATE : 0;
    if (raisedAlpha) {
        storeKiller(t, alphaMove, ply);
        storeEntry(board, depth, best, 3, alphaMove);
        return best;
    }
    storeEntry(board, depth, best, 2, bestMove);
    return best;
}

int SearchAlgorithm::quiesce(int t, int ply, int alpha, int beta) {
    ThreadState& state = *threads_[static_cast<std::size_t>(t)];
    if (stopping(state)) return 0;
    const std::int64_t nodes = bump(state.qNodes);
    reachPly(state.maxPly, ply);
    if (clockTestDue(nodes) && clock_.levelMode != TimeControl::DEPTH && isTimeUp()) {
        setStopFlags(true);
        return 0;
    }
    Board& board = *boards_[static_cast<std::size_t>(t)];
    const std::optional<Move> last = board.getLastMove();
    const bool inCheck = board.isCheckAfter(last ? &*last : nullptr);

    int best = -INFINITE_SCORE;
    bool legalSeen = false;
    if (!inCheck) {
        const int standPat = evaluators_[static_cast<std::size_t>(t)]->evaluate(alpha, beta);
        if (standPat >= beta) return standPat;
        if (standPat > alpha) alpha = standPat;
        best = standPat;
        legalSeen = true;
    }

    MoveList moves;
    MoveGenerator& generator = *generators_[static_cast<std::size_t>(t)];
    if (inCheck) {
        generator.generateMoves(moves, false, true, false);
        if (moves.empty()) return best;
        sortMoves(moves, true);
    } else {
        generator.generateMoves(moves, true, true, seePruning_);
        if (moves.empty()) return best;
        sortMoves(moves, false);
    }
    for (const Move& move : moves) {
        board.makeMove(move);
        // Sorted by exchange score: the first losing capture ends the list.
        if (seePruning_ && !inCheck && move.score < 0) {
            board.unmakeMove();
            break;
        }
        if (board.leavesKingAttacked(move, inCheck)) {
            board.unmakeMove();
            continue;
        }
        const int v = board.isDrawDetected() ? 0 : -quiesce(t, ply + 1, -beta, -alpha);
        board.unmakeMove();
        if (stopping(state)) return 0;
        if (v >= beta) return v;
        if (v > best) {
            best = v;
            if (v > alpha) alpha = v;
        }
        legalSeen = true;
    }
    return legalSeen ? best : -MATE;
}

// ---------------------------------------------------------------------------------------------
// Split search

int SearchAlgorithm::splitSearch(int ply, int depth, int alpha, int beta, bool inCheck) {
    // Every worker is idle while the master walks down the leftmost path, so the master may use
    // all boards and the counters of thread 0 here.
    ThreadState& state0 = *threads_[0];
    bump(state0.abNodes);
    reachPly(state0.maxPly, ply);
    Board& board0 = *boards_[0];
    // Near the root the table gives no bound (the probe itself refuses one below ply 2) but its
    // move, the best of the previous iteration, is what makes the first move a good one; without
    // it the master's first move is merely the best-scored capture and every worker then searches
    // against a poor alpha.
    const ProbeResult probe =
        table_->probe(static_cast<std::int64_t>(board0.getHashKey()), depth, ply, alpha, beta);
    if (probe.cutoff) return probe.value;
    alpha = probe.alpha;
    beta = probe.beta;
    if (inCheck) depth += 1;

    MoveList moves;
    generators_[0]->generateMoves(moves, false, true, false);
    int legal = 0;
    for (int i = 0; i < moves.size(); ++i) {
        const Move move = moves[i];
        board0.makeMove(move);
        const bool illegal = board0.leavesKingAttacked(move, inCheck);
        board0.unmakeMove();
        if (!illegal) moves[legal++] = move;
    }
    while (moves.size() > legal) moves.removeAt(moves.size() - 1);
    if (moves.empty()) return inCheck ? -MATE : 0;

    const int active = activeThreads_;
    for (int t = 0; t < active; ++t) applyKillerBonus(t, moves, ply);
    addTableMoveBonus(probe.moveFrom, probe.moveTo, probe.movePromotion, moves, probe.exactDepth);
    sortMoves(moves, true);
    if (ply == 0) {
        rootMoves_ = moves;
        rootValues_.fill(-INFINITE_SCORE);
    }

    std::unique_lock<std::mutex> lock(splitMutex_);
    auto resetSplitState = [&] {
        splitAlpha_ = alpha;
        splitBest_ = -INFINITE_SCORE;
        splitHasAlphaMove_ = false;
        splitHasBestMove_ = false;
    };
    resetSplitState();
    int start = 0;
    if (depth > 1) {
        // The first move is searched alone, splitting again below it.
        const Move first = moves[0];
        lock.unlock();
        for (int t = 0; t < active; ++t) boards_[static_cast<std::size_t>(t)]->makeMove(first);
        const int v = board0.isDrawDetected() ? 0
                                              : -splitSearch(ply + 1, depth - 1, -beta, -alpha,
                                                             board0.isCheckAfter(&first));
        for (int t = 0; t < active; ++t) boards_[static_cast<std::size_t>(t)]->unmakeMove();
        lock.lock();
        resetSplitState();
        if (ply == 0) rootValues_[0] = v;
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
        start = 1;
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
        job.first = start + t == 0;
        job.ply = ply;
        job.depth = depth;
        job.alpha = splitAlpha_;
        job.beta = beta;
        job.nodeInCheck = inCheck;
        worker.wake();
    }
    splitDone_.wait(lock, [this] { return outstandingJobs_ == 0; });
    const int best = splitBest_;
    const bool hasAlphaMove = splitHasAlphaMove_;
    const bool hasBestMove = splitHasBestMove_;
    const Move alphaMove = splitAlphaMove_;
    const Move bestMove = splitBestMove_;
    lock.unlock();

    if (hasAlphaMove) {
        for (int t = 0; t < active; ++t) storeKiller(t, alphaMove, ply);
        storeEntry(board0, depth, best, 3, alphaMove);
    } else if (hasBestMove) {
        storeEntry(board0, depth, best, 2, bestMove);
    }
    return best;
}

// One job of a worker: its move of the split node, searched with the serial search.
int SearchAlgorithm::runJob(int t, const SplitJob& job) {
    Board& board = *boards_[static_cast<std::size_t>(t)];
    const Move& move = job.move;
    const int ply = job.ply;
    const int depth = job.depth;
    const int alpha = job.alpha;
    const int beta = job.beta;
    const int rootSlack = ply == 0 ? 1 : 0;
    board.makeMove(move);
    int v = 0;
    if (!board.isDrawDetected()) {
        const bool givesCheck = board.isCheckAfter(&move);
        bool done = false;
        if (lateMoveReduction_ && !job.nodeInCheck && depth > 1 && !job.first && move.score == 0 &&
            !givesCheck) {
            v = -alphaBeta(t, ply + 1, std::max(0, depth - 2), -alpha - 1, -alpha + rootSlack,
                           false, false, false, true);
            done = v <= alpha;
        }
        if (!done) {
            if (job.first) {
                v = -alphaBeta(t, ply + 1, depth - 1, -beta, -alpha + rootSlack, givesCheck, false,
                               false, false);
            } else {
                v = -alphaBeta(t, ply + 1, depth - 1, -alpha - 1, -alpha + rootSlack, givesCheck,
                               true, false, false);
                if (alpha < v && v < beta)
                    v = -alphaBeta(t, ply + 1, depth - 1, -beta, -v + rootSlack, givesCheck, false,
                                   false, false);
            }
        }
    }
    board.unmakeMove();
    return v;
}

// Called by a worker, holding the split lock, when its move is done; hands it the next move.
bool SearchAlgorithm::jobDone(SplitJob& job, int value) {
    if (job.ply == 0) rootValues_[static_cast<std::size_t>(job.moveIndex)] = value;
    if (value > splitBest_) {
        splitBest_ = value;
        if (value > splitAlpha_) {
            splitAlpha_ = value;
            splitAlphaMove_ = job.move;
            splitHasAlphaMove_ = true;
        }
    }
    if (nextMoveIndex_ < splitMoveCount_) {
        job.move = (*job.moves)[nextMoveIndex_];
        job.moveIndex = nextMoveIndex_;
        job.first = nextMoveIndex_ == 0;
        job.alpha = splitAlpha_;
        ++nextMoveIndex_;
        return true;
    }
    if (--outstandingJobs_ == 0) splitDone_.notify_all();
    return false;
}

SearchThread::SearchThread(SearchAlgorithm& search, int index, Board& board)
    : search_(search), index_(index), board_(board) {}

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
    running_.store(true, std::memory_order_release);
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
        SearchAlgorithm::SplitJob job;
        {
            std::lock_guard<std::mutex> split(search_.splitMutex_);
            job = job_;
        }
        bool more = true;
        while (more) {
            int value = 0;
            try {
                value = search_.runJob(index_, job);
            } catch (const std::exception& failure) {
                // A failing move must not leave the master waiting for ever: report it and
                // count the move as searched with no value.
                Main::reportException(failure);
            }
            std::lock_guard<std::mutex> split(search_.splitMutex_);
            more = search_.jobDone(job, value);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reports

std::string SearchAlgorithm::floatText(float value) {
    // Shortest text that reads back as the same float; plain decimals in the usual range and
    // "E" exponents outside it, always with a digit after the point.
    char buffer[64];
    const float magnitude = value < 0 ? -value : value;
    const bool plain = magnitude == 0.0f || (magnitude >= 1e-3f && magnitude < 1e7f);
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    if (plain) {
        if (text.find('.') == std::string::npos) text += ".0";
        return text;
    }
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    int exponent = std::stoi(text.substr(e + 1));
    if (mantissa.find('.') == std::string::npos) mantissa += ".0";
    return mantissa + "E" + std::to_string(exponent);
}

std::string SearchAlgorithm::formatScore(int value) const {
    return floatText(static_cast<float>(value) /
                     static_cast<float>(evaluators_[0]->getPawnScore()));
}

int SearchAlgorithm::analysisIteration(int depth) {
    const bool inCheck = inCheckAtRoot();
    if (activeThreads_ > 1) return splitSearch(0, depth, -INFINITE_SCORE, INFINITE_SCORE, inCheck);
    return alphaBeta(0, 0, depth, -INFINITE_SCORE, INFINITE_SCORE, inCheck, false, false, false);
}

int SearchAlgorithm::analysePosition(bool fixedDepth, int depth) {
    logMoveNumber();
    searchStart_ = now();
    ThinkingFlag thinking(thinking_);
    firstIteration_.store(true, std::memory_order_relaxed);
    int value = analysisIteration(1);
    firstIteration_.store(false, std::memory_order_relaxed);
    if (value <= -MATE) return value;
    saveRootLists();
    if (!fixedDepth) timeChecksEnabled_.store(true, std::memory_order_relaxed);
    clock_.oneSecondMode = true;
    int d = 1;
    if (!((fixedDepth && depth <= 1) || value >= MATE)) {
        while (true) {
            logLine("Depth " + std::to_string(d) + " done  Time passed " +
                    std::to_string(elapsed()) + "ms");
            d += 1;
            const int v = analysisIteration(d);
            if (v <= -MATE) {
                logLine("Depth " + std::to_string(d) + " found his checkmate");
                d -= 1;
                restoreRootLists();
                break;
            }
            if (isStopRequested()) {
                logLine("Depth " + std::to_string(d) + " aborted");
                d -= 1;
                restoreRootLists();
                break;
            }
            saveRootLists();
            value = v;
            if ((fixedDepth && depth <= d) || v >= MATE) break;
        }
    }
    thinking_.store(false, std::memory_order_release);
    timeChecksEnabled_.store(true, std::memory_order_relaxed);
    clock_.oneSecondMode = false;
    analysedDepth_ = d;
    logLine("depth = " + std::to_string(d) + " time(ms) = " + std::to_string(elapsed()));
    logLine("bestMoveValue = " + formatScore(value));
    return value;
}

std::string SearchAlgorithm::quickScoreText() {
    prepareSearch();
    const int value = analysePosition(false, 0);
    return "Current position after " + std::to_string(analysedDepth_) +
           " move(s) score: " + formatScore(value);
}

std::optional<std::string> SearchAlgorithm::hintText(const std::optional<Move>& userMove,
                                                     bool fullReport) {
    prepareSearch();
    const int value = analysePosition(false, 0);
    const int d = analysedDepth_;
    const MoveList keptMoves = rootMoves_;
    const std::array<int, MoveList::CAPACITY> keptValues = rootValues_;

    std::string bestList;
    for (int i = 0; i < keptMoves.size(); ++i) {
        if (keptValues[static_cast<std::size_t>(i)] != value) continue;
        if (userMove && keptMoves[i].sameAs(*userMove)) return std::nullopt;
        if (!bestList.empty()) bestList += ", ";
        bestList += keptMoves[i].toString();
    }

    std::string text;
    if (fullReport) {
        text = "Current position score: " + formatScore(evaluators_[0]->evaluateFull()) +
               "\nCurrent position after " + std::to_string(d) +
               " move(s) score: " + formatScore(value);
        if (userMove) {
            Board& board0 = *boards_[0];
            board0.makeMove(*userMove);
            prepareSearch();
            const int userValue = analysePosition(true, d - 1);
            board0.unmakeMove();
            text +=
                "\nYour move " + userMove->toString() + " (score: " + formatScore(-userValue) + ")";
        }
        text += "\n\nBest move(s) are:\n";
    }
    text += bestList;
    if (fullReport) {
        text += " (score: " + formatScore(value) + ")";
        text += "\n\nGame path(s) could be:\n";
        for (int i = 0; i < keptMoves.size(); ++i) {
            if (keptValues[static_cast<std::size_t>(i)] != value) continue;
            text += principalLine(keptMoves[i], d) + "\n";
        }
        text += "\nQuick analyse depth = " + std::to_string(d);
    }
    return text;
}

std::string SearchAlgorithm::principalLine(const std::optional<Move>& firstMove, int plies) {
    const int savedMode = clock_.levelMode;
    const int savedDepth = clock_.depthLimit;
    const bool savedBook = openingBook_;
    clock_.levelMode = TimeControl::DEPTH;
    clock_.depthLimit = plies;
    openingBook_ = false;
    Board& board0 = *boards_[0];
    std::string text;
    int made = 0;
    try {
        while (clock_.depthLimit > 0) {
            std::optional<Move> move;
            if (clock_.depthLimit == plies && firstMove)
                move = firstMove;
            else
                move = think();
            if (!move) break;  // the side to move is mated: the line ends here
            text += move->toString() + " ";
            board0.makeMove(*move);
            ++made;
            clock_.depthLimit -= 1;
        }
    } catch (...) {
        for (; made > 0; --made) board0.unmakeMove();
        clock_.levelMode = savedMode;
        clock_.depthLimit = savedDepth;
        openingBook_ = savedBook;
        throw;
    }
    for (; made > 0; --made) board0.unmakeMove();
    clock_.levelMode = savedMode;
    clock_.depthLimit = savedDepth;
    openingBook_ = savedBook;
    return text;
}

bool SearchAlgorithm::isAheadByPawn() {
    return evaluators_[0]->evaluateFull() >= evaluators_[0]->getPawnScore();
}

}  // namespace talvora
