/*
 * Tests the game controller through the main window: mouse drags on the board, triggered menu
 * items, and the test dialogs, whose queued answers and file paths are taken by the next action
 * that asks. Text the window shows collects in messages(), and idle() or waitFor() wait until a
 * background search has ended. The GameControllerTest cases check computer replies, refusals while
 * a search runs, take backs, hints, clocks, and saving and loading games. A match case runs two
 * engines against each other, and the LevelDialogTest cases drive the custom level dialog row by
 * row. A dialog answer or path must be queued before the action that uses it is triggered.
 */
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "chess/model/Board.h"
#include "engine/eval/BitBoardEvaluator.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"
#include "gui/ChessBoarPanel.h"
#include "gui/ComputerLevelDialog.h"
#include "gui/GameController.h"
#include "gui/GameRecordPanel.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainWindow.h"
#include "gui/WindowTest.h"

namespace talvora::test {
namespace {

using Answer = WindowDialogs::Answer;

// Adds nothing to WindowTest; the window, controller, dialogs and message list all come from that
// fixture.
class GameControllerTest : public WindowTest {};

TEST_F(GameControllerTest, aUserMoveWithTheMouseIsAnsweredByTheComputer) {
    // The level is set before the drag so that the reply search that the drag starts is short
    // enough for idle() to wait out.
    window->levelItem(LEVEL_2)->trigger();  // depth 2: a quick answer
    // centre(file, rank) takes 0-based squares, so (4,1) to (4,3) is e2 to e4, the move checked as
    // "e2e4" below.
    dragPiece(centre(4, 1), centre(4, 3));
    // The pawn stands on e4 before idle() is called, so the player's move reaches the board copy
    // without waiting for the reply.
    EXPECT_EQ(controller.getGuiPiece(4, 3), 'P');
    ASSERT_TRUE(idle());
    // Two entries: the player's move and the computer's answer.
    ASSERT_EQ(controller.historySize(), 2);
    EXPECT_EQ(controller.playedMoves()[0].toString(), "e2e4");
    // Side 0 is White; both the controller's and the board's side to move agree after the reply.
    EXPECT_EQ(controller.getSideToMove(), 0);
    EXPECT_EQ(controller.boardSideToMove(), 0);
    // The computer's move is the one framed, and the board copy shows it.
    ASSERT_TRUE(controller.getLastMove());
    GuiMove reply = *controller.getLastMove();
    // GuiMove::text() uses the same coordinate form as Move::toString(), so the framed move can be
    // compared with the history.
    EXPECT_EQ(reply.text(), controller.playedMoves()[1].toString());
    EXPECT_EQ(controller.getGuiPiece(reply.fromFile, reply.fromRank), '.');
    EXPECT_NE(controller.getGuiPiece(reply.toFile, reply.toRank), '.');
    // A move of the wrong side or an illegal one is dropped.
    dragPiece(centre(0, 6), centre(0, 4));
    // a2 to a6 is not a legal pawn move, so this drag is refused too.
    dragPiece(centre(0, 1), centre(0, 5));
    EXPECT_EQ(controller.historySize(), 2);
}

TEST_F(GameControllerTest, whileTheComputerThinksMovesWaitTakeBackStopsItAndActionsAreRefused) {
    // The long limit keeps the search running through all the checks that follow, until Take Back
    // stops it.
    window->levelItem(LEVEL_TIME_4)->trigger();  // a minute on the computer's clock
    controller.makeMove(*controller.findMove("e2e4"));
    // Here the search is started by hand after makeMove, so the test knows it runs from this
    // point.
    controller.startComputerMove();
    ASSERT_TRUE(controller.isComputerThinking());
    dragPiece(centre(3, 1), centre(3, 3));  // the computer's turn: no move of the player's
    EXPECT_EQ(controller.getGuiPiece(3, 1), 'P');
    // Cleared so that the count of three below covers only the three refused actions.
    clearMessages();
    for (int item : {HINT, MOVES_AVALIBLE, GAME_INFO}) window->actionItem(item)->trigger();
    ASSERT_EQ(messages().size(), 3u);
    // Each of Hint, Moves Available and Game Info gets the same busy text instead of running.
    for (const std::string& m : messages()) EXPECT_EQ(m, GameController::BUSY_MESSAGE);
    dialogs->savePaths.push_back(path("busy.pgn"));
    window->fileItem(SAVE_GAME)->trigger();
    EXPECT_EQ(messages().back(), "You can't save while computer is thinking.");
    // The save is refused before any file is written, although a path was queued for the dialog.
    EXPECT_FALSE(QFile::exists(path("busy.pgn")));
    // A refused hint is not counted.
    EXPECT_EQ(controller.hintsUsed(), 0);
    // A level chosen meanwhile waits for the search to end.
    window->levelItem(LEVEL_1)->trigger();
    // The menu shows the new level at once, but the settings keep level mode 1 while the search
    // runs.
    EXPECT_EQ(window->menuSelection(LEVEL_ITEMS), LEVEL_1);
    EXPECT_EQ(controller.levelSettings().levelMode, 1);
    // Take Back stops the search at once and takes the player's move back.
    window->actionItem(TAKE_BACK)->trigger();
    EXPECT_FALSE(controller.isComputerThinking());
    // Take Back removes the player's e2e4 as well, so the history goes back to empty.
    EXPECT_EQ(controller.historySize(), 0);
    EXPECT_EQ(controller.getGuiPiece(4, 1), 'P');
    EXPECT_EQ(controller.takeBacksUsed(), 1);
    ASSERT_TRUE(idle());  // the stopped search ends without playing its move
    EXPECT_EQ(controller.historySize(), 0);
    // Once the search has ended, the waiting level is applied: depth mode 2 with depth 1.
    EXPECT_EQ(controller.levelSettings().levelMode, 2);
    EXPECT_EQ(controller.levelSettings().depthLimit, 1);
    // New Game stops the search too, and waits for it.
    window->levelItem(LEVEL_TIME_4)->trigger();
    controller.makeMove(*controller.findMove("d2d4"));
    controller.startComputerMove();
    ASSERT_TRUE(controller.isComputerThinking());
    window->fileItem(NEW_GAME)->trigger();
    // isIdle is checked without waiting, because New Game itself waits for the stopped search.
    EXPECT_TRUE(controller.isIdle());
    EXPECT_EQ(controller.historySize(), 0);
    // "Two Humans" while the computer thinks: its search stops, the move is the players'.
    controller.makeMove(*controller.findMove("e2e4"));
    controller.startComputerMove();
    ASSERT_TRUE(controller.isComputerThinking());
    window->playerItem(TWO_HUMANS)->trigger();
    EXPECT_FALSE(controller.isComputerThinking());
    ASSERT_TRUE(idle());
    // Only the player's move is in the history; the stopped search never plays its reply.
    EXPECT_EQ(controller.historySize(), 1);
}

TEST_F(GameControllerTest, promotionGoesThroughTheChooser) {
    // Two humans, so that no computer reply follows the promotion.
    window->playerItem(TWO_HUMANS)->trigger();
    window->fileItem(EDIT_BOARD)->trigger();
    // The YES answer is queued for the question that Clear Board asks.
    dialogs->answers.push_back(Answer::YES);
    window->editItem(EditItem::CLEAR_BOARD)->trigger();
    // putPiece takes file, rank and piece letter; upper case is White, so this is a White king on
    // e1, a Black king on e8 and a White pawn on a7.
    controller.putPiece(4, 0, 'K');
    controller.putPiece(4, 7, 'k');
    controller.putPiece(0, 6, 'P');
    window->editItem(EditItem::EXIT_EDITING)->trigger();
    // Two humans again (leaving edit mode gave the computer black).
    window->playerItem(TWO_HUMANS)->trigger();
    dragPiece(centre(0, 6), centre(0, 7));
    ASSERT_TRUE(panel()->choosingPromotion());
    // Until a piece is chosen, the pawn stays on a7.
    EXPECT_EQ(controller.getGuiPiece(0, 6), 'P');
    // The chooser: queen, rook, knight, bishop.
    int s = panel()->squareSize();
    // Chooser cells are one square wide from chooserX, so the third cell (knight) is centred at
    // 2*s + s/2; with s = 60 that is chooserX + 150, and half a square below chooserY.
    QPoint knight(panel()->chooserX() + 2 * s + s / 2, panel()->chooserY() + s / 2);
    press(panel(), knight.x(), knight.y());
    release(panel(), knight.x(), knight.y());
    EXPECT_FALSE(panel()->choosingPromotion());
    EXPECT_EQ(controller.getGuiPiece(0, 7), 'N');
    // The chosen piece is the lowercase suffix of the move text.
    EXPECT_EQ(controller.playedMoves().back().toString(), "a7a8n");
    EXPECT_TRUE(panel()->isRotated());  // two humans: the board turns to black
}

TEST_F(GameControllerTest, takeBackRemovesAMovePairAndCounts) {
    controller.makeMove(*controller.findMove("e2e4"));
    // Against the computer, Take Back removes a pair of moves; with only one move in the history,
    // nothing is removed and nothing is counted.
    window->actionItem(TAKE_BACK)->trigger();  // only one move: nothing happens
    EXPECT_EQ(controller.historySize(), 1);
    EXPECT_EQ(controller.takeBacksUsed(), 0);
    controller.makeMove(*controller.findMove("e7e5"));
    controller.makeMove(*controller.findMove("g1f3"));
    // Removes g1f3 and e7e5 together, so one move is left, the knight is back on g1 and e5 is
    // empty.
    window->actionItem(TAKE_BACK)->trigger();
    EXPECT_EQ(controller.historySize(), 1);
    EXPECT_EQ(controller.takeBacksUsed(), 1);
    EXPECT_EQ(controller.getGuiPiece(6, 0), 'N');
    EXPECT_EQ(controller.getGuiPiece(4, 4), '.');
    // Two humans take back one move at a time.
    window->playerItem(TWO_HUMANS)->trigger();
    window->actionItem(TAKE_BACK)->trigger();
    EXPECT_EQ(controller.historySize(), 0);
    // A take back between two humans removes a single move, and the counter stays at 1.
    EXPECT_EQ(controller.takeBacksUsed(), 1);
}

TEST_F(GameControllerTest, hintAndGameInfoAreWorkedOutWithoutHoldingTheWindow) {
    window->levelItem(LEVEL_2)->trigger();
    controller.makeMove(*controller.findMove("e2e4"));
    window->actionItem(HINT)->trigger();
    // A hint search makes the controller busy without counting as the computer thinking, so the
    // window is not held.
    EXPECT_TRUE(controller.isThinking());
    EXPECT_FALSE(controller.isComputerThinking());
    ASSERT_TRUE(idle());
    EXPECT_EQ(controller.hintsUsed(), 1);
    ASSERT_FALSE(messages().empty());
    EXPECT_NE(messages().back().find("Best move(s) are:\n"), std::string::npos);
    EXPECT_NE(messages().back().find("Quick analyse depth = "), std::string::npos);
    // The hint's best move is drawn as an arrow while its position is shown.
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel()->hintArrow());
    const GuiMove best = *panel()->hintArrow();
    EXPECT_NE(messages().back().find("Best move(s) are:\n" + best.text()), std::string::npos);
    // After e2e4 Black is to move, so the hinted move starts from a lowercase, Black piece.
    EXPECT_TRUE(std::islower(controller.getGuiPiece(best.fromFile, best.fromRank)));
    // The picture with the arrow is kept to compare with the board once the arrow is gone.
    const QImage arrow = render(panel());
    window->actionItem(GAME_INFO)->trigger();
    ASSERT_TRUE(idle());
    const std::string info = messages().back();
    // rfind with start 0 matches only at position 0, so this is a check that the text starts with
    // the prefix.
    EXPECT_EQ(info.rfind("Move number: 1\n\nCurrent position score: ", 0), 0u) << info;
    EXPECT_NE(info.find("\nCurrent position after "), std::string::npos);
    // 39 is the starting material per side with no captures: 8 pawns + 4 minor pieces × 3 + 2
    // rooks × 5 + a queen × 9 = 8 + 12 + 10 + 9.
    EXPECT_NE(info.find("\n\nWhite material: 39\nBlack material: 39\n\n"
                        "Number of take backs used: 0\nNumber of hints used: 1\n"),
              std::string::npos)
        << info;
    // The move list is taken before the move below changes the position.
    window->actionItem(MOVES_AVALIBLE)->trigger();
    const std::string moves = messages().back();
    // The arrow goes with the position: a move takes it away.
    controller.makeMove(controller.legalMoves()[0]);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel()->hintArrow());
    EXPECT_NE(render(panel()), arrow);
    // Black has 20 legal moves after e2e4.
    EXPECT_EQ(moves.rfind("20 moves avalible.\n\n", 0), 0u);
    // Twenty moves fit on one line; the next line would start with the twenty-first.
    EXPECT_EQ(std::count(moves.begin(), moves.end(), '\n'), 2);
}

