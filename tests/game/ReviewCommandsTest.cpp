// The console's review and best-lines commands, through the real program.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "game/ConsoleSupport.h"

namespace talvora {
namespace {

using test::Console;
using test::hasLine;
using test::lines;

// Splits at runs of whitespace, so the checks compare words and never depend on how the console
// spaces its columns.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Black's rook leaves the back rank and White mates in two: one line a move, then the summaries;
// the export carries the scores and the blunder's glyph. The mates are found at any depth, so the
// lines do not depend on how far a second's search gets.
TEST(ReviewCommands, ReviewPrintsOneLineAMoveAndTheSummaries) {
    Console console;
    // Under force the console makes no reply of its own, so the script plays both sides, reviews
    // the four moves and exports the game.
    const auto result = console.text(
        "force\nsetboard 3r2k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 1\nd8d2\na1a8\nd2d8\na8d8\n"
        "review\nexportpgn reviewed.pgn\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const auto out = lines(result.out);
    std::vector<std::vector<std::string>> reviewed;
    // Each reviewed move prints on a line led by its move number, with three dots for Black.
    for (const auto& line : out)
        if (line.starts_with("1... ") || line.starts_with("2. ") || line.starts_with("2... ") ||
            line.starts_with("3. "))
            reviewed.push_back(wordsOf(line));
    ASSERT_EQ(reviewed.size(), 4u) << result.out;
    // Only the blunder's line has a sixth word, a best move in its place, which must differ from
    // the move played.
    EXPECT_EQ(reviewed[0].size(), 6u) << result.out;
    EXPECT_EQ(std::vector<std::string>(reviewed[0].begin(), reviewed[0].begin() + 5),
              (std::vector<std::string>{"1...", "Rd2", "#2", "??", "best"}));
    EXPECT_NE(reviewed[0].back(), "Rd2");
    // A move that keeps the best score gets no glyph and no best move, only its score; the mate
    // count falls by one each ply until #0 after the mate.
    EXPECT_EQ(reviewed[1], (std::vector<std::string>{"2.", "Ra8+", "#1"}));
    EXPECT_EQ(reviewed[2], (std::vector<std::string>{"2...", "Rd8", "#1"}));
    EXPECT_EQ(reviewed[3], (std::vector<std::string>{"3.", "Rxd8#", "#0"}));
    EXPECT_TRUE(hasLine(out, "White: 0 inaccuracies, 0 mistakes, 0 blunders, accuracy 100.0%"))
        << result.out;
    // Only the counts are fixed here; the start of the line leaves Black's accuracy figure
    // unchecked.
    EXPECT_TRUE(test::hasLineStarting(out,
                                      "Black: 0 inaccuracies, 0 mistakes, 1 blunder, "
                                      "accuracy "))
        << result.out;
    const std::string pgn = test::readFile(console.dir / "reviewed.pgn");
    EXPECT_NE(pgn.find("1... Rd2 $4 {[%eval #2]} 2. Ra8+ {[%eval #1]}"), std::string::npos) << pgn;
}

TEST(ReviewCommands, BestLinesAreDistinctMovesInStandardNotation) {
    Console console;
    const auto result = console.text("multipv 3\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    std::set<std::string> firstMoves;
    for (const auto& line : lines(result.out)) {
        if (!line.starts_with("line ")) continue;
        const auto words = wordsOf(line);
        // "line 1: 0.35 (depth 7) 1. e4 e5 2. Nf3"
        ASSERT_GE(words.size(), 7u) << line;
        // The set's size counts the earlier lines, so after two distinct first moves the next line
        // must read "3:".
        EXPECT_EQ(words[1], std::to_string(firstMoves.size() + 1) + ":");
        EXPECT_TRUE(test::isDecimalWithPoint(words[2])) << line;
        EXPECT_EQ(words[3], "(depth");
        // Word 4 is the depth number with its closing parenthesis, so the first move is always
        // word 6, after "1.".
        EXPECT_EQ(words[5], "1.");
        firstMoves.insert(words[6]);
    }
    EXPECT_EQ(firstMoves.size(), 3u) << result.out;
}

TEST(ReviewCommands, BadArgumentsGetTheNumberMessages) {
    Console console;
    // The final review runs in a game with no moves, so it gets that message instead of a number
    // error.
    const auto result = console.text(
        "review x\nreview 0\nmultipv 0\nmultipv 257\nmultipv 2 -1\nmultipv\nreview\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const auto out = lines(result.out);
    for (const char* message : {"Exception: Not a whole number: \"x\"",
                                "Exception: Number too small for its field: \"0\" (at least 1)",
                                "Exception: Number too large for its field: \"257\" (at most 256)",
                                "Exception: Number too small for its field: \"-1\" (at least 1)",
                                "Exception: The game has no moves to review"})
        EXPECT_TRUE(hasLine(out, message)) << message << "\n" << result.out;
    // Both "review 0" and "multipv 0" give the same message, so it appears twice.
    EXPECT_EQ(std::count(out.begin(), out.end(),
                         "Exception: Number too small for its field: \"0\" (at least 1)"),
              2);
    EXPECT_TRUE(hasLine(out, "Unknown command")) << result.out;
}

}  // namespace
}  // namespace talvora
