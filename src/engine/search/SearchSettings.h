#pragma once

#include <cstddef>

namespace talvora {

class ConfigFile;
class TimeControl;

// The switches and values of the search that the configuration sets and the levels change: move
// ordering bonuses, the pruning and reduction switches and the random mistakes of the weaker
// levels. Plain values; changed only while no search runs.
struct SearchSettings {
    int killerBonus = 0;
    int tableMoveBonus = 0;
    int tableMoveExactBonus = 0;
    bool quiescence = true;
    bool openingBook = true;
    bool nullMove = true;
    bool nullMoveVerified = true;
    int nullMoveReduce = 0;
    bool lateMoveReduction = true;
    // Late moves of deep nodes are reduced by two plies, and reduced searches reduce again. Off
    // without its key, like futility pruning: older configurations search as they did.
    bool deepReductions = false;
    // Quiet moves that give no check are not searched one or two plies above the horizon of a
    // zero-window node whose static score is far below alpha.
    bool futilityPruning = false;
    bool seePruning = true;
    int randomMistakesPercent = 0;

    // Reads the move-ordering keys, echoing each.
    void readOrdering(const ConfigFile& config);
    // Reads the search switches and the starting level into the clock, echoing each, and closes
    // the list with an empty line.
    void readSwitches(const ConfigFile& config, TimeControl& clock);
};

// The key of the table's memory, and the most memory it may take.
inline constexpr const char* TABLE_MEMORY_KEY = "TranspositionTableMemory(MB)";
inline constexpr int MAX_TABLE_MEGABYTES = 65536;
// The configured table memory in megabytes, capped at MAX_TABLE_MEGABYTES.
int tableMegabytesFor(const ConfigFile& config);
// Number of transposition-table entries for the configured memory: as many slots as fit in that
// many megabytes, a power of two. Shows the value used.
std::size_t tableEntriesFor(const ConfigFile& config);

}  // namespace talvora
