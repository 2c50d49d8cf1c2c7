// The console's standard PGN commands, through the real program.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/ConsoleSupport.h"
#include "main/Main.h"

namespace talvora {
namespace {

using test::Console;
using test::hasLine;
using test::lines;

// Reads a PGN fixture from tests/data/pgn under the source directory.
std::string dataFile(const std::string& name) {
    return test::readFile(test::sourceDir() / "tests" / "data" / "pgn" / name);
}

TEST(PgnCommands, ExportNamesTheProgramForTheSideItPlayedAndAddsNoExtension) {
    // Console runs the real program in a directory of its own, console.dir, where every file
    // written and read below lives.
    Console console;
    // The engine has played no move: it plays Black, as it would answer a move.
    auto result = console.xboard(
        "force\ne2e4\nexportpgn first.txt\nd7d5\ngo\nexportpgn second\n"
        "savegame native\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    // exportpgn takes the name as given, so "first.txt" gets no ".pgn" after it, and "second"
    // below stays without any extension.
    EXPECT_FALSE(std::filesystem::exists(console.dir / "first.txt.pgn"));
    const std::string first = test::readFile(console.dir / "first.txt");
    // The header tags come in this order; the Date value changes from run to run, so only its
    // opening is checked.
    EXPECT_TRUE(first.starts_with("[Event \"?\"]\n[Site \"?\"]\n[Date \""));
    EXPECT_NE(first.find("[Round \"-\"]\n[White \"Human\"]\n[Black \"" + Main::title() +
                         "\"]\n[Result \"*\"]\n\n1. e4 *\n"),
              std::string::npos)
        << first;
    // "go" with White to move: the engine plays White now.
    const std::string second = test::readFile(console.dir / "second");
    EXPECT_NE(second.find("[White \"" + Main::title() + "\"]\n[Black \"Human\"]"),
              std::string::npos)
        << second;
    // After "go" the engine has played White's second move, whatever it is, so only the text up to
    // "2. " is fixed.
    EXPECT_NE(second.find("\n\n1. e4 d5 2. "), std::string::npos) << second;
    // The game began from the usual position, so the export carries no FEN tag.
    EXPECT_EQ(second.find("[FEN"), std::string::npos);
    // The program's own game file is written as before.
    EXPECT_TRUE(test::readFile(console.dir / "native.pgn").starts_with("[White \""));
    const std::string log = test::readFile(console.dir / "Talvora.log");
    // The log records each command line as typed.
    EXPECT_NE(log.find("exportpgn first.txt\n"), std::string::npos);
}

TEST(PgnCommands, ImportReplacesTheGameAndPrintsTheBoard) {
    Console console;
    console.dir.write("xboard.pgn", dataFile("xboard_fairymax_game.pgn"));
    console.dir.write("position.pgn", dataFile("xboard_fairymax_from_position.pgn"));
    // A move is played before the imports, so finding the imported game's final position shows
    // that importpgn replaces the game instead of adding to it.
    auto result = console.text(
        "e2e4 silent\nimportpgn xboard.pgn\nsavegame fromxboard\nimportpgn position.pgn\n"
        "savegame fromposition\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    // The final position of the xboard game: White's rook has just mated on a8.
    EXPECT_TRUE(hasLine(out, "8 R k . . . . . . ")) << result.out;
    EXPECT_TRUE(hasLine(out, "50m2 3r2 h95")) << result.out;
    // No line starting with "Exception" means both files were imported without error.
    EXPECT_FALSE(test::hasLineStarting(out, "Exception")) << result.out;
    const auto fromXboard = lines(test::readFile(console.dir / "fromxboard.pgn"));
    // The program's own game file writes moves as from and to squares.
    EXPECT_TRUE(hasLine(fromXboard, "1. d2d4 b8c6"));
    EXPECT_TRUE(hasLine(fromXboard, "48. a5a8 "));
    const std::string fromPosition = test::readFile(console.dir / "fromposition.pgn");
    // A game begun from a set position keeps it as a FEN tag, and its moves start with Black's at
    // move 1.
    EXPECT_NE(
        fromPosition.find("[FEN \"r3k2r/1pp2ppp/p1n5/3pP3/8/2P2N2/P4PPP/R3KB1R b KQkq - 0 1\"]"),
        std::string::npos)
        << fromPosition;
    EXPECT_NE(fromPosition.find("\n1. f7f6 e5e6\n2. c6d8 e1c1\n"), std::string::npos);
    const std::string log = test::readFile(console.dir / "Talvora.log");
    EXPECT_NE(log.find("importpgn xboard.pgn\n"), std::string::npos);
}

TEST(PgnCommands, ExportedGameImportsBackToTheSameGame) {
    Console console;
    // The line holds an en-passant capture (e5f6), a promotion to a knight (g7h8n) and queenside
    // castling (e8c8).
    const std::string moves =
        "e2e4\nd7d5\ne4e5\nf7f5\ne5f6\nb8c6\nf6g7\nd8d6\ng7h8n\nc8g4\ng1f3\ne8c8\nf1e2\n";
    auto result = console.xboard("force\n" + moves +
                                 "savegame before\nexportpgn game.pgn\nnew\nimportpgn game.pgn\n"
                                 "savegame after\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    // The program's own files before and after the round trip are equal byte for byte, so export
    // and import lose nothing.
    EXPECT_EQ(test::readFile(console.dir / "after.pgn"),
              test::readFile(console.dir / "before.pgn"));
    // The export writes standard notation: the knight promotion as gxh8=N, the castling as O-O-O,
    // the unfinished game as *.
    EXPECT_NE(test::readFile(console.dir / "game.pgn").find("5. gxh8=N Bg4 6. Nf3 O-O-O 7. Be2 *"),
              std::string::npos);
}

TEST(PgnCommands, FailedImportsAreReportedAndKeepTheGame) {
    Console console;
    // Four kinds of bad file follow: an illegal move, a comment never closed, a text cut off
    // without result or final line end, and an empty file; missing.pgn is never written.
    console.dir.write("illegal.pgn", "[Event \"x\"]\n\n1. e4 e5\n2. Nf3 Nc6\n3. Bb5 Nf4 *\n");
    console.dir.write("truncated.pgn", "[Event \"x\"]\n\n1. e4 e5 2. Nf3 {the file ends");
    console.dir.write("cut.pgn", "[Event \"x\"]\n\n1. e4 e5 2. Nf");
    console.dir.write("empty.pgn", "");
    // The ping after each import places each message, since its pong comes after it; the bare
    // "importpgn" has no file name.
    auto result = console.xboard(
        "force\nd2d4\ng8f6\nimportpgn illegal.pgn\nping 1\nimportpgn truncated.pgn\nping 2\n"
        "importpgn cut.pgn\nping 3\nimportpgn empty.pgn\nping 4\nimportpgn missing.pgn\nping 5\n"
        "importpgn\nsavegame kept\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    const std::vector<std::string> expected = {
        "Exception: illegal.pgn: Illegal move 3... \"Nf4\" on line 5",
        "pong 1",
        "Exception: truncated.pgn: The comment opened on line 3 is not closed: the text ends "
        "inside it",
        "pong 2",
        "Exception: cut.pgn: The game has no result (1-0, 0-1, 1/2-1/2 or *) and its last line "
        "no line end: the text is cut off in line 3",
        "pong 3",
        "Exception: empty.pgn: The text holds no game",
        "pong 4",
        "Exception: Can't read the PGN file missing.pgn: No such file or directory",
        "pong 5",
        "Unknown command",
    };
    // nonEmpty drops blank lines; the bare "importpgn" is answered as an unknown command.
    EXPECT_EQ(test::nonEmpty(out), expected) << result.out;
    // The two moves played before the failed imports are still the game.
    EXPECT_EQ(test::readFile(console.dir / "kept.pgn"),
              "[]\n[Black \"" + Main::title() + "\"]\n\n\n1. d2d4 g8f6\n");
}

TEST(PgnCommands, FailedExportIsReportedAndLeavesNoFile) {
    Console console;
    // A directory with the target's name makes the write fail although the path exists.
    std::filesystem::create_directory(console.dir / "folder");
    auto result = console.xboard(
        "force\ne2e4\nexportpgn nodir/game.pgn\nexportpgn folder\n"
        "exportpgn\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = test::nonEmpty(lines(result.out));
    // Three lines: the two failed writes and "Unknown command" for the bare exportpgn.
    ASSERT_EQ(out.size(), 3u) << result.out;
    EXPECT_EQ(out[0],
              "Exception: Can't write the PGN file nodir/game.pgn: No such file or directory; "
              "nothing was written");
    // The reason the system gives for a directory may differ, so only the start of the line is
    // checked.
    EXPECT_TRUE(out[1].starts_with("Exception: Can't write the PGN file folder: ")) << out[1];
    EXPECT_EQ(out[2], "Unknown command");
    EXPECT_TRUE(std::filesystem::is_directory(console.dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_empty(console.dir / "folder"));
    // No temporary ".tmp" file is left in the console's directory after the failed writes.
    for (const auto& entry : std::filesystem::directory_iterator(console.dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace talvora
