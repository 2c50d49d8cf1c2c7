// The window's game without any widget: players and whose move it is, the human clocks on a clock
// the test moves by hand (running side, flag, increment, pause), game endings and take-backs,
// browsing earlier positions, replays, and game files that load or, when they cannot be read,
// leave the game in progress as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchFixture.h"
#include "game/GameLogic.h"
#include "game/GameSession.h"
#include "game/SessionFile.h"
#include "main/ConfigFile.h"

namespace talvora {
namespace {

class GameSessionTest : public ::testing::Test {
  protected:
    GameSessionTest()
        : config_(test::configWith([] {
              auto keys = test::quietSearchKeys();
              keys.emplace("LogicalProcessorsCount", "1");
              return keys;
          }())),
          engine_(config_),
          session_(engine_, clock_.function()) {
        session_.addListener([this](const SessionNews& n) { news.push_back(n); });
    }

    void play(std::initializer_list<const char*> moves, MoveSource source = MoveSource::HUMAN) {
        for (const char* m : moves) ASSERT_TRUE(session_.makeMove(m, source)) << m;
    }
    // The clock the session reads moves on by `ms`, and the session looks at it.
    void pass(long long ms) {
        clock_.now += ms;
        session_.updateClocks();
    }
    int count(SessionNews::Kind kind) const {
        int n = 0;
        for (const SessionNews& item : news) n += item.kind == kind ? 1 : 0;
        return n;
    }
    std::string letters() const {
        std::string text;
        for (int r = 7; r >= 0; --r)
            for (int f = 0; f < 8; ++f) text += session_.shownLetter(f, r);
        return text;
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(name) << text;
    }

