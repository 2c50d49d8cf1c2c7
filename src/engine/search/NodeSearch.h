#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <random>

#include "chess/model/Board.h"
#include "chess/model/Move.h"
#include "chess/model/MoveList.h"
#include "engine/search/MoveOrdering.h"
#include "engine/search/SearchShared.h"
#include "engine/search/SearchTypes.h"

namespace talvora {

// Plies taken off a late quiet move's reduced search: one, or two for the later moves of a deep
// node when deep reductions are on (the later a quiet move comes in the ordering, the less likely
// it is to be best).
inline int lateReduction(const SearchSettings& settings, int movesSearched, int depth) {
    return settings.deepReductions && movesSearched >= 5 && depth >= 4 ? 2 : 1;
}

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

// The serial search of one search thread on its own board, generator and evaluator. The driver
// and the split search call it once per root search or per handed-out move; everything below is
// compiled for the concrete representation (see NodeSearch).
class ThreadSearch {
  public:
    virtual ~ThreadSearch() = default;

    // Fail-soft alpha-beta with check extension, table cut-offs, null move, late-move reductions,
    // zero-window searches, killer and table moves and random mistakes. The node flags: inScout,
    // inside a zero-window search; noNullMove, the null-move reply or below it; reduced, inside a
    // late-move-reduced search.
    virtual int alphaBeta(int ply, int depth, int alpha, int beta, bool inCheck, bool inScout,
                          bool noNullMove, bool reduced) = 0;
    // Captures (all replies in check) until the position is quiet, with a stand-pat score.
    virtual int quiesce(int ply, int alpha, int beta) = 0;
    // One move of a split node, searched with the serial search.
    virtual int searchSplitMove(const SplitJob& job) = 0;
};

// The node search for one representation: board, generator and evaluator are the concrete final
// classes, so that making moves, generating and evaluating are direct calls in the hot loops.
template <class BoardType, class GeneratorType, class EvaluatorType>
class NodeSearch final : public ThreadSearch {
  public:
    NodeSearch(SearchShared& shared, int thread, BoardType& board, GeneratorType& generator,
               EvaluatorType& evaluator)
        : shared_(shared),
          state_(shared.thread(thread)),
          board_(board),
          generator_(generator),
          evaluator_(evaluator) {}

    int alphaBeta(int ply, int depth, int alpha, int beta, bool inCheck, bool inScout,
                  bool noNullMove, bool reduced) override {
        return node(ply, depth, alpha, beta, inCheck, inScout, noNullMove, reduced);
    }
    int quiesce(int ply, int alpha, int beta) override { return quiescence(ply, alpha, beta); }
    int searchSplitMove(const SplitJob& job) override;

  private:
    int node(int ply, int depth, int alpha, int beta, bool inCheck, bool inScout, bool noNullMove,
             bool reduced);
    int quiescence(int ply, int alpha, int beta);
    // The in-search test of the control, the node limit and the clock; raises every thread's stop
    // flag when the search must end.
    bool timeRunsOut(std::int64_t nodes, bool depthLevelsToo);
    void removeRandomMoves(MoveList& moves);
    // A quiet move cut off: its history grows, that of the quiet moves tried before it shrinks,
    // and it becomes the counter move of the opponent's last move.
    void rewardQuietMove(const Move& move, int side, int depth, const Move* previous,
                         const std::array<Move, 64>& tried, int triedCount);
    void storeResult(int ply, int depth, int value, Bound bound, const Move& move,
                     int staticScore) {
        shared_.table.store(
            board_.getHashKey(), depth, value, bound, move.from, move.to, move.promotion, ply,
            staticScore > -INFINITE_SCORE ? staticScore : TableEntry::NO_STATIC_SCORE);
    }

