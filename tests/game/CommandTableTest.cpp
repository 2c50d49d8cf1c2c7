// The console command table through the real program: protocol replies, refusals, failures that
// are reported without ending the program, position editing and the game-end rules.
#include <gtest/gtest.h>

#include "game/ConsoleSupport.h"
#include "main/Main.h"

namespace talvora {
namespace {

using test::Console;
using test::hasLine;
using test::hasLineStarting;
using test::lines;

// The myname feature comes first and done=1 last, so that a host waits for all of them.
TEST(CommandTable, ProtoverAnnouncesTheFeatures) {
    Console console;
    auto result = console.xboard("xboard\nprotover 2\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(
        lines(result.out),
        (std::vector<std::string>{"feature myname=\"" + Main::title() + "\"", "feature setboard=1",
                                  "feature time=1", "feature analyze=0", "feature ping=1",
                                  "feature sigint=0", "feature colors=0", "feature done=1"}));
}

// Words that name no command, or a command with missing or wrong arguments: each line is answered
// with "Unknown command" and nothing else.
TEST(CommandTable, RefusedLinesAnswerUnknownCommand) {
    const std::vector<std::string> refused = {
        "Quit",
        "analyze",
        "usermove e2e4",
        "e2e4e",
        "e2",
        "i2i4",
        "",
        "setboard",
        "setplayer x",
        "setplayer",
        "usebook maybe",
        "usebook",
        "quiescencesearch x",
        "levelmode fast",
        "levelmode",
        "st",
        "level 40 5",
        "sd",
        "depth",
        "ping",
        "time",
        "setfield z9K",
        "setfield e9K",
        "savegame",
        "loadgame",
        "loadboard",
        "epdtest",
        "createopenbook",
        "createfullbook",
        "bookproduct",
        "debugpath",
        "generatortest",
        "perftest",
        "treetest",
        "setcastlingflags",
        "setenpassant",
        "exit!",
        "bk",
    };
    std::string input;
    for (const auto& line : refused) input += line + "\n";
    Console console;
    auto result = console.xboard(input + "quit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(lines(result.out), std::vector<std::string>(refused.size(), "Unknown command"));
}

// Commands that are accepted silently in engine mode.
TEST(CommandTable, QuietCommandsWriteNothingInEngineMode) {
    const std::vector<std::string> quiet = {
        "xboard",
        "accepted myname",
        "rejected analyze",
        "random",
        "?",
        "result 1-0 {White mates}",
        "hard",
        "easy",
        "name Fairy-Max",
        "rating 2000 1800",
        "computer",
        "post",
        "nopost",
        "otim 100",
        "new",
        "force",
        "level 40 5 0",
        "level 0 2:30 5",
        "st 40 0:30 0",
        "st 30",
        "sd 3",
        "depth 4",
        "levelmode depth",
        "levelmode time",
        "levelmode time&depth",
        "time 6000",
        "usebook off",
        "usebook on",
        "quiescencesearch off",
        "quiescencesearch on",
        "print",
        "eval",
        "setplayer b",
        "setplayer w",
        "setcastlingflags 15",
        "setenpassant -1",
        "setfield e2P",
        "black",
        "white",
        "newgame",
        "force",
        "e2e4",
        "e7e5",
        "undo",
        "takeback",
        "e2e4",
        "e7e5",
        "remove",
        "setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "clearboard",
        "new"};
    std::string input;
    for (const auto& line : quiet) input += line + "\n";
    Console console;
    auto result = console.xboard(input + "quit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(result.out, "");
}

TEST(CommandTable, PingIsAnsweredWithTheNumberReformatted) {
    Console console;
    auto result = console.xboard("ping 12\nping 007\nping -3\nquit\n");
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{"pong 12", "pong 7", "pong -3"}));
}

// Failing commands are reported; the program goes on reading and ends normally.
TEST(CommandTable, FailuresAreReportedAndTheProgramGoesOn) {
    const std::vector<std::string> failing = {
        "undo",                              // nothing to take back
        "takeback",                          //
        "remove",                            //
        "setboard 8/8/8/8/8/8/8/8 w - -",    // no kings
        "setboard 4k3/8/8/8/8/8/8/8 w - -",  // no white king
        "setboard rnbqkbnr/pppppppp/8/8 w",  // too few ranks
        "ping x",                            // not a number
        "level 40 5 0.5",                    // fractional increment
        "level 40 x 0",                      //
        "time many",                         //
        "sd deep",                           //
        "setcastlingflags 99",               // no such rights
        "setenpassant 8",                    // no such file
        "setenpassant 4",                    // no pawn has just passed e3
        "setfield e1",                       // too short
        "loadboard x",                       //
        "perftest x",                        //
        "epdtest missing",                   // no such suite
    };
    std::string input;
    for (const auto& line : failing) input += line + "\nping 1\n";
    Console console;
    auto result = console.xboard(input + "quit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    EXPECT_EQ(std::count(out.begin(), out.end(), "pong 1"), static_cast<long>(failing.size()));
    EXPECT_FALSE(hasLine(out, "Unknown command")) << result.out;
    // Every failure produced at least one report line before its "pong 1".
    std::size_t pongs = 0;
    bool reported = false;
    for (const auto& line : out) {
        if (line == "pong 1") {
            EXPECT_TRUE(reported) << "no report for: " << failing[pongs];
            ++pongs;
            reported = false;
        } else if (!line.empty()) {
            reported = true;
        }
    }
}

TEST(CommandTable, NoKingMeansNoEngineWorkButNoCrash) {
    Console console;
    auto result = console.xboard(
        "clearboard\ngo\nsetfield e1K\ngo\nhint\neval\ndraw\ndebugpath 2\nperftest 1\nping "
        "2\nquit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    EXPECT_TRUE(hasLine(out, "pong 2"));
    EXPECT_FALSE(hasLineStarting(out, "move ")) << result.out;
}

TEST(CommandTable, BoardEditingInTextMode) {
    Console console;
    auto result = console.text(
        "clearboard\nsetfield e1K\nsetfield e8k\nsetfield d1Q\nsetfield d4P\nsetplayer b\n"
        "setcastlingflags 0\nsetenpassant 3\nprint\nquit\n");
    ASSERT_EQ(result.exitStatus, 0);
    auto out = lines(result.out);
    EXPECT_TRUE(hasLine(out, "8 . . . . k . . . "));
    EXPECT_TRUE(hasLine(out, "4 . . . P . . . . "));
    EXPECT_TRUE(hasLine(out, "1 . . . Q K . . . "));
    EXPECT_TRUE(hasLine(out, "  a b c d e f g h"));
    EXPECT_TRUE(hasLine(out, "pB e4 cf0 w10 b0")) << result.out;
    // "clearboard" shows the empty board with White to move and no rights.
    EXPECT_TRUE(hasLine(out, "pW e0 cf0 w0 b0"));
    const std::string log = test::readFile(console.dir / "Talvora.log");
    EXPECT_NE(log.find("clearboard\n"), std::string::npos);
    EXPECT_NE(log.find("setfield e 1 K\n"), std::string::npos);
}

TEST(CommandTable, TextModeFollowsEveryCommandWithOneEmptyLine) {
    Console console;
    auto result = console.text("ping 5\nforce\nquit\n");
    auto out = lines(result.out);
    const std::size_t pong = test::indexOf(out, "pong 5");
    ASSERT_LT(pong + 2, out.size());
    EXPECT_EQ(out[pong + 1], "");  // after "ping"
    EXPECT_EQ(out[pong + 2], "");  // after "force", which writes nothing
}

TEST(CommandTable, UndoLogsTakeback) {
    Console console;
    auto result = console.xboard("force\ne2e4\ne7e5\ng1f3\nundo\nremove\nquit\n");
    ASSERT_EQ(result.exitStatus, 0);
    const auto log = lines(test::readFile(console.dir / "Talvora.log"));
    EXPECT_TRUE(hasLine(log, "takeback"));
    EXPECT_TRUE(hasLine(log, "remove"));
    EXPECT_FALSE(hasLine(log, "undo"));
    EXPECT_TRUE(hasLine(log, "e2e4"));
    EXPECT_FALSE(hasLine(log, "Unknown command"));
}

struct GameEndCase {
    const char* name;
    const char* setup;
    const char* move;
    const char* result;
};

// A user move that ends the game: the result and no engine reply.
TEST(CommandTable, UserMoveThatEndsTheGame) {
    const GameEndCase cases[] = {
        {"FoolsMate", "new\nforce\nf2f3\ne7e5\ng2g4\n", "d8h4", "0-1 {Black mates}"},
        {"BackRankMate", "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - -\n", "a1a8", "1-0 {White mates}"},
        {"Stalemate", "setboard k7/8/3Q4/8/8/8/8/7K w - -\n", "d6b6", "1/2-1/2 {Stalemate}"},
        {"InsufficientMaterial", "setboard 7k/8/8/8/8/8/1r6/K1B5 w - -\n", "a1b2",
         "1/2-1/2 {Draw by insufficient material}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Console console;
        const std::string input = std::string(c.setup) + c.move + "\nping 9\nquit\n";
        auto result = console.xboard(input);
        ASSERT_EQ(result.exitStatus, 0);
        auto out = lines(result.out);
        ASSERT_TRUE(hasLine(out, c.result)) << result.out;
        const std::size_t at = test::indexOf(out, c.result);
        // Nothing but the draw's empty line between the result and the next reply.
        const std::size_t pong = test::indexOf(out, "pong 9");
        for (std::size_t i = at + 1; i < pong; ++i) EXPECT_EQ(out[i], "") << result.out;
        const auto log = lines(test::readFile(console.dir / "Talvora.log"));
        EXPECT_TRUE(hasLine(log, c.result));
    }
}

TEST(CommandTable, EvalAndHintShowInTextMode) {
    Console console;
    auto text = console.text("eval\nhint\nquit\n");
    auto out = lines(text.out);
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& l) {
        return l.starts_with("Score = ") && test::isDecimalWithPoint(std::string_view(l).substr(8));
    })) << text.out;
    EXPECT_TRUE(hasLineStarting(out, "Hint: ")) << text.out;
}

TEST(CommandTable, DrawIsOfferedOnlyWhenAPawnAhead) {
    Console console;
    auto result =
        console.xboard("draw\nping 1\nsetboard 4k3/8/8/8/8/8/8/3QK3 w - -\ndraw\nping 2\nquit\n");
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{"pong 1", "offer draw", "pong 2"}));
}

