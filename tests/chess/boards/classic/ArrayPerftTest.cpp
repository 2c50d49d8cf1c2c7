#include <gtest/gtest.h>

#include "chess/boards/classic/ArrayBoardSupport.h"

namespace talvora::test {
namespace {

template <class Family>
class ArrayPerft : public ::testing::Test {};
TYPED_TEST_SUITE(ArrayPerft, ArrayFamilies, FamilyNames);

// Every position of the reference suite, each to the deepest depth that keeps the run short.
TYPED_TEST(ArrayPerft, ReproducesSuiteCounts) {
    auto set = TypeParam::make(configWith(""));
    expectSuiteCounts(*set.board, *set.generator, 400000);
}

// The generator's own legality filter (make, test, take back) gives the same counts as testing
// after making.
TYPED_TEST(ArrayPerft, LegalityFilterAgreesWithSuite) {
    auto set = TypeParam::make(configWith(""));
    expectFilteredSuiteCounts(*set.board, *set.generator, 50000);
}

}  // namespace
}  // namespace talvora::test
