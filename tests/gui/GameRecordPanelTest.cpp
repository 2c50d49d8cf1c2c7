// The column beside the board: the status line's texts, the move list's rows, both following a
// real game through the window, and pictures of the window with them for a person to look at
// (record-*.png in the screenshot folder, see GuiTestSupport.h).
#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QScrollBar>
#include <fstream>

#include "chess/model/Board.h"
#include "game/GameLogic.h"
#include "gui/GameRecordPanel.h"
#include "gui/WindowTest.h"

namespace talvora::test {
namespace {

using Answer = WindowDialogs::Answer;

GameRecord position(int side, bool inCheck, bool noLegalMove, int drawReason = 0) {
    GameRecord r;
    r.sideToMove = side;
    r.inCheck = inCheck;
    r.noLegalMove = noLegalMove;
    r.drawReason = drawReason;
    return r;
}

TEST(GameRecordPanelTexts, statusNamesTheTurnCheckMateDrawsAndThinking) {
    const ControllerMode game = ControllerMode::GAME;
    struct Case {
        GameRecord record;
        ControllerMode mode;
        bool computer, analysing;
        const char* text;
    } cases[] = {
        {position(0, false, false), game, false, false, "White to move"},
        {position(1, false, false), game, true, false, "Black to move · thinking…"},
        {position(0, false, false), game, false, true, "White to move · thinking…"},
        {position(1, true, false), game, false, false, "Black to move · check"},
        {position(1, true, true), game, false, false, "Checkmate · White wins"},
        {position(0, true, true), game, false, false, "Checkmate · Black wins"},
        {position(0, false, true), game, false, false, "Stalemate · draw"},
        {position(0, false, false, 1), game, false, false, "Draw by insufficient material"},
        {position(1, false, false, 2), game, false, false, "Draw by 50 move rule"},
        {position(0, false, false, 3), game, false, false, "Draw by triple repetition"},
        {position(1, false, false), ControllerMode::EDIT_BOARD, false, false,
         "Editing · Black to move"},
        {position(0, false, false), ControllerMode::REPLAY, false, false, "White to move"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            GameRecordPanel::statusText(c.record, c.mode, c.computer, c.analysing).toStdString(),
            c.text);
    // Without kings (while a position is set up) nothing but the turn is known.
    GameRecord noKings = position(0, true, true, 3);
    noKings.kings = false;
    EXPECT_EQ(GameRecordPanel::statusText(noKings, game, false, false), "White to move");
    EXPECT_EQ(GameRecordPanel::playersText(game, false, 1, false), "You: White · Computer: Black");
    EXPECT_EQ(GameRecordPanel::playersText(game, false, 0, false), "You: Black · Computer: White");
    EXPECT_EQ(GameRecordPanel::playersText(game, true, 0, false), "Two humans");
    EXPECT_EQ(GameRecordPanel::playersText(ControllerMode::REPLAY, false, 1, false),
              "Watching a saved game");
}

TEST(GameRecordPanelTexts, moveRowsWithNumbersFromAnyStart) {
    MoveListView list;
    list.setMoves({"e4", "e5", "Nf3"}, 3, 0, false);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowText(0, 0), "1.");
    EXPECT_EQ(list.rowText(0, 1), "e4");
    EXPECT_EQ(list.rowText(0, 2), "e5");
    EXPECT_EQ(list.rowText(1, 0), "2.");
    EXPECT_EQ(list.rowText(1, 1), "Nf3");
    EXPECT_EQ(list.rowText(1, 2), "");
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(list.currentColumn(), 1);
    // A game from a position with Black to move at move 12: White's cell of the first row is
    // held by "…".
    list.setMoves({"Kg7", "Qd4+", "Kh6"}, 2, 23, true);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowText(0, 0), "12.");
    EXPECT_EQ(list.rowText(0, 1), "…");
    EXPECT_EQ(list.rowText(0, 2), "Kg7");
    EXPECT_EQ(list.rowText(1, 0), "13.");
    EXPECT_EQ(list.rowText(1, 1), "Qd4+");
    EXPECT_EQ(list.rowText(1, 2), "Kh6");
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(list.currentColumn(), 1);
    list.setMoves({"e4"}, 0, 0, false);  // a review at its start: no current move
    EXPECT_EQ(list.currentRow(), -1);
    // Black first from the start position (set up that way): "1. … e5 2. e3".
    list.setMoves({"e5", "e3"}, 2, 0, true);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowText(0, 1), "…");
    EXPECT_EQ(list.rowText(0, 2), "e5");
    EXPECT_EQ(list.rowText(1, 0), "2.");
    EXPECT_EQ(list.rowText(1, 1), "e3");
}

