// Games against the engine through the real program: the XBoard exchange and text-mode play.
#include <gtest/gtest.h>

#include "game/ConsoleSupport.h"
#include "main/Main.h"

namespace talvora {
namespace {

using test::Console;
using test::hasLine;
using test::lines;

// Indexes of the "move ..." lines.
std::vector<std::size_t> moveLines(const std::vector<std::string>& out) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i].starts_with("move ")) found.push_back(i);
    return found;
}

TEST(EngineGame, XboardExchangeAfterNewForceMoveGo) {
    Console console;
    auto result = console.xboard("xboard\nprotover 2\nnew\nforce\ne2e4\ngo\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(out[0], "feature myname=\"" + Main::title() + "\"");
    const auto moves = moveLines(out);
    ASSERT_EQ(moves.size(), 1u) << result.out;
    const std::string move = out[moves[0]].substr(5);
    ASSERT_TRUE(test::isMoveText(move)) << out[moves[0]];
    EXPECT_TRUE(move[1] == '7' || move[1] == '8') << "a Black move: " << move;
    ASSERT_LT(moves[0] + 1, out.size());
    EXPECT_EQ(out[moves[0] + 1], "");
    // The engine played Black: the saved game says so.
    const auto game = lines(test::readFile(console.dir / "LastGame.pgn"));
    ASSERT_GE(game.size(), 5u);
    EXPECT_EQ(game[0], "[]");
    EXPECT_EQ(game[1], "[Black \"" + Main::title() + "\"]");
    EXPECT_EQ(game[4], "1. e2e4 " + out[moves[0]].substr(5));
}

TEST(EngineGame, HostMovesAreAnsweredUntilForce) {
    Console console;
    auto result = console.xboard("new\ne2e4\nping 1\nforce\nd2d4\nping 2\ngo\nping 3\nquit\n");
    auto out = lines(result.out);
    const auto moves = moveLines(out);
    ASSERT_EQ(moves.size(), 2u) << result.out;
    EXPECT_LT(moves[0], test::indexOf(out, "pong 1"));
    EXPECT_GT(moves[1], test::indexOf(out, "pong 2"));
    EXPECT_LT(moves[1], test::indexOf(out, "pong 3"));
    // Both times the engine played Black, the side to move when it was asked.
    const auto game = lines(test::readFile(console.dir / "LastGame.pgn"));
    ASSERT_GE(game.size(), 2u);
    EXPECT_EQ(game[0], "[]");
    EXPECT_EQ(game[1], "[Black \"" + Main::title() + "\"]");
}

TEST(EngineGame, EngineMoveThatMates) {
    Console console;
    auto result = console.xboard("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo\nquit\n");
    auto out = lines(result.out);
    ASSERT_TRUE(hasLine(out, "move a1a8")) << result.out;
    const std::size_t move = test::indexOf(out, "move a1a8");
    ASSERT_LT(move + 2, out.size());
    EXPECT_EQ(out[move + 1], "");
    EXPECT_EQ(out[move + 2], "1-0 {White mates}");
}

TEST(EngineGame, MatedEngineResigns) {
    Console console;
    // Black to move is mated already: the search returns no move.
    auto result = console.xboard("setboard R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1\ngo\nquit\n");
    EXPECT_TRUE(hasLine(lines(result.out), "resign")) << result.out;
}

TEST(EngineGame, HostMoveThatRepeatsDoesNotEndTheGame) {
    Console console;
    auto result = console.xboard(
        "new\nforce\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\nf3g1\nf6g8\nping 1\ngo\nquit\n");
    auto out = lines(result.out);
    const std::size_t pong = test::indexOf(out, "pong 1");
    ASSERT_LT(pong, out.size());
    EXPECT_EQ(pong, 0u) << "the repetition by the host's move is not declared: " << result.out;
    EXPECT_EQ(moveLines(out).size(), 1u) << result.out;
}

