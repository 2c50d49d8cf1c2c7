// What engine hosts expect beyond the basic exchange, through the real program: refused moves in
// the protocol's words, thinking output, a fixed time per move, the colour commands, hints, a new
// game leaving force mode; and console input that is too long, binary or out of range.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "game/CommandProcessor.h"
#include "game/ConsoleSupport.h"
#include "main/Main.h"

namespace talvora {
namespace {

using test::Console;
using test::hasLine;
using test::hasLineStarting;
using test::lines;

// "ply score time nodes move..." as the protocol's thinking output has it.
struct ThinkingLine {
    int ply = 0;
    long long score = 0;
    long long centiseconds = 0;
    long long nodes = 0;
    std::vector<std::string> line;
};

std::optional<ThinkingLine> thinking(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    if (words.size() < 4 || !test::isNumber(words[0]) || !test::isNumber(words[2]) ||
        !test::isNumber(words[3]))
        return std::nullopt;
    const std::string score = words[1].starts_with('-') ? words[1].substr(1) : words[1];
    if (!test::isNumber(score)) return std::nullopt;
    ThinkingLine parsed{
        std::stoi(words[0]), std::stoll(words[1]), std::stoll(words[2]), std::stoll(words[3]), {}};
    parsed.line.assign(words.begin() + 4, words.end());
    return parsed;
}

// The thinking lines between two indexes of the output.
std::vector<ThinkingLine> thinkingBetween(const std::vector<std::string>& out, std::size_t from,
                                          std::size_t to) {
    std::vector<ThinkingLine> found;
    for (std::size_t i = from; i < to && i < out.size(); ++i)
        if (auto parsed = thinking(out[i])) found.push_back(*parsed);
    return found;
}

std::vector<std::size_t> moveLines(const std::vector<std::string>& out) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i].starts_with("move ")) found.push_back(i);
    return found;
}

bool isWhiteMove(const std::string& move) {
    return test::isMoveText(move) && (move[1] == '1' || move[1] == '2');
}

bool isBlackMove(const std::string& move) {
    return test::isMoveText(move) && (move[1] == '7' || move[1] == '8');
}

