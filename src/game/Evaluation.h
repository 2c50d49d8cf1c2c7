#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/model/Move.h"

namespace talvora {

class Board;
class MoveGenerator;

// A position's score as players read it, always from White's point of view: an advantage in
// centipawns, or a mate in a number of moves (0 when the position is mate already).
struct Evaluation {
    bool mate = false;
    int centipawns = 0;  // White's advantage, when there is no mate
    int mateMoves = 0;   // moves to the mate, when there is one
    int winner = 0;      // who mates (WHITE or BLACK), when there is one

    static Evaluation score(int centipawns) { return Evaluation{false, centipawns, 0, 0}; }
    static Evaluation mateIn(int moves, int winner) { return Evaluation{true, 0, moves, winner}; }

    // The text of PGN's "%eval" command and of the program's reports: pawns with two decimals
    // ("0.35", "-1.20"), or "#3" when White mates in three moves and "#-3" when Black does ("#0"
    // and "#-0" once the mate is on the board).
    std::string text() const;

    // White's winning chances in percent: the logistic curve of online analysis boards,
    // 100 / (1 + e^(-0.00368208 x)) of the advantage x in centipawns, taken between -1000 and
    // 1000; a mate counts as 1000 for the side that mates.
    double whiteWinPercent() const;
    // The same for one side.
    double winPercent(int side) const;

    bool operator==(const Evaluation&) const = default;
};

// The evaluation of a search's value (the side to move's score in the engine's unit) with the
// line it found, in the board's position with `sideToMove` to move. A mate's distance comes from
// the line when it ends in mate, otherwise from the iteration's depth. The board is left as it
// was.
Evaluation evaluationOf(int value, const std::vector<Move>& line, int depth, int pawnScore,
                        Board& board, MoveGenerator& generator);

// The evaluation of a position without legal moves: mate for the side that has just moved, or
// the draw of stalemate.
Evaluation terminalEvaluation(Board& board);

// The evaluation a "%eval" command holds ("0.35", "-1.2", "+3", "#3", "#-3"); none when the text
// is no evaluation.
std::optional<Evaluation> parseEvaluation(std::string_view text);

}  // namespace talvora
