// Files through the real program: readers that meet what is no regular file, writes on a full
// disk, PGN that used to hang the reader, and games that were over when they were imported.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>

#include "chess/model/Board.h"
#include "chess/model/Pgn.h"
#include "engine/search/SearchFixture.h"
#include "game/ConsoleSupport.h"
#include "game/GameLogic.h"
#include "main/Main.h"

namespace talvora {
namespace {

using test::Console;
using test::fileNames;
using test::hasLine;
using test::lines;
using test::nonEmpty;

namespace fs = std::filesystem;

// Every reader of a file meets a named pipe that nobody writes to (reading it would wait for
// ever) and a device that never ends (reading it would fill the memory): each refuses it at once
// with a message, and the program goes on.
TEST(FileSafety, ReadersRefuseWhatIsNoRegularFileAndGoOn) {
    Console console;
    for (const char* name : {"pipe", "pipe.pgn", "pipe.epd"})
        ASSERT_EQ(mkfifo((console.dir / name).c_str(), 0600), 0);
    const std::string commands =
        "importpgn pipe\nping 1\nimportpgn /dev/zero\nping 2\nloadgame pipe\nping 3\n"
        "loadboard pipe 0\nping 4\nloadboard /dev/zero 0\nping 5\ncreateopenbook pipe\nping 6\n"
        "createfullbook /dev/zero\nping 7\nbookproduct pipe\nping 8\nepdtest pipe\nping 9\n"
        "print\nquit\n";
    const test::ProcessResult result = console.xboard("force\ne2e4\n" + commands, 60);
    ASSERT_FALSE(result.timedOut) << result.out;
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::vector<std::string> expected = {
        "Exception: Can't read the PGN file pipe: it is a named pipe, not a regular file",
        "pong 1",
        "Exception: Can't read the PGN file /dev/zero: it is a character device, not a regular "
        "file",
        "pong 2",
        "Exception: Can't read the game file pipe.pgn: it is a named pipe, not a regular file",
        "pong 3",
        "Exception: Can't read the position file pipe: it is a named pipe, not a regular file",
        "pong 4",
        "Exception: Can't read the position file /dev/zero: it is a character device, not a "
        "regular file",
        "pong 5",
        "pong 6",
        "pong 7",
        "pong 8",
        "Exception: Can't read the test suite pipe.epd: it is a named pipe, not a regular file",
        "pong 9",
    };
    EXPECT_EQ(nonEmpty(lines(result.out)), expected) << result.out;
    // The book commands report on the error output, as their other failures do.
    EXPECT_EQ(lines(result.err),
              (std::vector<std::string>{
                  "Can't read the game collection pipe: it is a named pipe, not a regular file",
                  "Can't read the game collection /dev/zero: it is a character device, not a "
                  "regular file",
                  "Can't read the book file pipe: it is a named pipe, not a regular file"}));
    // The game in progress is still there: "quit" saved it.
    EXPECT_EQ(test::readFile(console.dir / "LastGame.pgn"),
              "[]\n[Black \"" + Main::title() + "\"]\n\n\n1. e2e4 \n");
}

// A disk with no room left (a file size limit of zero, which the program meets as it would meet
// a full disk): every file the program writes keeps its earlier content, the failures say so,
// and no temporary file stays behind.
TEST(FileSafety, AFullDiskLeavesEveryEarlierFileWhole) {
    Console console;
    const std::map<std::string, std::string> earlier = {
        {"game.pgn", "[]\n[Black \"x\"]\n\n\n1. e2e4 e7e5\n"},
        {"LastGame.pgn", "[]\n[]\n\n\n1. d2d4 \n"},
        {"export.pgn", "[Event \"?\"]\n\n1. c4 *\n"},
        {"Talvora.book", "e2e4 e7e5 \n"},
        {"epdtest", "1. an earlier run\n"},
    };
    for (const auto& [name, text] : earlier) console.dir.write(name, text);
    console.dir.write("games.pgn", "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 1/2-1/2\n");
    console.dir.write("suite.epd", "4k3/8/8/8/8/8/4P3/4K3 w - - bm e4;\n");
    console.dir.write("Talvora.log", "");
    const std::vector<std::string> before = fileNames(console.dir.path());

    const std::string program = test::binaryPath();
    const test::ProcessResult result = test::runProcess(
        "/bin/bash", {"-c", "ulimit -f 0 && exec \"$0\" textmode", program},
        "force\ng1f3\ng8f6\nsavegame game\nexportpgn export.pgn\ncreatefullbook games.pgn\n"
        "epdtest suite\nquit\n",
        console.dir.path(), 120);
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    const std::vector<std::string> out = lines(result.out);
    for (const char* line :
         {"Exception: Can't write the game file game.pgn: File too large; game.pgn is left as it "
          "was",
          "Exception: Can't write the PGN file export.pgn: File too large; export.pgn is left as "
          "it was",
          "Exception: Can't write the result file epdtest: File too large; epdtest is left as it "
          "was",
          "Exception: Can't write the game file LastGame.pgn: File too large; LastGame.pgn is "
          "left as it was"})
        EXPECT_TRUE(hasLine(out, line)) << line << "\n" << result.out;
    EXPECT_TRUE(hasLine(lines(result.err),
                        "Can't write the book file Talvora.book: File too large; Talvora.book is "
                        "left as it was"))
        << result.err;
    for (const auto& [name, text] : earlier) EXPECT_EQ(console.dir.read(name), text) << name;
    EXPECT_EQ(fileNames(console.dir.path()), before);
}

// A stray "]" among the moves used to keep the reader on the same character for ever.
TEST(FileSafety, AStrayBracketInTheMovesIsReportedAtOnce) {
    Console console;
    console.dir.write("stray.pgn", "[Event \"x\"]\n\n1. e4 e5 ] *\n");
    console.dir.write("brace.pgn", "1. e4 e5 } *\n");
    const test::ProcessResult result =
        console.xboard("importpgn stray.pgn\nping 1\nimportpgn brace.pgn\nping 2\nquit\n", 60);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(nonEmpty(lines(result.out)),
              (std::vector<std::string>{
                  "Exception: stray.pgn: Line 3: \"]\" closes no tag pair", "pong 1",
                  "Exception: brace.pgn: Line 1: \"}\" closes no comment", "pong 2"}));
}

constexpr const char* RESIGNED =
    "[Event \"Club\"]\n[Site \"Here\"]\n[Date \"2024.05.06\"]\n[Round \"3\"]\n"
    "[White \"Ann\"]\n[Black \"Bob\"]\n[Result \"1-0\"]\n[TimeControl \"40/5400\"]\n\n"
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n";

// An imported game that was over stays over: neither the engine nor a move goes on from it until
// a move is taken back; its tags and result go out again on export.
TEST(FileSafety, AnImportedFinishedGameIsOverUntilAMoveIsTakenBack) {
    Console console;
    console.dir.write("resigned.pgn", RESIGNED);
    const test::ProcessResult result =
        console.text("importpgn resigned.pgn\ngo\nd2d4\nexportpgn again.pgn\ntakeback\ngo\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::vector<std::string> out = lines(result.out);
    const std::string refusal =
        "The game is over (1-0): take back a move or start a new game to play on";
    EXPECT_EQ(std::count(out.begin(), out.end(), refusal), 2) << result.out;
    // Only after the take-back does the engine move: Black's third move once more.
    EXPECT_EQ(std::count_if(out.begin(), out.end(),
                            [](const std::string& l) { return l.starts_with("move "); }),
              1)
        << result.out;
    EXPECT_EQ(console.dir.read("again.pgn"),
              std::string(RESIGNED).substr(0, std::string(RESIGNED).find("\n\n")) +
                  "\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n");
}

TEST(FileSafety, AnEngineHostHearsThatTheGameIsOverInItsOwnWords) {
    Console console;
    console.dir.write("resigned.pgn", RESIGNED);
    const test::ProcessResult result =
        console.xboard("importpgn resigned.pgn\ngo\nd2d4\nping 1\nnew\ngo\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::vector<std::string> out = nonEmpty(lines(result.out));
    ASSERT_GE(out.size(), 4u) << result.out;
    EXPECT_EQ(out[0], "Error (the game is over): go");
    EXPECT_EQ(out[1], "Illegal move (the game is over): d2d4");
    EXPECT_EQ(out[2], "pong 1");
    // A new game is played again.
    EXPECT_TRUE(test::hasLineStarting(out, "move ")) << result.out;
}

TEST(FileSafety, AGameWithoutResultIsImportedUnfinishedAndPlayedOn) {
    Console console;
    console.dir.write("open.pgn", "[Event \"x\"]\n\n1. e4 e5 2. Nf3\n");
    const test::ProcessResult result =
        console.xboard("importpgn open.pgn\ngo\nexportpgn out.pgn\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_TRUE(test::hasLineStarting(lines(result.out), "move ")) << result.out;
    EXPECT_FALSE(test::hasLineStarting(lines(result.out), "Error")) << result.out;
    EXPECT_NE(console.dir.read("out.pgn").find("[Event \"x\"]"), std::string::npos);
}

// The engine's resignation is the game's result: the other side wins.
TEST(FileSafety, AResignationIsTheGamesResult) {
    test::LogWatch log;
    std::map<std::string, std::string> keys = test::quietSearchKeys();
    keys.emplace("LogicalProcessorsCount", "1");
    keys.emplace("BoardStructure", "BitBoard");
    const ConfigFile config = test::configWith(keys);
    GameLogic logic(config);
    Board& board = logic.mainBoard();
    board.setBoardFromFen("4k3/8/8/8/8/8/3PPP2/3QKR2 b - - 0 1");
    logic.resign();
    EXPECT_EQ(logic.declaredResult(), "1-0");
    PgnHeader header;
    header.date = "2024.01.02";
    EXPECT_NE(writePgn(board, logic.mainGenerator(), header).find("[Result \"1-0\"]"),
              std::string::npos);
    // Where the side to move has no move, the board's own result stands: stalemate is a draw.
    board.setBoardFromFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    logic.resign();
    EXPECT_EQ(logic.declaredResult(), "");
    EXPECT_NE(writePgn(board, logic.mainGenerator(), header).find("[Result \"1/2-1/2\"]"),
              std::string::npos);
}

}  // namespace
}  // namespace talvora
