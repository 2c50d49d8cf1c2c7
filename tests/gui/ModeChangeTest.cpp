// Leaving edit mode, a watched game and an analysed game, with either side to move: the turn the
// window keeps agrees with the board, the computer plays the colour the Players menu shows, and it
// moves at once when the position is its turn.
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <fstream>
#include <future>

#include "chess/model/Board.h"
#include "game/GameLogic.h"
#include "gui/AnimationThread.h"
#include "gui/ComputerLevelDialog.h"
#include "gui/GameRecordPanel.h"
#include "gui/WindowTest.h"
#include "main/Main.h"

namespace talvora::test {
namespace {

using Answer = WindowDialogs::Answer;

enum class Change { EDIT_START_POSITION, EDIT_POSITION, WATCH, ANALYSE };

struct Case {
    Change change;
    int sideToMove;      // at the moment play resumes
    int computerBefore;  // the Players menu's choice before the change
    int computerAfter;   // the computer's colour once play resumes
    bool computerMoves;  // the computer moves at once
};

std::string describe(const Case& c) {
    const char* names[] = {"edit/start position", "edit/position", "watch", "analyse"};
    return std::string(names[static_cast<int>(c.change)]) + ", " +
           (c.sideToMove == 0 ? "white" : "black") + " to move, computer " +
           (c.computerBefore == 0 ? "white" : "black");
}

// Test names (and failure messages) show the case in words, not the structure's bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << describe(c);
}

class ModeChangeTest : public WindowTest, public ::testing::WithParamInterface<Case> {
  protected:
    void expectTurnAgrees() { EXPECT_EQ(controller.getSideToMove(), controller.boardSideToMove()); }
    // A saved game of three or four half moves against the computer of the given colour.
    void writeGame(int plies, int computerColour) {
        std::ofstream out(path("g.pgn").toStdString());
        out << "{GameLogic false true true -1 -1 300000 300000 300000 300000 " << computerColour
            << "}\n{WindowData 1 1 0 " << computerColour << " }\n1. e2e4 e7e5\n2. g1f3"
            << (plies == 4 ? " b8c6\n" : "\n");
    }
};

TEST_P(ModeChangeTest, theComputerPlaysTheMenusColourAndMovesWhenItsTurn) {
    const Case c = GetParam();
    SCOPED_TRACE(describe(c));
    window->levelItem(LEVEL_1)->trigger();  // quick answers
    window->playerItem(c.computerBefore == 0 ? COMPUTER_PLAYS_WHITE : COMPUTER_PLAYS_BLACK)
        ->trigger();
    ASSERT_TRUE(idle());
    window->fileItem(NEW_GAME)->trigger();
    switch (c.change) {
        case Change::EDIT_START_POSITION:
            window->fileItem(EDIT_BOARD)->trigger();
            // The other side first, then the start position, which gives White the move.
            window->editItem(EditItem::BLACK_PLAYER_TO_MOVE)->trigger();
            dialogs->answers.push_back(Answer::YES);
            window->editItem(EditItem::START_POSITION)->trigger();
            if (c.sideToMove == 1) window->editItem(EditItem::BLACK_PLAYER_TO_MOVE)->trigger();
            expectTurnAgrees();
            window->editItem(EditItem::EXIT_EDITING)->trigger();
            break;
        case Change::EDIT_POSITION:
            window->fileItem(EDIT_BOARD)->trigger();
            dialogs->answers.push_back(Answer::YES);
            window->editItem(EditItem::CLEAR_BOARD)->trigger();
            controller.putPiece(4, 0, 'K');
            controller.putPiece(3, 1, 'P');
            controller.putPiece(4, 7, 'k');
            controller.putPiece(3, 6, 'p');
            window
                ->editItem(c.sideToMove == 0 ? EditItem::WHITE_PLAYER_TO_MOVE
                                             : EditItem::BLACK_PLAYER_TO_MOVE)
                ->trigger();
            window->editItem(EditItem::EXIT_EDITING)->trigger();
            break;
        case Change::WATCH:
        case Change::ANALYSE: {
            // The saved game brings its players along.
            writeGame(c.sideToMove == 0 ? 4 : 3, c.computerBefore);
            dialogs->openPaths.push_back(path("g.pgn"));
            const bool watch = c.change == Change::WATCH;
            window->fileItem(watch ? LOAD_REPLAY : ANALYSE_GAME)->trigger();
            panel()->setAutoPlay(false);
            ASSERT_TRUE(idle());
            controller.replayToEnd();
            expectTurnAgrees();
            (watch ? window->watchItem(WatchItem::EXIT) : window->analyseItem(AnalyseItem::EXIT))
                ->trigger();
            break;
        }
    }
    ASSERT_EQ(controller.getMode(), ControllerMode::GAME);
    // (The board itself is the computer's while it thinks: the window's copy is read.)
    EXPECT_EQ(controller.getSideToMove(), c.sideToMove);
    EXPECT_EQ(controller.record().sideToMove, c.sideToMove);
    // The Players menu shows the computer's colour, and the human's pieces are at the bottom.
    EXPECT_EQ(controller.getComputerColor(), c.computerAfter);
    EXPECT_TRUE(
        window->playerItem(c.computerAfter == 0 ? COMPUTER_PLAYS_WHITE : COMPUTER_PLAYS_BLACK)
            ->isChecked());
    EXPECT_EQ(panel()->isRotated(), c.computerAfter == 0);
    const int before = controller.historySize();
    EXPECT_EQ(controller.isComputerThinking(), c.computerMoves);
    ASSERT_TRUE(idle());
    if (c.computerMoves) {
        ASSERT_EQ(controller.historySize(), before + 1);
        EXPECT_EQ(controller.boardSideToMove(), 1 - c.sideToMove);
    } else {
        // The human moves; the computer answers with the other colour.
        std::vector<GuiMove> moves = controller.legalMoves();
        ASSERT_FALSE(moves.empty());
        controller.makeMove(moves.front());
        EXPECT_EQ(controller.getSideToMove(), c.computerAfter);
        controller.startComputerIfItsTurn();
        EXPECT_TRUE(controller.isComputerThinking());
        ASSERT_TRUE(idle());
        ASSERT_EQ(controller.historySize(), before + 2);
        EXPECT_EQ(controller.boardSideToMove(), c.sideToMove);
    }
    expectTurnAgrees();
}

// Leaving edit mode gives the human the side to move, whatever the menu said before; leaving a
// review keeps the menu's choice.
INSTANTIATE_TEST_SUITE_P(
    EveryModeAndSide, ModeChangeTest,
    ::testing::Values(Case{Change::EDIT_START_POSITION, 0, 0, 1, false},
                      Case{Change::EDIT_START_POSITION, 0, 1, 1, false},
                      Case{Change::EDIT_START_POSITION, 1, 1, 0, false},
                      Case{Change::EDIT_POSITION, 0, 0, 1, false},
                      Case{Change::EDIT_POSITION, 1, 1, 0, false},
                      Case{Change::WATCH, 0, 1, 1, false}, Case{Change::WATCH, 1, 1, 1, true},
                      Case{Change::WATCH, 0, 0, 0, true}, Case{Change::WATCH, 1, 0, 0, false},
                      Case{Change::ANALYSE, 0, 1, 1, false}, Case{Change::ANALYSE, 1, 1, 1, true}));

// ---------------------------------------------------------------------------------------------

// Message boxes as the program shows them: a box on the GUI thread runs its own event loop until
// it is answered (here after a moment), and a box asked for by another thread waits for that.
// Counts how many are open at once.
class BoxesTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        Main::setDialogSink([this](const std::string& text) { showBox(text); });
    }
    void TearDown() override {
        closing = true;
        controller.shutdown();
        Main::setDialogSink([](const std::string& text) { GuiTest::recordMessage(text); });
        WindowTest::TearDown();
    }
    void showBox(const std::string& text) {
        if (QThread::currentThread() != qApp->thread()) {
            auto promise = std::make_shared<std::promise<void>>();
            std::promise<void>& shown = *promise;
            QMetaObject::invokeMethod(
                qApp,
                [this, text, promise] {
                    showBox(text);
                    promise->set_value();
                },
                Qt::QueuedConnection);
            std::future<void> done = shown.get_future();
            while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
                if (closing) return;  // the test ends: nobody is left to answer
            return;
        }
        GuiTest::recordMessage(text);
        maxOpen = std::max(maxOpen.load(), ++open);
        QEventLoop reading;
        QTimer::singleShot(150, &reading, &QEventLoop::quit);
        reading.exec();
        --open;
    }
    std::atomic<int> open{0}, maxOpen{0};
    std::atomic<bool> closing{false};
};

