// One table of impossible positions through every reader of positions, in the real program: the
// console's and the host's "setboard", UCI's "position fen", the FEN tag of an imported PGN game
// and of a game file, the position file of "loadboard", and an EPD suite. Each refuses every one
// of them, says why (in the protocol's words where a host reads it) and keeps the game it had.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/ConsoleSupport.h"

namespace talvora {
namespace {

using test::Console;
using test::hasLine;
using test::lines;

struct BadPosition {
    const char* fen;
    const char* problem;  // what the refusal says
    // The position as a block of a position file (rank 8 first, then the castling letters), for
    // positions such a file can hold: White to move, no en-passant square.
    const char* block;
};

const BadPosition BAD_POSITIONS[] = {
    {"4k3/8/8/8/8/8/8/8 w - - 0 1", "the position has no white king",
     ". . . . k . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
     ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n-\n"},
    {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", "the position has more than one black king",
     ". . . . k . . k\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
     ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\n. . . . K . . .\n-\n"},
    {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "the position has a pawn on a8, on the first or last rank",
     "P . . . k . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
     ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\n. . . . K . . .\n-\n"},
    {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", "the position has a pawn on a1, on the first or last rank",
     ". . . . k . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
     ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\np . . . K . . .\n-\n"},
    {"4k3/8/8/8/8/8/8/K3R3 w - - 0 1", "the side not to move (Black) is in check",
     ". . . . k . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
     ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\nK . . . R . . .\n-\n"},
    {"4k3/8/8/8/8/8/8/4K3 w K - 0 1",
     "the castling right K needs the white king on e1 and a rook on h1",
     ". . . . k . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
     ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\n. . . . K . . .\nK\n"},
    {"r2k4/8/8/8/8/8/8/4K3 w q - 0 1",
     "the castling right q needs the black king on e8 and a rook on a8", nullptr},
    {"4k3/8/8/8/8/8/8/R2K3R w Q - 0 1",
     "the castling right Q needs the white king on e1 and a rook on a1",
     ". . . . k . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
     ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\nR . . K . . . R\nQ\n"},
    {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1",
     "the en-passant square e6 does not follow a double pawn step", nullptr},
    {"4k3/8/8/8/8/PPPPPPPP/P7/4K3 w - - 0 1", "the position has more than eight white pawns",
     ". . . . k . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
     ". . . . . . . .\nP P P P P P P P\nP . . . . . . .\n. . . . K . . .\n-\n"},
    {"QQQQk3/QQQQ4/QQ6/8/8/8/PPPPPPP1/4K3 w - - 0 1",
     "the position has more white pieces than promotions could give", nullptr},
};

// A sound position with a single mate in one, a1a8, where the game stays.
constexpr const char* GOOD_FEN = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";

// The [FEN "..."] line of a game file the console saved.
std::string savedStart(const Console& console, const std::string& name) {
    for (const std::string& line : lines(test::readFile(console.dir / (name + ".pgn"))))
        if (line.starts_with("[FEN ")) return line;
    return "";
}

TEST(PositionReaders, ConsoleSetboardRefusesAndKeepsTheGame) {
    Console console;
    std::string input = "setboard " + std::string(GOOD_FEN) + "\n";
    for (const BadPosition& bad : BAD_POSITIONS) input += "setboard " + std::string(bad.fen) + "\n";
    auto result = console.text(input + "savegame after\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const auto out = lines(result.out);
    for (const BadPosition& bad : BAD_POSITIONS)
        EXPECT_TRUE(hasLine(out, "Exception: FEN: " + std::string(bad.problem))) << bad.fen;
    EXPECT_EQ(savedStart(console, "after"), "[FEN \"" + std::string(GOOD_FEN) + " \"]");
}

// A host hears "tellusererror Illegal position", the protocol's answer, and "go" then plays from
// the position it had before.
TEST(PositionReaders, XboardSetboardAnswersInTheProtocolsWords) {
    Console console;
    std::string input = "xboard\nprotover 2\nforce\nsetboard " + std::string(GOOD_FEN) + "\n";
    for (const BadPosition& bad : BAD_POSITIONS)
        input += "setboard " + std::string(bad.fen) + "\nping 1\n";
    auto result = console.xboard(input + "go\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    out.erase(out.begin(), std::find(out.begin(), out.end(), "feature done=1") + 1);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(BAD_POSITIONS); ++i) {
        expected.push_back("tellusererror Illegal position");
        expected.push_back("pong 1");
    }
    ASSERT_GE(out.size(), expected.size()) << result.out;
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + expected.size()), expected);
    EXPECT_TRUE(hasLine(out, "move a1a8")) << result.out;
    const std::string log = test::readFile(console.dir / "Talvora.log");
    for (const BadPosition& bad : BAD_POSITIONS)
        EXPECT_NE(log.find("FEN: " + std::string(bad.problem)), std::string::npos) << bad.fen;
}

TEST(PositionReaders, UciPositionFenNamesTheProblem) {
    Console console;
    std::string input = "uci\nposition fen " + std::string(GOOD_FEN) + "\n";
    for (const BadPosition& bad : BAD_POSITIONS)
        input += "position fen " + std::string(bad.fen) + "\n";
    auto result = test::runProcess(test::binaryPath(), {"uci"}, input + "go depth 3\nisready\n",
                                   console.dir.path(), 120);
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const auto out = lines(result.out);
    for (const BadPosition& bad : BAD_POSITIONS)
        EXPECT_TRUE(hasLine(
            out, "info string FEN: " + std::string(bad.problem) + "; the position stays as it was"))
            << bad.fen << "\n"
            << result.out;
    EXPECT_TRUE(hasLine(out, "bestmove a1a8")) << result.out;
}

TEST(PositionReaders, PgnFenTagIsRefused) {
    Console console;
    std::string input = "setboard " + std::string(GOOD_FEN) + "\n";
    int n = 0;
    for (const BadPosition& bad : BAD_POSITIONS) {
        const std::string name = "bad" + std::to_string(n++) + ".pgn";
        console.dir.write(
            name, "[Event \"?\"]\n[SetUp \"1\"]\n[FEN \"" + std::string(bad.fen) + "\"]\n\n*\n");
        input += "importpgn " + name + "\n";
    }
    auto result = console.text(input + "savegame after\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    for (const BadPosition& bad : BAD_POSITIONS)
        EXPECT_NE(result.out.find("describes no position: FEN: " + std::string(bad.problem)),
                  std::string::npos)
            << bad.fen << "\n"
            << result.out;
    EXPECT_EQ(savedStart(console, "after"), "[FEN \"" + std::string(GOOD_FEN) + " \"]");
}

TEST(PositionReaders, GameFileFenLineIsRefused) {
    Console console;
    std::string input;
    int n = 0;
    for (const BadPosition& bad : BAD_POSITIONS) {
        const std::string name = "bad" + std::to_string(n++);
        console.dir.write(name + ".pgn", "[]\n[]\n[FEN \"" + std::string(bad.fen) + "\"]\n\n\n");
        input += "loadgame " + name + "\nsavegame after" + name + "\n";
    }
    auto result = console.text(input + "quit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    n = 0;
    for (const BadPosition& bad : BAD_POSITIONS) {
        SCOPED_TRACE(bad.fen);
        EXPECT_TRUE(hasLine(lines(result.out), "Exception: FEN: " + std::string(bad.problem)))
            << result.out;
        // The impossible position never became the game.
        EXPECT_EQ(
            test::readFile(console.dir / ("afterbad" + std::to_string(n++) + ".pgn")).find(bad.fen),
            std::string::npos);
    }
}

TEST(PositionReaders, PositionFileBlockIsRefused) {
    Console console;
    std::string file = "header one\nheader two\n";
    std::vector<const BadPosition*> held;
    for (const BadPosition& bad : BAD_POSITIONS) {
        if (bad.block == nullptr) continue;
        file += std::string(bad.block) + "\n\n";
        held.push_back(&bad);
    }
    console.dir.write("bad.bench", file);
    std::string input = "setboard " + std::string(GOOD_FEN) + "\n";
    for (std::size_t i = 0; i < held.size(); ++i)
        input += "loadboard bad.bench " + std::to_string(i) + "\n";
    auto result = console.text(input + "savegame after\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const auto out = lines(result.out);
    for (std::size_t i = 0; i < held.size(); ++i)
        EXPECT_TRUE(hasLine(
            out, "Exception: Position " + std::to_string(i) + " in bad.bench: " + held[i]->problem))
            << held[i]->fen << "\n"
            << result.out;
    EXPECT_EQ(savedStart(console, "after"), "[FEN \"" + std::string(GOOD_FEN) + " \"]");
}

// A suite line with an impossible position is skipped (it is counted, and the log says why); the
// sound line after them is tested as usual.
TEST(PositionReaders, EpdSuiteSkipsImpossiblePositions) {
    Console console;
    std::string suite;
    for (const BadPosition& bad : BAD_POSITIONS) {
        // The four position fields of the FEN, then the expected move.
        std::istringstream fields(bad.fen);
        std::string placement, side, castling, passant;
        fields >> placement >> side >> castling >> passant;
        suite += placement + " " + side + " " + castling + " " + passant + " bm Kd2;\n";
    }
    suite += "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8+;\n";
    console.dir.write("bad.epd", suite);
    auto result = console.xboard("levelmode depth\ndepth 2\nepdtest bad\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::size_t count = std::size(BAD_POSITIONS) + 1;
    EXPECT_TRUE(hasLine(lines(result.out), "Passed 1.0/" + std::to_string(count))) << result.out;
    EXPECT_EQ(test::readFile(console.dir / "epdtest"),
              std::to_string(count) + ". 6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8+\n");
    const std::string log = test::readFile(console.dir / "Talvora.log");
    for (const BadPosition& bad : BAD_POSITIONS)
        EXPECT_NE(log.find(bad.problem), std::string::npos) << bad.fen;
}

}  // namespace
}  // namespace talvora