// A capture that leaves a king and at most a minor piece on each side ends the game by
// insufficient material only where no mate is possible at all. With knight against bishop, knight
// against knight or bishops on squares of both colours the game goes on: a host that tests claims
// (xboard does) scores a draw claimed there as a false claim, lost by the program. The host's
// captures and the engine's own alike.
TEST(EngineGame, InsufficientMaterialIsClaimedOnlyWhereNoMateIsPossible) {
    const char* const DRAW = "1/2-1/2 {Draw by insufficient material}";
    struct Case {
        const char* name;
        const char* play;
        bool draw;
        const char* engineTakesOn;  // the engine's capture, or "" when the host captures
    };
    const Case cases[] = {
        {"HostTakesIntoKnightAgainstBishop", "setboard 8/8/3k4/8/3p4/5N2/8/2b1K3 w - -\nf3d4\n",
         false, ""},
        {"HostTakesIntoKnightAgainstKnight", "setboard 8/8/3k4/8/3p4/5N2/8/2n1K3 w - -\nf3d4\n",
         false, ""},
        {"HostTakesIntoBishopsOnBothColours", "setboard 8/7b/3k4/8/5p2/8/8/2B1K3 w - -\nc1f4\n",
         false, ""},
        {"HostTakesIntoBishopsOnOneColour", "setboard 8/6b1/3k4/8/5p2/8/8/2B1K3 w - -\nc1f4\n",
         true, ""},
        // The engine takes the last pawn before it queens.
        {"EngineTakesIntoBishopAgainstKnight", "setboard 8/1P6/8/3b4/8/k7/8/4K2N b - -\ngo\n",
         false, "b7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console console;
        auto result = console.xboard(std::string(c.play) + "ping 1\nquit\n");
        ASSERT_EQ(result.exitStatus, 0) << result.out;
        auto out = lines(result.out);
        ASSERT_TRUE(hasLine(out, "pong 1")) << result.out;
        EXPECT_EQ(hasLine(out, DRAW), c.draw) << result.out;
        const auto moves = moveLines(out);
        if (*c.engineTakesOn != '\0') {
            ASSERT_EQ(moves.size(), 1u) << result.out;
            EXPECT_EQ(out[moves[0]].substr(7, 2), c.engineTakesOn) << result.out;
        } else {
            // A game that goes on gets the engine's answer.
            EXPECT_EQ(moves.size(), c.draw ? 0u : 1u) << result.out;
        }
    }
}

TEST(EngineGame, TextModeGameWithBoardsAndSilentMoves) {
    Console console;
    auto result = console.text("levelmode depth\ndepth 2\ne2e4\nd2d4 silent\nundo\nremove\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    EXPECT_EQ(moveLines(out).size(), 2u) << result.out;
    // Boards: start, after e2e4, after the reply, none for the silent pair, after undo and remove.
    EXPECT_EQ(std::count(out.begin(), out.end(), "  a b c d e f g h"), 5) << result.out;
    EXPECT_TRUE(hasLine(out, "50m0 3r0 h1")) << result.out;  // e2e4 played
    EXPECT_TRUE(hasLine(out, "50m0 3r0 h0") || hasLine(out, "50m1 3r1 h0")) << result.out;
    const auto log = lines(test::readFile(console.dir / "Talvora.log"));
    EXPECT_TRUE(hasLine(log, "e2e4"));
    EXPECT_TRUE(hasLine(log, "d2d4"));
}

TEST(EngineGame, BookMoveIsPlayedFromTheInitialPositionOnly) {
    Console console;
    console.dir.write("Talvora.book", "d2d4 g8f6 c2c4 \n");
    auto result = console.xboard("new\ngo\nnew\nforce\nd2d4\ngo\nquit\n");
    auto out = lines(result.out);
    EXPECT_TRUE(hasLine(out, "move d2d4")) << result.out;
    EXPECT_TRUE(hasLine(out, "move g8f6")) << result.out;
    auto noBook = console.xboard(
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
        "usebook on\ngo\nquit\n");
    // After "setboard" the game did not start from the initial position: the search decides.
    EXPECT_TRUE(test::hasLineStarting(lines(noBook.out), "Depth ")) << noBook.out;
}

}  // namespace
}  // namespace talvora
