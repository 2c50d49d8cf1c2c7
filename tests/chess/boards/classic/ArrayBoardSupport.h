#pragma once

// Helpers shared by the tests of the two array representations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess/PerftSuite.h"
#include "chess/model/MoveList.h"
#include "engine/EngineFactory.h"
#include "main/ConfigFile.h"

namespace talvora::test {

// The shipped configuration with some keys given other values ("key = value" lines).
inline ConfigFile configWith(const std::string& overrides) {
    std::ifstream in(std::filesystem::path(TALVORA_SOURCE_DIR) / "data" / "Talvora.config");
    std::stringstream text;
    text << in.rdbuf() << "\n" << overrides << "\n";
    return ConfigFile::fromText(text.str());
}

// Coordinate texts of a list, in list order.
inline std::string moveTexts(const MoveList& moves) {
    std::string text;
    for (const Move& move : moves) {
        if (!text.empty()) text += ' ';
        text += move.toString();
    }
    return text;
}

// The same texts sorted, for comparing move sets.
inline std::vector<std::string> sortedTexts(const MoveList& moves) {
    std::vector<std::string> texts;
    for (const Move& move : moves) texts.push_back(move.toString());
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Makes the legal moves given as coordinate texts; fails the test when one is not legal.
template <class Set>
void play(Set& set, const std::string& moves) {
    std::istringstream in(moves);
    std::string text;
    while (in >> text) {
        const auto move = set.generator->findMove(text);
        ASSERT_TRUE(move.has_value()) << "no legal move " << text << " in " << set.board->toFen();
        set.board->makeMove(*move);
    }
}

// Type parameters of the typed tests: how to build each representation.
struct ClassicFamily {
    using Set = ClassicBoardSet;
    static Set make(const ConfigFile& config) { return makeClassicBoardSet(config, false); }
    static constexpr bool EXTENDED = false;
    static int square(int file, int rank) { return rank * 8 + file; }
};

struct ExtendedFamily {
    using Set = ExtendedBoardSet;
    static Set make(const ConfigFile& config) { return makeExtendedBoardSet(config, false); }
    static constexpr bool EXTENDED = true;
    static int square(int file, int rank) { return (rank + 2) * 16 + file + 4; }
};

using ArrayFamilies = ::testing::Types<ClassicFamily, ExtendedFamily>;

class FamilyNames {
  public:
    template <class T>
    static std::string GetName(int) {
        return T::EXTENDED ? "ExtendedBoard" : "ClassicBoard";
    }
};

}  // namespace talvora::test
