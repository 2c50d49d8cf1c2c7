#pragma once

#include <memory>
#include <string>

#include "engine/EngineFactory.h"
#include "main/ConfigFile.h"

namespace talvora::test {

// The shipped configuration, read once.
const ConfigFile& shippedConfig();

// Sets a position square by square, as the board editors can, without the check every reader of
// positions makes: for tests of what boards, generators and evaluators do with positions the
// readers refuse (castling rights without their rook, the side not to move in check). The text is
// FEN: placement, side, castling letters, en-passant square.
void setUncheckedPosition(Board& board, const std::string& fen);

// One bitboard engine set: evaluator, board and generator bound together.
struct BitBoardSet : talvora::BitBoardSet {
    BitBoardSet();
    explicit BitBoardSet(const ConfigFile& config);

    // Makes the legal move with this coordinate text; fails the test when there is none.
    void play(const std::string& moves);
};

}  // namespace talvora::test
