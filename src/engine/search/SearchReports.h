#pragma once

#include <optional>
#include <string>

#include "chess/model/Move.h"

namespace talvora {

class Board;
class Evaluator;
class SearchDriver;
class SearchShared;

// Answers about the position on board 0 for the player and the tests: a short analysis (one
// second, or to a given depth) with the current level's settings, the hint text, a score line, a
// principal line of moves and whether the side to move is a pawn ahead.
class SearchReports final {
  public:
    SearchReports(SearchShared& shared, SearchDriver& driver, Board& board0, Evaluator& evaluator0);

    // Iterative deepening until the one-second test stops an iteration, or to `depth` with
    // fixedDepth; the caller runs prepareSearch first. The clock is not charged.
    int analysePosition(bool fixedDepth, int depth);
    std::string quickScoreText();
    // The best moves (none when the user's move is one of them); with fullReport the scores, the
    // user's move judged and the likely continuations.
    std::optional<std::string> hintText(const std::optional<Move>& userMove, bool fullReport);
    // The engine's line of `plies` moves (after firstMove when given), each followed by " ";
    // board 0 is left as it was.
    std::string principalLine(const std::optional<Move>& firstMove, int plies);
    bool isAheadByPawn();
    std::string formatScore(int value) const;
    int analysedDepth() const { return analysedDepth_; }

  private:
    SearchShared& shared_;
    SearchDriver& driver_;
    Board& board0_;
    Evaluator& evaluator0_;
    int analysedDepth_ = 0;
};

}  // namespace talvora
