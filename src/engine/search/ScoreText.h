#pragma once

#include <string>

namespace talvora {

// Shortest decimal text that reads back as the same float, with a digit after the point (0.5,
// 1.0, -2.25); exponents outside the usual range ("1.0E-4").
std::string floatText(float value);

// A score as the user sees it: the score divided by the pawn score, as a float text.
std::string scoreText(int value, int pawnScore);

}  // namespace talvora
