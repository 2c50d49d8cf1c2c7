#include <gtest/gtest.h>

#include "engine/search/SearchAlgorithm.h"
#include "main/ConfigFile.h"

namespace talvora::test {
namespace {

std::size_t entriesFor(const std::string& value) {
    return SearchAlgorithm::tableEntriesFor(
        ConfigFile::fromText("TranspositionTableMemory(MB) = " + value + "\n"));
}

// The key says megabytes: the table takes that much memory, in as many slots as fit there (a
// power of two, so a little less when the megabytes are no power of two).
TEST(SearchAlgorithm, TableEntriesFillTheConfiguredMegabytes) {
    struct Case {
        const char* megabytes;
        std::size_t entries;
    };
    const Case cases[] = {
        {"1", std::size_t{1} << 16},     {"3", std::size_t{1} << 17},
        {"64", std::size_t{1} << 22},    {"100", std::size_t{1} << 22},
        {"65536", std::size_t{1} << 32}, {"100000", std::size_t{1} << 32},  // capped at 65536 MB
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entriesFor(c.megabytes), c.entries) << c.megabytes;
        const std::size_t megabytes = std::min<std::size_t>(std::stoul(c.megabytes), 65536);
        EXPECT_LE(c.entries * TranspositionTable::BYTES_PER_ENTRY, megabytes << 20);
        EXPECT_GT(2 * c.entries * TranspositionTable::BYTES_PER_ENTRY, megabytes << 20);
    }
    EXPECT_EQ(TranspositionTable::entriesForMegabytes(64) * TranspositionTable::BYTES_PER_ENTRY,
              std::size_t{64} << 20);
}

TEST(SearchAlgorithm, TableMemoryMustBeAPositiveNumber) {
    for (const char* value : {"0", "-5", "lots"})
        EXPECT_THROW(entriesFor(value), FatalConfigError) << value;
    EXPECT_THROW(SearchAlgorithm::tableEntriesFor(ConfigFile::fromText("Other = 1\n")),
                 FatalConfigError);
}

}  // namespace
}  // namespace talvora::test