class GameRecordWindowTest : public WindowTest {
  protected:
    GameRecordPanel* record() const { return window->recordPanel(); }
    MoveListView* list() const { return record()->moveList(); }
    void play(std::initializer_list<const char*> moves) {
        for (const char* text : moves) {
            auto move = controller.findMove(text);
            ASSERT_TRUE(move) << text;
            controller.makeMove(*move);
        }
        QCoreApplication::processEvents();
    }
    // The window as shown, also kept as record-<name>.png in the screenshot folder.
    QImage shoot(const QString& name) {
        QCoreApplication::processEvents();
        const QImage shot = render(window.get());
        shot.save(screenshotFolder() + "/record-" + name + ".png");
        return shot;
    }
};

TEST_F(GameRecordWindowTest, theListAndTheStatusFollowTheGame) {
    window->playerItem(TWO_HUMANS)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(record()->status().toStdString(), "White to move");
    EXPECT_EQ(record()->players().toStdString(), "Two humans");
    play({"f2f3", "e7e5", "g2g4"});
    EXPECT_EQ(record()->status().toStdString(), "Black to move");
    ASSERT_EQ(list()->rowCount(), 2);
    EXPECT_EQ(list()->rowText(0, 1), "f3");
    EXPECT_EQ(list()->rowText(1, 1), "g4");
    EXPECT_EQ(list()->currentRow(), 1);
    EXPECT_EQ(list()->currentColumn(), 1);
    play({"d8h4"});
    EXPECT_EQ(list()->rowText(1, 2), "Qh4#");
    EXPECT_EQ(record()->status().toStdString(), "Checkmate · Black wins");
    window->actionItem(TAKE_BACK)->trigger();  // two humans: one move back
    QCoreApplication::processEvents();
    EXPECT_EQ(list()->rowText(1, 2), "");
    EXPECT_EQ(record()->status().toStdString(), "Black to move");
    play({"f8b4"});
    play({"c2c3"});
    EXPECT_EQ(list()->rowText(1, 2), "Bb4");
    EXPECT_EQ(list()->rowText(2, 1), "c3");
    play({"b4c3"});
    EXPECT_EQ(list()->rowText(2, 2), "Bxc3");
    play({"d2c3"});
    EXPECT_EQ(list()->rowText(3, 1), "dxc3");
    EXPECT_EQ(record()->status().toStdString(), "Black to move");
}

TEST_F(GameRecordWindowTest, aGameSetUpWithBlackToMoveStartsInBlacksColumn) {
    window->fileItem(EDIT_BOARD)->trigger();
    window->editItem(EditItem::BLACK_PLAYER_TO_MOVE)->trigger();
    window->editItem(EditItem::EXIT_EDITING)->trigger();
    window->playerItem(TWO_HUMANS)->trigger();
    play({"e7e5", "e2e4"});
    ASSERT_EQ(list()->rowCount(), 2);
    EXPECT_EQ(list()->rowText(0, 0), "1.");
    EXPECT_EQ(list()->rowText(0, 1), "…");
    EXPECT_EQ(list()->rowText(0, 2), "e5");
    EXPECT_EQ(list()->rowText(1, 0), "2.");
    EXPECT_EQ(list()->rowText(1, 1), "e4");
    EXPECT_EQ(record()->status().toStdString(), "Black to move");
}

