#pragma once

#include <optional>
#include <string>

#include "chess/model/Move.h"
#include "engine/search/SearchDriver.h"

namespace talvora {

class Board;
class Evaluator;
class SearchControl;
class SearchShared;

// The analysis texts of the console and the window (a one-second analysis with the level's
// settings, the hint text, a score line, a principal line of moves, whether the side to move is a
// pawn ahead), made from searches of the one loop. They are to be worded by their callers from a
// SearchResult instead, and go once no caller is left.
class SearchReports final {
  public:
    SearchReports(SearchShared& shared, SearchDriver& driver, Board& board0, Evaluator& evaluator0);

    // Deepens until its second is over, or to `depth` with fixedDepth. The clock is not charged.
    int analysePosition(bool fixedDepth, int depth, SearchControl& control);
    std::string quickScoreText(SearchControl& control);
    // The best moves (none when the user's move is one of them); with fullReport the scores, the
    // user's move judged and the likely continuations.
    std::optional<std::string> hintText(const std::optional<Move>& userMove, bool fullReport,
                                        SearchControl& control);
    // The engine's line of `plies` moves (after firstMove when given), each followed by " ";
    // board 0 is left as it was.
    std::string principalLine(const std::optional<Move>& firstMove, int plies,
                              SearchControl& control);
    bool isAheadByPawn();
    std::string formatScore(int value) const;
    int analysedDepth() const { return analysedDepth_; }

  private:
    // The one-second analysis (or one to a fixed depth) with the level's switches.
    SearchResult analyse(bool fixedDepth, int depth, SearchControl& control,
                         const std::vector<Move>& searchMoves = {});

    SearchShared& shared_;
    SearchDriver& driver_;
    Board& board0_;
    Evaluator& evaluator0_;
    int analysedDepth_ = 0;
};

}  // namespace talvora
