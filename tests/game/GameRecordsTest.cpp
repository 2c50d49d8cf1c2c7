// Game files, position files, the tree count and the suite runner through the real program.
#include <gtest/gtest.h>

#include "game/ConsoleSupport.h"
#include "main/Main.h"

namespace talvora {
namespace {

using test::Console;
using test::hasLine;
using test::hasLineStarting;
using test::lines;

const std::string BLACK_TAG = "[Black \"" + Main::title() + "\"]";
const std::string WHITE_TAG = "[White \"" + Main::title() + "\"]";

TEST(GameFiles, SavedGameHasTagsAndNumberedPairs) {
    Console console;
    auto result = console.xboard("force\ne2e4\ne7e5\ng1f3\nsavegame game\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(test::readFile(console.dir / "game.pgn"),
              "[]\n" + BLACK_TAG + "\n\n\n1. e2e4 e7e5\n2. g1f3 \n");
    // "quit" writes the same game to LastGame.pgn.
    EXPECT_EQ(test::readFile(console.dir / "LastGame.pgn"),
              test::readFile(console.dir / "game.pgn"));
    const auto log = lines(test::readFile(console.dir / "Talvora.log"));
    EXPECT_TRUE(hasLine(log, "savegamegame.pgn"));
    EXPECT_TRUE(hasLine(log, "1. e2e4 e7e5"));
}

TEST(GameFiles, GameReadBackReproducesThePosition) {
    Console console;
    auto result = console.text(
        "force\ne2e4\nc7c5\ng1f3\nd7d6\nd2d4\nc5d4\nsavegame sicilian\nnew\nloadgame "
        "sicilian\nquit\n");
    ASSERT_EQ(result.exitStatus, 0);
    auto out = lines(result.out);
    // The board after reading shows the six moves made again.
    EXPECT_GE(std::count(out.begin(), out.end(), "50m0 3r0 h6"), 2) << result.out;
    EXPECT_EQ(test::readFile(console.dir / "LastGame.pgn"),
              test::readFile(console.dir / "sicilian.pgn"));
}

TEST(GameFiles, GameFromAPositionKeepsItsFenAndStartsNumberingAtOne) {
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 3 40";
    Console console;
    auto result = console.xboard("setboard " + fen +
                                 "\nforce\ne8d7\ne2e4\nd7d6\nsavegame ending\nnew\n"
                                 "loadgame ending\nsavegame again\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string expected =
        "[]\n" + BLACK_TAG + "\n[FEN \"" + fen + " \"]\n\n\n1. e8d7 e2e4\n2. d7d6 \n";
    EXPECT_EQ(test::readFile(console.dir / "ending.pgn"), expected);
    EXPECT_EQ(test::readFile(console.dir / "again.pgn"), expected);
}

TEST(GameFiles, ReaderSkipsTagsReturnsAtFirstBadMoveAndAcceptsUpperCase) {
    Console console;
    console.dir.write(
        "mixed.pgn",
        "[Event \"x\"]\n[]\n\n{first comment}\n{second}\n\n1. E2E4 e7e5\n2. g1f3 b8c6\n"
        "3. f1b5 a7a9\n4. e1g1 \n");
    auto result = console.text("loadgame mixed\nping 3\nquit\n");
    ASSERT_EQ(result.exitStatus, 0);
    auto out = lines(result.out);
    // Four moves and White's third made; the failing line is reported; the program goes on.
    EXPECT_TRUE(hasLine(out, "50m3 3r3 h5")) << result.out;
    EXPECT_TRUE(hasLine(out, "pong 3"));
    const std::string log = test::readFile(console.dir / "Talvora.log");
    EXPECT_NE(log.find("loadgamemixed.pgn\n\n"), std::string::npos);
    EXPECT_NE(log.find("a7a9"), std::string::npos);  // the report names the move
}

TEST(GameFiles, MissingOrBrokenGameFilesAreReported) {
    const std::vector<std::pair<std::string, std::string>> broken = {
        {"tag", "[\n\n1. e2e4 \n"}, {"fen", "[FEN \"\n"}, {"fenprefix", "[FE\n"},
        {"comment", "{\n"},         {"moveline", "1.\n"},
    };
    Console console;
    std::string input = "loadgame nosuchgame\nping 0\n";
    for (const auto& [name, text] : broken) {
        console.dir.write(name + ".pgn", text);
        input += "loadgame " + name + "\nping 0\n";
    }
    auto result =
        console.xboard("force\ne2e4\nloadgame nosuchgame\nsavegame kept\n" + input + "quit\n");
    ASSERT_EQ(result.exitStatus, 0);
    // The game on the board survives a game file that cannot be opened.
    EXPECT_NE(test::readFile(console.dir / "kept.pgn").find("1. e2e4 "), std::string::npos);
    auto out = lines(result.out);
    EXPECT_EQ(std::count(out.begin(), out.end(), "pong 0"), static_cast<long>(broken.size() + 1));
    // Each one reported something before its pong.
    EXPECT_GE(out.size(), 2 * (broken.size() + 1)) << result.out;
    EXPECT_FALSE(hasLine(out, "Unknown command"));
}

TEST(PositionFiles, ShippedBenchPositionsLoadAndAreLegal) {
    Console console;
    console.dir.copyData("Talvora.bench");
    std::string input;
    const int positions = 12;
    for (int i = 0; i < positions; ++i)
        input += "loadboard " + std::to_string(i) + "\nperftest 2\n";
    auto result = console.text(input + "loadboard 0\nquit\n");
    ASSERT_EQ(result.exitStatus, 0);
    auto out = lines(result.out);
    EXPECT_EQ(std::count_if(out.begin(), out.end(),
                            [](const auto& l) { return l.starts_with("nodes "); }),
              positions);
    EXPECT_FALSE(hasLineStarting(out, "Exception")) << result.out;
    // Block 0 is the initial position with all castling rights and White to move.
    EXPECT_TRUE(hasLine(out, "8 r n b q k b n r "));
    EXPECT_TRUE(hasLine(out, "pW e0 cf15 w39 b39"));
    // The block after the last one is not there.
    auto beyond = console.xboard("loadboard " + std::to_string(positions) + "\nping 1\nquit\n");
    auto beyondOut = lines(beyond.out);
    EXPECT_TRUE(hasLine(beyondOut, "pong 1"));
    EXPECT_GE(beyondOut.size(), 2u);
}

// A block the file does not hold whole, past its end or cut off inside, is a failed load: the
// position stays as it was, as after every failed load.
TEST(PositionFiles, IncompleteBlockKeepsThePosition) {
    Console console;
    console.dir.copyData("Talvora.bench");  // twelve blocks, 0 to 11
    console.dir.write("cut.bench",
                      "first line\nsecond line\n. . . . k . . .\n. . . . . . . .\n"
                      ". . . . . . . .\n. . . . . . . .\n");
    auto result = console.text(
        "setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\nloadboard 12\nprint\nloadboard cut.bench "
        "0\nprint\nperftest 1\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    EXPECT_TRUE(hasLine(out, "Exception: Talvora.bench has no complete position number 12"))
        << result.out;
    EXPECT_TRUE(hasLine(out, "Exception: cut.bench has no complete position number 0"))
        << result.out;
    // Six boards (set-up, both failed loads, both prints, the tree count), all the same.
    EXPECT_EQ(std::count(out.begin(), out.end(), "2 . . . . P . . . "), 6) << result.out;
    EXPECT_EQ(std::count(out.begin(), out.end(), "1 . . . . K . . . "), 6) << result.out;
    // The root, 4 king moves and 2 pawn moves.
    EXPECT_TRUE(hasLineStarting(out, "nodes 7 ")) << result.out;
}

TEST(PositionFiles, BlockLayoutAndCastlingLine) {
    Console console;
    std::string file = "first line\nsecond line\n";
    // Block 0: a bare position; block 1: kings, rooks and rights "KQ" given twice over -> 1+2+1.
    file +=
        ". . . . k . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
        ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\n. . . . K . . .\n-\nA\n\n";
    file +=
        "r . . . k . . r\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
        ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\nR . . . K . . R\nKQK\nB\n\n";
    console.dir.write("mine.bench", file);
    auto result = console.text("setplayer b\nloadboard mine.bench 1\nquit\n");
    auto out = lines(result.out);
    EXPECT_TRUE(hasLine(out, "1 R . . . K . . R "));
    EXPECT_TRUE(hasLine(out, "pW e0 cf4 w10 b10")) << result.out;
    const std::string log = test::readFile(console.dir / "Talvora.log");
    EXPECT_NE(log.find("loadboard mine.bench\n\n"), std::string::npos);
}

TEST(PositionFiles, ASecondKingOfOneSideIsReported) {
    Console console;
    std::string file = "first line\nsecond line\n";
    file +=
        ". . . . k . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
        ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\nK . . . K . . .\n-\nA\n\n";
    console.dir.write("kings.bench", file);
    auto result = console.text("loadboard kings.bench 0\nperftest 1\nquit\n");
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.out.find("has more than one white king"), std::string::npos) << result.out;
    // A failed load keeps the position as it was: the initial one, 20 moves.
    auto out = lines(result.out);
    EXPECT_FALSE(hasLine(out, "1 K . . . . . . . ")) << result.out;
    EXPECT_TRUE(hasLine(out, "1 R N B Q K B N R ")) << result.out;
    EXPECT_TRUE(hasLineStarting(out, "nodes 21 ")) << result.out;
}

TEST(TreeCount, CountsEveryNodeAndStartsFromNothingEachTime) {
    Console console;
    auto result = console.text("perftest 1\nperftest 1\nperftest 0\ntreetest 3\nquit\n");
    auto out = lines(result.out);
    std::vector<std::string> counts;
    for (const auto& line : out)
        if (line.starts_with("nodes ")) counts.push_back(line.substr(0, line.find(" time ")));
    EXPECT_EQ(counts, (std::vector<std::string>{"nodes 21", "nodes 21", "nodes 1", "nodes 9323"}));
    for (const auto& line : out) {
        if (line.starts_with("nodes ")) {
            EXPECT_TRUE(test::isTreeCountLine(line)) << line;
        }
    }
}

TEST(TreeCount, GeneratorLoopShowsItsTime) {
    Console console;
    auto result = console.text("generatortest 1000\nquit\n");
    auto out = lines(result.out);
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const auto& l) {
        return l.ends_with("ms") && test::isNumber(l.substr(0, l.size() - 2));
    })) << result.out;
}