    SearchShared& shared_;
    ThreadState& state_;
    BoardType& board_;
    GeneratorType& generator_;
    EvaluatorType& evaluator_;
};

template <class B, class G, class E>
bool NodeSearch<B, G, E>::timeRunsOut(std::int64_t nodes, bool depthLevelsToo) {
    if (!shared_.clockTestDue(nodes)) [[likely]]
        return false;
    if (!shared_.mustStop(depthLevelsToo)) return false;
    shared_.setStopFlags(true);
    return true;
}

template <class B, class G, class E>
void NodeSearch<B, G, E>::removeRandomMoves(MoveList& moves) {
    const int k = moves.size() * shared_.randomMistakesPercent / 100;
    for (int i = 0; i < k; ++i) {
        if (moves.size() <= 1) break;
        std::uniform_int_distribution<int> draw(0, moves.size() - 1);
        moves.removeAt(draw(state_.random));
    }
}

template <class B, class G, class E>
int NodeSearch<B, G, E>::node(int ply, int depth, int alpha, int beta, bool inCheck, bool inScout,
                              bool noNullMove, bool reduced) {
    if (shared_.stopping(state_)) return 0;
    const std::int64_t nodes = bumpCounter(state_.abNodes);
    reachPly(state_.maxPly, ply);
    // Analyses in depth mode still end after their second (oneSecondMode).
    if (timeRunsOut(nodes, shared_.level.oneSecondMode)) return 0;
    if (inCheck) depth += 1;
    if (ply > 0) {
        // No line from here scores better than mating at the next ply or worse than being mated
        // here: a window outside those bounds is decided already.
        alpha = std::max(alpha, matedIn(ply));
        beta = std::min(beta, -matedIn(ply + 1));
        if (alpha >= beta) return alpha;
    }

    const SearchSettings& settings = shared_.settings;
    // A node searched with an open window may become part of the principal variation; the
    // selective rules below leave such nodes alone.
    const bool pvNode = beta - alpha > 1;
    const ProbeResult probe = shared_.table.probe(board_.getHashKey(), depth, ply, alpha, beta);
    if (probe.cutoff) return probe.value;
    alpha = probe.alpha;
    beta = probe.beta;
    // At the horizon none of the rules below applies: the quiescence search scores the node (and
    // its static score is not computed twice).
    if (depth <= 0)
        return settings.quiescence ? quiescence(ply, alpha, beta)
                                   : evaluator_.evaluate(alpha, beta);
    const int pawn = evaluator_.getPawnScore();

    // The static score, for the selective rules that compare it with the window. They prune
    // forward like the null move and go with it: a search without the null move (the depth
    // levels) looks at every move up to its depth.
    const bool wantsStaticScore =
        settings.nullMove && (settings.reverseFutility || settings.razoring ||
                              settings.lateMovePruning || settings.adaptiveNullMove);
    int staticScore = -INFINITE_SCORE;
    bool improving = true;
    if (wantsStaticScore && !inCheck && ply > 0 && ply < KillerMoves::MAX_PLY) {
        // The rules compare it with the window: a lazy estimate far outside the window decides
        // them as well as the full score.
        // A position searched before keeps its static score in the table.
        staticScore = probe.staticScore != TableEntry::NO_STATIC_SCORE
                          ? probe.staticScore
                          : evaluator_.evaluate(alpha - 1, beta + 1);
        state_.staticEval[static_cast<std::size_t>(ply)] = staticScore;
        const int before =
            ply >= 2 ? state_.staticEval[static_cast<std::size_t>(ply - 2)] : -INFINITE_SCORE;
        improving = before == -INFINITE_SCORE || staticScore > before;
    } else if (ply < KillerMoves::MAX_PLY) {
        state_.staticEval[static_cast<std::size_t>(ply)] = -INFINITE_SCORE;
    }
    const bool hasStaticScore = staticScore > -INFINITE_SCORE;
    const bool selectiveNode = !pvNode && !inCheck && ply > 0 && hasStaticScore &&
                               !isMateScore(alpha) && !isMateScore(beta);

    // Reverse futility: so far above beta that no quiet line of a few plies will bring it back.
    if (settings.reverseFutility && selectiveNode && depth <= 6 && depth > 0 &&
        staticScore - (improving ? 70 : 90) * depth * pawn / 100 >= beta)
        return staticScore;

    // Razoring: so far below alpha that only a capture or a check can help; the quiescence
    // search decides.
    if (settings.razoring && settings.quiescence && selectiveNode && depth <= 2 && depth > 0 &&
        staticScore + (200 + 150 * depth) * pawn / 100 <= alpha) {
        const int v = quiescence(ply, alpha, alpha + 1);
        if (shared_.stopping(state_)) return 0;
        if (v <= alpha) return v;
    }

    // Without verification a null move is trusted outright, so a side left with king and pawns
    // (where zugzwang is common and passing would be the best move) does not try it.
    // (Asked last: most nodes have already ruled the null move out.)
    const auto onlyKingAndPawns = [this] {
        const int mover = board_.getSideToMove();
        return board_.getMaterial(mover) == board_.getPawnCount(mover);
    };
    if (settings.nullMove && !noNullMove && !inCheck && ply > 0 && depth > 1 &&
        (!settings.adaptiveNullMove || (!pvNode && staticScore >= beta)) &&
        (settings.nullMoveVerified || !onlyKingAndPawns())) {
        int reduce = settings.nullMoveReduce;
        // The deeper the node and the further its static score above beta, the less a pass
        // needs to be searched to show that the side to move stands well.
        if (settings.adaptiveNullMove)
            reduce += depth / 4 + std::min(3, (staticScore - beta) / (2 * pawn));
        const Board::NullMoveState saved = board_.makeNullMove();
        shared_.table.prefetch(board_.getHashKey());
        const int v = -node(ply + 1, std::max(0, depth - 1 - reduce), -beta, -beta + 1, false,
                            inScout, true, reduced);
        board_.unmakeNullMove(saved);
        if (shared_.stopping(state_)) return 0;
        if (v >= beta) {
            // (A mate found behind a pass proves nothing about the moves, nor its distance: such
            // a value is cut to beta.)
            if (!settings.nullMoveVerified) return isMateScore(v) ? beta : v;
            depth -= 1;  // verify: search the node normally, one ply shallower
        }
    }

    // Without a table move the node's ordering is a guess: search it a ply shallower, the next
    // iteration finds the move.
    if (settings.internalIterativeReduction && depth >= 4 && probe.moveFrom == -1) depth -= 1;

    if (depth <= 0)
        return settings.quiescence ? quiescence(ply, alpha, beta)
                                   : evaluator_.evaluate(alpha, beta);

    // Futility: near the horizon of a zero-window node whose static score stays below alpha even
    // with a margin, a quiet move will not lift it; such moves count with that bound.
    int futilityValue = -INFINITE_SCORE;
    if (settings.futilityPruning && depth <= 2 && beta - alpha == 1 && !inCheck && ply > 0 &&
        !isMateScore(alpha) && !isMateScore(beta)) {
        const int margin = (depth == 1 ? 125 : 300) * pawn / 100;
        const int estimate = evaluator_.evaluate(alpha - margin, alpha - margin + 1) + margin;
        if (estimate <= alpha) futilityValue = estimate;
    }

    MoveList moves;
    generator_.generateMoves(moves, false, true, false);
    if (shared_.randomMistakesPercent > 0 && ply > 0) removeRandomMoves(moves);
    if (ply == 0 && !shared_.searchMoves.empty()) [[unlikely]] {
        int kept = 0;
        for (int i = 0; i < moves.size(); ++i)
            if (shared_.allowedAtRoot(moves[i])) moves[kept++] = moves[i];
        moves.setSize(kept);
    }
    state_.killers.applyBonus(moves, ply, settings.killerBonus);
    addTableMoveBonus(probe.moveFrom, probe.moveTo, probe.movePromotion, moves,
                      probe.exactDepth ? settings.tableMoveExactBonus : settings.tableMoveBonus);
    sortMoves(moves, true);
    const int side = board_.getSideToMove();
    const std::optional<Move> previous = board_.getLastMove();
    const Move* previousMove = previous ? &*previous : nullptr;
    QuietKeys quietKeys;
    int firstQuiet = settings.historyOrdering
                         ? keyQuietMoves(moves, shared_.history, side, previousMove, quietKeys)
                         : moves.size();
    // The root lists keep the search order: there the quiet moves are ordered all at once.
    if (ply == 0) {
        for (; firstQuiet < moves.size(); ++firstQuiet) pickQuietMove(moves, quietKeys, firstQuiet);
    }
    RootLists& root = shared_.root;
    if (ply == 0) {
        root.moves = moves;
        root.values.fill(-INFINITE_SCORE);
    }

    // Late-move pruning: in a zero-window node this close to the horizon, quiet moves this late
    // in the order are almost never better than the ones before.
    const int quietLimit = settings.lateMovePruning && selectiveNode && depth <= 4
                               ? (improving ? 3 + depth * depth : (3 + depth * depth) / 2)
                               : MoveList::CAPACITY;
    // Losing captures are left out in zero-window nodes this close to the horizon.
    const bool pruneLosingCaptures = settings.exchangePruning && selectiveNode && depth <= 4;

    // At the root a move that only equals alpha must still get its exact value, so that all
    // equally good root moves are known: child windows there reach one point higher.
    const int rootSlack = ply == 0 ? 1 : 0;
    // With several lines wanted, the root's first moves get open windows, and alpha then follows
    // the weakest of the best lines rather than the best.
    const int lines = ply == 0 ? shared_.multiPv : 1;
    const int alphaFloor = alpha;
    // Below a null move's reply the search may pass again when null moves are adaptive or
    // recursive (only the reply itself may not: two passes in a row prove nothing).
    const bool childNoNullMove =
        noNullMove && !settings.adaptiveNullMove && !settings.recursiveNullMove;
    int best = -INFINITE_SCORE;
    Move bestMove;
    Move alphaMove;
    bool raisedAlpha = false;
    bool first = true;
    bool searchedAny = false;
    int searched = 0;
    // Quiet moves searched so far, for the history penalty of those that did not cut off.
    std::array<Move, 64> quietsTried;
    int quietCount = 0;
    // A futile move counts with the futility bound, unsearched.
    const auto countFutile = [&](const Move& move) {
        if (futilityValue > best) {
            best = futilityValue;
            bestMove = move;
        }
    };
    for (int i = 0; i < moves.size(); ++i) {
        if (i >= firstQuiet) pickQuietMove(moves, quietKeys, i);
        const Move& move = moves[i];
        // The child's slot is fetched one move ahead, while this move is searched, so that the
        // probe on entering it does not wait for memory.
        if constexpr (requires { board_.keyAfter(move); }) {
            if (i + 1 < moves.size()) shared_.table.prefetch(board_.keyAfter(moves[i + 1]));
            if (i == 0) shared_.table.prefetch(board_.keyAfter(move));
        }
        const bool quiet = move.captured == 0 && move.promotion == 0;
        // A futile move counts with the futility bound, unsearched; a late quiet move is skipped.
        // The bitboard tells a quiet check before making the move; the others make it first.
        // (An illegal move skipped here does no harm: a legal move was searched before, and the
        // bound is below alpha.)
        const bool futile = futilityValue > -INFINITE_SCORE && !first && move.score <= 0 && quiet;
        const bool late = !first && quiet && quietCount >= quietLimit;
        if constexpr (requires { board_.quietMoveGivesCheck(move); }) {
            if ((futile || late) && !board_.quietMoveGivesCheck(move)) {
                if (futile) countFutile(move);
                continue;
            }
        }
        board_.makeMove(move);
        if (board_.leavesKingAttacked(move, inCheck)) {
            board_.unmakeMove();
            continue;
        }
        int v = 0;
        if (!isDrawInSearch(shared_, board_)) {
            const bool givesCheck = board_.isCheckAfter(&move);
            if ((futile || late) && !givesCheck) {
                board_.unmakeMove();
                if (futile) countFutile(move);
                continue;
            }
            // A capture that loses more by exchange than the depth left can win back.
            if constexpr (requires { generator_.staticExchange(0); }) {
                if (pruneLosingCaptures && !first && move.captured != 0 && !givesCheck &&
                    EXCHANGE_VALUE[move.captured & 7] - generator_.staticExchange(move.to) <
                        -depth) {
                    board_.unmakeMove();
                    continue;
                }
            }
            bool done = false;
            if (settings.lateMoveReductionTable) {
                if (settings.lateMoveReduction && !inCheck && !first && depth > 2 && quiet &&
                    !givesCheck) {
                    int r = tableReduction(depth, searched + 1);
                    if (pvNode) r -= 1;
                    if (move.score > 0 ||
                        (previousMove != nullptr && shared_.history.isCounter(*previousMove, move)))
                        r -= 1;
                    r -= shared_.history.score(side, move) / (QuietHistory::LIMIT / 2);
                    if (!improving) r += 1;
                    r = std::clamp(r, 0, depth - 2);
                    if (r > 0) {
                        v = -node(ply + 1, depth - 1 - r, -alpha - 1, -alpha + rootSlack, false,
                                  inScout, childNoNullMove, true);
                        done = v <= alpha;
                    }
                }
            } else if (settings.lateMoveReduction && (!reduced || settings.deepReductions) &&
                       !inCheck && !first && depth > 1 && move.score <= 0 && !givesCheck) {
                const int r = lateReduction(settings, searched, depth);
                v = -node(ply + 1, std::max(0, depth - 1 - r), -alpha - 1, -alpha + rootSlack,
                          false, inScout, noNullMove, true);
                done = v <= alpha;
            }
            if (!done) {
                if (first || inScout || noNullMove || reduced) {
                    v = -node(ply + 1, depth - 1, -beta, -alpha + rootSlack, givesCheck, inScout,
                              childNoNullMove, reduced);
                } else {
                    v = -node(ply + 1, depth - 1, -alpha - 1, -alpha + rootSlack, givesCheck, true,
                              false, false);
                    if (alpha < v && v < beta)
                        v = -node(ply + 1, depth - 1, -beta, -v + rootSlack, givesCheck, false,
                                  false, false);
                }
            }
        }
        board_.unmakeMove();
        // A stopped search leaves no trace: no table entry, no killer.
        if (shared_.stopping(state_)) return 0;
        if (ply == 0) root.values[static_cast<std::size_t>(i)] = v;
        if (v >= beta) {
            state_.killers.store(move, ply);
            if (settings.historyOrdering && quiet)
                rewardQuietMove(move, side, depth, previousMove, quietsTried, quietCount);
            storeResult(ply, depth, v, Bound::LOWER, move, staticScore);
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
        if (lines > 1) [[unlikely]]
            alpha = std::max(alphaFloor, root.nthBestValue(lines));
        if (quiet && quietCount < static_cast<int>(quietsTried.size()))
            quietsTried[static_cast<std::size_t>(quietCount)] = move;
        if (quiet) ++quietCount;
        searchedAny = true;
        ++searched;
        first = searched < lines;
    }
    if (!searchedAny) return inCheck ? matedIn(ply) : 0;
    if (raisedAlpha) {
        state_.killers.store(alphaMove, ply);
        storeResult(ply, depth, best, Bound::EXACT, alphaMove, staticScore);
        return best;
    }
    storeResult(ply, depth, best, Bound::UPPER, bestMove, staticScore);
    return best;
}

template <class B, class G, class E>
void NodeSearch<B, G, E>::rewardQuietMove(const Move& move, int side, int depth,
                                          const Move* previous, const std::array<Move, 64>& tried,
                                          int triedCount) {
    const int bonus = std::min(depth * depth, 400) * 16;
    shared_.history.update(side, move, bonus);
    const int n = std::min(triedCount, static_cast<int>(tried.size()));
    for (int i = 0; i < n; ++i)
        shared_.history.update(side, tried[static_cast<std::size_t>(i)], -bonus);
    if (previous != nullptr) shared_.history.setCounter(*previous, move);
}

template <class B, class G, class E>
int NodeSearch<B, G, E>::quiescence(int ply, int alpha, int beta) {
    if (shared_.stopping(state_)) return 0;
    const std::int64_t nodes = bumpCounter(state_.qNodes);
    reachPly(state_.maxPly, ply);
    if (timeRunsOut(nodes, false)) return 0;
    const std::optional<Move> last = board_.getLastMove();
    const bool inCheck = board_.isCheckAfter(last ? &*last : nullptr);

    int best = -INFINITE_SCORE;
    bool legalSeen = false;
    if (!inCheck) {
        const int standPat = evaluator_.evaluate(alpha, beta);
        if (standPat >= beta) return standPat;
        if (standPat > alpha) alpha = standPat;
        best = standPat;
        legalSeen = true;
    }

    const bool seePruning = shared_.settings.seePruning;
    MoveList moves;
    if (inCheck) {
        generator_.generateMoves(moves, false, true, false);
        if (moves.empty()) return best;
        sortMoves(moves, true);
    } else {
        generator_.generateMoves(moves, true, true, seePruning);
        if (moves.empty()) return best;
        sortMoves(moves, false);
    }
    for (const Move& move : moves) {
        // Sorted by exchange score: the first losing capture ends the list.
        if (seePruning && !inCheck && move.score < 0) break;
        board_.makeMove(move);
        if (board_.leavesKingAttacked(move, inCheck)) {
            board_.unmakeMove();
            continue;
        }
        const int v = board_.isDrawDetected() ? 0 : -quiescence(ply + 1, -beta, -alpha);
        board_.unmakeMove();
        if (shared_.stopping(state_)) return 0;
        if (v >= beta) return v;
        if (v > best) {
            best = v;
            if (v > alpha) alpha = v;
        }
        legalSeen = true;
    }
    return legalSeen ? best : matedIn(ply);
}

template <class B, class G, class E>
int NodeSearch<B, G, E>::searchSplitMove(const SplitJob& job) {
    const Move& move = job.move;
    const int ply = job.ply;
    const int depth = job.depth;
    const int alpha = job.alpha;
    const int beta = job.beta;
    const int rootSlack = ply == 0 ? 1 : 0;
    board_.makeMove(move);
    int v = 0;
    if (!isDrawInSearch(shared_, board_)) {
        const bool givesCheck = board_.isCheckAfter(&move);
        bool done = false;
        const SearchSettings& settings = shared_.settings;
        if (settings.lateMoveReductionTable) {
            // A split node lies on the leftmost path: reduced as a principal-variation node.
            if (settings.lateMoveReduction && !job.nodeInCheck && depth > 2 && !job.first &&
                move.score == 0 && move.captured == 0 && move.promotion == 0 && !givesCheck) {
                const int r =
                    std::clamp(tableReduction(depth, job.moveIndex + 1) - 1, 0, depth - 2);
                if (r > 0) {
                    v = -node(ply + 1, depth - 1 - r, -alpha - 1, -alpha + rootSlack, false, false,
                              false, true);
                    done = v <= alpha;
                }
            }
        } else if (settings.lateMoveReduction && !job.nodeInCheck && depth > 1 && !job.first &&
                   move.score == 0 && !givesCheck) {
            const int r = lateReduction(settings, job.moveIndex, depth);
            v = -node(ply + 1, std::max(0, depth - 1 - r), -alpha - 1, -alpha + rootSlack, false,
                      false, false, true);
            done = v <= alpha;
        }
        if (!done) {
            if (job.first) {
                v = -node(ply + 1, depth - 1, -beta, -alpha + rootSlack, givesCheck, false, false,
                          false);
            } else {
                v = -node(ply + 1, depth - 1, -alpha - 1, -alpha + rootSlack, givesCheck, true,
                          false, false);
                if (alpha < v && v < beta)
                    v = -node(ply + 1, depth - 1, -beta, -v + rootSlack, givesCheck, false, false,
                              false);
            }
        }
    }
    board_.unmakeMove();
    return v;
}

}  // namespace talvora
