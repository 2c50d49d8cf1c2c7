/*
 * Checks how the search reads its settings from the configuration file. It covers the text the
 * search echoes for its keys, the defaults when optional keys are absent, level modes and times
 * given in seconds, transposition table sizes, and the fatal errors for bad or missing values.
 * Each test builds a SearchEngine, or a SearchAlgorithm directly, from the shipped configuration
 * with some keys replaced through configWith. It then checks accessors, captured output or the
 * thrown message. The table tests also run a short depth-limited think to fill slots before
 * checking clearing and resizing at run time.
 */
#include <gtest/gtest.h>

#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchFixture.h"
#include "engine/search/SearchTestAccess.h"
#include "main/Main.h"
#include "support/CapturedOutput.h"

namespace talvora {
namespace {

using test::SearchEngine;

// Shows the text-mode echo of building a search with these keys.
std::string echoOf(const std::map<std::string, std::string>& overrides) {
    // Boards and evaluators echo too; only the search's own lines are looked at.
    std::string out;
    {
        // The capture spans both the engine's construction and its destruction.
        test::OutputCapture capture;
        { SearchEngine engine(1, overrides); }
        out = capture.text();
    }
    // The search's echo begins at its first key.
    const std::size_t start = out.find("MoveOrdering.KillerMove = ");
    // If that key is never printed, the whole output comes back, so a comparison shows what was
    // printed instead of an empty string.
    return start == std::string::npos ? out : out.substr(start);
}

TEST(SearchConfig, EchoOfTheShippedKeys) {
    // SearchEngine merges quietSearchKeys first, so this override turns its 4 into 3, and the echo
    // below must show 3.
    const std::string echo = echoOf({{"TranspositionTableMemory(MB)", "3"}});
    const std::string expected =
        "MoveOrdering.KillerMove = 12\n"
        "MoveOrdering.TranspositionTableMove = 2000\n"
        "MoveOrdering.TranspositionTableMove.ExactDepth = 3000\n"
        "TranspositionTableMemory(MB) = 3\n"
        "Algorithm.QuiescenceSearch.Default = true\n"
        "Algorithm.NullMove = true\n"
        "Algorithm.NullMove.Verified = false\n"
        "Algorithm.NullMove.Reduce = 2\n"
        "Algorithm.LMR = true\n"
        "Algorithm.LMR.Deep = false\n"
        "Algorithm.SEEQuiescencePruning = true\n"
        "Algorithm.FutilityPruning = false\n"
        "Algorithm.RandomMistakesPercent = 0\n"
        "Algorithm.HistoryOrdering = true\n"
        "Algorithm.LMR.Table = true\n"
        "Algorithm.AspirationWindow = 30\n"
        "Algorithm.ReverseFutility = true\n"
        "Algorithm.Razoring = true\n"
        "Algorithm.LateMovePruning = true\n"
        "Algorithm.ExchangePruning = true\n"
        "Algorithm.InternalIterativeReduction = true\n"
        "Algorithm.NullMove.Adaptive = true\n"
        "Algorithm.NullMove.Recursive = false\n"
        "Algorithm.PredictIterationTime = true\n"
        "Algorithm.PathRepetitionDraw = false\n"
        "<OptionalValue>Algorithm.OpenBook.Default = false\n"
        "Algorithm.Level.Mode.Default = 1\n"
        "Algorithm.Level.TimeMoves.Default = 40\n"
        "Algorithm.Level.Time.Default = 300000\n"
        "Algorithm.Level.TimeIncrement.Default = 0\n"
        "Algorithm.Level.Depth.Default = 6\n"
        "\n"
        "Loading book\n";
    // Only the prefix is compared, because book loading prints more after "Loading book". Only the
    // book key is expected to keep its <OptionalValue> tag in the echo.
    EXPECT_EQ(echo.substr(0, expected.size()), expected);
}

TEST(SearchConfig, WithoutOptionalKeysTheDefaultsHold) {
    // An empty value makes configWith drop the key. This also wins over quietSearchKeys, so the
    // book key is removed rather than left at "false".
    const std::map<std::string, std::string> none = {
        {"<OptionalValue>Algorithm.QuiescenceSearch.Default", ""},
        {"<OptionalValue>Algorithm.OpenBook.Default", ""},
        {"<OptionalValue>Algorithm.Level.Mode.Default", ""},
        {"<OptionalValue>Algorithm.Level.TimeMoves.Default", ""},
        {"<OptionalValue>Algorithm.Level.Time.Default", ""},
        {"<OptionalValue>Algorithm.Level.TimeIncrement.Default", ""},
        {"<OptionalValue>Algorithm.Level.Depth.Default", ""},
        {"<OptionalValue>Algorithm.LMR.Deep", ""},
        {"<OptionalValue>Algorithm.FutilityPruning", ""},
        {"<OptionalValue>Algorithm.HistoryOrdering", ""},
        {"<OptionalValue>Algorithm.LMR.Table", ""},
        {"<OptionalValue>Algorithm.AspirationWindow", ""},
        {"<OptionalValue>Algorithm.ReverseFutility", ""},
        {"<OptionalValue>Algorithm.Razoring", ""},
        {"<OptionalValue>Algorithm.LateMovePruning", ""},
        {"<OptionalValue>Algorithm.ExchangePruning", ""},
        {"<OptionalValue>Algorithm.InternalIterativeReduction", ""},
        {"<OptionalValue>Algorithm.NullMove.Adaptive", ""},
        {"<OptionalValue>Algorithm.PredictIterationTime", ""},
        {"<OptionalValue>Algorithm.PathRepetitionDraw", ""},
        {"<OptionalValue>Algorithm.NullMove.Recursive", ""},
        {"<OptionalValue>Algorithm.Level.Nodes.Default", ""}};
    SearchEngine engine(1, none);
    SearchAlgorithm& s = engine.search();
    // These are the code's own defaults and differ from the shipped file: the depth is 4 here
    // against 6 in the echo above.
    EXPECT_EQ(s.getLevelMode(), LevelMode::TIME);
    EXPECT_EQ(s.getTimeLimit(), 300000);
    EXPECT_EQ(s.getClock().movesPerPeriod, 0);
    EXPECT_EQ(s.getClock().increment, 0);
    EXPECT_EQ(s.getDepthLimit(), 4);
    EXPECT_TRUE(s.isQuiescence());
    // The book is on because its key was removed, not set to false.
    EXPECT_TRUE(s.isOpeningBook());
    EXPECT_FALSE(s.settings().deepReductions);
    EXPECT_FALSE(s.settings().futilityPruning);
    // Without their keys the selective rules of the search are off: an older file searches as
    // it did.
    const SearchSettings& on = s.settings();
    EXPECT_FALSE(on.historyOrdering || on.lateMoveReductionTable || on.reverseFutility ||
                 on.razoring || on.lateMovePruning || on.exchangePruning ||
                 on.internalIterativeReduction || on.adaptiveNullMove || on.predictIterationTime ||
                 on.pathRepetitionDraw || on.recursiveNullMove);
    EXPECT_EQ(on.aspirationWindow, 0);
    // The node limit is 0 when its key is absent.
    EXPECT_EQ(SearchTestAccess(s).getNodeLimit(), 0);
    const std::string echo = echoOf(none);
    // Absent optional keys print nothing: the blank line and "Loading book" follow right after the
    // last required key.
    EXPECT_NE(echo.find("Algorithm.RandomMistakesPercent = 0\n\nLoading book\n"),
              std::string::npos);
}

TEST(SearchConfig, LevelModeTextsAndSeconds) {
    struct Case {
        const char* text;
        int mode;
    };
    // Lowercase "time" gives mode 3, the same as "Both", not the 1 of "Time".
    for (const Case c : {Case{"Time", 1}, Case{"Depth", 2}, Case{"time", 3}, Case{"Both", 3}}) {
        SearchEngine engine(1, {{"<OptionalValue>Algorithm.Level.Mode.Default", c.text},
                                {"<OptionalValue>Algorithm.Level.Time.Default", "60"},
                                {"<OptionalValue>Algorithm.Level.TimeIncrement.Default", "2"}});
        EXPECT_EQ(levelModeNumber(engine.search().getLevelMode()), c.mode) << c.text;
        // Times are given in seconds and stored in milliseconds: 60 becomes 60000 and 2 becomes
        // 2000.
        EXPECT_EQ(engine.search().getTimeLimit(), 60000);
        EXPECT_EQ(engine.search().getClock().increment, 2000);
    }
    const std::string echo = echoOf({{"<OptionalValue>Algorithm.Level.Mode.Default", "time"},
                                     {"<OptionalValue>Algorithm.Level.Time.Default", "60"}});
    // The echo shows the parsed values (mode 3, 60000 ms), not the text from the file.
    EXPECT_NE(echo.find("Algorithm.Level.Mode.Default = 3\n"), std::string::npos);
    EXPECT_NE(echo.find("Algorithm.Level.Time.Default = 60000\n"), std::string::npos);
}

TEST(SearchConfig, TableSizes) {
    struct Case {
        const char* megabytes;
        std::size_t entries;
    };
    // 1 MB gives 65536 entries. 3 MB gives 131072 (2^17) rather than three times 65536, so the
    // count is rounded down to a power of two. Both 65536 MB and 70000 MB stop at 2^32.
    for (const Case c : {Case{"1", 65536}, Case{"3", 131072}, Case{"70000", std::size_t{1} << 32},
                         Case{"65536", std::size_t{1} << 32}}) {
        const ConfigFile config = test::configWith({{"TranspositionTableMemory(MB)", c.megabytes}});
        // tableEntriesFor works from the configuration alone, without building a table.
        EXPECT_EQ(SearchAlgorithm::tableEntriesFor(config), c.entries) << c.megabytes;
    }
    SearchEngine engine(1, {{"TranspositionTableMemory(MB)", "1"}});
    EXPECT_EQ(engine.search().getTableSize(), 65536u);
    // Only slots that hold a search result count as used: none before the first search.
    EXPECT_EQ(engine.search().countUsedEntries(), 0u);
    // A depth-3 think is enough to store results in the table.
    engine.depthLevel(3);
    ASSERT_TRUE(engine.search().think().has_value());
    const std::size_t used = engine.search().countUsedEntries();
    EXPECT_GT(used, 0u);
    // The used count can never exceed the table size.
    EXPECT_LE(used, 65536u);
    // Clearing empties every slot without changing the size.
    engine.search().clearTranspositionTable();
    EXPECT_EQ(engine.search().countUsedEntries(), 0u);
}

TEST(SearchConfig, BadOrMissingKeysAreFatal) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    // A removed required key reports "not found". Values that are not numbers, a zero table, and
    // negative window or node limits report "not set properly". The message names the key with any
    // <OptionalValue> tag it has.
    const Case cases[] = {
        {"Algorithm.NullMove", "", "Error in config file. Value Algorithm.NullMove not found."},
        {"Algorithm.NullMove.Reduce", "two",
         "Error in config file. Value Algorithm.NullMove.Reduce not set properly."},
        {"TranspositionTableMemory(MB)", "0",
         "Error in config file. Value TranspositionTableMemory(MB) not set properly."},
        {"<OptionalValue>Algorithm.Level.Depth.Default", "deep",
         "Error in config file. Value <OptionalValue>Algorithm.Level.Depth.Default not set "
         "properly."},
        {"<OptionalValue>Algorithm.AspirationWindow", "-30",
         "Error in config file. Value <OptionalValue>Algorithm.AspirationWindow not set "
         "properly."},
        {"<OptionalValue>Algorithm.Level.Nodes.Default", "-5",
         "Error in config file. Value <OptionalValue>Algorithm.Level.Nodes.Default not set "
         "properly."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The bitboard set is built from the unmodified file, so only the search sees the bad key.
        test::BitBoardSet set(test::configWith({}));
        const ConfigFile config = test::configWith({{c.key, c.value}});
        try {
            // The constructor must throw. If it returns, FAIL records that the bad value was
            // accepted.
            SearchAlgorithm search(config, {set.evaluator.get()}, {set.generator.get()},
                                   {set.board.get()}, test::searchesOver({&set}));
            FAIL() << "accepted";
        } catch (const FatalConfigError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// The largest table the file can ask for (64 GB) is more than most machines have free; there it
// must be reported as a configuration error instead of failing later.
TEST(SearchConfig, TableTooLargeForTheMachineIsAConfigurationError) {
    // This is the byte count for the capped 2^32 entries.
    const std::size_t needed = (std::size_t{1} << 32) * TranspositionTable::BYTES_PER_ENTRY;
    // On a machine with that much free memory the request is valid, so there is nothing to check.
    if (TranspositionTable::availableMemory() >= needed) GTEST_SKIP() << "machine has the memory";
    test::BitBoardSet set(test::configWith({}));
    const ConfigFile config = test::configWith({{"TranspositionTableMemory(MB)", "65536"}});
    try {
        SearchAlgorithm search(config, {set.evaluator.get()}, {set.generator.get()},
                               {set.board.get()}, test::searchesOver({&set}));
        FAIL() << "accepted";
    } catch (const FatalConfigError& e) {
        EXPECT_STREQ(e.what(),
                     "Error in config file. Value TranspositionTableMemory(MB) not set properly.");
    }
}

// A host may give the table another size while the engine runs: an empty table of the new size
// that searches use from then on; a size the machine cannot give leaves the table as it was.
TEST(SearchConfig, TableResizedAtRunTime) {
    // The default engine has a single thread.
    SearchEngine engine;
    engine.depthLevel(3);
    ASSERT_TRUE(engine.search().think().has_value());
    // The table must hold results before the resize, so the empty count after it shows the resize
    // cleared it.
    ASSERT_GT(engine.search().countUsedEntries(), 0u);
    // 1 << 12 is 4096 entries.
    engine.search().resizeTranspositionTable(std::size_t{1} << 12);
    EXPECT_EQ(engine.search().getTableSize(), std::size_t{1} << 12);
    EXPECT_EQ(engine.search().countUsedEntries(), 0u);
    // Later searches fill the new table.
    ASSERT_TRUE(engine.search().think().has_value());
    EXPECT_GT(engine.search().countUsedEntries(), 0u);

    // 2^40 entries is far beyond a normal machine's memory.
    const std::size_t tooMany = std::size_t{1} << 40;
    // If the machine could hold it anyway, the failure case cannot be reached, so the test ends
    // here.
    if (TranspositionTable::availableMemory() / TranspositionTable::BYTES_PER_ENTRY >= tooMany)
        return;
    const std::size_t used = engine.search().countUsedEntries();
    // A failed resize throws the same error as a bad configuration value. It must keep both the
    // old size and the results already stored.
    EXPECT_THROW(engine.search().resizeTranspositionTable(tooMany), FatalConfigError);
    EXPECT_EQ(engine.search().getTableSize(), std::size_t{1} << 12);
    EXPECT_EQ(engine.search().countUsedEntries(), used);
}

}  // namespace
}  // namespace talvora
