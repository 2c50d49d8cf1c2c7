/*
 * Reads the search's configuration into SearchSettings and into the starting clock and level,
 * showing each value read as a message. Required keys are read under their plain names. Optional
 * keys carry the "<OptionalValue>" prefix and leave the current value unchanged when absent. A
 * negative optional number, or a table size below one megabyte, ends with FatalConfigError.
 */
#include "engine/search/SearchSettings.h"

#include <algorithm>
#include <string>

#include "engine/search/TimeControl.h"
#include "engine/search/TranspositionTable.h"
#include "main/ConfigFile.h"
#include "main/Main.h"
#include "main/Text.h"

namespace talvora {

namespace {

// Each value read is shown, so the startup output lists the configuration actually in use.
void echo(const std::string& text) {
    Main::showMessage(text, false);
}

int readInt(const ConfigFile& config, const std::string& key) {
    const int value = config.getInt(key);
    echo(key + " = " + std::to_string(value));
    return value;
}

bool readBoolean(const ConfigFile& config, const std::string& key) {
    const bool value = config.getBoolean(key);
    echo(key + " = " + boolText(value));
    return value;
}

// A switch that may be left out ("<OptionalValue>" before its name): without it the value stays.
void readOptionalBoolean(const ConfigFile& config, const std::string& name, bool& value) {
    // The echo shows the bare name, without the prefix.
    const std::string key = "<OptionalValue>" + name;
    if (!config.contains(key)) return;
    value = config.getBoolean(key);
    echo(name + " = " + boolText(value));
}

// A number that may be left out; it must not be negative.
void readOptionalInt(const ConfigFile& config, const std::string& name, int& value) {
    const std::string key = "<OptionalValue>" + name;
    if (!config.contains(key)) return;
    const int read = config.getInt(key);
    // A negative value is rejected rather than clamped; 0 is accepted.
    if (read < 0)
        throw FatalConfigError("Error in config file. Value " + key + " not set properly.");
    value = read;
    echo(name + " = " + std::to_string(value));
}

}  // namespace

int tableMegabytesFor(const ConfigFile& config) {
    const int megabytes = config.getInt(TABLE_MEMORY_KEY);
    // The table needs at least one entry.
    if (megabytes < 1)
        throw FatalConfigError(std::string("Error in config file. Value ") + TABLE_MEMORY_KEY +
                               " not set properly.");
    // Too large a request is capped, not rejected: 100000 becomes 65536.
    return std::min(megabytes, MAX_TABLE_MEGABYTES);
}

std::size_t tableEntriesFor(const ConfigFile& config) {
    const int megabytes = tableMegabytesFor(config);
    // The echo shows the capped megabytes, so it can differ from the file's value.
    echo(std::string(TABLE_MEMORY_KEY) + " = " + std::to_string(megabytes));
    return TranspositionTable::entriesForMegabytes(static_cast<std::size_t>(megabytes));
}

void SearchSettings::readOrdering(const ConfigFile& config) {
    // All three ordering keys are required and carry no prefix.
    killerBonus = readInt(config, "MoveOrdering.KillerMove");
    tableMoveBonus = readInt(config, "MoveOrdering.TranspositionTableMove");
    tableMoveExactBonus = readInt(config, "MoveOrdering.TranspositionTableMove.ExactDepth");
}

void SearchSettings::readSwitches(const ConfigFile& config, TimeControl& clock,
                                  SearchLevel& level) {
    // Required switches are mixed with optional ones. A missing optional key keeps the field's
    // default from SearchSettings; for example, deepReductions stays false.
    readOptionalBoolean(config, "Algorithm.QuiescenceSearch.Default", quiescence);
    nullMove = readBoolean(config, "Algorithm.NullMove");
    nullMoveVerified = readBoolean(config, "Algorithm.NullMove.Verified");
    nullMoveReduce = readInt(config, "Algorithm.NullMove.Reduce");
    lateMoveReduction = readBoolean(config, "Algorithm.LMR");
    readOptionalBoolean(config, "Algorithm.LMR.Deep", deepReductions);
    seePruning = readBoolean(config, "Algorithm.SEEQuiescencePruning");
    readOptionalBoolean(config, "Algorithm.FutilityPruning", futilityPruning);
    randomMistakesPercent = readInt(config, "Algorithm.RandomMistakesPercent");
    readOptionalBoolean(config, "Algorithm.HistoryOrdering", historyOrdering);
    readOptionalBoolean(config, "Algorithm.LMR.Table", lateMoveReductionTable);
    readOptionalInt(config, "Algorithm.AspirationWindow", aspirationWindow);
    readOptionalBoolean(config, "Algorithm.ReverseFutility", reverseFutility);
    readOptionalBoolean(config, "Algorithm.Razoring", razoring);
    readOptionalBoolean(config, "Algorithm.LateMovePruning", lateMovePruning);
    readOptionalBoolean(config, "Algorithm.ExchangePruning", exchangePruning);
    readOptionalBoolean(config, "Algorithm.InternalIterativeReduction", internalIterativeReduction);
    readOptionalBoolean(config, "Algorithm.NullMove.Adaptive", adaptiveNullMove);
    readOptionalBoolean(config, "Algorithm.NullMove.Recursive", recursiveNullMove);
    readOptionalBoolean(config, "Algorithm.PredictIterationTime", predictIterationTime);
    readOptionalBoolean(config, "Algorithm.PathRepetitionDraw", pathRepetitionDraw);

    // The book switch is read here rather than through readOptionalBoolean, so its echo shows the
    // key with its prefix.
    const std::string bookKey = "<OptionalValue>Algorithm.OpenBook.Default";
    if (config.contains(bookKey)) {
        openingBook = config.getBoolean(bookKey);
        echo(bookKey + " = " + boolText(openingBook));
    }
    const std::string modeKey = "<OptionalValue>Algorithm.Level.Mode.Default";
    if (config.contains(modeKey)) {
        const std::string& mode = config.getString(modeKey);
        // Any mode other than exactly "Time" or "Depth", a misspelling included, selects
        // TIME_AND_DEPTH; the echo prints the mode's number, not its text.
        level.levelMode = mode == "Time"    ? LevelMode::TIME
                          : mode == "Depth" ? LevelMode::DEPTH
                                            : LevelMode::TIME_AND_DEPTH;
        echo("Algorithm.Level.Mode.Default = " + std::to_string(levelModeNumber(level.levelMode)));
    }
    const std::string movesKey = "<OptionalValue>Algorithm.Level.TimeMoves.Default";
    if (config.contains(movesKey)) {
        clock.movesPerPeriod = config.getInt(movesKey);
        echo("Algorithm.Level.TimeMoves.Default = " + std::to_string(clock.movesPerPeriod));
    }
    const std::string timeKey = "<OptionalValue>Algorithm.Level.Time.Default";
    if (config.contains(timeKey)) {
        // The configured number is stored times 1000, so 60 is stored and echoed as 60000; the
        // increment below is scaled the same way.
        clock.periodTime = config.getInt(timeKey) * 1000;
        echo("Algorithm.Level.Time.Default = " + std::to_string(clock.periodTime));
    }
    const std::string incrementKey = "<OptionalValue>Algorithm.Level.TimeIncrement.Default";
    if (config.contains(incrementKey)) {
        clock.increment = config.getInt(incrementKey) * 1000;
        echo("Algorithm.Level.TimeIncrement.Default = " + std::to_string(clock.increment));
    }
    const std::string depthKey = "<OptionalValue>Algorithm.Level.Depth.Default";
    if (config.contains(depthKey)) {
        level.depthLimit = config.getInt(depthKey);
        echo("Algorithm.Level.Depth.Default = " + std::to_string(level.depthLimit));
    }
    // The read starts from 0, not from nodesPerMove. A missing key therefore resets the limit to
    // none, unlike the other optional keys keep their values.
    int nodes = 0;
    readOptionalInt(config, "Algorithm.Level.Nodes.Default", nodes);
    nodesPerMove = nodes;
    echo("");
}

}  // namespace talvora
