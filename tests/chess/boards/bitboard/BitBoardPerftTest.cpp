#include <gtest/gtest.h>

#include "chess/ChessFixture.h"
#include "chess/PerftSuite.h"

namespace talvora::test {
namespace {

// Every position of the suite to the deepest depth that stays small enough for a quick run.
TEST(BitBoardPerft, ReproducesSuiteCounts) {
    BitBoardSet set;
    expectSuiteCounts(*set.board, *set.generator, 700000);
}

// The generator's own legality filter (make, test, take back) agrees with the search's way of
// testing after making.
TEST(BitBoardPerft, LegalityFilterAgreesWithSuite) {
    BitBoardSet set;
    expectFilteredSuiteCounts(*set.board, *set.generator, 100000);
}

}  // namespace
}  // namespace talvora::test