TEST_F(GameControllerTest, humanClocksCountOnlyInPlayAndForTheSideToMove) {
    window->levelItem(LEVEL_TIME_5)->trigger();
    // Clock 0 is the human's; level 5's time control starts both clocks at five minutes.
    EXPECT_EQ(controller.clockText(0), "05:00");
    EXPECT_EQ(controller.clockText(1), "05:00");  // the computer's clock
    passTime(1000);                               // no move yet: the clocks wait
    // 300000 ms is five minutes; no clock runs before the first move.
    EXPECT_EQ(controller.clock1Time(), 300000);
    controller.makeMove(*controller.findMove("e2e4"));
    passTime(5000);  // the computer's turn: the human's clock stands
    EXPECT_EQ(controller.clock1Time(), 300000);
    controller.makeMove(*controller.findMove("e7e5"));
    // 300000 − 290001 leaves 9999 ms, shown as "00:09.9": tenths appear under ten seconds and are
    // cut off, not rounded.
    passTime(290001);
    EXPECT_EQ(controller.clockText(0), "00:09.9");
    // The side panel shows the clocks labelled with their sides, the side to move lit, the
    // player at the bottom of the board below.
    QCoreApplication::processEvents();
    ClockLabel* bottom = window->recordPanel()->bottomClock();
    ClockLabel* top = window->recordPanel()->topClock();
    EXPECT_EQ(bottom->sideText(), "White");
    EXPECT_EQ(bottom->timeText(), "00:09.9");
    EXPECT_TRUE(bottom->active());
    EXPECT_EQ(top->sideText(), "Black");
    EXPECT_FALSE(top->active());
    // Reversing the board puts White at the top, so the top clock now shows White and is lit.
    window->playerItem(REVERSE_BOARD)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(top->sideText(), "White");
    EXPECT_TRUE(top->active());
    // 11500 ms is more than the 9999 left, and the clock stops at 0 instead of going negative.
    passTime(11500);  // at zero the flag falls: the game is over, the computer wins
    EXPECT_EQ(controller.clock1Time(), 0);
    ASSERT_TRUE(controller.session().gameOver());
    EXPECT_EQ(controller.session().outcome()->text, "White's time is up. Black wins.");
    // The result message can arrive after the flag falls, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(waitFor([this] { return !messages().empty(); }));
    EXPECT_EQ(messages().back(), "White's time is up. Black wins.");
    // Two humans: the side to move's clock runs; a stopwatch counts up without tenths.
    window->fileItem(NEW_GAME)->trigger();
    window->playerItem(TWO_HUMANS)->trigger();
    // Makes Black's clock a stopwatch counting up from zero, as the 01:01 after 61 seconds shows.
    window->clockItem(1, 8)->trigger();
    controller.makeMove(*controller.findMove("e2e4"));
    passTime(61000);
    EXPECT_EQ(controller.clockText(1), "01:01");
    // White's clock stays at five minutes while Black is the side to move.
    EXPECT_EQ(controller.clock1Time(), 300000);
    window->clockItem(1, 0)->trigger();
    // With choice 0 the second clock is off and shows dashes.
    EXPECT_EQ(controller.clockText(1), "--:--");
    // An increment is added to the clock of the side that has moved.
    window->incrementItem(2)->trigger();  // 5 seconds
    controller.makeMove(*controller.findMove("e7e5"));
    passTime(1000);
    EXPECT_EQ(controller.clock1Time(), 299000);
    controller.makeMove(*controller.findMove("g1f3"));
    // White had 299000 after one second of its turn; moving adds the 5000 ms increment, giving
    // 304000.
    EXPECT_EQ(controller.clock1Time(), 304000);
}

