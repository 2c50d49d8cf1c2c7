// Files through the real program: readers that meet what is no regular file, writes on a full
// disk, and PGN that used to hang the reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "game/ConsoleSupport.h"
#include "main/Main.h"

namespace talvora {
namespace {

using test::Console;
using test::hasLine;
using test::lines;
using test::nonEmpty;

namespace fs = std::filesystem;

// The names in the working folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
    const std::vector<std::string> before = namesIn(console.dir.path());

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
    EXPECT_EQ(namesIn(console.dir.path()), before);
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

}  // namespace
}  // namespace talvora
