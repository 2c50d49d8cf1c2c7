#pragma once

#include <memory>
#include <string>

#include "engine/EngineFactory.h"
#include "main/ConfigFile.h"

namespace talvora::test {

// The shipped configuration, read once.
const ConfigFile& shippedConfig();

// One bitboard engine set: evaluator, board and generator bound together.
struct BitBoardSet : talvora::BitBoardSet {
    BitBoardSet();
    explicit BitBoardSet(const ConfigFile& config);

    // Makes the legal move with this coordinate text; fails the test when there is none.
    void play(const std::string& moves);
};

}  // namespace talvora::test