TEST_F(GameControllerTest, aSavedGameReloadsWithClocksLevelCountersAndMenuChoices) {
    window->levelItem(LEVEL_TIME_3)->trigger();
    // White to move and White now the computer's, so the computer plays at once.
    window->playerItem(COMPUTER_PLAYS_WHITE)->trigger();  // white to move: the computer starts
    ASSERT_TRUE(idle());
    ASSERT_EQ(controller.historySize(), 1);
    window->levelItem(LEVEL_6)->trigger();
    window->clockItem(0, 4)->trigger();
    window->clockItem(1, 8)->trigger();
    // The player's moves, and the computer's moves made here in its place.
    controller.makeMove(controller.legalMoves()[0]);
    controller.makeMove(controller.legalMoves()[0]);
    // The 1234 ms are charged to the player's clock; the 1198766 in the saved tag is exactly 1234
    // below 1200000.
    passTime(1234);  // the player's turn: the player's clock runs
    controller.makeMove(controller.legalMoves()[0]);
    controller.makeMove(controller.legalMoves()[0]);
    // Removes the last pair of moves.
    window->actionItem(TAKE_BACK)->trigger();
    window->actionItem(HINT)->trigger();
    ASSERT_TRUE(idle());
    // After Black's move it is White's, the computer's, turn, and idle() waits for its reply.
    controller.makeMove(controller.legalMoves()[1]);  // White, the computer, is to move
    ASSERT_TRUE(idle());
    SearchAlgorithm& search = controller.gameLogic().search();
    search.setRandomMistakesPercent(6);
    // Mistakes and random values are set directly on the engine so that the saved file must carry
    // values that no menu item sets.
    controller.gameLogic().evaluator(0).setMaxRandomValue(25);
    dialogs->savePaths.push_back(path("saved"));
    window->fileItem(SAVE_GAME)->trigger();
    const std::string text = fileText("saved.pgn");
    // The -1 and 1 are the clock directions checked after loading: clock 1 counts down and clock 2
    // counts up.
    EXPECT_NE(text.find("{GameLogic false true true -1 1 1198766 0 300000 300000 0}"),
              std::string::npos)
        << text;
    // Holds the clock menu choices 4 and 8 set above, and level selection 5, which is LEVEL_6.
    EXPECT_NE(text.find("{WindowData 4 8 5 0 }"), std::string::npos) << text;
    EXPECT_NE(text.find("{ComputerLevel 2 "), std::string::npos) << text;
    // The level tag ends with the mistakes percent, the random value and the thread count.
    EXPECT_NE(text.find(" 3 true true true true false false false false 6 25 " +
                        std::to_string(controller.gameLogic().threadCount()) + "}"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("{TakeBacksUsed 1}"), std::string::npos);
    EXPECT_NE(text.find("{HintsUsed 1}"), std::string::npos);
    const LevelSettings saved = controller.levelSettings();
    const std::vector<Move> moves = controller.playedMoves();

    // Everything changed, then the game comes back from the file.
    window->fileItem(NEW_GAME)->trigger();
    window->levelItem(LEVEL_TIME_1)->trigger();
    window->clockItem(0, 1)->trigger();
    window->clockItem(1, 1)->trigger();
    window->playerItem(COMPUTER_PLAYS_BLACK)->trigger();
    controller.makeMove(*controller.findMove("e2e4"));
    dialogs->openPaths.push_back(path("saved.pgn"));
    // Confirms losing the game in progress, which the question below asks.
    dialogs->answers.push_back(Answer::YES);  // the game in progress may go
    window->fileItem(LOAD_GAME)->trigger();
    EXPECT_EQ(dialogs->questions.back(),
              "Are you sure you want to open a saved game and lose the game in progress?");
    ASSERT_TRUE(idle());
    EXPECT_EQ(controller.clock1Time(), 1198766);
    EXPECT_EQ(controller.clock1Direction(), -1);
    EXPECT_EQ(controller.clock2Direction(), 1);
    EXPECT_EQ(controller.getComputerColor(), 0);
    EXPECT_EQ(controller.takeBacksUsed(), 1);
    EXPECT_EQ(controller.hintsUsed(), 1);
    const LevelSettings loaded = controller.levelSettings();
    EXPECT_EQ(loaded.levelMode, saved.levelMode);
    EXPECT_EQ(loaded.depthLimit, saved.depthLimit);
    EXPECT_EQ(loaded.timeLimitMs, saved.availableTimeMs);
    EXPECT_EQ(loaded.quiescence, saved.quiescence);
    EXPECT_EQ(loaded.openingBook, saved.openingBook);
    EXPECT_EQ(loaded.nullMove, saved.nullMove);
    EXPECT_EQ(loaded.lateMoveReduction, saved.lateMoveReduction);
    EXPECT_EQ(loaded.seePruning, saved.seePruning);
    EXPECT_EQ(loaded.lazyEval, saved.lazyEval);
    EXPECT_EQ(loaded.mistakesPercent, 6);
    EXPECT_EQ(loaded.maxRandomValue, 25);
    EXPECT_EQ(loaded.threadCount, saved.threadCount);
    EXPECT_TRUE(window->clockItem(0, 4)->isChecked());
    EXPECT_TRUE(window->clockItem(1, 8)->isChecked());
    EXPECT_TRUE(window->levelItem(LEVEL_6)->isChecked());
    EXPECT_EQ(window->menuSelection(LEVEL_ITEMS), 5);
    EXPECT_TRUE(window->playerItem(COMPUTER_PLAYS_WHITE)->isChecked());
    // White (the computer) is to move in the loaded game: it has answered.
    ASSERT_EQ(controller.playedMoves().size(), moves.size() + 1);
    for (size_t i = 0; i < moves.size(); ++i)
        EXPECT_EQ(controller.playedMoves()[i].toString(), moves[i].toString());
}

TEST_F(GameControllerTest, loadingWhereTheComputerIsToMoveStartsItAndBadNumbersStopTheSettings) {
    window->levelItem(LEVEL_1)->trigger();
    {
        std::ofstream out(path("bad.pgn").toStdString());
        // The hints count "x2" is not a number; the counters are read in order, so reading stops
        // there.
        out << "{TakeBacksUsed 3}\n{HintsUsed x2}\n{WindowData 1 2 3 1 }\n1. e2e4 e7e5\n2. g1f3\n";
    }
    dialogs->openPaths.push_back(path("bad.pgn"));
    window->fileItem(LOAD_GAME)->trigger();
    // The take backs come before the bad number, so they are read.
    EXPECT_EQ(controller.takeBacksUsed(), 3);
    EXPECT_EQ(controller.hintsUsed(), 0);
    // WindowData comes after the bad number and is not applied, so the level menu stays unchanged.
    EXPECT_EQ(window->menuSelection(LEVEL_ITEMS), LEVEL_1);  // after the bad number: not read
    ASSERT_FALSE(messages().empty());
    EXPECT_NE(messages().back().find("x2"), std::string::npos);
    // Black (the computer) is to move after g1f3: it answers.
    ASSERT_TRUE(idle());
    // The three moves from the file are loaded, and Black's answer makes four.
    EXPECT_EQ(controller.historySize(), 4);
}

TEST_F(GameControllerTest, quittingSavesLastGameWithBothMoves) {
    window->levelItem(LEVEL_1)->trigger();
    dragPiece(centre(4, 1), centre(4, 3));
    ASSERT_TRUE(idle());
    // YES answers the exit question; the game is saved as LastGame.pgn on the way out.
    dialogs->answers.push_back(Answer::YES);
    window->fileItem(EXIT_GAME)->trigger();
    EXPECT_EQ(exitStatus, 0);
    const std::string text = fileText("LastGame.pgn");
    EXPECT_NE(text.find("1. e2e4 " + controller.playedMoves()[1].toString()), std::string::npos)
        << text;
}

TEST_F(GameControllerTest, replayStepsThroughTheLoadedGame) {
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6"})
        controller.makeMove(*controller.findMove(m));
    dialogs->savePaths.push_back(path("r.pgn"));
    window->fileItem(SAVE_GAME)->trigger();
    dialogs->openPaths.push_back(path("r.pgn"));
    dialogs->answers.push_back(Answer::YES);
    // LOAD_REPLAY needs a queued open path and a YES answer, just as loading a game does.
    window->fileItem(LOAD_REPLAY)->trigger();
    EXPECT_EQ(controller.getMode(), ControllerMode::REPLAY);
    EXPECT_EQ(messages().front(),
              "Analyse game or hint is done with computer level that are currently set, except "
              "that time to think per move is one second.");
    // The replay starts with the first move shown.
    EXPECT_EQ(controller.historySize(), 1);
    controller.replayToEnd();
    EXPECT_EQ(controller.historySize(), 4);
    EXPECT_FALSE(controller.reviewMoveLeft());
    controller.replayPrevious();
    EXPECT_EQ(controller.historySize(), 3);
    // Stepping back undoes b8c6, so the Black knight is on b8 again.
    EXPECT_EQ(controller.getGuiPiece(1, 7), 'n');
    controller.replayToStart();
    EXPECT_EQ(controller.historySize(), 0);
    controller.replayNext();
    EXPECT_EQ(controller.getGuiPiece(4, 3), 'P');
    window->watchItem(WatchItem::EXIT)->trigger();
    EXPECT_EQ(controller.getMode(), ControllerMode::GAME);
    // Leaving the replay keeps the position reached, one move in.
    EXPECT_EQ(controller.historySize(), 1);  // play goes on from the position shown
}

class GameControllerMatchTest : public GuiTest {};

TEST_F(GameControllerMatchTest, withASecondEngineTheTwoPlayEachOtherWhileTheWindowWatches) {
    GameLogic& first = freshLogic();
    GameLogic& second = freshMatchLogic();
    for (GameLogic* logic : {&first, &second}) {
        // Depth 1 keeps each engine move short, so six plies are soon reached.
        logic->search().setLevelMode(LevelMode::DEPTH);
        logic->search().setDepthLimit(1);
    }
    GameController controller(&first, &second);
    controller.startThread();
    // The match starts thinking as soon as the thread starts.
    EXPECT_TRUE(controller.isThinking());
    controller.startComputerMove();  // the match needs no asking
    ASSERT_TRUE(waitFor([&] { return controller.historySize() >= 6; }));
    EXPECT_EQ(controller.clockText(0), "--:--");  // both engines play to a depth
    EXPECT_EQ(controller.clockText(1), "--:--");
    // Only the engines play, so the human clock does not run.
    controller.tickClocks(5000);  // engines only: the human clocks stay
    EXPECT_EQ(controller.clock1Time(), controller.clock1Initial());
    // Shut down before the boards are read, so no engine moves while the histories are compared.
    controller.shutdown();
    // Both engines' boards hold the same game, and the window's copy follows it.
    const std::vector<Move> a = first.mainBoard().copyHistory();
    const std::vector<Move> b = second.mainBoard().copyHistory();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].toString(), b[i].toString());
    ASSERT_GE(a.size(), 6u);  // still the first game (at depth 1 it lasts well beyond this)
    // Both bounds are checked because the window's copy may hold fewer moves than the engines'
    // boards.
    for (size_t i = 0; i < controller.playedMoves().size() && i < a.size(); ++i)
        EXPECT_EQ(controller.playedMoves()[i].toString(), a[i].toString());
}