TEST(CommandTable, TableInfoAndDebugPath) {
    Console console;
    auto result = console.xboard("tableinfo\ndebugpath 3\ntableinfo\nquit\n");
    auto out = lines(result.out);
    ASSERT_GE(out.size(), 3u) << result.out;
    // Slots count as used once a search has stored a result in them: none at start-up, some
    // after the searches of the debug path, never more than the table has.
    const std::string used = "transposition table used space: ";
    auto usedAndSize = [&](const std::string& line) {
        EXPECT_TRUE(line.starts_with(used)) << line;
        const std::string counts = line.substr(used.size());
        const std::size_t of = counts.find(" of ");
        EXPECT_NE(of, std::string::npos) << line;
        EXPECT_TRUE(test::isNumber(counts.substr(0, of))) << line;
        EXPECT_TRUE(test::isNumber(counts.substr(of + 4))) << line;
        return std::make_pair(std::stoll(counts.substr(0, of)), std::stoll(counts.substr(of + 4)));
    };
    const auto [before, size] = usedAndSize(out.front());
    EXPECT_EQ(before, 0);
    EXPECT_EQ(size, 131072);  // the test configuration's 2 MB, 16 bytes a slot
    const auto [after, sizeAfter] = usedAndSize(out.back());
    EXPECT_GT(after, 0);
    EXPECT_LE(after, sizeAfter);
    EXPECT_TRUE(hasLineStarting(out, "debug path: ")) << result.out;
    for (const auto& line : out) {
        if (!line.starts_with("debug path: ")) continue;
        // Three moves, each followed by one space.
        std::string path = line.substr(12);
        EXPECT_TRUE(path.ends_with(" ")) << line;
        std::replace(path.begin(), path.end(), ' ', '\n');
        const auto moves = lines(path);
        ASSERT_EQ(moves.size(), 3u) << line;
        for (const auto& move : moves) EXPECT_TRUE(test::isMoveText(move)) << line;
    }
}

}  // namespace
}  // namespace talvora

