// The book-building commands on small game files, through the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/book/BookBuilder.h"
#include "game/ConsoleSupport.h"

namespace talvora {
namespace {

using test::Console;
using test::hasLine;
using test::lines;

// Three games: a balanced opening, a one-move game and a game that ends in mate; tag and comment
// lines around them, the first game's text over two lines.
const char* const GAMES =
    "[Event \"one\"]\n[Result \"1-0\"]\n\n{a comment}\n1. e4 e5\n2. Nf3 1-0\n\n"
    "[Event \"two\"]\n\n1. e4 1-0\n\n"
    "[Event \"three\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n";

TEST(BookCommands, FullBookTakesEveryGame) {
    Console console;
    console.dir.write("games.pgn", GAMES);
    auto result = console.text("createfullbook games.pgn\nquit\n");
    ASSERT_EQ(result.exitStatus, 0);
    auto out = lines(result.out);
    EXPECT_TRUE(hasLine(out, "Loading book"));
    EXPECT_TRUE(hasLine(out, "3 entries loaded and 0 skipped")) << result.out;
    EXPECT_EQ(test::readFile(console.dir / "Talvora.book"),
              "e2e4 \ne2e4 e7e5 g1f3 \nf2f3 e7e5 g2g4 d8h4 \n");
    EXPECT_FALSE(std::filesystem::exists(console.dir / "Talvora.book.tmp"));
}

TEST(BookCommands, OpeningBookSkipsShortGamesAndMates) {
    Console console;
    console.dir.write("games.pgn", GAMES);
    auto result = console.text("createopenbook games.pgn\nquit\n");
    auto out = lines(result.out);
    EXPECT_TRUE(hasLine(out, "1 entries loaded and 2 skipped")) << result.out;
    EXPECT_EQ(test::readFile(console.dir / "Talvora.book"), "e2e4 e7e5 g1f3 \n");
}

TEST(BookCommands, SameGameTwiceGivesTheLineTwiceAndProgressEveryHundred) {
    std::string games;
    for (int i = 0; i < 250; ++i) games += "1. d4 d5 2. c4 e6\n\n";
    Console console;
    console.dir.write("many.pgn", games);
    auto result = console.xboard("createfullbook many.pgn\nquit\n");
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{"100", "200"}));
    EXPECT_EQ(lines(test::readFile(console.dir / "Talvora.book")).size(), 250u);
}