// ---------------------------------------------------------------------------------------------
// The level window

class LevelDialogTest : public GameControllerTest {
  protected:
    ComputerLevelDialog& dialog() { return *window->levelDialog(); }
    QComboBox* row(int option) { return dialog().optionBox(option); }
    void choose(int option, int index) {
        row(option)->setCurrentIndex(index);
        // After the index is set, the box is passed to the dialog's handler so that dependent rows
        // react.
        dialog().onDialogAction(row(option));
    }
    void open() { window->levelItem(CUSTOM_LEVEL)->trigger(); }
};

TEST_F(LevelDialogTest, rowsLabelsAndChoices) {
    open();
    QGridLayout* grid = dialog().grid();
    // Ten option rows and a button row at index 10.
    EXPECT_EQ(grid->rowCount(), 11);
    for (int r = 0; r < LEVEL_OPTION_COUNT; ++r) {
        auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(r, 0)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), ComputerLevelDialog::rowLabels[r]);
        EXPECT_EQ(grid->itemAtPosition(r, 1)->widget(), row(r));
        EXPECT_EQ(dialog().helpButton(r)->text(), "Help");
        clearMessages();
        dialog().helpButton(r)->click();
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0], ComputerLevelDialog::helpTexts[r]);
    }
    EXPECT_EQ(grid->itemAtPosition(10, 0)->widget(), dialog().okButton());
    EXPECT_EQ(grid->itemAtPosition(10, 1)->widget(), dialog().cancelButton());
    EXPECT_EQ(grid->itemAtPosition(10, 2), nullptr);
    // The processors row's count depends on the machine; the loop stops before it, so its -1 is
    // never checked.
    const int counts[LEVEL_OPTION_COUNT] = {3, 8, 8, 2, 2, 2, 6, 9, 2, -1};
    for (int r = 0; r < PROCESSORS_COUNT; ++r) EXPECT_EQ(row(r)->count(), counts[r]) << r;
    EXPECT_EQ(row(TIME_LIMIT)->itemText(7), "60 minutes (strongest)");
    EXPECT_EQ(row(ALGO_MISTAKES)->itemText(0), "50 percent (worse)");
    EXPECT_EQ(row(MAX_EVAL_RANDOM_VALUE)->itemText(8), "0 (best)");
    // A machine of 64 processors offers 1 to 32.
    ComputerLevelDialog big(*window, 64);
    EXPECT_EQ(big.optionBox(PROCESSORS_COUNT)->count(), 32);
    EXPECT_EQ(big.optionBox(PROCESSORS_COUNT)->itemText(31), "32");
    dialog().cancelButton()->click();
}

