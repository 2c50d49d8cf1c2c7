#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "chess/ChessFixture.h"
#include "chess/PerftSuite.h"
#include "chess/model/Perft.h"

namespace talvora::test {
namespace {

using test::PerftCase;

std::vector<PerftCase> readSuite() {
    return test::readPerftSuite();
}

// Every position of the suite to the deepest depth that stays small enough for a quick run.
TEST(BitBoardPerft, ReproducesSuiteCounts) {
    const std::vector<PerftCase> cases = readSuite();
    ASSERT_EQ(cases.size(), 126u);
    BitBoardSet set;
    Perft perft(*set.board, *set.generator);
    for (const PerftCase& c : cases) {
        set.board->setBoardFromFen(c.fen);
        const std::string before = set.board->toFen();
        for (std::size_t depth = 1; depth <= c.counts.size(); ++depth) {
            if (depth > 1 && c.counts[depth - 1] > 700000) break;
            EXPECT_EQ(perft.leaves(static_cast<int>(depth)), c.counts[depth - 1])
                << c.fen << " depth " << depth;
        }
        EXPECT_EQ(set.board->toFen(), before);
        EXPECT_EQ(set.board->checkInvariants(), "");
    }
}

// The generator's own legality filter (make, test, take back) agrees with the search's way of
// testing after making.
TEST(BitBoardPerft, LegalityFilterAgreesWithSuite) {
    BitBoardSet set;
    MoveList lists[4];
    std::function<std::uint64_t(int)> count = [&](int depth) -> std::uint64_t {
        MoveList& moves = lists[depth];
        set.generator->generateMoves(moves, false, false, false);
        if (depth == 1) return static_cast<std::uint64_t>(moves.size());
        std::uint64_t total = 0;
        for (const Move& move : moves) {
            set.board->makeMove(move);
            total += count(depth - 1);
            set.board->unmakeMove();
        }
        return total;
    };
    for (const PerftCase& c : readSuite()) {
        set.board->setBoardFromFen(c.fen);
        for (int depth = 1; depth <= 3 && depth <= static_cast<int>(c.counts.size()); ++depth) {
            if (c.counts[depth - 1] > 100000) break;
            EXPECT_EQ(count(depth), c.counts[depth - 1]) << c.fen << " depth " << depth;
        }
    }
}

}  // namespace
}  // namespace talvora::test
