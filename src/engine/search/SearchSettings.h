#pragma once

#include <cstddef>
#include <cstdint>

namespace talvora {

class ConfigFile;
class TimeControl;
struct SearchLevel;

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

    // The selective search. Each is off without its key, so that an older configuration searches
    // as it did.
    // Quiet moves ordered by how often they cut off before (history) and by the move that last
    // refuted the opponent's move (counter move).
    bool historyOrdering = false;
    // Late quiet moves reduced by a table over depth and move number, less for killers, the
    // counter move, moves with a good history and in principal-variation nodes.
    bool lateMoveReductionTable = false;
    // The root searched in a window this wide (in centipawns) around the last iteration's value,
    // widened on a fail; 0: the full window.
    int aspirationWindow = 0;
    // A zero-window node near the leaves whose static score beats beta by a margin growing with
    // depth returns at once (reverse futility, or static null move).
    bool reverseFutility = false;
    // A zero-window node one or two plies above the horizon whose static score lies far below
    // alpha is decided by the quiescence search.
    bool razoring = false;
    // At low depth in zero-window nodes, quiet moves after the first few are not searched.
    bool lateMovePruning = false;
    // At low depth in zero-window nodes, captures that lose material by exchange are not searched.
    bool exchangePruning = false;
    // A node without a table move is searched one ply shallower.
    bool internalIterativeReduction = false;
    // The null move needs a static score at or above beta, reduces more with depth and margin,
    // and the null-move reply's subtree may pass again.
    bool adaptiveNullMove = false;
    // Only the null move's reply may not pass; the nodes below it may (without it the whole
    // subtree of a null move searches without one).
    bool recursiveNullMove = false;
    // On a clock, the next iteration starts when its time, foreseen from how much the last one
    // cost more than the one before, lets the move end near its planned time (instead of only
    // before a fixed share of that time has passed, which leaves much of it unused when the
    // iterations grow slowly).
    bool predictIterationTime = false;
    // Nodes one move may search, all threads together (0: no limit); a limit that does not depend
    // on the machine's speed or load, for matches that measure playing strength.
    std::int64_t nodesPerMove = 0;
    // A position that repeats one reached earlier in the searched line scores as a draw at once:
    // either side could repeat again, so the line wins nothing (the game's rule needs three
    // occurrences, which leaves a cycle inside the search scored as if it led somewhere).
    bool pathRepetitionDraw = false;

    // Reads the move-ordering keys, echoing each.
    void readOrdering(const ConfigFile& config);
    // Reads the search switches and the starting level into the clock and level, echoing each,
    // and closes the list with an empty line.
    void readSwitches(const ConfigFile& config, TimeControl& clock, SearchLevel& level);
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
