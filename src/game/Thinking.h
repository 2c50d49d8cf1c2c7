#pragma once

#include <cstddef>
#include <string>

#include "engine/search/SearchDriver.h"

namespace talvora {

// The score an engine host shows, in centipawns from the side to move's view, rounded to the
// nearest. A mate score follows the hosts' mate convention: 100000 + moves for a mate the side to
// move gives, -100000 - moves for one it gets.
int hostScore(const IterationReport& report, int pawnScore);

// One line of the XBoard protocol's thinking output: ply, score (hostScore), time in
// centiseconds, nodes, then the principal variation in coordinates.
std::string thinkingLine(const IterationReport& report, int pawnScore);

// The UCI protocol's score: "cp X", or "mate N" in moves (negative when the side to move is
// mated).
std::string uciScore(int value, int pawnScore);

// The UCI protocol's info line of line `k` (0 the best) of the report: depth, selective depth,
// "multipv k+1" when `numbered`, score, nodes, speed, time and the line's moves.
std::string uciInfoLine(const IterationReport& report, std::size_t k, int pawnScore, bool numbered);

}  // namespace talvora