TEST_F(GameRecordWindowTest, aLongGameScrollsWithTheCurrentMove) {
    window->playerItem(TWO_HUMANS)->trigger();
    // Knights out and back: forty moves without a capture or a draw by repetition... until the
    // third time, so only the first cycles are played.
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8", "b1c3", "b8c6", "c3b1", "c6b8"};
    for (int i = 0; i < 4; ++i) play({cycle[i]});
    for (const char* m : {"e2e4", "e7e5", "d2d4", "d7d6", "c2c4", "c7c6", "b2b4", "b7b6",
                          "a2a4", "a7a6", "h2h4", "h7h6", "g2g4", "g7g6", "f2f3", "f7f6",
                          "a1a2", "a8a7", "h1h2", "h8h7", "a2a1", "a7a8", "h2h1", "h7h8"})
        play({m});
    ASSERT_EQ(list()->rowCount(), 14);
    QScrollBar* bar = list()->verticalScrollBar();
    window->resize(700, 300);  // a list shorter than the game
    QCoreApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0) << list()->viewport()->height() << " " << window->height();
    EXPECT_EQ(bar->value(), bar->maximum());  // the last move in sight
    shoot("scrolled");
}

TEST_F(GameRecordWindowTest, duringAReviewTheWholeGameIsListedAndTheCurrentMoveFollows) {
    play({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"});
    dialogs->savePaths.push_back(path("g.pgn"));
    window->fileItem(SAVE_GAME)->trigger();
    dialogs->openPaths.push_back(path("g.pgn"));
    dialogs->answers.push_back(Answer::YES);
    window->fileItem(LOAD_REPLAY)->trigger();
    panel()->setAutoPlay(false);
    QCoreApplication::processEvents();
    ASSERT_EQ(list()->rowCount(), 3);
    EXPECT_EQ(list()->rowText(2, 1), "Bb5");
    EXPECT_EQ(record()->players().toStdString(), "Watching a saved game");
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_EQ(list()->currentColumn(), 1);
    controller.replayNext();
    controller.replayNext();
    QCoreApplication::processEvents();
    EXPECT_EQ(list()->currentRow(), 1);
    EXPECT_EQ(list()->currentColumn(), 1);
    EXPECT_EQ(list()->rowCount(), 3);
    shoot("replay");
    controller.replayToStart();
    QCoreApplication::processEvents();
    EXPECT_EQ(list()->currentRow(), -1);
    EXPECT_EQ(list()->rowCount(), 3);
    // Leaving the review: the list holds the moves played to the position shown.
    controller.replayNext();
    window->watchItem(WatchItem::EXIT)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(list()->rowCount(), 1);
    EXPECT_EQ(list()->rowText(0, 2), "");
}

TEST_F(GameRecordWindowTest, aClickOnAMoveBrowsesTheGameAndAClickOnTheBoardReturns) {
    window->resize(1000, 700);
    play({"e2e4", "e7e5", "g1f3", "b8c6"});
    // White's move of the first row: the position after 1. e4, shown read-only and marked.
    const int h = list()->rowHeight();
    const int numbers = list()->fontMetrics().horizontalAdvance("888.") + h / 2;
    const QPoint firstMove(numbers + 4, h / 2);
    ASSERT_EQ(list()->movesUpTo(firstMove), 1);
    press(list()->viewport(), firstMove.x(), firstMove.y());
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller.isBrowsing());
    EXPECT_EQ(controller.getGuiPiece(4, 6), 'p');  // e5 not yet played
    EXPECT_EQ(controller.getGuiPiece(4, 3), 'P');
    EXPECT_EQ(record()->status().toStdString(), "Browsing · White to move");
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_EQ(list()->currentColumn(), 1);
    const QImage browsed = render(panel());
    shoot("browsing");
    // The mark: a frame around the board in the browsing colour.
    const int s = panel()->squareSize();
    EXPECT_EQ(browsed.pixel(panel()->boardLeft() + 4 * s, panel()->boardTop() + 1),
              qRgb(236, 196, 92));
    // The arrows step through the game; no move can be made meanwhile.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    for (QAction* a : window->actions())
        if (a->shortcut() == QKeySequence(Qt::Key_Right)) a->trigger();
    EXPECT_EQ(controller.session().browsePly(), 2);
    dragPiece(centre(3, 1), centre(3, 3));  // the first press returns to the game
    EXPECT_FALSE(controller.isBrowsing());
    EXPECT_EQ(controller.historySize(), 4);
    EXPECT_EQ(controller.getGuiPiece(2, 5), 'n');
    dragPiece(centre(3, 1), centre(3, 3));  // now the move is made
    EXPECT_EQ(controller.historySize(), 5);
    QCoreApplication::processEvents();
    EXPECT_NE(render(panel()).pixel(panel()->boardLeft() + 4 * s, panel()->boardTop() + 1),
              qRgb(236, 196, 92));
}

TEST_F(GameRecordWindowTest, eachClockStandsOnItsPlayersSideOfTheBoard) {
    play({"e2e4"});
    QCoreApplication::processEvents();
    // Black's pieces at the top: Black's clock above the list, White's below it.
    EXPECT_EQ(record()->topClock()->sideText(), "Black");
    EXPECT_EQ(record()->bottomClock()->sideText(), "White");
    EXPECT_TRUE(record()->topClock()->active());  // Black to move
    EXPECT_LT(record()->topClock()->y(), list()->y());
    EXPECT_GT(record()->bottomClock()->y(), list()->y());
    window->playerItem(REVERSE_BOARD)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(record()->topClock()->sideText(), "White");
    EXPECT_EQ(record()->bottomClock()->sideText(), "Black");
    EXPECT_TRUE(record()->bottomClock()->active());
    shoot("clocks-turned");
}

TEST_F(GameRecordWindowTest, picturesOfTheWindowWithTheRecord) {
    window->resize(1000, 700);
    play({"e2e4", "c7c5", "g1f3", "d7d6", "d2d4", "c5d4", "f3d4", "g8f6", "b1c3", "a7a6", "c1e3",
          "e7e5", "d4b3", "c8e6", "f2f3", "f8e7", "d1d2", "e8g8", "e1c1", "b8d7", "g2g4", "b7b5",
          "g4g5", "b5b4", "c3e2", "f6e8", "f3f4", "a6a5", "f4f5", "a5a4", "f5e6", "a4b3", "e6f7"});
    // The record beside the board: seventeen rows, the last with White's move only, in sight.
    ASSERT_EQ(list()->rowCount(), 17);
    EXPECT_EQ(list()->rowText(16, 0), "17.");
    EXPECT_FALSE(list()->rowText(16, 1).isEmpty());
    EXPECT_EQ(list()->rowText(16, 2), "");
    EXPECT_EQ(list()->currentRow(), 16);
    EXPECT_TRUE(record()->status().startsWith("Black to move")) << record()->status().toStdString();
    // Each board style shows: the three pictures differ.
    const char* styles[3] = {"stone", "wood1", "wood2"};
    std::vector<QImage> games;
    for (int style = 0; style < 3; ++style) {
        window->appearanceItem(STONE_BOARD + style)->trigger();
        games.push_back(shoot(QString("game-") + styles[style]));
    }
    EXPECT_NE(games[0], games[1]);
    EXPECT_NE(games[1], games[2]);
    EXPECT_NE(games[0], games[2]);
    // The computer thinking, and a position being set up: the record says so, and the picture
    // shows the editing palette the game's lacks.
    window->appearanceItem(WOODEN_BOARD1)->trigger();
    dialogs->answers.push_back(Answer::YES);
    window->fileItem(EDIT_BOARD)->trigger();
    const QImage edit = shoot("edit");
    EXPECT_EQ(record()->status().toStdString(), "Editing · Black to move");
    EXPECT_EQ(record()->players().toStdString(), "Exit Editing to play from here");
    EXPECT_NE(edit, games[1]);
}

}  // namespace
}  // namespace talvora::test