TEST(XboardProtocol, IllegalMovesAreRefusedInTheProtocolsWords) {
    // Coordinate moves that are not legal here: a pawn too far, the other side's move, castling
    // through pieces, a promotion without a pawn, a knight's impossible jump.
    const std::vector<std::string> illegal = {"e2e5", "E2E5", "e7e5", "e1g1", "a7a8q", "b1b4"};
    std::string input;
    for (const auto& move : illegal) input += move + "\n";
    Console console;
    auto result = console.xboard(input + "ping 1\nforce\ne2e4\nsavegame after\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    std::vector<std::string> expected;
    for (const auto& move : illegal) expected.push_back("Illegal move: " + move);
    expected.push_back("pong 1");
    EXPECT_EQ(lines(result.out), expected);
    // Nothing was played: the first legal move is White's first move.
    EXPECT_NE(test::readFile(console.dir / "after.pgn").find("\n1. e2e4 \n"), std::string::npos);

    // The text console answers a person as before.
    auto text = console.text("e2e5\nquit\n");
    EXPECT_TRUE(hasLine(lines(text.out), "Unknown command")) << text.out;
    EXPECT_EQ(text.out.find("Illegal move"), std::string::npos);
}

TEST(XboardProtocol, PostShowsOneThinkingLinePerIterationUntilNopost) {
    Console console;  // depth 3
    auto result = console.xboard("new\nforce\ngo\npost\ngo\nnopost\ngo\nping 1\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    const auto moves = moveLines(out);
    ASSERT_EQ(moves.size(), 3u) << result.out;
    // Off until "post".
    EXPECT_TRUE(thinkingBetween(out, 0, moves[0]).empty()) << result.out;
    // One line per iteration, in order: ply, score, centiseconds, nodes so far, the line of
    // Black's moves and White's replies; the last iteration's line again when the move played,
    // chosen among equally good ones, is not the first of that line.
    const auto posted = thinkingBetween(out, moves[0], moves[1]);
    ASSERT_GE(posted.size(), 3u) << result.out;
    ASSERT_LE(posted.size(), 4u) << result.out;
    long long nodes = 0;
    for (std::size_t i = 0; i < posted.size(); ++i) {
        const ThinkingLine& line = posted[i];
        EXPECT_EQ(line.ply, std::min(static_cast<int>(i) + 1, 3));
        EXPECT_LT(std::abs(line.score), 1000) << "centipawns of an opening position";
        if (i < 3) {
            EXPECT_GT(line.nodes, nodes);
        } else {
            EXPECT_EQ(line.nodes, nodes);
        }
        nodes = line.nodes;
        ASSERT_FALSE(line.line.empty());
        EXPECT_LE(line.line.size(), static_cast<std::size_t>(line.ply));
        for (std::size_t m = 0; m < line.line.size(); ++m)
            EXPECT_TRUE(m % 2 == 0 ? isBlackMove(line.line[m]) : isWhiteMove(line.line[m]))
                << out[moves[0] + 1 + i];
    }
    // The last line shown starts with the move played.
    EXPECT_EQ("move " + posted.back().line.front(), out[moves[1]]) << result.out;
    // Off again after "nopost".
    EXPECT_TRUE(thinkingBetween(out, moves[1], out.size()).empty()) << result.out;
}

TEST(XboardProtocol, MateScoresCountMovesToMate) {
    Console console;
    auto result = console.xboard(
        "post\nsetboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\ngo\n"
        "sd 6\nsetboard k7/8/2K5/8/8/8/8/7R w - - 0 1\ngo\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    const auto moves = moveLines(out);
    ASSERT_EQ(moves.size(), 2u) << result.out;
    const auto mateInOne = thinkingBetween(out, 0, moves[0]);
    ASSERT_FALSE(mateInOne.empty()) << result.out;
    EXPECT_EQ(mateInOne.back().score, 100001);
    EXPECT_EQ(mateInOne.back().line, std::vector<std::string>{"a1a8"});
    const auto mateInTwo = thinkingBetween(out, moves[0], moves[1]);
    ASSERT_FALSE(mateInTwo.empty()) << result.out;
    EXPECT_EQ(mateInTwo.back().score, 100002) << result.out;
    EXPECT_EQ(mateInTwo.back().line.size(), 3u);
}

TEST(XboardProtocol, FixedTimePerMove) {
    Console console;
    // Without a limit of depth the clock decides: a second, not the share of the game's time.
    auto result = console.xboard("levelmode time\nst 1\ngo\nst 0\nping 1\nquit\n", 60);
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    std::optional<long long> spent;
    for (const auto& line : out) {
        const std::size_t at = line.find(" time(ms) = ");
        if (line.starts_with("depth = ") && at != std::string::npos)
            spent = std::stoll(line.substr(at + 12));
    }
    ASSERT_TRUE(spent.has_value()) << result.out;
    // The clock gives the move its second, not a share of the game's five minutes...
    const auto left = std::find_if(
        out.begin(), out.end(), [](const std::string& l) { return l.starts_with("timeLeft = "); });
    ASSERT_NE(left, out.end()) << result.out;
    EXPECT_LE(std::stoi(left->substr(11)), 1000) << *left;
    // ...and the search goes on deepening until most of it is used: it starts no iteration it
    // could not finish in time, and below two fifths of the second each one can. (When it ends
    // is the clock's rule, tested with a clock of the test's own; a busy machine only makes the
    // move later.)
    EXPECT_GE(*spent, 360);
    EXPECT_EQ(moveLines(out).size(), 1u);
    // A time of no seconds is refused with a report.
    EXPECT_TRUE(hasLine(out, "Exception: Number too small for its field: \"0\" (at least 1)"))
        << result.out;
}

TEST(XboardProtocol, WhiteAndBlackSetTheSideOnMoveAndTheEnginePlaysTheOther) {
    Console console;
    // "black": Black on move, the engine plays White and answers Black's move.
    auto host = console.xboard("new\nblack\ne7e5\nping 1\nquit\n");
    auto out = lines(host.out);
    auto moves = moveLines(out);
    ASSERT_EQ(moves.size(), 1u) << host.out;
    EXPECT_TRUE(isWhiteMove(out[moves[0]].substr(5))) << host.out;
    EXPECT_LT(moves[0], test::indexOf(out, "pong 1"));
    // "white" when White is on move changes nothing on the board; "go" plays for White.
    auto go = console.xboard("new\nwhite\ngo\nblack\ngo\nquit\n");
    out = lines(go.out);
    moves = moveLines(out);
    ASSERT_EQ(moves.size(), 2u) << go.out;
    EXPECT_TRUE(isWhiteMove(out[moves[0]].substr(5))) << go.out;
    // After White's move Black is on move already; "black" keeps it so.
    EXPECT_TRUE(isBlackMove(out[moves[1]].substr(5))) << go.out;
}

// A host may set up a stalemate and say "go": the engine tells the draw at once and neither moves
// nor resigns (nor searches until its time is gone). Mated, it resigns.
TEST(XboardProtocol, GoInAStalemateTellsTheDraw) {
    Console console;
    auto result = console.xboard(
        "xboard\nprotover 2\nsetboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo\nping 1\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const auto out = lines(result.out);
    EXPECT_TRUE(hasLine(out, "1/2-1/2 {Stalemate}")) << result.out;
    EXPECT_FALSE(hasLine(out, "resign")) << result.out;
    EXPECT_TRUE(moveLines(out).empty()) << result.out;
    EXPECT_TRUE(hasLine(out, "pong 1")) << result.out;
}

TEST(XboardProtocol, HintIsOneMoveForTheSideToMove) {
    Console console;
    auto result = console.xboard(
        "hint\nhint full\nforce\ne2e4\nhint\n"
        "setboard 7k/6pp/8/8/8/8/5PPP/r5K1 w - - 0 1\nhint\nping 1\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    std::vector<std::string> hints;
    for (const auto& line : lines(result.out))
        if (line.find("Hint") != std::string::npos) hints.push_back(line);
    // Mated, White has nothing to suggest and says nothing.
    ASSERT_EQ(hints.size(), 3u) << result.out;
    for (const auto& hint : hints) ASSERT_TRUE(hint.starts_with("Hint: ")) << hint;
    EXPECT_TRUE(isWhiteMove(hints[0].substr(6))) << hints[0];
    EXPECT_TRUE(isWhiteMove(hints[1].substr(6))) << hints[1];
    EXPECT_TRUE(isBlackMove(hints[2].substr(6))) << hints[2];
}

TEST(XboardProtocol, NewLeavesForceModeAndDropsTheHostsDepth) {
    Console console;  // depth 3
    auto result = console.xboard(
        "post\nforce\nnew\ne2e4\nping 1\nsd 1\nforce\ngo\nping 2\nnew\nforce\ngo\nping 3\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    const auto moves = moveLines(out);
    ASSERT_EQ(moves.size(), 3u) << result.out;
    // The host's move after "new" is answered although "force" came before.
    EXPECT_LT(moves[0], test::indexOf(out, "pong 1"));
    // "sd 1" limits the search to one ply; after "new" the configured depth 3 is back.
    // (The deepest iteration's line may come twice: see the thinking test above.)
    auto deepest = [&](std::size_t from, std::size_t to) {
        int ply = 0;
        for (const ThinkingLine& line : thinkingBetween(out, from, to))
            ply = std::max(ply, line.ply);
        return ply;
    };
    EXPECT_EQ(deepest(test::indexOf(out, "pong 1"), moves[1]), 1);
    EXPECT_EQ(deepest(test::indexOf(out, "pong 2"), moves[2]), 3);
    EXPECT_LE(thinkingBetween(out, test::indexOf(out, "pong 2"), moves[2]).size(), 4u);
    // A new game of a host: the engine plays Black until it is asked to move.
    auto tags = console.xboard("force\ngo\nnew\nquit\n");
    const auto game = lines(test::readFile(console.dir / "LastGame.pgn"));
    ASSERT_GE(game.size(), 2u) << tags.out;
    EXPECT_EQ(game[0], "[]");
    EXPECT_EQ(game[1], "[Black \"" + Main::title() + "\"]");

    // In the text console "new" keeps force mode, as it always did.
    auto text = console.text("force\nnew\ne2e4\nquit\n");
    EXPECT_FALSE(hasLineStarting(lines(text.out), "move ")) << text.out;
}

TEST(ConsoleInput, LongAndBinaryInputIsQuotedShortAndEscaped) {
    const std::string longWord(2'000'000, 'z');
    const std::string binary = "x\x01\x1b[31m\xff\xc3\x28/8";
    Console console;
    const std::string input = "ping " + longWord + "\nsetboard " + binary +
                              " w\nloadgame \x1b[2J\x9b"
                              "2J\nsetfield \x07\x08\x7f\nping \xe2\x82\xac"
                              "5\nquit\n";
    auto result = console.xboard(input);
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_LT(result.out.size(), 2000u) << "the long word came back";
    for (const char c : result.out) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7f) || byte >= 0x80)
            << "control character " << static_cast<int>(byte);
    }
    auto out = lines(result.out);
    EXPECT_TRUE(hasLine(out, "Exception: Not a whole number: \"" + std::string(40, 'z') + "...\""))
        << result.out.substr(0, 500);
    // A host hears of the position in the protocol's words; the log says why.
    EXPECT_TRUE(hasLine(out, "tellusererror Illegal position")) << result.out;
    EXPECT_TRUE(hasLine(lines(test::readFile(console.dir / "Talvora.log")),
                        "FEN: \"x\\x01\\x1b[31m\\xff\\xc3(/8\" describes fewer than eight ranks"));
    EXPECT_TRUE(hasLineStarting(out, "Exception: Can't read the game file \\x1b[2J\\x9b2J.pgn"))
        << result.out;
    // Well-formed UTF-8 is shown as it is.
    EXPECT_TRUE(hasLine(out,
                        "Exception: Not a whole number: \"\xe2\x82\xac"
                        "5\""))
        << result.out;
}

// Every number argument of the console and the protocol is checked against what makes sense
// for it (a clock cannot be negative, a depth is at least 1, nothing stops a search but its depth)
// and refused with the number messages; the program goes on.
TEST(ConsoleInput, NumbersThatMakeNoSenseAreRefused) {
    const std::string tooSmall = "Exception: Number too small for its field: ";
    const std::string tooLarge = "Exception: Number too large for its field: ";
    const std::string notANumber = "Exception: Not a whole number: ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"level -40 -5 -1", tooSmall + "\"-40\" (at least 0)"},
        {"level 40 -5 0", tooSmall + "\"-5\" (at least 0)"},
        {"level 40 5 -1", tooSmall + "\"-1\" (at least 0)"},
        {"level 40 5:60 0", tooLarge + "\"60\" (at most 59)"},
        {"level 40 5:x 0", notANumber + "\"x\""},
        {"level 40 99999999 0", tooLarge + "\"99999999\" (at most 35790)"},
        {"level 40 5 0.5", notANumber + "\"0.5\""},
        {"st 0", tooSmall + "\"0\" (at least 1)"},
        {"st 9999999", tooLarge + "\"9999999\" (at most 2147483)"},
        {"st 40 -1 0", tooSmall + "\"-1\" (at least 0)"},
        {"time -100", tooSmall + "\"-100\" (at least 0)"},
        {"time 999999999", tooLarge + "\"999999999\" (at most 214748364)"},
        {"otim abc", notANumber + "\"abc\""},
        {"otim -5", tooSmall + "\"-5\" (at least 0)"},
        {"sd -1", tooSmall + "\"-1\" (at least 1)"},
        {"sd 0", tooSmall + "\"0\" (at least 1)"},
        {"depth 65", tooLarge + "\"65\" (at most 64)"},
        {"sd 2147483648", tooLarge + "\"2147483648\" (at most 64)"},
        {"debugpath 100000", tooLarge + "\"100000\" (at most 64)"},
        {"debugpath 0", tooSmall + "\"0\" (at least 1)"},
        {"perftest -1", tooSmall + "\"-1\" (at least 0)"},
        {"treetest 65", tooLarge + "\"65\" (at most 64)"},
        {"generatortest -1", tooSmall + "\"-1\" (at least 0)"},
        {"setcastlingflags 16", tooLarge + "\"16\" (at most 15)"},
        {"setcastlingflags -1", tooSmall + "\"-1\" (at least 0)"},
        {"setenpassant 8", tooLarge + "\"8\" (at most 7)"},
        {"setenpassant -2", tooSmall + "\"-2\" (at least -1)"},
        {"loadboard -1", tooSmall + "\"-1\" (at least 0)"},
        {"loadboard Talvora.bench x", notANumber + "\"x\""},
        {"ping 99999999999", tooLarge + "\"99999999999\" (at most 2147483647)"},
        {"ping 99999999999999999999999",
         tooLarge + "\"99999999999999999999999\" (at most 2147483647)"},
        {"ping -2147483649", tooSmall + "\"-2147483649\" (at least -2147483648)"},
        {"ping 12a", notANumber + "\"12a\""},
        {"ping -", notANumber + "\"-\""},
        {"protover 0", tooSmall + "\"0\" (at least 1)"},
        {"protover two", notANumber + "\"two\""},
        {"rating -5 1800", tooSmall + "\"-5\" (at least 0)"},
        {"rating 2000 x", notANumber + "\"x\""},
    };
    std::string input;
    for (const auto& [command, report] : cases) input += command + "\n";
    Console console;
    auto result = console.xboard(input + "ping 2147483647\nquit\n");
    std::vector<std::string> expected;
    for (const auto& [command, report] : cases) expected.push_back(report);
    expected.push_back("pong 2147483647");
    EXPECT_EQ(lines(result.out), expected);
    // A refused time leaves the clock as it was: no correction was made.
    EXPECT_EQ(test::readFile(console.dir / "Talvora.log").find("Time correction"),
              std::string::npos);
}

// "help" is made from the command table that dispatch reads: every name the program answers to
// is listed once, each command on a line of its own, and nothing else is listed.
TEST(ConsoleInput, HelpListsEveryCommandOnOneLine) {
    const std::vector<ConsoleCommand>& table = CommandProcessor::commands();
    std::vector<std::string> names;
    for (const ConsoleCommand& command : table)
        for (const std::string_view name : command.names) names.emplace_back(name);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
        << "a name given to two commands";

    Console console;
    auto result = console.text("help\nquit\n");
    ASSERT_EQ(result.exitStatus, 0);
    auto out = lines(result.out);
    std::size_t start = out.size();
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i].starts_with(std::string(CommandProcessor::MOVE_USAGE) + " ")) start = i;
    ASSERT_LT(start, out.size()) << result.out;
    std::size_t end = start;
    while (end < out.size() && !out[end].empty()) ++end;
    // The move line, then one line per command.
    ASSERT_EQ(end - start, table.size() + 1) << result.out;
    std::vector<std::string> listed;
    for (std::size_t i = start + 1; i < end; ++i) {
        EXPECT_LE(out[i].size(), 100u) << out[i];
        // The command column: the usages before the meaning, which starts after a gap.
        const std::size_t gap = out[i].find("  ");
        ASSERT_NE(gap, std::string::npos) << out[i];
        EXPECT_EQ(out[i].substr(gap).find_first_not_of(' ') + gap,
                  out[i].find(table[i - start - 1].meaning))
            << out[i];
        std::istringstream usages(out[i].substr(0, gap));
        std::string usage;
        // "depth N, sd N": each name starts a usage, after the line's start or a comma.
        bool nameNext = true;
        std::string word;
        while (usages >> word) {
            const bool comma = word.ends_with(',');
            if (comma) word.pop_back();
            if (nameNext) listed.push_back(word);
            nameNext = comma;
        }
    }
    std::vector<std::string> listedSorted = listed;
    std::sort(listedSorted.begin(), listedSorted.end());
    EXPECT_EQ(listedSorted, sorted) << result.out;
    // Then the usual empty line of the text console.
    ASSERT_LT(end, out.size());
    EXPECT_EQ(out[end], "");
}

}  // namespace
}  // namespace talvora
