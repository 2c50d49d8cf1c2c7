// Whole games against every level through the window, with the mouse, while a timer on the GUI
// thread measures the longest time the window went without serving its events. Too long for the
// regular run: it plays only when TALVORA_LEVEL_GAMES is set (see the README).
//
//   TALVORA_LEVEL_GAMES=1 build/release/tests/talvora_gui_tests --gtest_filter='LevelGames*'
//
// TALVORA_LEVEL_GAMES=all also plays the longest clocks (15 s to 60 min per game) to the end;
// otherwise those levels play their first ten moves.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"
#include "gui/ChessBoarPanel.h"
#include "gui/GameController.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainWindow.h"
#include "gui/WindowTest.h"

namespace talvora::test {
namespace {

const char* levelGamesSetting() {
    return std::getenv("TALVORA_LEVEL_GAMES");
}

class LevelGames : public WindowTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        if (levelGamesSetting() == nullptr) GTEST_SKIP() << "set TALVORA_LEVEL_GAMES to play";
        WindowTest::SetUp();
    }
    void TearDown() override {
        if (window) WindowTest::TearDown();
    }

    // The person's move: a capture of the most valuable piece it can take, otherwise any move.
    Move choose(std::mt19937& random) {
        Board& board = controller.session().board();
        MoveList moves;
        controller.session().generator().generateMoves(moves, false, false, false);
        static const std::string values = ".PNBRQK..pnbrqk";
        int best = -1;
        std::vector<Move> candidates;
        for (const Move& m : moves) {
            const char target = board.getPieceLetter(m.to % 8, m.to / 8);
            const int value = target == '.' ? 0 : static_cast<int>(values.find(target)) % 8;
            if (value > best) {
                best = value;
                candidates.clear();
            }
            if (value == best) candidates.push_back(m);
        }
        return candidates[std::uniform_int_distribution<std::size_t>(
            0, candidates.size() - 1)(random)];
    }

    void playWithTheMouse(const Move& move) {
        dragPiece(centre(move.from % 8, move.from / 8), centre(move.to % 8, move.to / 8));
        if (panel()->choosingPromotion()) {
            const int s = panel()->squareSize();
            press(panel(), panel()->chooserX() + s / 2, panel()->chooserY() + s / 2);  // queen
            release(panel(), panel()->chooserX() + s / 2, panel()->chooserY() + s / 2);
        }
    }

    bool noMoveLeft() {
        MoveList moves;
        controller.session().generator().generateMoves(moves, false, false, false);
        return moves.size() == 0;
    }
};

TEST_P(LevelGames, aWholeGameWithoutTheWindowStalling) {
    const int level = GetParam();
    const bool longClock = level >= LEVEL_TIME_3 && level <= LEVEL_TIME_7;
    const bool everything = std::string(levelGamesSetting()) == "all";
    const int movesToPlay = longClock && !everything ? 10 : 150;
    window->levelItem(static_cast<LevelItem>(level))->trigger();
    std::mt19937 random(static_cast<unsigned>(level) + 1);

    // The window's heartbeat: the longest gap between two ticks of a 10 ms timer.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        if (sinceTick.isValid()) longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.restart();
    });
    heartbeat.start();

    int moves = 0;
    bool ended = false;
    while (moves < movesToPlay) {
        ASSERT_TRUE(waitFor([this] { return controller.isIdle(); }, 4 * 3600 * 1000));
        if (noMoveLeft() || controller.session().gameOver()) {
            ended = true;
            break;
        }
        const int before = controller.historySize();
        playWithTheMouse(choose(random));
        ASSERT_EQ(controller.historySize(), before + 1) << "the window refused a legal move";
        ++moves;
        if (moves == 6) {
            QImage shot = render(window.get());
            shot.save(screenshotFolder() + "/level-" + QString::number(level) + ".png");
        }
    }
    ASSERT_TRUE(waitFor([this] { return controller.isIdle(); }, 4 * 3600 * 1000));
    heartbeat.stop();
    const std::vector<std::string> boxes = messages();
    std::cout << "level " << level << ": " << controller.historySize() << " plies, "
              << (ended ? "game over" : "stopped") << ", longest pause of the window " << longestGap
              << " ms" << (boxes.empty() ? "" : ", last box: " + boxes.back()) << std::endl;
    for (const std::string& box : boxes) EXPECT_EQ(box.find("I give up"), std::string::npos);
    // The position shown is the game's.
    for (int file = 0; file < 8; ++file)
        for (int rank = 0; rank < 8; ++rank)
            EXPECT_EQ(controller.getGuiPiece(file, rank),
                      controller.session().board().getPieceLetter(file, rank));
    EXPECT_LT(longestGap, 250) << "the window stood still while the computer thought";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelGames,
                         ::testing::Range(static_cast<int>(LEVEL_1),
                                          static_cast<int>(LEVEL_TIME_7) + 1));

}  // namespace
}  // namespace talvora::test
