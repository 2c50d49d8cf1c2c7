#include "chess/ChessFixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace talvora::test {

const ConfigFile& shippedConfig() {
    static const ConfigFile config(std::string(TALVORA_SOURCE_DIR) + "/data/Talvora.config");
    return config;
}

BitBoardSet::BitBoardSet() : BitBoardSet(shippedConfig()) {}

BitBoardSet::BitBoardSet(const ConfigFile& config)
    : talvora::BitBoardSet(makeBitBoardSet(config, false)) {}

void BitBoardSet::play(const std::string& moves) {
    std::istringstream in(moves);
    std::string text;
    while (in >> text) {
        const auto move = generator->findMove(text);
        ASSERT_TRUE(move.has_value()) << "no legal move " << text << " in " << board->toFen();
        board->makeMove(*move);
    }
}

}  // namespace talvora::test