// A move that cannot be read stops the build but not the program; book and file stay.
TEST(BookCommands, ParseFailureKeepsBookAndFileAndTheProgramGoesOn) {
    Console console;
    console.dir.write("Talvora.book", "e2e4 e7e5 \n");
    console.dir.write("bad.pgn", "1. e4 e5 2. Nf3 Nc6\n\n1. d4 d5 2. Nf9 Nf6 1-0\n\n1. c4 c5\n");
    auto result = console.xboard(
        "createfullbook bad.pgn\ncreateopenbook bad.pgn\nping 4\n"
        "new\ngo\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    EXPECT_EQ(std::count(out.begin(), out.end(), "Parsing book FAILED at word Nf9"), 2)
        << result.out;
    EXPECT_TRUE(hasLine(out, "1. d4 d5 2. Nf9 Nf6 1-0"));
    EXPECT_TRUE(hasLine(out, "pong 4"));
    EXPECT_EQ(test::readFile(console.dir / "Talvora.book"), "e2e4 e7e5 \n");
    // The book loaded at start-up is still the one used: its only first move is e2e4.
    EXPECT_TRUE(hasLine(out, "move e2e4")) << result.out;
    const auto log = lines(test::readFile(console.dir / "Talvora.log"));
    EXPECT_TRUE(hasLine(log, "Parsing book FAILED at word Nf9"));
}

// A game file of binary junk without empty lines: the failure names the word escaped and shows the
// text cut short.
TEST(BookCommands, ParseFailureOfJunkIsShownEscapedAndShort) {
    Console console;
    std::string junk = "1. e4 N\x1b[2Jf9";
    for (int i = 0; i < 20000; ++i) junk += " e5\x07";
    console.dir.write("junk.pgn", junk + "\n");
    auto result = console.xboard("createfullbook junk.pgn\nping 1\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out.substr(0, 500);
    auto out = lines(result.out);
    EXPECT_TRUE(hasLine(out, "Parsing book FAILED at word N\\x1b[2Jf9"))
        << result.out.substr(0, 500);
    EXPECT_TRUE(hasLine(out, "pong 1"));
    EXPECT_LT(result.out.size(), 10000u);
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(result.out.find('\x07'), std::string::npos);
}

TEST(BookCommands, MissingGameFileIsReportedOnTheErrorOutput) {
    Console console;
    console.dir.write("Talvora.book", "e2e4 \n");
    auto result =
        console.xboard("createopenbook nothing.pgn\nbookproduct nothing.book\nping 1\nquit\n");
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{"pong 1"}));
    EXPECT_NE(result.err.find("nothing.pgn"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing.book"), std::string::npos) << result.err;
    EXPECT_EQ(test::readFile(console.dir / "Talvora.book"), "e2e4 \n");
}

TEST(BookCommands, ProductKeepsLinesThatBeginALineOfTheOtherFile) {
    Console console;
    console.dir.write("Talvora.book", "c2c4 \nd2d4 d7d5 \ne2e4 c7c5 \ne2e4 e7e5 \n");
    console.dir.write("other.book", "d2d4 d7d5 c2c4 \ne2e4 e7e5 g1f3 \ng2g3 \n");
    auto result = console.xboard("bookproduct other.book\nquit\n");
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{"0/4", "Passed 2"}));
    EXPECT_EQ(test::readFile(console.dir / "Talvora.book"), "d2d4 d7d5 \ne2e4 e7e5 \n");

    auto self = console.xboard("bookproduct Talvora.book\nquit\n");
    EXPECT_EQ(lines(self.out), (std::vector<std::string>{"0/2", "Passed 2"}));
    EXPECT_EQ(test::readFile(console.dir / "Talvora.book"), "d2d4 d7d5 \ne2e4 e7e5 \n");

    console.dir.write("empty.book", "");
    auto empty = console.xboard("bookproduct empty.book\nquit\n");
    EXPECT_EQ(lines(empty.out), (std::vector<std::string>{"0/2", "Passed 0"}));
    EXPECT_EQ(test::readFile(console.dir / "Talvora.book"), "");
}

struct PrefixCase {
    std::vector<std::string> lines;
    std::string text;
    int expected;  // -1: none
};

TEST(BookCommands, PrefixSearch) {
    const std::vector<std::string> sorted = {"a ", "b c ", "b d e ", "c ", "d e f "};
    const PrefixCase cases[] = {
        {sorted, "a ", 0},        {sorted, "b d ", 2}, {sorted, "d e ", 4},
        {sorted, "c ", 3},        {sorted, "b ", -2},  {sorted, "e ", -1},
        {sorted, "b d e f ", -1}, {{}, "a ", -1},      {{"x "}, "x ", 0},
    };
    for (const auto& c : cases) {
        const int found =
            BookBuilder::findPrefixLine(c.lines, c.text, 0, static_cast<int>(c.lines.size()) - 1);
        if (c.expected == -2) {
            // Several lines begin with it: any of them.
            ASSERT_GE(found, 0) << c.text;
            EXPECT_TRUE(c.lines[found].starts_with(c.text));
        } else {
            EXPECT_EQ(found, c.expected) << c.text;
        }
    }
}

// The shipped book comes from the shipped game file: every line of it is a whole game of
// tools/Openings.pgn (the opening book keeps the balanced ones, so it is a part of the full book).
TEST(BookCommands, ShippedBookComesFromTheShippedGames) {
    Console console;
    std::filesystem::copy_file(test::sourceDir() / "tools" / "Openings.pgn",
                               console.dir / "Openings.pgn");
    auto result = console.xboard("createfullbook Openings.pgn\nquit\n", 300);
    ASSERT_EQ(result.exitStatus, 0);
    const auto full = lines(test::readFile(console.dir / "Talvora.book"));
    const std::set<std::string> games(full.begin(), full.end());
    const auto shipped = lines(test::readFile(test::sourceDir() / "data" / "Talvora.book"));
    EXPECT_GT(shipped.size(), full.size() / 2);
    std::size_t foreign = 0;
    for (const auto& line : shipped)
        if (!games.contains(line)) ++foreign;
    EXPECT_EQ(foreign, 0u) << "lines of data/Talvora.book that are no game of tools/Openings.pgn";
    EXPECT_TRUE(std::is_sorted(shipped.begin(), shipped.end()));
}

}  // namespace
}  // namespace talvora
