#include "game/CommandProcessor.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <csignal>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "chess/model/Board.h"
#include "chess/model/GameFiles.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "chess/model/Pgn.h"
#include "chess/model/TreeCount.h"
#include "engine/book/BookBuilder.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"
#include "game/Thinking.h"
#include "main/ConfigFile.h"
#include "main/Files.h"
#include "main/Main.h"
#include "main/Text.h"

namespace talvora {

namespace {

class CommandError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

int number(const std::string& text) {
    int value = 0;
    if (ConfigFile::parseInt(text, value)) return value;
    // Digits that do not fit are a number all the same: say what is wrong with it.
    const bool negative = text.starts_with('-');
    if (allDigits(std::string_view(text).substr(negative ? 1 : 0)))
        throw CommandError(
            negative ? "Number too small for its field: " + quotedText(text) + " (at least " +
                           std::to_string(std::numeric_limits<int>::min()) + ")"
                     : "Number too large for its field: " + quotedText(text) + " (at most " +
                           std::to_string(std::numeric_limits<int>::max()) + ")");
    throw CommandError("Not a whole number: " + quotedText(text));
}

int checkedInt(std::int64_t value, const std::string& what) {
    if (value > std::numeric_limits<int>::max()) throw CommandError(what + " is too large");
    if (value < std::numeric_limits<int>::min()) throw CommandError(what + " is too small");
    return static_cast<int>(value);
}

// Coordinate text as hosts send moves: e2e4, e7e8q, in either letter case.
bool looksLikeMove(std::string_view word) {
    auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    auto file = [&](char c) { return lower(c) >= 'a' && lower(c) <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    if (word.size() != 4 && word.size() != 5) return false;
    if (!file(word[0]) || !rank(word[1]) || !file(word[2]) || !rank(word[3])) return false;
    return word.size() == 4 ||
           std::string_view("qrbnk").find(lower(word[4])) != std::string_view::npos;
}

// The console's commands, one line each, as "help" lists them.
constexpr std::array<std::array<const char*, 2>, 40> HELP = {{
    {"e2e4 [silent]", "plays a move; the computer answers unless in force mode"},
    {"go [silent]", "the computer plays the side to move; force mode ends"},
    {"force", "moves are only recorded, the computer does not answer"},
    {"new, newgame", "the initial position; the computer's clock starts again"},
    {"undo, takeback", "takes back one move"},
    {"remove", "takes back two moves"},
    {"print", "shows the board"},
    {"eval", "the static score of the position"},
    {"hint [full]", "the best moves (full: with scores and lines)"},
    {"level MOVES MIN[:SEC] INC", "moves per period, its time, seconds added per move"},
    {"st SECONDS", "a fixed time for every move"},
    {"depth N, sd N", "the depth limit of a search"},
    {"levelmode depth|time|time&depth", "what limits a search"},
    {"time CENTISECONDS", "the computer's remaining time"},
    {"post, nopost", "shows / hides the thinking: depth, score, time, nodes, line"},
    {"usebook on|off", "the opening book"},
    {"quiescencesearch on|off", "the quiescence search"},
    {"clearboard", "an empty board, White to move, no castling"},
    {"setfield e1K", "puts the piece K on the square e1"},
    {"setplayer w|b", "the side to move"},
    {"white, black", "that side to move, the computer plays the other"},
    {"setcastlingflags N", "castling: 1 White short, 2 White long, 4 Black short, 8 Black long"},
    {"setenpassant N", "the en-passant file, 0 to 7 for a to h, -1 none"},
    {"setboard FEN", "the position of a FEN record"},
    {"savegame NAME, loadgame NAME", "writes / replays the game file NAME.pgn"},
    {"exportpgn FILE, importpgn FILE", "writes / reads the game as standard PGN"},
    {"loadboard [FILE] N", "position N of FILE (Talvora.bench when not given)"},
    {"perftest N, treetest N", "counts the move tree to depth N, with the time"},
    {"generatortest N", "generates the moves N times, with the time"},
    {"epdtest NAME", "runs the test suite NAME.epd, results in the file epdtest"},
    {"tableinfo", "how much of the transposition table is used"},
    {"debugpath N", "the engine's line of N moves"},
    {"createopenbook FILE", "builds the opening book from the games of FILE"},
    {"createfullbook FILE", "the same from every game, whatever its end"},
    {"bookproduct FILE", "keeps the book lines that begin a line of FILE"},
    {"draw", "the computer accepts (offer draw) when a pawn ahead"},
    {"ping N", "answers pong N"},
    {"xboard, protover N", "the engine protocol for hosts; its features"},
    {"help", "this list"},
    {"quit, exit", "saves the game to LastGame.pgn and ends the program"},
}};

std::int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whole-time mode for the duration of a suite run: every position gets the whole period of the
// clock, and the clock is as it was before once the run ends, also when it fails halfway.
class SuiteClock final {
  public:
    explicit SuiteClock(SearchAlgorithm& search) : search_(search), saved_(search.getClock()) {}
    ~SuiteClock() { search_.clockSettings() = saved_; }
    SuiteClock(const SuiteClock&) = delete;
    SuiteClock& operator=(const SuiteClock&) = delete;

    // The clock for the next position: the period untouched by the positions before.
    void startPosition() {
        TimeControl& clock = search_.clockSettings();
        clock = saved_;
        clock.resetClock();
        clock.wholeTimeMode = true;
    }

  private:
    SearchAlgorithm& search_;
    const TimeControl saved_;
};

}  // namespace

CommandProcessor::CommandProcessor(GameLogic& logic)
    : gameLogic(logic),
      board(logic.mainBoard(0)),
      generator(logic.mainGenerator(0)),
      evaluator(logic.evaluator(0)),
      search(logic.search()) {
    // XBoard hosts send SIGINT to interrupt thinking; this engine does not react to it, and a
    // person at the console ends the program with "quit".
    if (Main::mode() != InterfaceMode::GRAPHIC) std::signal(SIGINT, SIG_IGN);
}

CommandProcessor::~CommandProcessor() {
    if (thinkingOutput) search.setIterationListener(nullptr);
}

void CommandProcessor::setThinkingOutput(bool on) {
    if (on == thinkingOutput) return;
    thinkingOutput = on;
    if (!on) {
        search.setIterationListener(nullptr);
        return;
    }
    // Called on the thread that runs think(), between iterations.
    search.setIterationListener([this](const IterationReport& report) {
        Main::writeLine(thinkingLine(report, evaluator.getPawnScore()));
    });
}

void CommandProcessor::hostHint() {
    requireKings();
    const std::optional<std::string> best = search.hintText(std::nullopt, false);
    // The best moves come as a list ("e2e4, d2d4"); a host takes the first. Without a legal
    // move there is nothing to suggest and, as hosts expect, no answer.
    if (!best || best->empty()) return;
    Main::writeLine("Hint: " + best->substr(0, best->find(',')));
}

void CommandProcessor::showHelp() {
    constexpr std::size_t COLUMN = 33;
    for (const auto& [command, meaning] : HELP) {
        std::string line = command;
        line.append(line.size() < COLUMN ? COLUMN - line.size() : 1, ' ');
        Main::writeLine(line + meaning);
    }
}

void CommandProcessor::printBoard() {
    board.print();
    Main::showMessage("", false);
}

void CommandProcessor::requireKings() const {
    board.requireKing(WHITE);
    board.requireKing(BLACK);
}

void CommandProcessor::saveCurrentGame(const std::string& fileName) {
    saveGame(board, fileName, computerSide == WHITE, computerSide == BLACK, nullptr);
}

void CommandProcessor::exportPgn(const std::string& fileName) {
    Main::log("exportpgn " + fileName, false, false);
    Main::log("", false, false);
    PgnHeader header;
    header.white = computerSide == WHITE ? Main::title() : HUMAN_PLAYER;
    header.black = computerSide == BLACK ? Main::title() : HUMAN_PLAYER;
    writePgnFile(board, generator, header, fileName);
}

bool CommandProcessor::process(const std::vector<std::string>& words) {
    if (words.empty()) throw CommandError("Empty command line");
    bool keepRunning = true;
    if (!dispatch(words, keepRunning)) userMove(words);
    return keepRunning;
}

bool CommandProcessor::dispatch(const std::vector<std::string>& words, bool& keepRunning) {
    const std::string& command = words[0];
    const std::size_t count = words.size();
    auto is = [&](const char* word, std::size_t needed) {
        return command == word && count >= needed;
    };

    if (is("exit", 1) || is("quit", 1)) {
        saveCurrentGame(LAST_GAME_FILE);
        keepRunning = false;
        return true;
    }
    if (is("clearboard", 1)) {
        board.clearBoard(true);
        board.setSideToMove(WHITE);
        board.setCastlingRights(0);
        board.setEnPassantFile(-1);
        printBoard();
        return true;
    }
    if (is("setplayer", 2)) {
        const char side = words[1].empty() ? '\0' : words[1][0];
        if (side == 'w') {
            board.setSideToMove(WHITE);
            return true;
        }
        if (side == 'b') {
            board.setSideToMove(BLACK);
            return true;
        }
    }
    if (is("setcastlingflags", 2)) {
        const int rights = number(words[1]);
        if (rights < 0 || rights > 15)
            throw CommandError("Castling flags are a number from 0 to 15");
        board.setCastlingRights(rights);
        return true;
    }
    if (is("setenpassant", 2)) {
        const int file = number(words[1]);
        if (file < -1 || file > 7)
            throw CommandError("The en-passant file is a number from -1 to 7");
        board.setEnPassantFile(file);
        return true;
    }
    if (is("setfield", 2)) {
        const std::string& field = words[1];
        if (field.size() < 3) throw CommandError("setfield needs file, rank and piece, as in e1K");
        bool placed = true;
        try {
            board.setField(field[0] - 'a', field[1] - '1', field[2], true);
        } catch (const PositionError&) {
            placed = false;  // a square off the board: no command
        }
        if (placed) {
            printBoard();
            return true;
        }
    }
    if (is("setboard", 2)) {
        std::string fen;
        for (std::size_t i = 1; i < count; ++i) fen += words[i] + " ";
        board.setBoardFromFen(fen);
        printBoard();
        return true;
    }
    if (is("savegame", 2)) {
        saveCurrentGame(words[1] + ".pgn");
        return true;
    }
    if (is("loadgame", 2)) {
        loadGame(board, generator, words[1] + ".pgn");
        printBoard();
        return true;
    }
    if (is("exportpgn", 2)) {
        exportPgn(words[1]);
        return true;
    }
    if (is("importpgn", 2)) {
        Main::log("importpgn " + words[1], false, false);
        Main::log("", false, false);
        readPgnFile(board, generator, words[1]);
        printBoard();
        return true;
    }
    if (is("loadboard", 2)) {
        if (count == 2)
            loadBoard(board, BENCH_FILE, number(words[1]));
        else
            loadBoard(board, words[1], number(words[2]));
        printBoard();
        return true;
    }
    if (is("createopenbook", 2) || is("createfullbook", 2)) {
        BookBuilder::build(search.getOpeningBook(), words[1], command == "createfullbook");
        return true;
    }
    if (is("bookproduct", 2)) {
        BookBuilder::product(words[1]);
        return true;
    }
    if (is("debugpath", 2)) {
        const int plies = number(words[1]);
        requireKings();
        Main::writeLine("debug path: " + search.principalLine(std::nullopt, plies));
        return true;
    }
    if (is("tableinfo", 1)) {
        Main::writeLine(
            "transposition table used space: " + std::to_string(search.countUsedEntries()) +
            " of " + std::to_string(search.getTableSize()));
        return true;
    }
    if (is("generatortest", 2)) {
        const int loops = number(words[1]);
        printBoard();
        const std::int64_t start = nowMilliseconds();
        generatorLoop(loops);
        Main::showMessage(std::to_string(nowMilliseconds() - start) + "ms", true);
        return true;
    }
    if (is("treetest", 2) || is("perftest", 2)) {
        const int depth = number(words[1]);
        printBoard();
        const std::int64_t start = nowMilliseconds();
        perft(depth);
        Main::showMessage("nodes " + std::to_string(perftNodes) + " time " +
                              std::to_string(nowMilliseconds() - start) + "ms",
                          true);
        return true;
    }
    if (is("epdtest", 2)) {
        epdTest(words[1] + ".epd");
        return true;
    }
    if (is("protover", 1)) {
        Main::writeLine("feature myname=\"" + Main::title() + "\"");
        Main::writeLine("feature setboard=1");
        Main::writeLine("feature time=1");
        Main::writeLine("feature analyze=0");
        // "ping" is answered once everything before it is done, and interrupt signals are
        // ignored. Hosts that use the obsolete "white" and "black" send them in pairs around
        // "time" and "otim", setting the other side on move and back; each change of the side to
        // move is a position edit here (it drops an en-passant right and the repetition record),
        // so hosts are asked to leave them out.
        Main::writeLine("feature ping=1");
        Main::writeLine("feature sigint=0");
        Main::writeLine("feature colors=0");
        Main::writeLine("feature done=1");
        return true;
    }
    if (is("xboard", 1)) {
        Main::interfaceMode = static_cast<int>(InterfaceMode::XBOARD);
        Main::setOutput(std::make_shared<StandardOutput>(false));
        return true;
    }
    if (is("newgame", 1) || is("new", 1)) {
        board.newGame(true);
        search.resetClock();
        if (Main::mode() == InterfaceMode::XBOARD) {
            // A host's new game: the engine plays Black and answers moves again, and a depth
            // limit the host gave with "sd" for the last game is gone.
            forceMode = false;
            computerSide = BLACK;
            if (levelBeforeHostDepth) {
                search.setLevelMode(levelModeOf(levelBeforeHostDepth->levelMode));
                search.setDepthLimit(levelBeforeHostDepth->depthLimit);
                levelBeforeHostDepth.reset();
            }
        }
        printBoard();
        return true;
    }
    if (is("takeback", 1) || is("undo", 1)) {
        if (board.historySize() < 1) throw CommandError("There is no move to take back");
        Main::log("takeback", false, false);
        Main::log("", false, false);
        board.unmakeMove();
        printBoard();
        return true;
    }
    if (is("remove", 1)) {
        if (board.historySize() < 2) throw CommandError("There are no two moves to take back");
        Main::log("remove", false, false);
        Main::log("", false, false);
        board.unmakeMove();
        board.unmakeMove();
        printBoard();
        return true;
    }
    if (is("hint", 1) && Main::mode() == InterfaceMode::XBOARD) {
        hostHint();
        return true;
    }
    if (is("hint", 1)) {
        requireKings();
        const std::optional<std::string> hint = search.hintText(std::nullopt, count > 1);
        Main::printInline("Hint: " + hint.value_or(""));
        return true;
    }
    if (is("print", 1)) {
        printBoard();
        return true;
    }
    if (is("eval", 1)) {
        requireKings();
        const int score = evaluator.evaluateFull();
        const float value =
            static_cast<float>(score) / static_cast<float>(evaluator.getPawnScore());
        Main::showMessage("Score = " + SearchAlgorithm::floatText(value), true);
        Main::showMessage("", false);
        return true;
    }
    if (is("draw", 1)) {
        requireKings();
        if (search.isAheadByPawn()) Main::writeLine("offer draw");
        return true;
    }
    if (is("quiescencesearch", 2) || is("usebook", 2)) {
        const bool quiescence = command == "quiescencesearch";
        if (words[1] == "on" || words[1] == "off") {
            const bool on = words[1] == "on";
            if (quiescence)
                search.setQuiescence(on);
            else
                search.setOpeningBook(on);
            return true;
        }
    }
    if (is("depth", 2) || is("sd", 2)) {
        const int depth = number(words[1]);
        if (command == "sd" && Main::mode() == InterfaceMode::XBOARD && !levelBeforeHostDepth)
            levelBeforeHostDepth =
                DepthLevel{levelModeNumber(search.getLevelMode()), search.getDepthLimit()};
        search.setDepthLimit(depth);
        if (search.getLevelMode() == LevelMode::TIME)
            search.setLevelMode(LevelMode::TIME_AND_DEPTH);
        return true;
    }
    if (is("level", 4) || is("st", 4)) {
        const int moves = number(words[1]);
        const std::vector<std::string> base = [&] {
            std::vector<std::string> parts;
            std::size_t pos = 0;
            while (true) {
                const std::size_t colon = words[2].find(':', pos);
                parts.push_back(words[2].substr(
                    pos, colon == std::string::npos ? std::string::npos : colon - pos));
                if (colon == std::string::npos) break;
                pos = colon + 1;
            }
            return parts;
        }();
        const std::int64_t minutes = number(base[0]);
        const std::int64_t seconds = base.size() > 1 ? number(base[1]) : 0;
        const std::int64_t incrementSeconds = number(words[3]);
        search.setTimeControl(moves, checkedInt((60 * minutes + seconds) * 1000, "The period time"),
                              checkedInt(incrementSeconds * 1000, "The increment"));
        if (search.getLevelMode() == LevelMode::DEPTH)
            search.setLevelMode(LevelMode::TIME_AND_DEPTH);
        return true;
    }
    if (is("st", 2)) {
        const int seconds = number(words[1]);
        if (seconds < 1) throw CommandError("The time per move is at least one second");
        search.setMoveTime(
            checkedInt(static_cast<std::int64_t>(seconds) * 1000, "The time per move"));
        if (search.getLevelMode() == LevelMode::DEPTH)
            search.setLevelMode(LevelMode::TIME_AND_DEPTH);
        return true;
    }
    if (is("time", 2)) {
        search.setRemainingTime(
            checkedInt(static_cast<std::int64_t>(number(words[1])) * 10, "The time"));
        return true;
    }
    if (is("levelmode", 2)) {
        const std::string& mode = words[1];
        std::optional<LevelMode> levelMode;
        if (mode == "depth") levelMode = LevelMode::DEPTH;
        if (mode == "time") levelMode = LevelMode::TIME;
        if (mode == "time&depth") levelMode = LevelMode::TIME_AND_DEPTH;
        if (levelMode) {
            search.setLevelMode(*levelMode);
            return true;
        }
    }
    if (is("force", 1)) {
        forceMode = true;
        return true;
    }
    if (is("go", 1)) {
        forceMode = false;
        engineMove(count > 1 && words[1] == "silent");
        return true;
    }
    if (is("post", 1) || is("nopost", 1)) {
        setThinkingOutput(command == "post");
        return true;
    }
    if (is("white", 1) || is("black", 1)) {
        // The side on move; the computer plays the other side until it is asked to move.
        const int side = command == "white" ? WHITE : BLACK;
        if (board.getSideToMove() != side) board.setSideToMove(side);
        computerSide = 1 - side;
        return true;
    }
    if (is("help", 1)) {
        showHelp();
        return true;
    }
    if (is("ping", 2)) {
        Main::writeLine("pong " + std::to_string(number(words[1])));
        return true;
    }
    static const std::array<const char*, 11> IGNORED = {"accepted", "rejected", "random", "?",
                                                        "result",   "hard",     "easy",   "name",
                                                        "rating",   "computer", "otim"};
    for (const char* word : IGNORED)
        if (command == word) return true;
    return false;
}

void CommandProcessor::userMove(const std::vector<std::string>& words) {
    const std::optional<Move> move = generator.findMove(words[0]);
    if (!move) {
        // A host is told that its move was refused, in the protocol's words; the console
        // answers every word it cannot use alike.
        if (Main::mode() == InterfaceMode::XBOARD && looksLikeMove(words[0]))
            Main::writeLine(ILLEGAL_MOVE + words[0]);
        else
            Main::writeLine(UNKNOWN_COMMAND);
        return;
    }
    if (!forceMode && gameLogic.refuseInFinishedGame(words[0], true)) return;
    const bool silent = words.size() > 1 && words[1] == "silent";
    Main::log(words[0], false, false);
    Main::log("", false, false);
    board.makeMove(*move);
    if (!silent) printBoard();
    if (gameLogic.checkGameEnd(false, true)) return;
    gameLogic.clearDrawFlags();
    if (forceMode) return;
    engineMove(silent);
}

void CommandProcessor::engineMove(bool silent) {
    if (gameLogic.refuseInFinishedGame("go", false)) return;
    requireKings();
    computerSide = board.getSideToMove();
    const std::optional<Move> move = search.think();
    if (!move) {
        Main::log("resign", true, false);
        gameLogic.resign();
        return;
    }
    Main::log("move " + move->toString(), true, false);
    Main::log("", true, false);
    board.makeMove(*move);
    if (!silent) printBoard();
    gameLogic.checkGameEnd(true, true);
}

void CommandProcessor::perft(int depth) {
    perftNodes += gameLogic.treeCounter().countTree(depth);
}

void CommandProcessor::generatorLoop(int count) {
    gameLogic.treeCounter().generatorLoop(count);
}

void CommandProcessor::epdTest(const std::string& fileName) {
    std::istringstream suite(readFileText(fileName, FileKind::TEST_SUITE));
    // Written whole when the run ends: a run that fails keeps the results of the one before.
    AtomicFile results(EPD_RESULT_FILE, FileKind::RESULT_FILE);

    int points = 0;
    int position = 0;
    {
        SuiteClock suiteClock(search);
        const std::int64_t start = nowMilliseconds();
        std::string line;
        while (std::getline(suite, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            ++position;
            try {
                const std::string used = line.substr(0, line.find(';'));
                const std::vector<std::string> words = splitAtSpaces(used);
                if (words.size() < 4) continue;
                std::string expected = words.back();
                if (!expected.empty() && expected.back() == '+') expected.pop_back();
                if (expected.size() >= 2 && expected[expected.size() - 2] == '=')
                    expected.erase(expected.size() - 2);
                board.setBoardFromFen(words[0] + " " + words[1] + " " + words[2] + " " + words[3] +
                                      " ");
                const std::optional<std::string> expectedMove =
                    GameLogic::sanToCoordinate(board, generator, expected, false);
                search.clearTranspositionTable();
                suiteClock.startPosition();
                const std::vector<Move> best = search.thinkAll();

                const std::string numbered = std::to_string(position) + ". " + used;
                results.write(numbered + '\n');
                Main::showMessage(numbered, false);
                if (best.empty()) continue;
                bool found = false;
                for (const Move& move : best)
                    if (expectedMove && move.toString() == *expectedMove) found = true;
                if (found)
                    points += best.size() == 1 ? 2 : 1;
                else
                    Main::log("Failed: " + used + " my move: " + best.front().toString(), true,
                              false);
            } catch (const FileError&) {
                throw;
            } catch (const std::exception&) {
                // A line that does not describe a test position is skipped.
            }
        }
        Main::writeLine("Time (s) = " + std::to_string((nowMilliseconds() - start) / 1000));
    }
    try {
        results.commit();
    } catch (const FileError& failure) {
        Main::reportException(failure);
    }
    Main::log("Passed " + SearchAlgorithm::floatText(static_cast<float>(points) / 2.0f) + "/" +
                  std::to_string(position),
              true, false);
}

}  // namespace talvora
