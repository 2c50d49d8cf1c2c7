#pragma once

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

}  // namespace talvora
