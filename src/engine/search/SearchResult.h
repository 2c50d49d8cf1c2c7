#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "chess/model/Move.h"

namespace talvora {

// One of the best lines of a search: a root move with its exact value (the side to move's score)
// and the moves the table holds after it, a legal sequence.
struct PvLine {
    int value = 0;
    std::vector<Move> moves;
};

// What a completed iteration of a search found, for hosts and windows that show the engine's
// thinking.
struct IterationReport {
    int depth = 0;           // the iteration's depth
    int selectiveDepth = 0;  // the deepest ply any thread reached
    int value = 0;           // the side to move's score
    std::int64_t nodes = 0;  // alpha-beta and quiescence nodes of all threads so far
    std::int64_t elapsedMs = 0;
    std::vector<Move> principalVariation;  // the best root move and the table's moves after it
    // The best lines, as many as the search was asked for (fewer when the position has fewer
    // legal moves), best first; distinct first moves. The first is the principal variation.
    std::vector<PvLine> lines;
};
using IterationListener = std::function<void(const IterationReport&)>;

// What a search tells its caller while it runs, on the searching thread. Each may be empty.
struct SearchCallbacks {
    // After every completed iteration; once more at the end when the move chosen among equally
    // good ones is not the first of the last line reported (hosts take the last line reported
    // for the line of the move played).
    IterationListener iteration;
};

// What a search found. Scores are the side to move's, in the evaluator's unit, with mates as
// SearchTypes.h counts them.
struct SearchResult {
    // The move chosen; none only when the side to move has no legal move.
    std::optional<Move> best;
    // The reply the search expects to the best move (the second move of its line), when known.
    std::optional<Move> ponder;
    // The best move's value at the last completed iteration: with no legal move, the mated score
    // (-MATE_SCORE) or 0 for stalemate.
    int value = 0;
    // The static evaluation of the position searched.
    int staticValue = 0;
    int depth = 0;  // the last completed iteration (0: none, as with no legal move or a book move)
    int selectiveDepth = 0;
    std::int64_t nodes = 0;
    std::int64_t elapsedMs = 0;
    // The last completed iteration's best lines, best first, the best move's line leading: as
    // many as the search was asked for, and at least one for every root move that shares the
    // best value.
    std::vector<PvLine> lines;
    // The root moves that share the best value, in the search's order, and among them those the
    // final choice was made from (the ones most often best in the earlier iterations).
    std::vector<Move> bestMoves;
    std::vector<Move> choices;
    bool fromBook = false;
    // The search was ended by its control (a stop), not by its limits.
    bool stopped = false;
};

}  // namespace talvora
