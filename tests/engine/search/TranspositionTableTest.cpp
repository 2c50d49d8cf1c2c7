/*
 * Checks the transposition table through its public calls: store writes an entry into the slot
 * picked by the key's low bits, probe reads it back against a search window and depth, snapshot
 * returns the raw slot and clear empties the table. The tests cover the probe rules case by case,
 * the rescaling of mate scores by ply, the static score, depth capping and replacement. They also
 * check the configuration error for an impossible size, and that concurrent stores and snapshots
 * never yield a mixed entry.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/search/TranspositionTable.h"
#include "main/ConfigFile.h"

namespace talvora {
namespace {

// The low bits are 5, so this key lands in slot 5 of a 16-slot or an 8-slot table; its high half
// sets it apart from keys sharing that slot, such as KEY + 8 in 8 slots.
constexpr std::int64_t KEY = 0x1234567800000005LL;

TEST(TableEntry, IsSmall) {
    EXPECT_LE(sizeof(TableEntry), 32u);
}

TEST(TranspositionTable, FreshTableMissesAndIndexesByLowBits) {
    TranspositionTable table(16);
    EXPECT_EQ(table.size(), 16u);
    EXPECT_EQ(table.indexOf(KEY), 5u);
    // -1 has every bit set, so its low four bits give the last slot, 15.
    EXPECT_EQ(table.indexOf(-1), 15u);
    // Nothing stored yet: no cutoff, no move (moveFrom -1) and the window comes back unchanged.
    ProbeResult r = table.probe(KEY, 1, 5, -100, 100);
    EXPECT_FALSE(r.cutoff);
    EXPECT_EQ(r.moveFrom, -1);
    EXPECT_EQ(r.alpha, -100);
    EXPECT_EQ(r.beta, 100);
}

// One row per probe rule; bound holds the numeric Bound value as the row names read it: 0 none, 1
// lower, 2 upper, 3 exact.
struct ProbeCase {
    const char* name;
    int storedDepth, bound, value;
    int depth, ply, alpha, beta;
    bool cutoff;
    int resultValue, alphaAfter, betaAfter;
    bool exactDepth;
};

TEST(TranspositionTable, ProbeRules) {
    // A cutoff needs a stored depth at least the probe depth and a ply of 2 or more. A lower bound
    // raises alpha to its value and cuts once it reaches beta (150 >= 100). An upper bound lowers
    // beta and cuts at alpha (-100 <= -100). exactDepth holds only when the depths match, and the
    // stored move comes back even without a cutoff.
    const ProbeCase cases[] = {
        {"exact cuts", 4, 3, 50, 4, 2, -100, 100, true, 50, -100, 100, true},
        {"exact deeper cuts", 6, 3, 50, 4, 3, -100, 100, true, 50, -100, 100, false},
        {"too shallow: move only", 3, 3, 50, 4, 2, -100, 100, false, 0, -100, 100, false},
        {"root never cuts", 6, 3, 50, 4, 0, -100, 100, false, 0, -100, 100, false},
        {"root child never cuts", 4, 3, 50, 4, 1, -100, 100, false, 0, -100, 100, true},
        {"lower bound raises alpha", 4, 1, 50, 4, 2, -100, 100, false, 0, 50, 100, true},
        {"lower bound at beta cuts", 4, 1, 150, 4, 2, -100, 100, true, 150, 150, 100, true},
        {"lower bound below alpha", 4, 1, -150, 4, 2, -100, 100, false, 0, -100, 100, true},
        {"upper bound lowers beta", 4, 2, 50, 4, 2, -100, 100, false, 0, -100, 50, true},
        {"upper bound at alpha cuts", 4, 2, -100, 4, 2, -100, 100, true, -100, -100, -100, true},
        {"fresh type leaves window", 4, 0, 50, 4, 2, -100, 100, false, 0, -100, 100, true},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TranspositionTable table(8);
        // A fresh table per row keeps rows apart; every row expects the move 12 to 28 with no
        // promotion back.
        table.store(KEY, c.storedDepth, c.value, static_cast<Bound>(c.bound), 12, 28, 0);
        ProbeResult r = table.probe(KEY, c.depth, c.ply, c.alpha, c.beta);
        EXPECT_EQ(r.cutoff, c.cutoff);
        // Rows without a cutoff carry 0 as resultValue, which is not compared.
        if (c.cutoff) {
            EXPECT_EQ(r.value, c.resultValue);
        }
        EXPECT_EQ(r.alpha, c.alphaAfter);
        EXPECT_EQ(r.beta, c.betaAfter);
        EXPECT_EQ(r.moveFrom, 12);
        EXPECT_EQ(r.moveTo, 28);
        EXPECT_EQ(r.exactDepth, c.exactDepth);
    }
}

// A mate found 3 plies below the root, in a node 1 ply below it, is a mate 2 plies from that
// node; reached again 5 plies below the root, it lies 7 plies from there.
TEST(TranspositionTable, MateScoresCountThePliesFromTheStoredPosition) {
    struct Case {
        int value, storedPly, stored, probedPly, probed;
    };
    // Mate scores are stored with the storing ply added and given back with the probing ply taken
    // off: 29987 at ply 1 stores 29988 and probes at ply 5 as 29983. Losses mirror this, and the
    // ordinary score 250 passes unchanged.
    for (const Case c : {Case{29987, 1, 29988, 5, 29983}, Case{-29987, 1, -29988, 5, -29983},
                         Case{29990, 0, 29990, 2, 29988}, Case{250, 3, 250, 6, 250}}) {
        SCOPED_TRACE(c.value);
        TranspositionTable table(8);
        table.store(KEY, 5, c.value, Bound::EXACT, 12, 28, 0, c.storedPly);
        EXPECT_EQ(table.snapshot(KEY).value, c.stored);
        // Depth 2 is below the stored 5 and the window is wide, so each exact entry must cut at
        // ply 5 or 2.
        const ProbeResult r = table.probe(KEY, 2, c.probedPly, -30000, 30000);
        ASSERT_TRUE(r.cutoff);
        EXPECT_EQ(r.value, c.probed);
        EXPECT_EQ(r.moveFrom, 12);
    }
}

TEST(TranspositionTable, KeepsTheStaticScoreAndCapsTheDepth) {
    TranspositionTable table(8);
    // Depth 200 comes back as MAX_DEPTH, ply 4 leaves -1234 as it is, and the last argument is the
    // static score.
    table.store(KEY, 200, -1234, Bound::LOWER, 191, 190, 37, 4, -321);
    const TableEntry e = table.snapshot(KEY);
    EXPECT_EQ(e.staticScore, -321);
    EXPECT_EQ(e.depth, TranspositionTable::MAX_DEPTH);
    EXPECT_EQ(e.value, -1234);
    EXPECT_EQ(e.moveFrom, 191);
    EXPECT_EQ(e.moveTo, 190);
    EXPECT_EQ(e.movePromotion, 37);
    EXPECT_EQ(e.boundType, Bound::LOWER);
    // The static score comes back even from a root probe, which never cuts.
    EXPECT_EQ(table.probe(KEY, 1, 0, -100, 100).staticScore, -321);
    const std::int64_t other = KEY + 8;  // same slot, stored without a static score
    // KEY + 8 shares slot 5 of 8 and replaces the entry, so the earlier static score must not
    // carry over to it.
    table.store(other, 3, 10, Bound::EXACT, 1, 2, 0);
    EXPECT_EQ(table.snapshot(other).staticScore, TableEntry::NO_STATIC_SCORE);
    EXPECT_EQ(table.probe(other, 1, 0, -100, 100).staticScore, TableEntry::NO_STATIC_SCORE);
}

TEST(TranspositionTable, ReplacementKeepsDeeperResultsOfTheSamePosition) {
    TranspositionTable table(8);
    table.store(KEY, 5, 10, Bound::EXACT, 1, 2, 0);
    table.store(KEY, 4, 20, Bound::EXACT, 3, 4, 0);  // shallower: kept out
    EXPECT_EQ(table.snapshot(KEY).value, 10);
    table.store(KEY, 5, 30, Bound::LOWER, 5, 6, 13);  // same depth replaces
    const TableEntry e = table.snapshot(KEY);
    EXPECT_EQ(e.value, 30);
    EXPECT_EQ(e.boundType, Bound::LOWER);
    EXPECT_EQ(e.movePromotion, 13);
    const std::int64_t other = KEY + 8;  // same slot, other position
    // A different key takes the slot even at depth 1 over depth 5, after which KEY misses.
    table.store(other, 1, 40, Bound::UPPER, 7, 8, 0);
    const TableEntry replaced = table.snapshot(other);
    EXPECT_EQ(replaced.key, other);
    EXPECT_EQ(replaced.depth, 1);
    EXPECT_EQ(table.probe(KEY, 1, 3, -100, 100).moveFrom, -1);
    // After clear the slot has key 0, no bound and depth 0.
    table.clear();
    const TableEntry cleared = table.snapshot(other);
    EXPECT_EQ(cleared.key, 0);
    EXPECT_EQ(cleared.boundType, Bound::NONE);
    EXPECT_EQ(cleared.depth, 0);
}

TEST(TranspositionTable, SizeTheMachineCannotProvideIsAConfigurationError) {
    // 2^50 entries cannot be allocated; the constructor must throw FatalConfigError with the
    // memory-setting message.
    const std::size_t tooMany = std::size_t{1} << 50;
    try {
        TranspositionTable table(tooMany);
        FAIL() << "allocated an impossible table";
    } catch (const FatalConfigError& e) {
        EXPECT_STREQ(e.what(),
                     "Error in config file. Value TranspositionTableMemory(MB) not set properly.");
    }
}

// Several threads hammer the same few slots; every snapshot must be one that some thread wrote
// whole (the value is derived from the key and the depth), never a torn mix.
TEST(TranspositionTable, EntriesAreReadAndWrittenWhole) {
    // With four slots, i & 3 picks the slot while the upper 32 bits vary with seed and i, so
    // different keys keep displacing each other.
    TranspositionTable table(4);
    std::atomic<bool> torn{false};
    auto worker = [&](int seed) {
        for (int i = 0; i < 20000; ++i) {
            const std::int64_t key = (static_cast<std::int64_t>(seed * 7 + i % 13) << 32) | (i & 3);
            const int depth = i % 7;
            table.store(key, depth, static_cast<int>((key >> 32) * 3 + depth), Bound::EXACT, depth,
                        depth + 1, 0);
            TableEntry e = table.snapshot(key);
            // The snapshot may hold another thread's key, so consistency is checked against e.key;
            // key 0 is an unwritten slot and is skipped.
            if (e.key != 0 && (e.value != (e.key >> 32) * 3 + e.depth || e.moveFrom != e.depth ||
                               e.moveTo != e.depth + 1))
                torn = true;
        }
    };
    std::vector<std::thread> threads;
    // Seeds 1 to 3 give each thread its own sequence of keys.
    for (int t = 0; t < 3; ++t) threads.emplace_back(worker, t + 1);
    for (auto& t : threads) t.join();
    EXPECT_FALSE(torn.load());
}

}  // namespace
}  // namespace talvora