TEST_F(BoxesTest, analysingAGameShowsOneBoxAtATime) {
    window->levelItem(LEVEL_2)->trigger();
    for (const char* m : {"e2e4", "e7e5", "g1f3"}) controller.makeMove(*controller.findMove(m));
    dialogs->savePaths.push_back(path("g.pgn"));
    window->fileItem(SAVE_GAME)->trigger();
    AnimationThread animation(*panel(), controller);
    panel()->setAnimationThread(&animation);
    animation.start();
    dialogs->openPaths.push_back(path("g.pgn"));
    dialogs->answers.push_back(Answer::YES);
    window->fileItem(ANALYSE_GAME)->trigger();
    // The whole game plays by itself, each move after the comment on it.
    ASSERT_TRUE(
        waitFor([this] { return controller.historySize() == 3 && controller.isIdle(); }, 60000));
    ASSERT_TRUE(waitFor([this] { return !panel()->autoPlay(); }, 10000));
    animation.stop();
    EXPECT_GE(messages().size(), 2u);  // the note, then comments on moves
    EXPECT_EQ(maxOpen, 1);
}

// ---------------------------------------------------------------------------------------------

class WindowFaultsTest : public WindowTest {};

TEST_F(WindowFaultsTest, hintAndGameInfoLeaveTheWindowServingAndShowTheBusyCursor) {
    window->levelItem(LEVEL_TIME_4)->trigger();
    controller.makeMove(*controller.findMove("e2e4"));
    for (QAction* item : {window->actionItem(HINT), window->actionItem(GAME_INFO)}) {
        // The action returns at once; the window goes on serving its events (here a timer)
        // while the work is done elsewhere, under the busy cursor.
        int servedWhileBusy = 0;
        QTimer heartbeat;
        heartbeat.setInterval(5);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            if (controller.isThinking()) ++servedWhileBusy;
        });
        heartbeat.start();
        item->trigger();
        ASSERT_TRUE(controller.isThinking()) << item->text().toStdString();
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->recordPanel()->status().endsWith("thinking…"));
        ASSERT_TRUE(idle());
        heartbeat.stop();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_GT(servedWhileBusy, 0) << item->text().toStdString();
    }
}