TEST_F(LevelDialogTest, afterAverageTheDialogShowsDepthOneWithQuiescence) {
    window->levelItem(LEVEL_4)->trigger();
    open();
    EXPECT_EQ(row(LEVEL_LIMIT)->currentText(), "Depth Limit");
    EXPECT_EQ(row(DEPTH_LIMIT), dialog().depthBoxQuiescence());
    // Level 4 is a depth limit of 1 with quiescence, so the time row is disabled.
    EXPECT_EQ(row(DEPTH_LIMIT)->currentText(), "1+quiescence (weakest)");
    EXPECT_TRUE(row(DEPTH_LIMIT)->isEnabled());
    EXPECT_FALSE(row(TIME_LIMIT)->isEnabled());
    EXPECT_EQ(row(OPENING_BOOK)->currentText(), "NO (weaker)");
    EXPECT_EQ(row(ADVANCE_ANALYSE)->currentText(), "YES (better)");
    EXPECT_TRUE(row(ADVANCE_ANALYSE)->isEnabled());
    // Quiescence off: the plain depth box takes the same cell at the same index.
    choose(DEPTH_LIMIT, 2);
    choose(QUIESCENCE_SEARCH, 0);
    // Turning quiescence off swaps the depth box; the index stays at 2, and the plain box reads
    // "3", so its choices start at 1.
    EXPECT_EQ(row(DEPTH_LIMIT), dialog().depthBoxPlain());
    EXPECT_EQ(dialog().grid()->itemAtPosition(DEPTH_LIMIT, 1)->widget(), dialog().depthBoxPlain());
    EXPECT_EQ(row(DEPTH_LIMIT)->currentText(), "3");
    // The level limit enables its rows.
    choose(LEVEL_LIMIT, 0);
    EXPECT_TRUE(row(TIME_LIMIT)->isEnabled());
    EXPECT_FALSE(row(DEPTH_LIMIT)->isEnabled());
    choose(LEVEL_LIMIT, 2);
    EXPECT_TRUE(row(TIME_LIMIT)->isEnabled());
    EXPECT_TRUE(row(DEPTH_LIMIT)->isEnabled());
    dialog().cancelButton()->click();
}

