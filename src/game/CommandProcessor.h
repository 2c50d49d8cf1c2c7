#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvora {

class Board;
class Evaluator;
class GameLogic;
class MoveGenerator;
class SearchAlgorithm;

// The console command interpreter shared by the text console and the XBoard engine protocol: one
// line of words at a time, play commands, position editing, game files, book building and engine
// tests. A word that is no command is tried as a move in coordinate notation.
class CommandProcessor final {
  public:
    explicit CommandProcessor(GameLogic& logic);
    ~CommandProcessor();
    CommandProcessor(const CommandProcessor&) = delete;
    CommandProcessor& operator=(const CommandProcessor&) = delete;

    // Runs one command line (at least one word); false only for "exit" and "quit".
    bool process(const std::vector<std::string>& words);

    // Board listing followed by an empty line (text mode only).
    void printBoard();

    // Tree count of the game board to `depth`, added to perftNodes.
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
    // The command of the line, or false when the words fit no command.
    bool dispatch(const std::vector<std::string>& words, bool& keepRunning);
    void userMove(const std::vector<std::string>& words);
    void engineMove(bool silent);
    void saveCurrentGame(const std::string& fileName);
    // The game as standard PGN, the program named for the side it played.
    void exportPgn(const std::string& fileName);
    // Engine work needs both kings on the board.
    void requireKings() const;
    void setThinkingOutput(bool on);
    // The engine's best move for the side to move, answered the way an engine host expects it.
    void hostHint();
    void showHelp();

    GameLogic& gameLogic;
    Board& board;
    MoveGenerator& generator;
    Evaluator& evaluator;
    SearchAlgorithm& search;
    // The level as it was before the host's first "sd" of a game; "new" puts it back.
    struct DepthLevel {
        int levelMode;
        int depthLimit;
    };
    std::optional<DepthLevel> levelBeforeHostDepth;
};

}  // namespace talvora
