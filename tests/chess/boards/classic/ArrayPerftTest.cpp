#include <gtest/gtest.h>

#include <functional>

#include "chess/boards/classic/ArrayBoardSupport.h"
#include "chess/model/Perft.h"

namespace talvora::test {
namespace {

template <class Family>
class ArrayPerft : public ::testing::Test {};
TYPED_TEST_SUITE(ArrayPerft, ArrayFamilies, FamilyNames);

// Every position of the reference suite, each to the deepest depth that keeps the run short.
TYPED_TEST(ArrayPerft, ReproducesSuiteCounts) {
    const std::vector<PerftCase> cases = readPerftSuite();
    ASSERT_EQ(cases.size(), 126u);
    auto set = TypeParam::make(configWith(""));
    Perft perft(*set.board, *set.generator);
    for (const PerftCase& c : cases) {
        set.board->setBoardFromFen(c.fen);
        const std::string before = set.board->toFen();
        const std::uint64_t key = set.board->getHashKey();
        for (std::size_t depth = 1; depth <= c.counts.size(); ++depth) {
            if (depth > 1 && c.counts[depth - 1] > 400000) break;
            EXPECT_EQ(perft.leaves(static_cast<int>(depth)), c.counts[depth - 1])
                << c.fen << " depth " << depth;
        }
        EXPECT_EQ(set.board->toFen(), before);
        EXPECT_EQ(set.board->getHashKey(), key);
        EXPECT_EQ(set.board->checkInvariants(), "");
    }
}

// The generator's own legality filter (make, test, take back) gives the same counts as testing
// after making.
TYPED_TEST(ArrayPerft, LegalityFilterAgreesWithSuite) {
    auto set = TypeParam::make(configWith(""));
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
    for (const PerftCase& c : readPerftSuite()) {
        set.board->setBoardFromFen(c.fen);
        for (int depth = 1; depth <= 3 && depth <= static_cast<int>(c.counts.size()); ++depth) {
            if (c.counts[depth - 1] > 50000) break;
            EXPECT_EQ(count(depth), c.counts[depth - 1]) << c.fen << " depth " << depth;
        }
    }
}

}  // namespace
}  // namespace talvora::test