TEST_F(LevelDialogTest, okAppliesEveryRowAndCancelNothing) {
    SearchAlgorithm& search = controller.gameLogic().search();
    open();
    choose(LEVEL_LIMIT, 0);
    // Index 6 is 30 minutes, checked below as 1800000 ms.
    choose(TIME_LIMIT, 6);  // 30 minutes
    choose(QUIESCENCE_SEARCH, 0);
    // With quiescence off this is the plain box, so index 4 is depth 5.
    choose(DEPTH_LIMIT, 4);
    choose(PAWNS_ANALYSE, 0);
    choose(ADVANCE_ANALYSE, 0);
    // Index 3 gives 6 percent and the random row's index 4 gives 50, as checked after OK.
    choose(ALGO_MISTAKES, 3);
    choose(MAX_EVAL_RANDOM_VALUE, 4);
    choose(OPENING_BOOK, 1);
    // Index 0 is one thread.
    choose(PROCESSORS_COUNT, 0);
    const long long clock1 = controller.clock1Time();
    dialog().okButton()->click();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_TRUE(window->isEnabled());
    LevelSettings l = controller.levelSettings();
    EXPECT_EQ(l.levelMode, 1);
    EXPECT_EQ(l.timeLimitMs, 1800000);
    EXPECT_EQ(l.depthLimit, 5);
    EXPECT_FALSE(l.quiescence);
    EXPECT_FALSE(l.pawnsAnalyse);
    EXPECT_FALSE(l.advanceAnalyse);
    EXPECT_EQ(l.mistakesPercent, 6);
    EXPECT_EQ(l.maxRandomValue, 50);
    EXPECT_TRUE(l.openingBook && l.nullMove && l.lateMoveReduction && l.seePruning && l.lazyEval);
    EXPECT_EQ(l.threadCount, 1);
    EXPECT_EQ(controller.clock1Time(), clock1);  // a time limit leaves the clocks alone
    open();
    EXPECT_EQ(row(TIME_LIMIT)->currentText(), "30 minutes");
    EXPECT_EQ(row(MAX_EVAL_RANDOM_VALUE)->currentText(), "50");
    // Cancel keeps every setting, whatever the boxes show.
    choose(LEVEL_LIMIT, 1);
    choose(TIME_LIMIT, 0);
    choose(ALGO_MISTAKES, 0);
    dialog().cancelButton()->click();
    EXPECT_EQ(controller.levelSettings().levelMode, 1);
    EXPECT_EQ(controller.levelSettings().timeLimitMs, 1800000);
    EXPECT_EQ(controller.levelSettings().mistakesPercent, 6);
    EXPECT_EQ(window->menuSelection(LEVEL_ITEMS), CUSTOM_LEVEL);
    // Depth limit and OK: the pruning goes off and clock 1 becomes a stopwatch.
    open();
    // Index 1 is a depth limit only; the other rows keep the values applied before.
    choose(LEVEL_LIMIT, 1);
    dialog().okButton()->click();
    l = controller.levelSettings();
    EXPECT_EQ(l.levelMode, 2);
    EXPECT_FALSE(l.nullMove || l.lateMoveReduction || l.seePruning || l.lazyEval);
    EXPECT_EQ(controller.clock1Direction(), 1);
    EXPECT_EQ(controller.clock1Time(), 0);
    EXPECT_EQ(controller.clockText(0), "00:00");  // a stopwatch shows no tenths
    EXPECT_TRUE(window->clockItem(0, 8)->isChecked());
    // The depth chosen before is kept.
    EXPECT_EQ(search.getDepthLimit(), 5);
}

