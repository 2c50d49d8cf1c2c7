/*
 * Turns command lines from the console or an XBoard host into actions on the game. process hands
 * the words to dispatch, which looks the first word up in a static table of named commands, each
 * with a minimum word count. A word that no row claims, or a row that declines its arguments,
 * falls through to userMove, which reads the word as a coordinate move. Handlers change the board,
 * the search's clock, level and thinking listener, and the processor's own state: force mode, the
 * computer's side and the level saved before a host's depth limit. A user move outside force mode
 * is answered by engineMove, and longer jobs such as tree counts, suites, reviews and multi-line
 * analysis are timed and reported through Main.
 */
#include "game/CommandProcessor.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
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
#include "chess/model/San.h"
#include "chess/model/TreeCount.h"
#include "engine/book/BookBuilder.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/Evaluation.h"
#include "game/GameLogic.h"
#include "game/GameReview.h"
#include "game/Thinking.h"
#include "main/ConfigFile.h"
#include "main/Files.h"
#include "main/Main.h"
#include "main/Text.h"

namespace talvora {

namespace {

// Raised by handlers when a command cannot be carried out in the present game state, such as an
// undo with no history; it carries only its message.
class CommandError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A command's number argument within its range (the number messages of Text.h otherwise).
int number(const std::string& text, int low, int high) {
    // The result lies within low and high, both ints, so narrowing it to int keeps its value.
    return static_cast<int>(numberArgument(text, low, high));
}

// The upper bound for arguments with no natural limit of their own.
constexpr int LARGEST = std::numeric_limits<int>::max();
// Seconds and centiseconds that still fit in milliseconds.
constexpr int LARGEST_SECONDS = LARGEST / 1000;
// For example, LARGEST_SECONDS is 2147483, and times 1000 that is 2147483000 ms, which still fits.
// LARGEST_CENTISECONDS is 214748364, and times 10 that is 2147483640 ms.
constexpr int LARGEST_CENTISECONDS = LARGEST / 10;
// Minutes of a period such that the period, seconds included, still fits in milliseconds.
constexpr int LARGEST_MINUTES = (LARGEST - 59'000) / 60'000;

// Coordinate text as hosts send moves: e2e4, e7e8q, in either letter case.
bool looksLikeMove(std::string_view word) {
    // The char goes through unsigned char first, since a byte above 127 would otherwise be
    // negative, and std::tolower does not accept that.
    auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    // Files match in either case through lower; ranks are digits only.
    auto file = [&](char c) { return lower(c) >= 'a' && lower(c) <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    // Four characters are a from-square and a to-square; a fifth must be a promotion letter.
    // "E7E8Q" passes, because the files and the letter are compared lowered. Only the shape is
    // checked: whether the move is legal is decided later by findMove.
    if (word.size() != 4 && word.size() != 5) return false;
    if (!file(word[0]) || !rank(word[1]) || !file(word[2]) || !rank(word[3])) return false;
    return word.size() == 4 ||
           std::string_view("qrbnk").find(lower(word[4])) != std::string_view::npos;
}

// A row of the command table; the handler is a lambda without captures.
ConsoleCommand row(std::initializer_list<std::string_view> names, std::string_view arguments,
                   std::string_view meaning, std::size_t words, ConsoleCommand::Handler run) {
    // words counts the command word itself, so 2 means at least one argument. dispatch checks it
    // before run is called, which lets handlers index their words without checking the size again.
    return ConsoleCommand{names, arguments, meaning, words, run};
}

// The steady clock only moves forward, so the difference of two readings is elapsed time even if
// the wall clock is set meanwhile; only such differences are used.
std::int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whole-time mode for the duration of a suite run: every position gets the whole period of the
// clock, and the clock is as it was before once the run ends, also when it fails halfway.
class SuiteClock final {
  public:
    // The clock and level are captured when the object is built, before any position of the suite
    // changes them.
    explicit SuiteClock(SearchAlgorithm& search)
        : search_(search), savedClock_(search.getClock()), savedLevel_(search.getLevel()) {}
    // Runs both when the suite block ends normally and when an exception leaves it, such as a
    // FileError rethrown from the loop, so the clock and level are put back either way.
    ~SuiteClock() {
        search_.restoreClock(savedClock_);
        search_.setLevel(savedLevel_);
    }
    // A copy would restore the saved state a second time, at its own destruction.
    SuiteClock(const SuiteClock&) = delete;
    SuiteClock& operator=(const SuiteClock&) = delete;

    // The clock for the next position: the period untouched by the positions before.
    void startPosition() {
        // The saved clock is restored first and then reset, so each position starts from the saved
        // period and not from whatever the previous position's search left.
        search_.restoreClock(savedClock_);
        search_.resetClock();
        // A copy of the level is changed; savedLevel_ stays as it was for the destructor.
        SearchLevel level = savedLevel_;
        level.wholeTimeMode = true;
        search_.setLevel(level);
    }

  private:
    SearchAlgorithm& search_;
    const TimeControl savedClock_;
    const SearchLevel savedLevel_;
};

// "12. Nf3", "12... Nc6": a move as the lines of a review begin.
std::string numberedMove(const ReviewedMove& move) {
    // For example, move number 12 by Black with SAN "Nc6" gives "12... Nc6".
    return std::to_string(move.moveNumber) + (move.side == WHITE ? ". " : "... ") + move.san;
}

// Pads with spaces up to width. Longer text comes back unchanged, so a column shifts rather than
// being cut.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

// The processor works on the board, generator and evaluator at index 0 of the game logic, and on
// its search.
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

// The listener installed by setThinkingOutput captures this, so it is taken off the search before
// the processor goes away.
CommandProcessor::~CommandProcessor() {
    if (thinkingOutput) search.setIterationListener(nullptr);
}

void CommandProcessor::setThinkingOutput(bool on) {
    // A repeated post or nopost changes nothing, and the listener is not replaced.
    if (on == thinkingOutput) return;
    thinkingOutput = on;
    if (!on) {
        search.setIterationListener(nullptr);
        return;
    }
    // Called on the thread that runs think(), between iterations.
    search.setIterationListener([this](const IterationReport& report) {
        // The pawn score is read each time a report arrives, not once when the listener is set.
        Main::writeLine(thinkingLine(report, evaluator.getPawnScore()));
    });
}

void CommandProcessor::hostHint() {
    // Fails before any search is started when the position cannot be played from.
    requirePlayablePosition();
    // false asks for the plain list, as the console's hint does without "full".
    const std::optional<std::string> best = search.hintText(std::nullopt, false);
    // The best moves come as a list ("e2e4, d2d4"); a host takes the first. Without a legal
    // move there is nothing to suggest and, as hosts expect, no answer.
    if (!best || best->empty()) return;
    // With no comma, find gives npos and substr keeps the whole text; "e2e4, d2d4" gives "Hint:
    // e2e4".
    Main::writeLine("Hint: " + best->substr(0, best->find(',')));
}

void CommandProcessor::showHelp() {
    // Meanings start at this column when the usage is short enough.
    constexpr std::size_t COLUMN = 33;
    auto show = [](std::string usage, std::string_view meaning) {
        // At least two spaces part the usage from its meaning.
        usage.append(usage.size() + 2 <= COLUMN ? COLUMN - usage.size() : 2, ' ');
        Main::writeLine(usage + std::string(meaning));
    };
    show(std::string(MOVE_USAGE), MOVE_MEANING);
    // The list follows the order of the command table, after the line for plain moves.
    for (const ConsoleCommand& command : commands()) {
        std::string usage;
        for (const std::string_view name : command.names) {
            if (!usage.empty()) usage += ", ";
            usage += name;
            // The arguments follow each alias, so the depth row reads "depth N, sd N".
            if (!command.arguments.empty()) (usage += ' ') += command.arguments;
        }
        show(usage, command.meaning);
    }
}

void CommandProcessor::printBoard() {
    board.print();
    Main::showMessage("", false);
}

void CommandProcessor::requirePlayablePosition() const {
    // The board itself raises the error when its position cannot be played from.
    board.requirePlayablePosition();
}

void CommandProcessor::saveCurrentGame(const std::string& fileName) {
    // The two flags tell the file which side the computer played, taken from computerSide.
    saveGame(board, fileName, computerSide == WHITE, computerSide == BLACK, nullptr);
}

void CommandProcessor::exportPgn(const std::string& fileName) {
    // The command goes to the log, followed by an empty log line, as other commands that touch the
    // game do.
    Main::log("exportpgn " + fileName, false, false);
    Main::log("", false, false);
    PgnHeader header;
    // The computer's side is named with the program title and the other side as the human player;
    // when computerSide is neither colour, both are the human player.
    header.white = computerSide == WHITE ? Main::title() : HUMAN_PLAYER;
    header.black = computerSide == BLACK ? Main::title() : HUMAN_PLAYER;
    writePgnFile(board, generator, header, fileName);
}

void CommandProcessor::reviewGame(int seconds) {
    requirePlayablePosition();
    // Thrown before GameReview is built, so no analysis time is spent on an empty game.
    if (board.historySize() == 0) throw CommandError("The game has no moves to review");
    AnalysisLimits limits;
    // The 64-bit literal keeps the product in 64 bits.
    limits.timeMs = 1000LL * seconds;
    GameReview review(gameLogic, limits);
    // Each move's line as soon as the position after it is evaluated: a long game takes minutes.
    const ReviewResult result = review.run([](const ReviewProgress& progress) {
        // Progress reports that carry no reviewed move print nothing.
        if (progress.move == nullptr) return;
        const ReviewedMove& move = *progress.move;
        // Columns are the numbered move padded to 16, the score padded to 7 and, for a marked
        // move, the mark padded to 3 followed by "best" and the better move.
        std::string line = padded(numberedMove(move), 16) + padded(move.after.text(), 7);
        if (move.mark != MoveMark::NONE) {
            line += padded(markText(move.mark), 3);
            if (!move.bestSan.empty()) line += "best " + move.bestSan;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        Main::writeLine(line);
    });
    // The finished result is given to annotateReview with the board only after every move line is
    // out; then comes one summary line for White and one for Black.
    annotateReview(board, result);
    for (const int side : {WHITE, BLACK})
        Main::writeLine(sideSummaryText(side, result.sides[static_cast<std::size_t>(side)]));
}

void CommandProcessor::showBestLines(int lines, int seconds) {
    requirePlayablePosition();
    MoveList legal;
    // Generated only to learn whether any move exists, so analyseLines is never run on a position
    // without moves.
    generator.generateMoves(legal, false, false, false);
    if (legal.empty()) throw CommandError("The side to move has no legal move");
    AnalysisLimits limits;
    limits.lines = lines;
    limits.timeMs = 1000LL * seconds;
    const IterationReport report = search.analyseLines(limits);
    // Lines are shown numbered from 1, all at the depth of the one report.
    for (std::size_t k = 0; k < report.lines.size(); ++k) {
        const PvLine& line = report.lines[k];
        const Evaluation score = evaluationOf(line.value, line.moves, report.depth,
                                              evaluator.getPawnScore(), board, generator);
        Main::writeLine("line " + std::to_string(k + 1) + ": " + score.text() + " (depth " +
                        std::to_string(report.depth) + ") " +
                        sanLine(board, generator, line.moves));
    }
}

bool CommandProcessor::process(const std::vector<std::string>& words) {
    // An empty line is an error rather than an unknown move, which also keeps words[0] valid for
    // dispatch and userMove.
    if (words.empty()) throw CommandError("Empty command line");
    const ConsoleCommand::Outcome outcome = dispatch(words);
    // Both unclaimed words and declined arguments end here. "usebook maybe" is declined by its
    // handler, then userMove finds that "usebook" does not look like a move and answers with the
    // unknown-command text.
    if (outcome == ConsoleCommand::Outcome::NOT_MINE) userMove(words);
    // Only QUIT gives false.
    return outcome != ConsoleCommand::Outcome::QUIT;
}

ConsoleCommand::Outcome CommandProcessor::dispatch(const std::vector<std::string>& words) {
    for (const ConsoleCommand& command : commands()) {
        // The first row whose names include the word is the only one consulted.
        if (std::find(command.names.begin(), command.names.end(), words[0]) == command.names.end())
            continue;
        // For example, "level 40 5" has 3 words where 4 are needed. It falls through to userMove
        // and never reaches the handler.
        if (words.size() < command.words) return ConsoleCommand::Outcome::NOT_MINE;
        return command.run(*this, words);
    }
    return ConsoleCommand::Outcome::NOT_MINE;
}

void CommandProcessor::setupFromFen(const std::vector<std::string>& words) {
    std::string fen;
    // Every word from the second on is followed by a space, so the FEN text ends with one; epdTest
    // builds its FEN text the same way.
    for (std::size_t i = 1; i < words.size(); ++i) fen += words[i] + " ";
    try {
        board.setBoardFromFen(fen);
    } catch (const PositionError& failure) {
        // Outside host mode the error goes on to the caller, which reports it.
        if (Main::mode() != InterfaceMode::XBOARD) throw;
        // A host is told in the protocol's words; the position stays as it was.
        Main::log(failure.what(), false, false);
        Main::writeLine("tellusererror Illegal position");
        return;
    }
    // The board is shown only after the position was taken.
    printBoard();
}

void CommandProcessor::setDepthLimit(const std::vector<std::string>& words) {
    const int depth = number(words[1], 1, GameLogic::MAX_DEPTH);
    // Only a host's first "sd" saves the level, so repeated limits keep the level from before the
    // first one. That level is put back by a host's "new"; "depth" never saves one.
    if (words[0] == "sd" && Main::mode() == InterfaceMode::XBOARD && !levelBeforeHostDepth)
        levelBeforeHostDepth = search.getLevel();
    search.limitDepth(depth);
}

void CommandProcessor::setLevel(const std::string& movesText, const std::string& base,
                                const std::string& incrementText) {
    const int moves = number(movesText, 0, LARGEST);
    std::vector<std::string> parts;
    std::size_t pos = 0;
    // The base is split at colons. "5:30" gives "5" and "30", "5" gives just "5", and only the
    // first two parts are read.
    while (true) {
        const std::size_t colon = base.find(':', pos);
        parts.push_back(
            base.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos));
        if (colon == std::string::npos) break;
        pos = colon + 1;
    }
    // LARGEST_MINUTES is 35790. With 59 seconds that is 2147459 seconds, or 2147459000 ms, which
    // fits in an int.
    const int minutes = number(parts[0], 0, LARGEST_MINUTES);
    const int seconds = parts.size() > 1 ? number(parts[1], 0, 59) : 0;
    const int incrementSeconds = number(incrementText, 0, LARGEST_SECONDS);
    // For example, "level 40 5:30 2" gives 40 moves, (300 + 30) * 1000 = 330000 ms and an
    // increment of 2000 ms.
    search.setTimeControl(
        SearchLimits::bothSides(moves, (60 * minutes + seconds) * 1000, incrementSeconds * 1000));
    // The time limit is switched on only after the new control is set.
    search.limitTime();
}

void CommandProcessor::timedTreeCount(const std::string& depthText) {
    // Nothing stops a count: its depth is bounded like a search's.
    const int depth = number(depthText, 0, GameLogic::MAX_DEPTH);
    requirePlayablePosition();
    printBoard();
    // Each count starts from nothing: the number shown is this tree's.
    perftNodes = 0;
    // Only the count is timed; the board is printed before the clock starts.
    const std::int64_t start = nowMilliseconds();
    perft(depth);
    Main::showMessage("nodes " + std::to_string(perftNodes) + " time " +
                          std::to_string(nowMilliseconds() - start) + "ms",
                      true);
}

void CommandProcessor::timedGeneratorLoop(const std::string& countText) {
    const int loops = number(countText, 0, LARGEST);
    requirePlayablePosition();
    printBoard();
    const std::int64_t start = nowMilliseconds();
    generatorLoop(loops);
    Main::showMessage(std::to_string(nowMilliseconds() - start) + "ms", true);
}

const std::vector<ConsoleCommand>& CommandProcessor::commands() {
    using Outcome = ConsoleCommand::Outcome;
    using Words = ConsoleCommand::Words;
    constexpr Outcome DONE = Outcome::DONE;
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe. The handlers capture nothing, so the table holds no per-processor state, and
    // each call is handed its processor.
    static const std::vector<ConsoleCommand> table = {
        row({"go"}, "[silent]", "the computer plays the side to move; force mode ends", 1,
            [](CommandProcessor& p, const Words& w) {
                p.forceMode = false;
                // With "silent" the board is not printed after the computer's move.
                p.engineMove(w.size() > 1 && w[1] == "silent");
                return DONE;
            }),
        row({"force"}, "", "moves are only recorded, the computer does not answer", 1,
            [](CommandProcessor& p, const Words&) {
                p.forceMode = true;
                return DONE;
            }),
        row({"new", "newgame"}, "", "the initial position; the computer's clock starts again", 1,
            [](CommandProcessor& p, const Words&) {
                p.board.newGame(true);
                p.search.resetClock();
                if (Main::mode() == InterfaceMode::XBOARD) {
                    // A host's new game: the engine plays Black and answers moves again, and a
                    // depth limit the host gave with "sd" for the last game is gone.
                    p.forceMode = false;
                    // The computer takes Black, so it answers White's first move.
                    p.computerSide = BLACK;
                    // The saved level is put back once and then dropped, so the next "sd" saves
                    // the level of that time.
                    if (p.levelBeforeHostDepth) {
                        p.search.setLevel(*p.levelBeforeHostDepth);
                        p.levelBeforeHostDepth.reset();
                    }
                }
                p.printBoard();
                return DONE;
            }),
        row({"undo", "takeback"}, "", "takes back one move", 1,
            [](CommandProcessor& p, const Words&) {
                // The history is checked before unmakeMove, which is never called with no move to
                // take back.
                if (p.board.historySize() < 1) throw CommandError("There is no move to take back");
                Main::log("takeback", false, false);
                Main::log("", false, false);
                p.board.unmakeMove();
                p.printBoard();
                return DONE;
            }),
        row({"remove"}, "", "takes back two moves", 1,
            [](CommandProcessor& p, const Words&) {
                // Both moves are checked for before either is taken back, so "remove" never takes
                // back just one.
                if (p.board.historySize() < 2)
                    throw CommandError("There are no two moves to take back");
                Main::log("remove", false, false);
                Main::log("", false, false);
                p.board.unmakeMove();
                p.board.unmakeMove();
                p.printBoard();
                return DONE;
            }),
        row({"print"}, "", "shows the board", 1,
            [](CommandProcessor& p, const Words&) {
                p.printBoard();
                return DONE;
            }),
        row({"eval"}, "", "the static score of the position", 1,
            [](CommandProcessor& p, const Words&) {
                p.requirePlayablePosition();
                const int score = p.evaluator.evaluateFull();
                // The full evaluation is shown in pawns; for example, a score of 150 with a pawn
                // score of 100 shows 1.5.
                const float value =
                    static_cast<float>(score) / static_cast<float>(p.evaluator.getPawnScore());
                Main::showMessage("Score = " + SearchAlgorithm::floatText(value), true);
                Main::showMessage("", false);
                return DONE;
            }),
        row({"hint"}, "[full]", "the best moves (full: with scores and lines)", 1,
            [](CommandProcessor& p, const Words& w) {
                // A host gets only the first best move, in its protocol's form, through hostHint.
                if (Main::mode() == InterfaceMode::XBOARD) {
                    p.hostHint();
                    return DONE;
                }
                p.requirePlayablePosition();
                const std::optional<std::string> hint =
                    p.search.hintText(std::nullopt, w.size() > 1);
                // With no hint, just "Hint: " is printed.
                Main::printInline("Hint: " + hint.value_or(""));
                return DONE;
            }),
        row({"level"}, "MOVES MIN[:SEC] INC", "moves per period, its time, seconds added per move",
            4,
            [](CommandProcessor& p, const Words& w) {
                p.setLevel(w[1], w[2], w[3]);
                return DONE;
            }),
        row({"st"}, "SECONDS", "a fixed time for every move", 2,
            [](CommandProcessor& p, const Words& w) {
                // Some hosts send "st" with the three arguments of "level".
                if (w.size() >= 4) {
                    p.setLevel(w[1], w[2], w[3]);
                    return DONE;
                }
                SearchLimits limits;
                // "st 5" gives 5000 ms. The lower bound of 1 keeps a fixed move time above zero.
                limits.moveTime = number(w[1], 1, LARGEST_SECONDS) * 1000;
                p.search.setTimeControl(limits);
                p.search.limitTime();
                return DONE;
            }),
        row({"depth", "sd"}, "N", "the depth limit of a search", 2,
            [](CommandProcessor& p, const Words& w) {
                p.setDepthLimit(w);
                return DONE;
            }),
        row({"levelmode"}, "depth|time|time&depth", "what limits a search", 2,
            [](CommandProcessor& p, const Words& w) {
                const std::string& mode = w[1];
                std::optional<LevelMode> levelMode;
                if (mode == "depth") levelMode = LevelMode::DEPTH;
                if (mode == "time") levelMode = LevelMode::TIME;
                if (mode == "time&depth") levelMode = LevelMode::TIME_AND_DEPTH;
                // Any other word leaves levelMode empty and is declined, so it is answered as an
                // unknown command.
                if (!levelMode) return Outcome::NOT_MINE;
                p.search.setLevelMode(*levelMode);
                return DONE;
            }),
        row({"time"}, "CENTISECONDS", "the computer's remaining time", 2,
            [](CommandProcessor& p, const Words& w) {
                // Centiseconds become milliseconds; "time 6000" gives 60000 ms.
                p.search.setRemainingTime(number(w[1], 0, LARGEST_CENTISECONDS) * 10);
                return DONE;
            }),
        row({"otim"}, "CENTISECONDS", "the opponent's remaining time (checked, then not used)", 2,
            [](CommandProcessor&, const Words& w) {
                // Parsed only so that a malformed number is reported; the value is dropped.
                number(w[1], 0, LARGEST_CENTISECONDS);
                return DONE;
            }),
        row({"post", "nopost"}, "", "shows / hides the thinking: depth, score, time, nodes, line",
            1,
            [](CommandProcessor& p, const Words& w) {
                // "post" turns the output on and "nopost" turns it off.
                p.setThinkingOutput(w[0] == "post");
                return DONE;
            }),
        row({"usebook"}, "on|off", "the opening book", 2,
            [](CommandProcessor& p, const Words& w) {
                // Any word other than on or off is declined.
                if (w[1] != "on" && w[1] != "off") return Outcome::NOT_MINE;
                p.search.setOpeningBook(w[1] == "on");
                return DONE;
            }),
        row({"quiescencesearch"}, "on|off", "the quiescence search", 2,
            [](CommandProcessor& p, const Words& w) {
                if (w[1] != "on" && w[1] != "off") return Outcome::NOT_MINE;
                p.search.setQuiescence(w[1] == "on");
                return DONE;
            }),
        row({"clearboard"}, "", "an empty board, White to move, no castling", 1,
            [](CommandProcessor& p, const Words&) {
                // Side, castling and en passant are set after clearing, so the empty board starts
                // in a known state.
                p.board.clearBoard(true);
                p.board.setSideToMove(WHITE);
                p.board.setCastlingRights(0);
                p.board.setEnPassantFile(-1);
                p.printBoard();
                return DONE;
            }),
        row({"setfield"}, "e1K", "puts the piece K on the square e1", 2,
            [](CommandProcessor& p, const Words& w) {
                const std::string& field = w[1];
                if (field.size() < 3)
                    throw CommandError("setfield needs file, rank and piece, as in e1K");
                try {
                    // For example, "e1K" gives file 4, rank 0 and piece 'K'; characters after the
                    // third are not read.
                    p.board.setField(field[0] - 'a', field[1] - '1', field[2], true);
                } catch (const PositionError&) {
                    return Outcome::NOT_MINE;  // a square off the board: no command
                }
                p.printBoard();
                return DONE;
            }),
        row({"setplayer"}, "w|b", "the side to move", 2,
            [](CommandProcessor& p, const Words& w) {
                // An empty word gives '\0', which is declined like any letter but w and b.
                const char side = w[1].empty() ? '\0' : w[1][0];
                if (side != 'w' && side != 'b') return Outcome::NOT_MINE;
                p.board.setSideToMove(side == 'w' ? WHITE : BLACK);
                return DONE;
            }),
        row({"white", "black"}, "", "that side to move, the computer plays the other", 1,
            [](CommandProcessor& p, const Words& w) {
                // The side on move; the computer plays the other side until it is asked to move.
                const int side = w[0] == "white" ? WHITE : BLACK;
                // A side already on move is left untouched, so its en-passant right and repetition
                // record stay.
                if (p.board.getSideToMove() != side) p.board.setSideToMove(side);
                // The computer takes the side opposite the one now on move.
                p.computerSide = 1 - side;
                return DONE;
            }),
        row({"setcastlingflags"}, "N",
            "castling: 1 White short, 2 White long, 4 Black short, 8 Black long", 2,
            [](CommandProcessor& p, const Words& w) {
                // The value is a sum of the listed bits; 3 gives White both castlings and Black
                // none.
                p.board.setCastlingRights(number(w[1], 0, 15));
                return DONE;
            }),
        row({"setenpassant"}, "N", "the en-passant file, 0 to 7 for a to h, -1 none", 2,
            [](CommandProcessor& p, const Words& w) {
                p.board.setEnPassantFile(number(w[1], -1, 7));
                return DONE;
            }),
        row({"setboard"}, "FEN", "the position of a FEN record", 2,
            [](CommandProcessor& p, const Words& w) {
                p.setupFromFen(w);
                return DONE;
            }),
        row({"savegame"}, "NAME", "writes the game file NAME.pgn", 2,
            [](CommandProcessor& p, const Words& w) {
                // The extension is added, so "savegame mygame" writes mygame.pgn.
                p.saveCurrentGame(w[1] + ".pgn");
                return DONE;
            }),
        row({"loadgame"}, "NAME", "replays the game file NAME.pgn", 2,
            [](CommandProcessor& p, const Words& w) {
                // The loaded game is on the board before it is shown.
                loadGame(p.board, p.generator, w[1] + ".pgn");
                p.printBoard();
                return DONE;
            }),
        row({"exportpgn"}, "FILE", "writes the game as standard PGN", 2,
            [](CommandProcessor& p, const Words& w) {
                p.exportPgn(w[1]);
                return DONE;
            }),
        row({"importpgn"}, "FILE", "reads the first game of a standard PGN file", 2,
            [](CommandProcessor& p, const Words& w) {
                Main::log("importpgn " + w[1], false, false);
                Main::log("", false, false);
                readPgnFile(p.board, p.generator, w[1]);
                p.printBoard();
                return DONE;
            }),
        row({"review"}, "[SECONDS]",
            "scores and marks ?! ? ?? of the moves, SECONDS a position (1)", 1,
            [](CommandProcessor& p, const Words& w) {
                // Without an argument, each position gets 1 second.
                p.reviewGame(w.size() > 1 ? number(w[1], 1, LARGEST_SECONDS) : 1);
                return DONE;
            }),
        row({"multipv"}, "N [SECONDS]", "the best N moves with score, depth and line (1 second)", 2,
            [](CommandProcessor& p, const Words& w) {
                // Both the count of lines and the seconds are bounded before any search starts.
                const int lines = number(w[1], 1, AnalysisLimits::MAX_LINES);
                p.showBestLines(lines, w.size() > 2 ? number(w[2], 1, LARGEST_SECONDS) : 1);
                return DONE;
            }),
        row({"loadboard"}, "[FILE] N", "position N of FILE (Talvora.bench when not given)", 2,
            [](CommandProcessor& p, const Words& w) {
                // With two words, the number picks a position of BENCH_FILE; otherwise the second
                // word names the file and the third gives the number.
                if (w.size() == 2)
                    loadBoard(p.board, BENCH_FILE, number(w[1], 0, LARGEST));
                else
                    loadBoard(p.board, w[1], number(w[2], 0, LARGEST));
                p.printBoard();
                return DONE;
            }),
        row({"perftest", "treetest"}, "N", "counts the move tree to depth N, with the time", 2,
            [](CommandProcessor& p, const Words& w) {
                p.timedTreeCount(w[1]);
                return DONE;
            }),
        row({"generatortest"}, "N", "generates the moves N times, with the time", 2,
            [](CommandProcessor& p, const Words& w) {
                p.timedGeneratorLoop(w[1]);
                return DONE;
            }),
        row({"epdtest"}, "NAME", "runs the test suite NAME.epd, results in the file epdtest", 2,
            [](CommandProcessor& p, const Words& w) {
                p.epdTest(w[1] + ".epd");
                return DONE;
            }),
        row({"tableinfo"}, "", "how much of the transposition table is used", 1,
            [](CommandProcessor& p, const Words&) {
                // The entries in use are shown against the table's size.
                Main::writeLine("transposition table used space: " +
                                std::to_string(p.search.countUsedEntries()) + " of " +
                                std::to_string(p.search.getTableSize()));
                return DONE;
            }),
        row({"debugpath"}, "N", "the engine's line of N moves", 2,
            [](CommandProcessor& p, const Words& w) {
                // Nothing stops the searches of the line but their depth.
                const int plies = number(w[1], 1, GameLogic::MAX_DEPTH);
                p.requirePlayablePosition();
                // The line comes from the current position, to the requested number of plies.
                Main::writeLine("debug path: " + p.search.principalLine(std::nullopt, plies));
                return DONE;
            }),
        row({"createopenbook"}, "FILE", "builds the opening book from the games of FILE", 2,
            [](CommandProcessor& p, const Words& w) {
                // false here and true in createfullbook is the only difference between the two
                // commands.
                BookBuilder::build(p.search.getOpeningBook(), w[1], false);
                return DONE;
            }),
        row({"createfullbook"}, "FILE", "the same from every game, whatever its end", 2,
            [](CommandProcessor& p, const Words& w) {
                BookBuilder::build(p.search.getOpeningBook(), w[1], true);
                return DONE;
            }),
        row({"bookproduct"}, "FILE", "keeps the book lines that begin a line of FILE", 2,
            [](CommandProcessor&, const Words& w) {
                // Works on files alone, without the processor's game.
                BookBuilder::product(w[1]);
                return DONE;
            }),
        row({"draw"}, "", "the computer accepts (offer draw) when a pawn ahead", 1,
            [](CommandProcessor& p, const Words&) {
                p.requirePlayablePosition();
                // Otherwise nothing is written, and the host reads the silence as no.
                if (p.search.isAheadByPawn()) Main::writeLine("offer draw");
                return DONE;
            }),
        row({"ping"}, "N", "answers pong N", 2,
            [](CommandProcessor&, const Words& w) {
                // Any int is accepted, negative ones included, and is echoed as parsed.
                Main::writeLine("pong " + std::to_string(number(
                                              w[1], std::numeric_limits<int>::min(), LARGEST)));
                return DONE;
            }),
        row({"xboard"}, "", "the engine protocol for hosts: no boards, no messages", 1,
            [](CommandProcessor&, const Words&) {
                // Both the mode and the output change. Later mode checks, in setboard, hint, sd,
                // new and moves, take the host paths from here on.
                Main::interfaceMode = static_cast<int>(InterfaceMode::XBOARD);
                Main::setOutput(std::make_shared<StandardOutput>(false));
                return DONE;
            }),
        row({"protover"}, "N", "the features of the engine protocol", 1,
            [](CommandProcessor&, const Words& w) {
                // The protocol version is optional and only checked.
                if (w.size() > 1) number(w[1], 1, LARGEST);
                Main::writeLine("feature myname=\"" + Main::title() + "\"");
                Main::writeLine("feature setboard=1");
                Main::writeLine("feature time=1");
                Main::writeLine("feature analyze=0");
                // "ping" is answered once everything before it is done, and interrupt signals are
                // ignored. Hosts that use the obsolete "white" and "black" send them in pairs
                // around "time" and "otim", setting the other side on move and back; each change of
                // the side to move is a position edit here (it drops an en-passant right and the
                // repetition record), so hosts are asked to leave them out.
                Main::writeLine("feature ping=1");
                // Matches the constructor, which ignores SIGINT outside the graphic mode.
                Main::writeLine("feature sigint=0");
                Main::writeLine("feature colors=0");
                Main::writeLine("feature done=1");
                return DONE;
            }),
        row({"accepted", "rejected"}, "", "a host's answers to the features, taken in silence", 1,
            [](CommandProcessor&, const Words&) { return DONE; }),
        row({"rating"}, "OWN OPPONENT", "the players' ratings (checked, then not used)", 3,
            [](CommandProcessor&, const Words& w) {
                // Both ratings are checked and then dropped.
                number(w[1], 0, LARGEST);
                number(w[2], 0, LARGEST);
                return DONE;
            }),
        row({"random", "hard", "easy", "computer", "?", "result", "name"}, "",
            "host messages taken in silence", 1,
            [](CommandProcessor&, const Words&) { return DONE; }),
        row({"help"}, "", "this list", 1,
            [](CommandProcessor& p, const Words&) {
                p.showHelp();
                return DONE;
            }),
        row({"quit", "exit"}, "", "saves the game to LastGame.pgn and ends the program", 1,
            [](CommandProcessor& p, const Words&) {
                // The game is saved before QUIT is returned, so process signals the end only after
                // saveCurrentGame has returned.
                p.saveCurrentGame(LAST_GAME_FILE);
                return Outcome::QUIT;
            }),
    };
    // Every call returns the same static table.
    return table;
}

void CommandProcessor::userMove(const std::vector<std::string>& words) {
    // A word that is no coordinate text matches no move; one that is needs a position whose
    // moves can be generated.
    const bool moveText = looksLikeMove(words[0]);
    // Only words shaped like moves need a playable position. An unknown word on an unplayable
    // board still gets the unknown-command text, not a position error.
    if (moveText) requirePlayablePosition();
    const std::optional<Move> move =
        moveText ? generator.findMove(words[0]) : std::optional<Move>();
    if (!move) {
        // A host is told that its move was refused, in the protocol's words; the console
        // answers every word it cannot use alike.
        if (Main::mode() == InterfaceMode::XBOARD && moveText)
            Main::writeLine(ILLEGAL_MOVE + words[0]);
        else
            Main::writeLine(UNKNOWN_COMMAND);
        return;
    }
    // In force mode a move is recorded even in a finished game; otherwise refuseInFinishedGame may
    // turn it down.
    if (!forceMode && gameLogic.refuseInFinishedGame(words[0], true)) return;
    // "e2e4 silent" plays the move and any answer without printing the board.
    const bool silent = words.size() > 1 && words[1] == "silent";
    Main::log(words[0], false, false);
    Main::log("", false, false);
    // The move is logged before it is played.
    board.makeMove(*move);
    if (!silent) printBoard();
    // A move that ends the game stops here: the engine does not answer, and the draw flags are not
    // cleared.
    if (gameLogic.checkGameEnd(false, true)) return;
    // Reached only while the game goes on.
    gameLogic.clearDrawFlags();
    if (forceMode) return;
    engineMove(silent);
}

void CommandProcessor::engineMove(bool silent) {
    // In a finished game the refusal ends the command before any position check or search.
    if (gameLogic.refuseInFinishedGame("go", false)) return;
    requirePlayablePosition();
    // Stalemated, the side to move has nothing to play and nothing to resign: a resignation would
    // turn the draw into a loss. The result is told instead (a host may set up a finished position
    // and say "go"). Mated, the engine resigns as it always has.
    if (!board.isInCheck() && !gameLogic.hasLegalMove()) {
        gameLogic.checkGameEnd(false, true);
        return;
    }
    // The computer takes the side on move, so "go" after a user move makes the computer play that
    // side from now on.
    computerSide = board.getSideToMove();
    const std::optional<Move> move = search.think();
    // With no move from the search, the engine resigns.
    if (!move) {
        Main::log("resign", true, false);
        gameLogic.resign();
        return;
    }
    // The move is logged before it is played on the board.
    Main::log("move " + move->toString(), true, false);
    Main::log("", true, false);
    board.makeMove(*move);
    if (!silent) printBoard();
    gameLogic.checkGameEnd(true, true);
}

void CommandProcessor::perft(int depth) {
    // Counts accumulate, which is why timedTreeCount zeroes perftNodes first.
    perftNodes += gameLogic.treeCounter().countTree(depth);
}

void CommandProcessor::generatorLoop(int count) {
    gameLogic.treeCounter().generatorLoop(count);
}

void CommandProcessor::epdTest(const std::string& fileName) {
    // The whole suite is read into memory first and then split into lines.
    std::istringstream suite(readFileText(fileName, FileKind::TEST_SUITE));
    // Written whole when the run ends: a run that fails keeps the results of the one before.
    AtomicFile results(EPD_RESULT_FILE, FileKind::RESULT_FILE);

    int points = 0;
    int position = 0;
    {
        // The clock guard lives only in this block, so clock and level are back before results are
        // committed.
        SuiteClock suiteClock(search);
        const std::int64_t start = nowMilliseconds();
        std::string line;
        while (std::getline(suite, line)) {
            // Removes the carriage return of files with CRLF line ends.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Every line is counted, skipped and short ones too, so the total in the final
            // "Passed" line includes them.
            ++position;
            try {
                // Everything from the first semicolon on is dropped.
                const std::string used = line.substr(0, line.find(';'));
                const std::vector<std::string> words = splitAtSpaces(used);
                // Fewer than four words: the line is skipped without a result line.
                if (words.size() < 4) continue;
                // The last word is the expected move in SAN. A check sign and a trailing promotion
                // suffix such as "=Q" are cut off, so "Qxf7+" becomes "Qxf7".
                std::string expected = words.back();
                if (!expected.empty() && expected.back() == '+') expected.pop_back();
                if (expected.size() >= 2 && expected[expected.size() - 2] == '=')
                    expected.erase(expected.size() - 2);
                // Only the first four FEN fields are used; the record carries no move counters.
                board.setBoardFromFen(words[0] + " " + words[1] + " " + words[2] + " " + words[3] +
                                      " ");
                const std::optional<std::string> expectedMove =
                    GameLogic::sanToCoordinate(board, generator, expected, false);
                // The table is emptied for each position, so results from earlier positions do not
                // carry over.
                search.clearTranspositionTable();
                suiteClock.startPosition();
                // thinkAll may give several best moves.
                const std::vector<Move> best = search.thinkAll();

                const std::string numbered = std::to_string(position) + ". " + used;
                results.write(numbered + '\n');
                Main::showMessage(numbered, false);
                // With no move found, the line is written, but it scores nothing and no failure is
                // logged.
                if (best.empty()) continue;
                bool found = false;
                for (const Move& move : best)
                    if (expectedMove && move.toString() == *expectedMove) found = true;
                // Points are in halves: a match as the only best move scores 2, and a match among
                // several scores 1. For example, 3 sole matches and 2 shared ones give 8, reported
                // as 4 passed.
                if (found)
                    points += best.size() == 1 ? 2 : 1;
                else
                    Main::log("Failed: " + used + " my move: " + best.front().toString(), true,
                              false);
            } catch (const FileError&) {
                // File errors end the whole run; any other error skips just the one line.
                throw;
            } catch (const std::exception& failure) {
                // A line that does not describe a test position is skipped; the log says why.
                Main::log(
                    "epdtest: line " + std::to_string(position) + " skipped: " + failure.what(),
                    false, false);
            }
        }
        // Integer division truncates, so 2500 ms shows as 2 seconds.
        Main::writeLine("Time (s) = " + std::to_string((nowMilliseconds() - start) / 1000));
    }
    try {
        // A failed commit is reported, and the Passed line is still logged.
        results.commit();
    } catch (const FileError& failure) {
        Main::reportException(failure);
    }
    Main::log("Passed " + SearchAlgorithm::floatText(static_cast<float>(points) / 2.0f) + "/" +
                  std::to_string(position),
              true, false);
}

}  // namespace talvora