namespace talvora {
namespace {

// XBoard hosts send SIGINT; the console modes carry on as if nothing happened. A shell starts
// background programs with the signal ignored, so the program is started through a wrapper that
// gives it the signal's default action, and a program without a handler of its own shows that the
// signal then ends it. The signal is sent once the program has answered a first "ping", so that it
// arrives while commands are read however slowly the program starts.
TEST(CommandTable, InterruptSignalIsIgnoredInTheConsoleModes) {
    const std::string defaultAction = "perl -e '$SIG{INT}=q(DEFAULT); exec @ARGV or die' ";
    Console control;
    const std::string unprotected =
        "perl -e '$SIG{INT}=q(DEFAULT); $|=1; print qq(ready\\n); sleep 60' >out & pid=$!; "
        "until grep -q ready out; do sleep 0.05; done; kill -INT $pid; wait $pid; "
        "echo \"status=$?\"";
    auto ended = test::runProcess("/bin/sh", {"-c", unprotected}, "", control.dir.path(), 120);
    EXPECT_TRUE(hasLine(lines(ended.out), "status=130")) << ended.out << ended.err;
    for (const char* mode : {"xboard", "textmode"}) {
        SCOPED_TRACE(mode);
        Console console;
        const std::string script =
            "mkfifo in; " + defaultAction +
            "\"$0\" \"$1\" <in >out & pid=$!; exec 3>in; echo 'ping 0' >&3; "
            "until grep -q '^pong 0' out; do kill -0 $pid 2>/dev/null || break; sleep 0.05; "
            "done; kill -INT $pid; echo 'ping 1' >&3; echo quit >&3; exec 3>&-; wait $pid; "
            "echo \"status=$?\"; cat out";
        auto result = test::runProcess("/bin/sh", {"-c", script, test::binaryPath(), mode}, "",
                                       console.dir.path(), 120);
        auto out = lines(result.out);
        EXPECT_TRUE(hasLine(out, "pong 1")) << result.out;
        EXPECT_TRUE(hasLine(out, "status=0")) << result.out;
    }
}

}  // namespace
}  // namespace talvora

namespace talvora {
namespace {

TEST(CommandTable, ExitSavesTheGameAndEndsLikeQuit) {
    Console console;
    auto result = console.xboard("force\nd2d4\nexit\nping 1\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");  // nothing after "exit" is read
    EXPECT_NE(test::readFile(console.dir / "LastGame.pgn").find("1. d2d4 "), std::string::npos);
}

// A host that starts the program in text mode switches it with "xboard": board prints stop.
TEST(CommandTable, XboardCommandSwitchesTheOutputAtOnce) {
    Console console;
    auto result = console.text("print\nxboard\nprint\nping 6\nquit\n");
    auto out = lines(result.out);
    EXPECT_EQ(std::count(out.begin(), out.end(), "  a b c d e f g h"),
              2);  // start-up and first print
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "pong 6");  // no empty line after commands any more
}

}  // namespace
}  // namespace talvora
