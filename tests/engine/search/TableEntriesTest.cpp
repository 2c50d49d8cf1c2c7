#include <gtest/gtest.h>

#include "engine/search/SearchAlgorithm.h"
#include "main/ConfigFile.h"

namespace talvora::test {
namespace {

std::size_t entriesFor(const std::string& value) {
    return SearchAlgorithm::tableEntriesFor(
        ConfigFile::fromText("TranspositionTableMemory(MB) = " + value + "\n"));
}

TEST(SearchAlgorithm, TableEntriesArePowersOfTwoWithin64BytesEach) {
    struct Case {
        const char* megabytes;
        std::size_t entries;
    };
    const Case cases[] = {
        {"1", 16384},          {"64", 1048576},        {"100", 1048576},
        {"65536", 1073741824}, {"100000", 1073741824},  // capped at 65536 MB
    };
    for (const Case& c : cases) EXPECT_EQ(entriesFor(c.megabytes), c.entries) << c.megabytes;
}

TEST(SearchAlgorithm, TableMemoryMustBeAPositiveNumber) {
    for (const char* value : {"0", "-5", "lots"})
        EXPECT_THROW(entriesFor(value), FatalConfigError) << value;
    EXPECT_THROW(SearchAlgorithm::tableEntriesFor(ConfigFile::fromText("Other = 1\n")),
                 FatalConfigError);
}

}  // namespace
}  // namespace talvora::test
