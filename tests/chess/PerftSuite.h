#pragma once

// The reference tree counts of tests/data/perftsuite.epd, shared by every representation's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "chess/model/Perft.h"

namespace talvora::test {

struct PerftCase {
    std::string fen;
    std::vector<std::uint64_t> counts;  // counts[d - 1] = leaves at depth d
};

inline std::vector<PerftCase> readPerftSuite() {
    std::ifstream in(std::filesystem::path(TALVORA_SOURCE_DIR) / "tests" / "data" /
                     "perftsuite.epd");
    std::vector<PerftCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string part;
        std::getline(fields, part, ';');
        PerftCase c;
        c.fen = part.substr(0, part.find_last_not_of(' ') + 1);
        while (std::getline(fields, part, ';')) {
            std::istringstream depthCount(part);
            std::string depth;
            std::uint64_t count = 0;
            depthCount >> depth >> count;
            c.counts.push_back(count);
        }
        cases.push_back(c);
    }
    return cases;
}

// The tree counts of every suite position, each to the deepest depth whose count stays within
// the limit; counting leaves the position, its key and the board's bookkeeping as they were.
template <class BoardType, class GeneratorType>
void expectSuiteCounts(BoardType& board, GeneratorType& generator, std::uint64_t limit) {
    const std::vector<PerftCase> cases = readPerftSuite();
    ASSERT_EQ(cases.size(), 126u);
    Perft<BoardType, GeneratorType> perft(board, generator);
    for (const PerftCase& c : cases) {
        board.setBoardFromFen(c.fen);
        const std::string before = board.toFen();
        const std::uint64_t key = board.getHashKey();
        for (std::size_t depth = 1; depth <= c.counts.size(); ++depth) {
            if (depth > 1 && c.counts[depth - 1] > limit) break;
            EXPECT_EQ(perft.leaves(static_cast<int>(depth)), c.counts[depth - 1])
                << c.fen << " depth " << depth;
        }
        EXPECT_EQ(board.toFen(), before);
        EXPECT_EQ(board.getHashKey(), key);
        EXPECT_EQ(board.checkInvariants(), "");
    }
}

// Leaves at the depth, counted with the generator's own legality filter (make, test, take back)
// instead of the tree counter's test after making.
inline std::uint64_t filteredLeaves(Board& board, MoveGenerator& generator, int depth) {
    MoveList moves;
    generator.generateMoves(moves, false, false, false);
    if (depth == 1) return static_cast<std::uint64_t>(moves.size());
    std::uint64_t total = 0;
    for (const Move& move : moves) {
        board.makeMove(move);
        total += filteredLeaves(board, generator, depth - 1);
        board.unmakeMove();
    }
    return total;
}

// The filtered counts of every suite position to depth 3, as far as they stay within the limit.
inline void expectFilteredSuiteCounts(Board& board, MoveGenerator& generator, std::uint64_t limit) {
    for (const PerftCase& c : readPerftSuite()) {
        board.setBoardFromFen(c.fen);
        for (int depth = 1; depth <= 3 && depth <= static_cast<int>(c.counts.size()); ++depth) {
            if (c.counts[depth - 1] > limit) break;
            EXPECT_EQ(filteredLeaves(board, generator, depth), c.counts[depth - 1])
                << c.fen << " depth " << depth;
        }
    }
}

}  // namespace talvora::test