    test::LogWatch log_;  // a working directory of the test's own for files and the log
    test::ManualClock clock_;
    ConfigFile config_;
    GameLogic engine_;
    GameSession session_;
    std::vector<SessionNews> news;
};

TEST_F(GameSessionTest, theComputerAsWhiteMovesFirstInANewGameAndThePlayerWaitsForIt) {
    play({"e2e4", "e7e5"});
    session_.setComputerColor(WHITE);
    session_.newGame();
    EXPECT_EQ(session_.historySize(), 0);
    EXPECT_TRUE(session_.computerShouldMove());
    EXPECT_FALSE(session_.humanMayMove());
    EXPECT_FALSE(session_.playHumanMove("e2e4"));  // the computer's pieces, the computer's turn
    session_.thinkingStarted(EngineTask::MOVE);
    EXPECT_FALSE(session_.computerShouldMove());  // asked once
    session_.thinkingEnded(EngineTask::MOVE);
    ASSERT_TRUE(session_.makeMove("d2d4", MoveSource::COMPUTER));
    EXPECT_TRUE(session_.humanMayMove());
    EXPECT_FALSE(session_.computerShouldMove());
    ASSERT_TRUE(session_.playHumanMove("g8f6"));
    EXPECT_TRUE(session_.computerShouldMove());
    // Two humans: the computer never moves; an edit or a review is no game in play.
    session_.setTwoHumans(true);
    EXPECT_FALSE(session_.computerShouldMove());
    session_.setTwoHumans(false);
    session_.setMode(ControllerMode::EDIT_BOARD);
    EXPECT_FALSE(session_.computerShouldMove());
}

TEST_F(GameSessionTest, aMateEndsTheGameOnceAndATakeBackStartsTheClocksAgain) {
    session_.setHumanClock(0, 60000, -1);
    play({"f2f3"});
    play({"e7e5"}, MoveSource::COMPUTER);
    play({"g2g4"});
    pass(4000);  // the computer's turn: the human clock stands
    EXPECT_EQ(session_.humanClock(0).timeMs, 60000);
    play({"d8h4"}, MoveSource::COMPUTER);
    ASSERT_TRUE(session_.gameOver());
    EXPECT_EQ(session_.outcome()->result, "0-1");
    EXPECT_EQ(session_.outcome()->text, "Checkmate. Black wins.");
    EXPECT_EQ(session_.outcome()->recordText(), "0-1 {Black mates}");
    EXPECT_EQ(count(SessionNews::Kind::GAME_OVER), 1);
    EXPECT_FALSE(session_.humanMayMove());
    EXPECT_FALSE(session_.computerShouldMove());
    EXPECT_EQ(session_.shown().checkFile, 4);  // the mated king is marked on e1
    EXPECT_EQ(session_.shown().checkRank, 0);
    pass(5000);  // a finished game stops the clocks (while its message is read, too)
    EXPECT_EQ(session_.humanClock(0).timeMs, 60000);

    ASSERT_TRUE(session_.takeBack(2, true));
    EXPECT_FALSE(session_.gameOver());
    EXPECT_EQ(session_.takeBacksUsed(), 1);
    EXPECT_TRUE(session_.humanMayMove());
    EXPECT_EQ(session_.runningClock(), 0);
    pass(1500);
    EXPECT_EQ(session_.humanClock(0).timeMs, 58500);
    EXPECT_EQ(session_.record().san, (std::vector<std::string>{"f3", "e5"}));
}

TEST_F(GameSessionTest, aHumanClockThatReachesZeroEndsTheGameWithTheRightResult) {
    struct Case {
        const char* fen;     // White (the human) to move; Black is the computer
        const char* result;  // when White's time is up
        const char* text;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "1/2-1/2",
         "White's time is up, but Black cannot mate. The game is drawn."},
        {"4k3/4r3/8/8/8/8/4P3/4K3 w - - 0 1", "0-1", "White's time is up. Black wins."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        news.clear();
        session_.setPosition(c.fen);
        session_.setHumanClock(0, 3000, -1);
        play({"e1d1"});
        play({"e8d8"}, MoveSource::COMPUTER);
        pass(2950);
        EXPECT_FALSE(session_.gameOver());
        EXPECT_EQ(session_.clockText(WHITE), "00:00.0");  // tenths in the last ten seconds
        pass(100);
        ASSERT_TRUE(session_.gameOver());
        EXPECT_EQ(session_.outcome()->result, c.result);
        EXPECT_EQ(session_.outcome()->text, c.text);
        EXPECT_EQ(session_.humanClock(0).timeMs, 0);  // the flag fell at zero
        EXPECT_EQ(count(SessionNews::Kind::GAME_OVER), 1);
        EXPECT_FALSE(session_.humanMayMove());
        EXPECT_EQ(session_.record().over, session_.outcome()->summary);
    }
}

TEST_F(GameSessionTest, incrementPauseAndTwoHumansClocks) {
    session_.setTwoHumans(true);
    session_.setHumanClock(0, 60000, -1);
    session_.setHumanClock(1, 0, +1);  // Black's clock counts up
    session_.setClockIncrement(2000);
    pass(10000);  // before the first move no clock runs
    EXPECT_EQ(session_.humanClock(0).timeMs, 60000);
    play({"e2e4"});  // White's move: its increment
    EXPECT_EQ(session_.humanClock(0).timeMs, 62000);
    EXPECT_EQ(session_.runningClock(), 1);
    pass(5000);
    EXPECT_EQ(session_.clockText(BLACK), "00:05");  // a clock counting up shows no tenths
    session_.pauseClocks();                         // a question waits for its answer
    session_.pauseClocks();
    pass(30000);
    session_.resumeClocks();
    pass(30000);
    EXPECT_EQ(session_.humanClock(1).timeMs, 5000);
    session_.resumeClocks();
    pass(1000);
    play({"e7e5"});  // a counting-up clock gets no increment
    EXPECT_EQ(session_.humanClock(1).timeMs, 6000);
    pass(1500);
    EXPECT_EQ(session_.humanClock(0).timeMs, 60500);
    EXPECT_EQ(session_.clockText(WHITE), "01:01");
    // Against the computer only the human's clock runs, on the human's turn.
    session_.setTwoHumans(false);
    EXPECT_EQ(session_.runningClock(), 0);
    play({"g1f3"});
    EXPECT_EQ(session_.runningClock(), -1);
    // The program's time format.
    struct Format {
        long long ms;
        bool down;
        const char* text;
    } formats[] = {{300000, true, "05:00"}, {9950, true, "00:09.9"},   {10000, true, "00:10"},
                   {59500, true, "01:00"},  {6000000, true, "100:00"}, {-1500, true, "-00:01.5"},
                   {5000, false, "00:05"},  {0, true, "00:00.0"}};
    for (const Format& f : formats)
        EXPECT_EQ(GameSession::formatClock(f.ms, f.down), f.text) << f.ms;
}

TEST_F(GameSessionTest, browsingShowsAnEarlierPositionWithoutChangingTheGame) {
    play({"e2e4"});
    play({"e7e5"}, MoveSource::COMPUTER);
    play({"g1f3"});
    const std::string now = letters();
    const std::uint64_t version = session_.positionVersion();
    session_.browseTo(1);
    EXPECT_TRUE(session_.browsing());
    EXPECT_EQ(session_.historySize(), 3);
    EXPECT_EQ(session_.positionVersion(), version);  // the engine's work goes on
    EXPECT_EQ(session_.shownLetter(4, 3), 'P');
    EXPECT_EQ(session_.shownLetter(4, 6), 'p');
    EXPECT_EQ(session_.shown().lastMove->san, "e4");
    EXPECT_EQ(session_.record().browsePly, 1);
    EXPECT_FALSE(session_.humanMayMove());  // no move while an earlier position is shown
    EXPECT_FALSE(session_.playHumanMove("d2d4"));
    // The computer's answer arrives meanwhile: the game goes on, the position shown stays.
    play({"b8c6"}, MoveSource::COMPUTER);
    EXPECT_TRUE(session_.browsing());
    EXPECT_EQ(session_.shownLetter(4, 6), 'p');
    session_.stopBrowsing();
    EXPECT_FALSE(session_.browsing());
    EXPECT_NE(letters(), now);
    EXPECT_EQ(session_.shownLetter(2, 5), 'n');
    EXPECT_TRUE(session_.playHumanMove("f1b5"));
    // Browsing is for a game in play.
    session_.startReview();
    session_.setMode(ControllerMode::REPLAY);
    session_.browseTo(0);
    EXPECT_FALSE(session_.browsing());
}

TEST_F(GameSessionTest, aReviewStepsThroughTheWholeListedGame) {
    play({"e2e4", "e7e5", "g1f3", "b8c6"});
    session_.setMode(ControllerMode::REPLAY);
    session_.startReview();
    EXPECT_EQ(session_.historySize(), 0);
    EXPECT_EQ(session_.record().san.size(), 4u);
    EXPECT_TRUE(session_.replayNext());
    EXPECT_TRUE(session_.replayNext());
    EXPECT_TRUE(session_.replayPrevious());
    EXPECT_EQ(session_.historySize(), 1);
    EXPECT_EQ(session_.record().san.size(), 4u);  // the moves to come stay listed
    session_.replayTo(3);
    EXPECT_EQ(session_.shownLetter(5, 2), 'N');
    session_.replayToEnd();
    EXPECT_FALSE(session_.reviewMoveLeft());
    session_.replayTo(2);
    session_.dropReview();
    session_.setMode(ControllerMode::GAME);
    EXPECT_EQ(session_.record().san, (std::vector<std::string>{"e4", "e5"}));
}

TEST_F(GameSessionTest, standardPgnLoadsAndADecidedResultEndsTheGame) {
    play({"e2e4", "c7c5", "g1f3", "d7d6"});
    session_.exportPgn("exported.pgn", "Talvora");
    session_.newGame();
    // The program's own export opens as a game to go on with.
    ASSERT_FALSE(session_.loadGame("exported.pgn", {}));
    EXPECT_EQ(session_.record().san, (std::vector<std::string>{"e4", "c5", "Nf3", "d6"}));
    EXPECT_FALSE(session_.gameOver());
    // A game that ended by resignation is over: the computer does not continue it.
    write("resigned.pgn",
          "[Event \"?\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
          "1. e4 {a comment} e5 2. Qh5 Nc6 3. Bc4 Nf6 1-0\n");
    session_.setComputerColor(WHITE);  // White to move at the end: the computer's turn
    ASSERT_FALSE(session_.loadGame("resigned.pgn", {}));
    EXPECT_EQ(session_.historySize(), 6);
    ASSERT_TRUE(session_.gameOver());
    EXPECT_EQ(session_.outcome()->text, "White won the game.");
    EXPECT_FALSE(session_.computerShouldMove());
    EXPECT_EQ(session_.record().over, "Game over · White won");
    // Taking the last move back leaves the recorded ending: the game goes on from there.
    session_.takeBack(1, true);
    EXPECT_FALSE(session_.gameOver());
}

// Leaving the set-up judges the position the way every reader of positions does, and says what is
// wrong in a sentence; the set-up stays open until it can be played. Castling rights that moved
// pieces have made impossible are dropped instead of being held against the position.
TEST_F(GameSessionTest, exitEditingRefusesAnUnplayablePositionAndSaysWhy) {
    struct Case {
        std::vector<const char*> pieces;  // letter and square, White to move
        const char* problem;  // the start of the message, or "" when the position is played
    };
    const Case cases[] = {
        {{"Ke1"}, "The position has no black king."},
        {{"Ke1", "ke8", "Ph1"}, "The position has a pawn on h1"},
        {{"Ke1", "ke8", "Re2"}, "The side not to move (Black) is in check."},
        {{"Ke1", "ke8"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        session_.setMode(ControllerMode::EDIT_BOARD);
        session_.clearBoard();
        for (const char* piece : c.pieces)
            session_.putPiece(piece[1] - 'a', piece[2] - '1', piece[0]);
        const std::optional<std::string> problem = session_.finishEditing();
        if (*c.problem == 0) {
            EXPECT_FALSE(problem.has_value()) << *problem;
            EXPECT_EQ(session_.mode(), ControllerMode::GAME);
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_TRUE(problem->starts_with(c.problem)) << *problem;
        EXPECT_EQ(session_.mode(), ControllerMode::EDIT_BOARD);
    }
    // The start position with the king's rook taken away: short castling goes, long stays.
    session_.setMode(ControllerMode::EDIT_BOARD);
    session_.setStartPosition();
    session_.removePiece(7, 0);
    EXPECT_FALSE(session_.finishEditing().has_value());
    EXPECT_EQ(session_.board().getCastlingRights(), WHITE_LONG | BLACK_SHORT | BLACK_LONG);
}

TEST(SessionFile, theTwoGameFormatsAreToldApartByTheirMoves) {
    struct Case {
        const char* text;
        bool pgn;
    } cases[] = {
        {"[White \"Talvora\"]\n[]\n\n{GameLogic false true}\n\n1. e2e4 e7e5\n2. g1f3\n", false},
        {"[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n1. a1a2\n", false},
        {"1. e7e8q\n", false},
        {"{only settings}\n", false},
        {"", false},
        {"[Event \"?\"]\n\n1. e4 e5 2. Nf3 *\n", true},
        {"1.e4 e5 *", true},
        {"% an escape line\n{a comment {x} 1. e2e4}\n; e2e4\n12... Kg7 13. Qd4+ 1-0\n", true},
        {"[Event \"?\"]\n\n*\n", true},
        {"1... e2e4", false},
    };
    for (const Case& c : cases) EXPECT_EQ(looksLikeStandardPgn(c.text), c.pgn) << c.text;
}

TEST_F(GameSessionTest, aFileThatCannotBeReadLeavesTheGameInProgressAsItWas) {
    session_.setHumanClock(0, 120000, -1);
    play({"d2d4"});
    play({"d7d5"}, MoveSource::COMPUTER);
    pass(7000);
    const std::string before = letters();
    const long long clock = session_.humanClock(0).timeMs;
    const std::uint64_t version = session_.positionVersion();
    write("bad-move.pgn", "{TakeBacksUsed 4}\n1. e2e4 e7e5\n2. e1e3\n");
    write("bad-san.pgn", "[Event \"?\"]\n\n1. e4 e5 2. Ke3 *\n");
    write("cut.pgn", "[Event \"?\"]\n\n1. e4 e5 2. Nf3");
    write("bad-fen.pgn", "[FEN \"8/8/8 w - - 0 1\"]\n1. e2e4\n");
    for (const char* name : {"bad-move.pgn", "bad-san.pgn", "cut.pgn", "bad-fen.pgn", "none.pgn"}) {
        SCOPED_TRACE(name);
        EXPECT_ANY_THROW(session_.loadGame(name, {}));
        EXPECT_EQ(letters(), before);
        EXPECT_EQ(session_.historySize(), 2);
        EXPECT_EQ(session_.record().san, (std::vector<std::string>{"d4", "d5"}));
        EXPECT_EQ(session_.humanClock(0).timeMs, clock);
        EXPECT_EQ(session_.takeBacksUsed(), 0);
        EXPECT_EQ(session_.positionVersion(), version);
    }
    EXPECT_ANY_THROW(session_.importPgn("bad-san.pgn"));
    EXPECT_EQ(letters(), before);
    // A bad value among the settings stops them there; the game itself was read.
    write("bad-setting.pgn", "{TakeBacksUsed 3}\n{HintsUsed x2}\n{TakeBacksUsed 5}\n1. e2e4\n");
    const std::optional<std::string> problem = session_.loadGame("bad-setting.pgn", {});
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("x2"), std::string::npos);
    EXPECT_EQ(session_.takeBacksUsed(), 3);
    EXPECT_EQ(session_.historySize(), 1);
}

TEST_F(GameSessionTest, theProgramsGameFileKeepsPlayersClocksCountersAndIncrement) {
    session_.setComputerColor(WHITE);
    session_.setHumanClock(0, 600000, -1);
    session_.setHumanClock(1, 0, +1);
    session_.setClockIncrement(5000);
    play({"e2e4"}, MoveSource::COMPUTER);
    pass(1234);
    play({"c7c5"});
    session_.countHint();
    const std::array<int, 4> menus = {2, 8, 5, 0};
    session_.saveGame("saved.pgn", &menus, "ComputerLevel 2 300000 3");
    std::ifstream in("saved.pgn");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The initial times are the engine's clock when the session began.
    const std::string initial = std::to_string(engine_.search().getAvailableTime());
    EXPECT_NE(
        text.find("{GameLogic false true true -1 1 603766 0 " + initial + " " + initial + " 0}"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("{WindowData 2 8 5 0 }"), std::string::npos) << text;
    EXPECT_NE(text.find("{ClockIncrement 5000}"), std::string::npos) << text;
    session_.newGame();
    session_.setComputerColor(BLACK);
    session_.setClockIncrement(0);
    std::vector<std::string> level;
    std::array<int, 4> loadedMenus{};
    GameFileHooks hooks;
    hooks.computerLevel = [&](const std::vector<std::string>& v) { level = v; };
    hooks.menuSelections = [&](const std::array<int, 4>& m) { loadedMenus = m; };
    ASSERT_FALSE(session_.loadGame("saved.pgn", hooks));
    EXPECT_EQ(session_.computerColor(), WHITE);
    EXPECT_EQ(session_.humanClock(0).timeMs, 603766);
    EXPECT_EQ(session_.humanClock(1).direction, 1);
    EXPECT_EQ(session_.clockIncrement(), 5000);
    EXPECT_EQ(session_.hintsUsed(), 1);
    EXPECT_EQ(level, (std::vector<std::string>{"2", "300000", "3"}));
    EXPECT_EQ(loadedMenus, menus);
    EXPECT_TRUE(session_.computerShouldMove());
}

}  // namespace
}  // namespace talvora