TEST_F(WindowFaultsTest, editModeAndClearBoardLeaveNoLastMoveFrame) {
    window->levelItem(LEVEL_1)->trigger();
    dragPiece(centre(4, 1), centre(4, 3));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(controller.getLastMove());
    auto framed = [this] {
        QImage image = render(panel());
        int n = 0;
        for (int y = panel()->boardTop(); y < panel()->boardTop() + panel()->boardPixels(); ++y)
            for (int x = panel()->boardLeft(); x < panel()->boardLeft() + panel()->boardPixels();
                 ++x)
                n += image.pixel(x, y) == qRgb(192, 128, 128) ? 1 : 0;
        return n;
    };
    EXPECT_GT(framed(), 100);
    dialogs->answers.push_back(Answer::YES);
    window->fileItem(EDIT_BOARD)->trigger();
    EXPECT_FALSE(controller.getLastMove());
    EXPECT_EQ(framed(), 0);
    dialogs->answers.push_back(Answer::YES);
    window->editItem(EditItem::CLEAR_BOARD)->trigger();
    EXPECT_FALSE(controller.getLastMove());
    EXPECT_EQ(framed(), 0);
}

TEST_F(WindowFaultsTest, theLevelWindowOpensOverTheMainWindow) {
    window->move(200, 100);
    window->resize(900, 700);
    window->levelItem(CUSTOM_LEVEL)->trigger();
    ComputerLevelDialog* dialog = window->levelDialog();
    ASSERT_TRUE(dialog->isVisible());
    const QPoint offset = dialog->frameGeometry().center() - window->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    dialog->cancelButton()->click();
}

