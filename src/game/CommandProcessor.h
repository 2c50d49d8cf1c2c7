#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search/SearchLimits.h"

namespace talvora {

class Board;
class Evaluator;
class GameLogic;
class MoveGenerator;
class SearchAlgorithm;

class CommandProcessor;

// One console command: the words that name it, its arguments and what it does as "help" lists
// them, the fewest words a line needs for it (the command word included), and its handler.
struct ConsoleCommand {
    // What a handler made of its line.
    enum class Outcome {
        DONE,      // the command ran (or failed with a report)
        QUIT,      // the program ends
        NOT_MINE,  // the arguments fit no form of the command: the line is unrecognised
    };
    using Words = std::vector<std::string>;
    using Handler = Outcome (*)(CommandProcessor& processor, const Words& words);

    std::vector<std::string_view> names;
    std::string_view arguments;  // as "help" shows them after each name; empty for none
    std::string_view meaning;
    std::size_t words = 1;
    Handler run = nullptr;
};

// The console command interpreter shared by the text console and the XBoard engine protocol: one
// line of words at a time, play commands, position editing, game files, book building and engine
// tests. A word that is no command is tried as a move in coordinate notation.
class CommandProcessor final {
  public:
    // Every command, in the order "help" lists them; dispatch finds a line's command here.
    static const std::vector<ConsoleCommand>& commands();
    // The help line that describes moves, before the commands.
    static constexpr std::string_view MOVE_USAGE = "e2e4 [silent]";
    static constexpr std::string_view MOVE_MEANING =
        "plays a move; the computer answers unless in force mode";

    explicit CommandProcessor(GameLogic& logic);
    ~CommandProcessor();
    CommandProcessor(const CommandProcessor&) = delete;
    CommandProcessor& operator=(const CommandProcessor&) = delete;

    // Runs one command line (at least one word); false only for "exit" and "quit".
    bool process(const std::vector<std::string>& words);

    // Board listing followed by an empty line (text mode only).
    void printBoard();

    // Tree count of the game board to `depth`, added to perftNodes (which "perftest" empties
    // before every count).
    void perft(int depth);
    // Generates the moves of the game board `count` times.
    void generatorLoop(int count);
    // Runs the EPD suite file and writes the result file "epdtest".
    void epdTest(const std::string& fileName);

    int computerSide = 1;
    std::int64_t perftNodes = 0;
    bool forceMode = false;
    // "post": a thinking line after every completed iteration of the engine's search.
    bool thinkingOutput = false;

    static constexpr const char* UNKNOWN_COMMAND = "Unknown command";
    static constexpr const char* ILLEGAL_MOVE = "Illegal move: ";
    static constexpr const char* LAST_GAME_FILE = "LastGame.pgn";
    static constexpr const char* BENCH_FILE = "Talvora.bench";
    static constexpr const char* EPD_RESULT_FILE = "epdtest";
    static constexpr const char* HUMAN_PLAYER = "Human";

  private:
    // The outcome of the line's command; NOT_MINE when the words fit no command.
    ConsoleCommand::Outcome dispatch(const std::vector<std::string>& words);
    void userMove(const std::vector<std::string>& words);
    void engineMove(bool silent);
    void saveCurrentGame(const std::string& fileName);
    // The game as standard PGN, the program named for the side it played.
    void exportPgn(const std::string& fileName);
    // Engine work, the tree count and move generation need a position of a game of chess (one
    // king a side, no pawn on the first or last rank, and so on); throws PositionError otherwise.
    void requirePlayablePosition() const;
    void setThinkingOutput(bool on);
    // The engine's best move for the side to move, answered the way an engine host expects it.
    void hostHint();
    void showHelp();
    // The level commands' time control: moves per period, minutes[:seconds], increment seconds.
    void setLevel(const std::string& moves, const std::string& base, const std::string& increment);
    void setDepthLimit(const std::vector<std::string>& words);
    void setupFromFen(const std::vector<std::string>& words);
    void timedTreeCount(const std::string& depthText);
    void timedGeneratorLoop(const std::string& countText);
    // Judges every move of the game with `seconds` of search a position, one line a move and a
    // summary a side, and keeps the scores and marks in the game's notes for exportpgn.
    void reviewGame(int seconds);
    // The best `lines` moves of the position after `seconds` of analysis, each with its score,
    // the depth and its line in standard notation.
    void showBestLines(int lines, int seconds);

    GameLogic& gameLogic;
    Board& board;
    MoveGenerator& generator;
    Evaluator& evaluator;
    SearchAlgorithm& search;
    // The level as it was before the host's first "sd" of a game; "new" puts it back.
    std::optional<SearchLevel> levelBeforeHostDepth;
};

}  // namespace talvora
