#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace talvora {
class Board;
class Evaluator;
class GameLogic;
class MoveGenerator;
class SearchAlgorithm;
}  // namespace talvora

// Shared set-up of the fuzz harnesses. Every harness works in a private temporary directory (so
// that file commands never touch the source tree), with standard output silenced and logging
// made free: "Talvora.log" is a directory there, so every log line is silently dropped, which is
// what the program does with a log it cannot write.
namespace talvora::fuzz {

// Once per process: temporary working directory, silenced stdout, text interface mode. Set
// TALVORA_FUZZ_VERBOSE=1 to keep the program's output on stdout.
void prepareProcess();

// The working directory chosen by prepareProcess.
const std::string& workDir();

// The shipped configuration with the fuzzing settings appended (one thread, a 1 MB table, depth
// one, no random terms) and the given board structure.
std::string configText(const std::string& structure);

// One board representation under test: its game board, generator, evaluator and search.
struct Engine {
    const char* structure;
    Board* board;
    MoveGenerator* generator;
    Evaluator* evaluator;
    SearchAlgorithm* search;
    GameLogic* logic;  // the whole engine, when GameLogic builds this representation
};

// Every board representation, built once. Where GameLogic does not build a representation of its
// own yet, its board set comes straight from the representation's factory with a search over it.
const std::vector<Engine>& engines();

// The engines that GameLogic builds (for the command processor), one per distinct board class.
const std::vector<GameLogic*>& logicEngines();

// The engine, its game reset to the initial position and its search to depth one.
Engine& freshEngine(std::size_t index);
GameLogic& freshLogic(std::size_t index);

// Resets a search to the fuzzing settings: depth-limited to one ply, book and quiescence on,
// default clock, empty table.
void resetSearch(SearchAlgorithm& search);

// Writes bytes to a file in the working directory.
void writeFile(const std::string& name, const std::uint8_t* data, std::size_t size);
void writeFile(const std::string& name, const std::string& text);

// Removes every file of the working directory except the given ones (and the log directory).
void removeFilesExcept(const std::vector<std::string>& keep);

// A failure that leaves the reader must carry the program's own description: a message of the
// standard library ("basic_string::substr", "stoi", "vector::_M_range_check", "std::bad_alloc")
// would reach the user as an unreadable report and means the reader let malformed text reach a
// library routine. Such a failure stops the fuzzer.
void checkFailure(const std::exception& failure, const char* where);

// Stops the fuzzer with a message (a fault the harness has detected itself).
[[noreturn]] void fault(const std::string& message);

// Tree walk of the position like the console's tree test, to the given depth, checking that every
// move made and taken back restores the position exactly. Kingless positions may throw the
// board's PositionError.
void walkTree(Board& board, MoveGenerator& generator, int depth);

// Splits text into lines (a "\r" before the line feed is dropped).
std::vector<std::string> splitLines(const std::string& text);

}  // namespace talvora::fuzz