TEST(EpdSuite, ScoresThreePositionsAndWritesTheResultFile) {
    Console console;
    console.dir.write("three.epd",
                      "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8+; id \"back rank\";\n"
                      "r5k1/8/8/8/8/8/5PPP/6K1 b - - bm Ra1+; id \"back rank black\";\n"
                      "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; id "
                      "\"mate sign\";\n");
    auto result = console.xboard("levelmode depth\ndepth 3\nepdtest three\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    EXPECT_TRUE(hasLine(out, "Passed 2.0/3")) << result.out;
    EXPECT_TRUE(
        hasLine(out,
                "Failed: r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7# "
                "my move: h5f7"))
        << result.out;
    EXPECT_TRUE(hasLineStarting(out, "Time (s) = "));
    EXPECT_EQ(test::readFile(console.dir / "epdtest"),
              "1. 6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8+\n"
              "2. r5k1/8/8/8/8/8/5PPP/6K1 b - - bm Ra1+\n"
              "3. r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#\n");
}

// Every position of a suite gets the whole period, however much the one before it used, and the
// clock is as it was before the run once it ends.
TEST(EpdSuite, EveryPositionGetsThePeriodAndTheClockIsKept) {
    Console console;
    console.dir.write("three.epd",
                      "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - bm Bg5;\n"
                      "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8+;\n"
                      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - bm Ng5;\n");
    // "time 100" reports the second the "level" command set: the clock takes no correction (a
    // log line) only when it has exactly that second left, untouched by the suite.
    auto result =
        console.xboard("levelmode time\nlevel 0 0:01 0\nepdtest three\ntime 100\ngo\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    EXPECT_EQ(std::count(out.begin(), out.end(), "timeForPuzzle = 1000"), 3) << result.out;
    EXPECT_EQ(test::readFile(console.dir / "Talvora.log").find("Time correction"),
              std::string::npos);
    // The move after the run plays on that clock: at most the second is left when it starts.
    const auto left = std::find_if(
        out.begin(), out.end(), [](const std::string& l) { return l.starts_with("timeLeft = "); });
    ASSERT_NE(left, out.end()) << result.out;
    EXPECT_LE(std::stoi(left->substr(11)), 1000) << *left;
}

TEST(EpdSuite, ShortAndBrokenLinesAreSkippedButCounted) {
    Console console;
    console.dir.write(
        "odd.epd",
        "just words\n8/8/8/8/8/8/8/8 w - - bm Ka1;\n6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8;\n");
    auto result = console.xboard("levelmode depth\ndepth 2\nepdtest odd\nquit\n");
    auto out = lines(result.out);
    EXPECT_TRUE(hasLine(out, "Passed 1.0/3")) << result.out;
    EXPECT_EQ(test::readFile(console.dir / "epdtest"), "3. 6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8\n");
}

}  // namespace
}  // namespace talvora