TEST_F(LevelDialogTest, valuesBetweenChoicesShowTheNextSmallerOne) {
    SearchAlgorithm& search = controller.gameLogic().search();
    struct Case {
        int periodMs;
        int random;
        int mistakes;
        int depth;
        const char* time;
        const char* randomText;
        const char* mistakesText;
        const char* depthText;
    } cases[] = {
        {420000, 70, 7, 4, "5 minutes", "50", "6 percent", "4+quiescence"},
        {500, 900, 50, 1, "1 second (weakest)", "900 (worse)", "50 percent (worse)",
         "1+quiescence (weakest)"},
        {7200000, -5, -1, 12, "60 minutes (strongest)", "0 (best)", "0 (best)",
         "8+quiescence (strongest, but slow)"},
    };
    for (const Case& c : cases) {
        search.setTimeControl(SearchLimits::bothSides(0, c.periodMs, 0));
        search.setRandomMistakesPercent(c.mistakes);
        search.setDepthLimit(c.depth);
        controller.gameLogic().evaluator(0).setMaxRandomValue(c.random);
        open();
        EXPECT_EQ(row(TIME_LIMIT)->currentText(), c.time);
        EXPECT_EQ(row(MAX_EVAL_RANDOM_VALUE)->currentText(), c.randomText);
        EXPECT_EQ(row(ALGO_MISTAKES)->currentText(), c.mistakesText);
        EXPECT_EQ(row(DEPTH_LIMIT)->currentText(), c.depthText);
        dialog().cancelButton()->click();
    }
}

}  // namespace
}  // namespace talvora::test