TEST_F(WindowFaultsTest, theBoardTurnsToTheHumansSide) {
    window->levelItem(LEVEL_1)->trigger();
    window->playerItem(COMPUTER_PLAYS_WHITE)->trigger();
    EXPECT_TRUE(panel()->isRotated());
    ASSERT_TRUE(idle());
    window->playerItem(COMPUTER_PLAYS_BLACK)->trigger();
    EXPECT_FALSE(panel()->isRotated());
    // By hand it still turns; the next player choice or new game turns it back.
    window->playerItem(REVERSE_BOARD)->trigger();
    EXPECT_TRUE(panel()->isRotated());
    window->fileItem(NEW_GAME)->trigger();
    EXPECT_FALSE(panel()->isRotated());
    window->playerItem(COMPUTER_PLAYS_WHITE)->trigger();
    ASSERT_TRUE(idle());
    window->fileItem(NEW_GAME)->trigger();
    EXPECT_TRUE(panel()->isRotated());
}

TEST_F(WindowFaultsTest, standardPgnOutAndInThroughTheFileMenu) {
    window->playerItem(TWO_HUMANS)->trigger();
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6"})
        controller.makeMove(*controller.findMove(m));
    dialogs->savePaths.push_back(path("standard"));
    window->exportPgnItem()->trigger();
    const std::string text = fileText("standard.pgn");
    EXPECT_NE(text.find("[White \"Human\"]"), std::string::npos) << text;
    // Both players' clocks ran: each move carries the time left.
    EXPECT_NE(text.find("1. e4 {[%clk 0:05:00]} 1... e5 {[%clk 0:05:00]} 2. Nf3"),
              std::string::npos)
        << text;
    // A file that breaks off with a move that is not legal: the game in progress stays.
    {
        std::ofstream bad(path("bad.pgn").toStdString());
        bad << "[Event \"x\"]\n\n1. e4 e5 2. Ke3 *\n";
    }
    dialogs->openPaths.push_back(path("bad.pgn"));
    dialogs->answers.push_back(Answer::YES);  // the game in progress may go...
    window->importPgnItem()->trigger();
    ASSERT_EQ(dialogs->informations.size(), 1u);  // ...but the file cannot be read
    EXPECT_NE(dialogs->informations[0].toStdString().find("Ke3"), std::string::npos);
    EXPECT_EQ(controller.historySize(), 4);
    // Read back: the same moves, and against the computer as Black it is the computer's turn
    // after an odd number of moves.
    window->playerItem(COMPUTER_PLAYS_BLACK)->trigger();
    window->levelItem(LEVEL_1)->trigger();
    {
        std::ofstream odd(path("odd.pgn").toStdString());
        odd << "[Event \"x\"]\n\n1. d4 *\n";
    }
    dialogs->openPaths.push_back(path("odd.pgn"));
    dialogs->answers.push_back(Answer::YES);
    window->importPgnItem()->trigger();
    EXPECT_EQ(controller.playedMoves().front().toString(), "d2d4");
    EXPECT_TRUE(controller.isComputerThinking());
    ASSERT_TRUE(idle());
    EXPECT_EQ(controller.historySize(), 2);
    EXPECT_EQ(controller.record().san.front(), "d4");
}

// A position set up without kings cannot be played from: leaving the set-up says so, the set-up
// stays open, and asking the computer to move meanwhile changes nothing and ends nothing.
TEST_F(WindowFaultsTest, aPositionWithoutKingsIsReportedNotFatal) {
    window->levelItem(LEVEL_1)->trigger();
    window->fileItem(EDIT_BOARD)->trigger();
    dialogs->answers.push_back(Answer::YES);
    window->editItem(EditItem::CLEAR_BOARD)->trigger();
    controller.putPiece(0, 0, 'R');
    window->editItem(EditItem::EXIT_EDITING)->trigger();
    ASSERT_FALSE(dialogs->informations.empty());
    EXPECT_NE(dialogs->informations.back().toStdString().find("king"), std::string::npos)
        << dialogs->informations.back().toStdString();
    EXPECT_EQ(controller.getMode(), ControllerMode::EDIT_BOARD);
    EXPECT_EQ(window->installedMenuBar(), window->editMenuBar());
    controller.startComputerMove();
    ASSERT_TRUE(idle());
    EXPECT_EQ(controller.historySize(), 0);
    EXPECT_EQ(controller.getGuiPiece(0, 0), 'R');
}

}  // namespace
}  // namespace talvora::test
