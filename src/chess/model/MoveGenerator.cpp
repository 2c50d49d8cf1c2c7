/*
 * Finds a legal move from its coordinate text by lower-casing the text and comparing it with each
 * generated move's text.
 */
#include "chess/model/MoveGenerator.h"

#include <cctype>

namespace talvora {

std::optional<Move> MoveGenerator::findMove(std::string_view text) {
    std::string wanted;
    wanted.reserve(text.size());
    for (char c : text) wanted += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Generates legal moves only, into the shared scratch_ list, so each call overwrites the
    // previous one.
    generateMoves(scratch_, false, false, false);
    for (const Move& move : scratch_) {
        if (move.toString() == wanted) return move;
    }
    return std::nullopt;
}

}  // namespace talvora
