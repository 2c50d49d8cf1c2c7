#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chess/model/Move.h"
#include "engine/search/SearchDriver.h"

namespace talvora {

class Board;
class MoveGenerator;

// Plies from the board's position to the checkmate that `line` ends in; none when the line, played
// out, does not end in checkmate. The board is as it was afterwards, draw flags included.
std::optional<int> pliesToMate(Board& board, MoveGenerator& generator,
                               const std::vector<Move>& line);

// The score an engine host shows, in centipawns from the side to move's view. A mate score whose
// principal variation ends in mate follows the hosts' mate convention: 100000 + moves for a mate
// the side to move gives, -100000 - moves for one it gets. A mate score whose line is cut short
// has no known distance and is shown as it is, in centipawns.
int hostScore(const IterationReport& report, int pawnScore, Board& board, MoveGenerator& generator);

// One line of the XBoard protocol's thinking output: ply, score (hostScore), time in
// centiseconds, nodes, then the principal variation in coordinates.
std::string thinkingLine(const IterationReport& report, int pawnScore, Board& board,
                         MoveGenerator& generator);

}  // namespace talvora
