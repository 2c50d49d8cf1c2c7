#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"
#include "gui/AnimationThread.h"
#include "gui/ChessBoarPanel.h"
#include "gui/GameController.h"
#include "gui/GuiTestSupport.h"
#include "main/Main.h"

namespace talvora::test {
namespace {

class ChessBoarPanelTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        panel = std::make_unique<ChessBoarPanel>(controller);
        panel->show();
        panel->resize(544, 592);
    }

    // Centre of the view square (file, rank) in panel pixels.
    QPoint centre(int viewFile, int viewRank) const {
        int s = panel->squareSize();
        return {panel->boardLeft() + viewFile * s + s / 2,
                panel->boardTop() + (7 - viewRank) * s + s / 2};
    }

    void mouseMove(QPoint from, QPoint to) {
        press(panel.get(), from.x(), from.y());
        drag(panel.get(), to.x(), to.y());
        release(panel.get(), to.x(), to.y());
    }

    long long now = 1000000;  // the human clocks' time, moved by the test
    GameController controller{&freshLogic(), nullptr, [this] { return now; }};
    std::unique_ptr<ChessBoarPanel> panel;
};

int roundHalf(double v) {
    return static_cast<int>(v + 0.5);
}

TEST_F(ChessBoarPanelTest, allImagesAreEmbedded) {
    EXPECT_TRUE(panel->imagesComplete());
    EXPECT_TRUE(messages().empty());
    // Sizes large enough for big boards and depths: squares at 160, palette images of the flat
    // sets (the "c" set at 320, the "a" set at 256), the textured set at 288 as palette ("l") and
    // with alpha as the 32-bit version, buttons at 64.
    struct Case {
        const char* name;
        int size;
        bool palette;
    } cases[] = {{":/fwl.png", 160, false}, {":/f3bl4.png", 160, false}, {":/kwc.png", 320, true},
                 {":/qba.png", 256, true},  {":/nbl.png", 288, true},    {":/pw.png", 288, false},
                 {":/r6.png", 64, false}};
    for (const Case& c : cases) {
        QImage image(c.name);
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.width(), c.size) << c.name;
        EXPECT_EQ(image.format() == QImage::Format_Indexed8, c.palette) << c.name;
    }
    EXPECT_TRUE(QImage(":/pw.png").hasAlphaChannel());
}

TEST_F(ChessBoarPanelTest, geometryKeepsThe34To37AreaCentred) {
    struct Case {
        int w, h;
    } cases[] = {{544, 592}, {1200, 500}, {400, 1000}, {340, 370}, {801, 799}, {97, 61}};
    for (const Case& c : cases) {
        panel->resize(c.w, c.h);
        ASSERT_EQ(panel->size(), QSize(c.w, c.h));
        double areaW = c.w, areaH = 37.0 * c.w / 34.0;
        if (areaH > c.h) areaW = 34.0 * c.h / 37.0, areaH = c.h;
        double s = 2 * areaW / 17;
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_TRUE(panel->geometryReady());
        EXPECT_EQ(panel->squareSize(), roundHalf(s));
        EXPECT_EQ(panel->boardPixels(), roundHalf(8 * s));
        EXPECT_EQ(panel->margin(), roundHalf(s / 4));
        EXPECT_EQ(panel->boardLeft(), roundHalf((c.w - areaW) / 2 + s / 4));
        EXPECT_EQ(panel->boardTop(), roundHalf(s + (c.h - areaH) / 2));
        EXPECT_EQ(panel->stripTop(), roundHalf((c.h - areaH) / 2));
        EXPECT_EQ(panel->chooserX(), roundHalf(2 * s + panel->boardLeft()));
        EXPECT_EQ(panel->chooserY(), panel->stripTop());
        // Centred: equal room left and right of the board (within rounding), and the area fits.
        int left = panel->boardLeft() - panel->margin();
        int right = c.w - (panel->boardLeft() + panel->boardPixels() + panel->margin());
        EXPECT_LE(std::abs(left - right), 2);
        EXPECT_LE(panel->boardTop() + panel->boardPixels() + panel->margin(), c.h + 1);
        EXPECT_TRUE(panel->smallFont().bold());
        EXPECT_EQ(panel->largeFont().family(), "Arial");
    }
    // A wide window is limited by its height, a tall one by its width.
    panel->resize(1200, 500);
    EXPECT_EQ(panel->stripTop(), 0);
    EXPECT_GT(panel->boardLeft(), 300);
    panel->resize(400, 1000);
    EXPECT_GT(panel->stripTop(), 250);
}

TEST_F(ChessBoarPanelTest, paintsBackgroundSquaresAndTheLastMoveFrame) {
    controller.makeMove(*controller.findMove("e2e4"));
    panel->setPieceSet(PIECES_CLASSIC1);
    struct Case {
        int style;
        QRgb background;
    } cases[] = {{BOARD_STONE, qRgb(42, 47, 45)},
                 {BOARD_WOODEN1, qRgb(43, 35, 28)},
                 {BOARD_WOODEN2, qRgb(38, 31, 28)}};
    const int s = panel->squareSize();
    for (const Case& c : cases) {
        panel->setBoardStyle(c.style);
        QImage image = render(panel.get());
        SCOPED_TRACE(c.style);
        EXPECT_EQ(image.pixel(2, 2), c.background);
        EXPECT_EQ(image.pixel(panel->width() - 2, panel->height() - 2), c.background);
        // The frame on e2 (emptied) and e4, inside the square's edge bands.
        for (QPoint sq : {centre(4, 1), centre(4, 3)}) {
            EXPECT_EQ(image.pixel(sq.x() - s / 2 + 1, sq.y()), qRgb(192, 128, 128));
            EXPECT_EQ(image.pixel(sq.x(), sq.y() - s / 2 + 1), qRgb(192, 128, 128));
            EXPECT_EQ(image.pixel(sq.x() + s / 2 - 2, sq.y() + s / 2 - 2), qRgb(192, 128, 128));
        }
        EXPECT_NE(image.pixel(centre(4, 1)), qRgb(192, 128, 128));  // e2's middle shows the square
        EXPECT_NE(image.pixel(centre(3, 1).x() - s / 2 + 1, centre(3, 1).y()), qRgb(192, 128, 128));
        // Empty squares: a1-coloured (dark, file + rank even) ones darker than light ones.
        auto brightness = [&](QPoint p) {
            QRgb v = image.pixel(p);
            return qRed(v) + qGreen(v) + qBlue(v);
        };
        for (int file = 0; file < 8; file += 2) {
            EXPECT_LT(brightness(centre(file, 4)), brightness(centre(file + 1, 4))) << file;
            EXPECT_GT(brightness(centre(file, 5)), brightness(centre(file + 1, 5))) << file;
        }
    }
}

TEST_F(ChessBoarPanelTest, coordinatesSitLeftAndBelowAndFollowTheRotation) {
    panel->setBoardStyle(BOARD_STONE);
    const int s = panel->squareSize(), m = panel->margin();
    // The label cell of a row in the left margin and of a column in the bottom margin.
    auto rowLabel = [&](const QImage& image, int row) {
        return image.copy(panel->boardLeft() - m, panel->boardTop() + row * s, m, s);
    };
    auto columnLabel = [&](const QImage& image, int column) {
        return image.copy(panel->boardLeft() + column * s, panel->boardTop() + 8 * s, s, m);
    };
    auto inkCount = [](const QImage& cell, QRgb ink) {
        int n = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) n += cell.pixel(x, y) == ink ? 1 : 0;
        return n;
    };
    QImage normal = render(panel.get());
    panel->rotateBoard();
    QImage rotated = render(panel.get());
    for (int i = 0; i < 8; ++i) {
        EXPECT_GT(inkCount(rowLabel(normal, i), qRgb(200, 194, 180)), 3) << i;  // light on dark
        EXPECT_GT(inkCount(columnLabel(normal, i), qRgb(200, 194, 180)), 3) << i;
        // "8" at the top normally is "8" at the bottom when rotated; "A" moves to the right.
        EXPECT_EQ(rowLabel(normal, i), rowLabel(rotated, 7 - i)) << i;
        EXPECT_EQ(columnLabel(normal, i), columnLabel(rotated, 7 - i)) << i;
    }
    // Nothing is written right of the board.
    QImage right = normal.copy(panel->boardLeft() + 8 * s + 1, panel->boardTop(), m - 2, 8 * s);
    EXPECT_EQ(inkCount(right, qRgb(42, 47, 45)), right.width() * right.height());
    // Wooden boards write in the same light colour on their own surround.
    panel->setBoardStyle(BOARD_WOODEN1);
    EXPECT_GT(inkCount(rowLabel(render(panel.get()), 0), qRgb(200, 194, 180)), 3);
}

TEST_F(ChessBoarPanelTest, dragAndDropPlaysAMoveAndStartsTheComputer) {
    controller.gameLogic().search().setLevelMode(LevelMode::DEPTH);
    controller.gameLogic().search().setDepthLimit(1);
    controller.startThread();
    mouseMove(centre(4, 1), centre(4, 3));
    EXPECT_EQ(controller.getGuiPiece(4, 3), 'P');
    EXPECT_TRUE(controller.isComputerThinking());
    EXPECT_FALSE(panel->selecting());
    ASSERT_TRUE(waitFor([this] { return controller.isIdle(); }));
    ASSERT_EQ(controller.historySize(), 2);
    // A drop on an own piece is not a move and is dropped silently.
    mouseMove(centre(0, 1), centre(1, 1));
    EXPECT_EQ(controller.historySize(), 2);
    EXPECT_TRUE(controller.isIdle());
    // With the board rotated the view squares map back to the board squares.
    panel->rotateBoard();
    mouseMove(centre(7 - 6, 7 - 0), centre(7 - 5, 7 - 2));  // g1 to f3
    EXPECT_EQ(controller.getGuiPiece(5, 2), 'N');
}

TEST_F(ChessBoarPanelTest, clickAPieceThenOneOfItsMarkedSquares) {
    auto click = [this](QPoint p) {
        press(panel.get(), p.x(), p.y());
        release(panel.get(), p.x(), p.y());
    };
    using Squares = std::vector<std::pair<int, int>>;
    int file = 0, rank = 0;
    // A click on the knight picks it and marks its two squares, drawn on the board.
    click(centre(6, 0));
    ASSERT_TRUE(panel->clickedSquare(file, rank));
    EXPECT_EQ(std::make_pair(file, rank), std::make_pair(6, 0));
    Squares targets = panel->targetSquares();
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, Squares({{5, 2}, {7, 2}}));
    const QImage marked = render(panel.get());
    panel->clearSelection();
    const QImage plain = render(panel.get());
    EXPECT_NE(marked.pixel(centre(5, 2)), plain.pixel(centre(5, 2)));
    EXPECT_EQ(marked.pixel(centre(4, 2)), plain.pixel(centre(4, 2)));
    // A click on the picked piece, on an empty square or on a piece that cannot move picks
    // nothing; a click on another piece picks that one.
    click(centre(6, 0));
    click(centre(6, 0));
    EXPECT_FALSE(panel->clickedSquare(file, rank));
    click(centre(4, 4));
    EXPECT_FALSE(panel->clickedSquare(file, rank));
    click(centre(0, 0));  // the rook behind its pawn
    EXPECT_FALSE(panel->clickedSquare(file, rank));
    click(centre(6, 0));
    click(centre(4, 1));
    ASSERT_TRUE(panel->clickedSquare(file, rank));
    EXPECT_EQ(std::make_pair(file, rank), std::make_pair(4, 1));
    // The second click on a marked square makes the move; a square that is not marked does not.
    click(centre(4, 5));
    EXPECT_EQ(controller.historySize(), 0);
    click(centre(4, 1));
    click(centre(4, 3));
    EXPECT_EQ(controller.historySize(), 1);
    EXPECT_EQ(controller.getGuiPiece(4, 3), 'P');
    EXPECT_EQ(controller.getLastMove()->text(), "e2e4");
    EXPECT_FALSE(panel->clickedSquare(file, rank));
    // On the turned board, two humans: black's knight from b8 to c6. (Against the computer the
    // player does not move the computer's pieces.)
    click(centre(7 - 1, 7 - 7));
    EXPECT_FALSE(panel->clickedSquare(file, rank));
    controller.setTwoHumans(true);
    panel->rotateBoard();
    click(centre(7 - 1, 7 - 7));
    click(centre(7 - 2, 7 - 5));
    EXPECT_EQ(controller.getGuiPiece(2, 5), 'n');
    EXPECT_FALSE(panel->isRotated());  // two humans: White to move sees the board from below
    // A pawn reaching the last rank by clicks opens the chooser.
    controller.setTwoHumans(false);
    controller.newGame();
    controller.removePiece(0, 7);
    controller.removePiece(0, 6);
    controller.putPiece(0, 6, 'P');
    click(centre(0, 6));
    click(centre(0, 7));
    EXPECT_TRUE(panel->choosingPromotion());
}

TEST_F(ChessBoarPanelTest, twoHumansTurnTheBoardAfterEveryMove) {
    controller.setTwoHumans(true);
    mouseMove(centre(4, 1), centre(4, 3));
    EXPECT_TRUE(panel->isRotated());
    mouseMove(centre(7 - 4, 7 - 6), centre(7 - 4, 7 - 4));  // e7e5 on the turned board
    EXPECT_EQ(controller.getGuiPiece(4, 4), 'p');
    EXPECT_FALSE(panel->isRotated());
    // Kept still, the board stays as it is.
    panel->setKeepBoardStill(true);
    mouseMove(centre(6, 0), centre(5, 2));
    EXPECT_EQ(controller.getGuiPiece(5, 2), 'N');
    EXPECT_FALSE(panel->isRotated());
    mouseMove(centre(1, 7), centre(2, 5));
    EXPECT_EQ(controller.getGuiPiece(2, 5), 'n');
    EXPECT_FALSE(panel->isRotated());
}

TEST_F(ChessBoarPanelTest, theKingInCheckIsMarked) {
    // The middle of the left edge of a square, beside the piece on it.
    auto reddish = [this](const QImage& image, QPoint square) {
        const QRgb p = image.pixel(square.x() - panel->squareSize() / 2 + 3, square.y());
        return qRed(p) > qGreen(p) + 60;
    };
    panel->setBoardStyle(BOARD_STONE);
    for (const char* m : {"e2e4", "f7f6", "d2d4", "g7g5"})
        controller.makeMove(*controller.findMove(m));
    EXPECT_FALSE(reddish(render(panel.get()), centre(4, 7)));
    controller.makeMove(*controller.findMove("d1h5"));  // check
    const QImage check = render(panel.get());
    EXPECT_TRUE(reddish(check, centre(4, 7)));
    EXPECT_FALSE(reddish(check, centre(4, 0)));  // the other king
    // Shown from Black's side it is marked on the same square.
    panel->rotateBoard();
    EXPECT_TRUE(reddish(render(panel.get()), centre(3, 0)));
}

TEST_F(ChessBoarPanelTest, promotionChooserOpensAndPicksByItsSquares) {
    controller.removePiece(0, 7);
    controller.removePiece(0, 6);
    controller.putPiece(0, 6, 'P');
    const int s = panel->squareSize();
    mouseMove(centre(0, 6), centre(0, 7));
    ASSERT_TRUE(panel->choosingPromotion());
    EXPECT_EQ(controller.pendingPromotionText(), "a7a8");
    // The chooser is painted in its colour at (chooserX, chooserY).
    QImage image = render(panel.get());
    EXPECT_EQ(image.pixel(panel->chooserX() + 1, panel->chooserY() + 1), qRgb(112, 118, 112));
    // Its pieces stand inside it: nothing of them reaches above the view's top.
    EXPECT_EQ(panel->chooserY(), panel->stripTop());
    EXPECT_LE(panel->chooserY() + s, panel->boardTop());
    // A click elsewhere closes it without a move, and so does Escape.
    press(panel.get(), centre(3, 3).x(), centre(3, 3).y());
    release(panel.get(), centre(3, 3).x(), centre(3, 3).y());
    EXPECT_FALSE(panel->choosingPromotion());
    EXPECT_EQ(controller.historySize(), 0);
    mouseMove(centre(0, 6), centre(0, 7));
    ASSERT_TRUE(panel->choosingPromotion());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.get(), &escape);
    EXPECT_FALSE(panel->choosingPromotion());
    EXPECT_EQ(controller.getGuiPiece(0, 6), 'P');
    mouseMove(centre(0, 6), centre(0, 7));
    ASSERT_TRUE(panel->choosingPromotion());
    // The second square is the rook.
    release(panel.get(), panel->chooserX() + s + s / 2, panel->chooserY() + s / 2);
    EXPECT_FALSE(panel->choosingPromotion());
    EXPECT_EQ(controller.getGuiPiece(0, 7), 'R');
    EXPECT_EQ(controller.getLastMove()->text(), "a7a8r");
}

TEST_F(ChessBoarPanelTest, chooserSquaresGiveQueenRookKnightBishop) {
    const char expected[4] = {'Q', 'R', 'N', 'B'};
    const int s = panel->squareSize();
    for (int k = 0; k < 4; ++k) {
        controller.newGame();
        controller.removePiece(0, 7);
        controller.putPiece(0, 6, 'P');
        mouseMove(centre(0, 6), centre(0, 7));
        ASSERT_TRUE(panel->choosingPromotion());
        release(panel.get(), panel->chooserX() + k * s + 1, panel->chooserY() + s - 1);
        EXPECT_EQ(controller.getGuiPiece(0, 7), expected[k]) << k;
    }
}

TEST_F(ChessBoarPanelTest, editPaletteAndBoardDrops) {
    panel->setViewMode(ViewMode::EDIT_BOARD);
    const int s = panel->squareSize();
    const char letters[12] = {'P', 'R', 'N', 'B', 'Q', 'K', 'p', 'r', 'n', 'b', 'q', 'k'};
    const BoardGeometry& geometry = panel->geometry();
    const int y = panel->boardTop() - s / 2;
    for (int k = 0; k < 12; ++k) {
        // The twelve pieces stand side by side across the board's width, none over another.
        const QRect piece = geometry.paletteRect(k);
        EXPECT_EQ(piece.width(), panel->boardPixels() / 12);
        if (k > 0) {
            EXPECT_GE(piece.left(), geometry.paletteRect(k - 1).right()) << k;
        }
        EXPECT_GE(piece.top(), panel->stripTop());
        EXPECT_LE(piece.bottom(), panel->boardTop());
        const int x = piece.left() + 1;
        press(panel.get(), x, y);
        EXPECT_TRUE(panel->selecting());
        EXPECT_EQ(panel->draggedPiece(), k);
        release(panel.get(), centre(k % 8, 3 + k / 8).x(), centre(k % 8, 3 + k / 8).y());
        EXPECT_EQ(controller.getGuiPiece(k % 8, 3 + k / 8), letters[k]) << k;
    }
    // A king put down moves that side's king: one king per side.
    EXPECT_EQ(controller.getGuiPiece(4, 0), '.');
    EXPECT_EQ(controller.getGuiPiece(4, 7), '.');
    // Left of the palette nothing is picked.
    press(panel.get(), panel->boardLeft() - 2, y);
    EXPECT_FALSE(panel->selecting());
    // A palette piece replaces what stands on the target.
    press(panel.get(), geometry.paletteRect(11).center().x(), y);
    release(panel.get(), centre(0, 0).x(), centre(0, 0).y());
    EXPECT_EQ(controller.getGuiPiece(0, 0), 'k');
    EXPECT_EQ(controller.getGuiPiece(3, 4), '.');
    // A board piece moves; dropped off the board it disappears; a right click empties a square.
    mouseMove(centre(1, 0), centre(1, 4));
    EXPECT_EQ(controller.getGuiPiece(1, 4), 'N');
    EXPECT_EQ(controller.getGuiPiece(1, 0), '.');
    press(panel.get(), centre(2, 0).x(), centre(2, 0).y());
    release(panel.get(), 2, 2);
    EXPECT_EQ(controller.getGuiPiece(2, 0), '.');
    press(panel.get(), centre(3, 0).x(), centre(3, 0).y(), true);
    EXPECT_EQ(controller.getGuiPiece(3, 0), '.');
    // Dropping on the same square changes nothing (every change of a square is logged).
    auto logText = [] {
        std::ifstream in(Main::LOG_FILE);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string before = logText();
    mouseMove(centre(5, 3), centre(5, 3));
    EXPECT_EQ(controller.getGuiPiece(5, 3), 'K');
    EXPECT_EQ(logText(), before);
}

TEST_F(ChessBoarPanelTest, replayButtonsAreHitInTheirStrip) {
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6"})
        controller.makeMove(*controller.findMove(m));
    controller.startReview();
    panel->setViewMode(ViewMode::REPLAY);
    AnimationThread animation(*panel, controller);
    panel->setAnimationThread(&animation);
    const int s = panel->squareSize();
    auto pressButton = [&](int k) {
        int x = panel->boardLeft() + 2 * s + k * (2 * s / 3) + 1;
        press(panel.get(), x, panel->boardTop() - s / 2);
        release(panel.get(), x, panel->boardTop() - s / 2);
    };
    // END, PREV, BEGIN, NEXT, PLAY, STOP: the moves on the board, automatic play, frame period.
    struct Case {
        int button;
        int played;
        bool autoPlay;
        int period;
    } cases[] = {{5, 4, false, 200}, {1, 3, false, 50}, {0, 0, false, 200},
                 {4, 1, false, 50},  {3, 2, true, 50},  {2, 2, false, 200}};
    for (const Case& c : cases) {
        pressButton(c.button);
        EXPECT_EQ(controller.historySize(), c.played) << c.button;
        EXPECT_EQ(panel->autoPlay(), c.autoPlay) << c.button;
        EXPECT_EQ(animation.framePeriod(), c.period) << c.button;
    }
    // PLAY shows its button on the orange background.
    pressButton(3);
    QImage image = render(panel.get());
    EXPECT_EQ(image.pixel(panel->boardLeft() + 2 * s + 2 * s + s / 6 + 1,
                          panel->boardTop() - 3 * s / 4 + 1),
              qRgb(196, 158, 92));
    // In analysis with automatic play running, only STOP is served.
    panel->setViewMode(ViewMode::ANALYSE);
    const int played = controller.historySize();
    pressButton(4);
    EXPECT_EQ(controller.historySize(), played);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(),
              "You can't use BEGIN, PREV, PLAY, NEXT, END buttons while computer is thinking.\n"
              "You have to press STOP button.");
    pressButton(2);
    EXPECT_FALSE(panel->autoPlay());
    EXPECT_EQ(animation.framePeriod(), 200);
}

TEST_F(ChessBoarPanelTest, frameLoopSlidesAMoveFor250Milliseconds) {
    AnimationThread animation(*panel, controller);
    panel->setAnimationThread(&animation);
    animation.frame(1000);  // first pass sets the time base
    panel->startMoveAnimation(4, 1, 4, 3);
    EXPECT_TRUE(panel->animating());
    EXPECT_EQ(panel->animRemaining(), 250);
    animation.frame(1100);
    EXPECT_EQ(panel->animRemaining(), 150);
    EXPECT_TRUE(panel->animating());
    animation.frame(1200);
    EXPECT_TRUE(panel->animating());
    animation.frame(1260);
    EXPECT_FALSE(panel->animating());
    EXPECT_EQ(panel->animRemaining(), 0);
}

TEST_F(ChessBoarPanelTest, frameLoopBringsTheHumanClockUpToDate) {
    AnimationThread animation(*panel, controller);
    animation.frame(0);
    now += 500;
    animation.frame(500);
    EXPECT_EQ(controller.clock1Time(), 300000);  // no move yet
    controller.makeMove(*controller.findMove("e2e4"));
    controller.makeMove(*controller.findMove("e7e5"));
    now += 1000;
    animation.frame(1500);
    EXPECT_EQ(controller.clock1Time(), 299000);
    controller.setMode(ControllerMode::EDIT_BOARD);
    now += 1000;
    animation.frame(2500);
    EXPECT_EQ(controller.clock1Time(), 299000);
}

TEST_F(ChessBoarPanelTest, automaticReplayStepsAfterEachAnimation) {
    for (const char* m : {"e2e4", "e7e5", "g1f3"}) controller.makeMove(*controller.findMove(m));
    panel->setViewMode(ViewMode::REPLAY);
    AnimationThread animation(*panel, controller);
    animation.frame(0);
    controller.startReview();  // shows the first move
    EXPECT_EQ(controller.historySize(), 1);
    QCoreApplication::processEvents();  // the view hears of the move and slides it
    EXPECT_TRUE(panel->animating());
    animation.frame(300);  // the slide ends; the next move is due 750 ms later
    EXPECT_FALSE(panel->animating());
    animation.frame(1000);
    EXPECT_EQ(controller.historySize(), 1);
    animation.frame(1100);
    EXPECT_EQ(controller.historySize(), 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->animating());
    animation.frame(1400);
    animation.frame(2200);
    EXPECT_EQ(controller.historySize(), 3);
    QCoreApplication::processEvents();
    animation.frame(2500);
    animation.frame(3300);  // nothing left: automatic play ends
    EXPECT_FALSE(panel->autoPlay());
}

TEST_F(ChessBoarPanelTest, pieceLettersMapToImages) {
    const char letters[] = "PRNBQKprnbqk";
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ChessBoarPanel::pieceImageIndex(letters[i]), i);
    for (char c : {'.', ' ', 'x', 'A', '\0'}) EXPECT_EQ(ChessBoarPanel::pieceImageIndex(c), -1);
    EXPECT_EQ(panel->pieceIndexAt(4, 0), WHITE_KING);
    panel->rotateBoard();
    EXPECT_EQ(panel->pieceIndexAt(3, 7), WHITE_KING);
}

TEST_F(ChessBoarPanelTest, renderingChoicesChangeThePicture) {
    panel->setBoardStyle(BOARD_WOODEN1);
    QImage smooth = render(panel.get());
    panel->setBilinearFiltering(false);
    QImage nearest = render(panel.get());
    EXPECT_NE(smooth, nearest);
    panel->setAntialiasing(false);
    QImage rough = render(panel.get());
    // Only the text differs: the margins with the coordinates.
    EXPECT_NE(nearest, rough);
    EXPECT_EQ(nearest.copy(panel->boardLeft(), panel->boardTop(), panel->boardPixels(),
                           panel->boardPixels()),
              rough.copy(panel->boardLeft(), panel->boardTop(), panel->boardPixels(),
                         panel->boardPixels()));
}

TEST_F(ChessBoarPanelTest, theComputersMoveFromTheEngineThreadSlidesOnTheBoard) {
    controller.gameLogic().search().setLevelMode(LevelMode::DEPTH);
    controller.gameLogic().search().setDepthLimit(1);
    controller.startThread();
    controller.makeMove(*controller.findMove("e2e4"));
    controller.startComputerMove();
    // The move comes back to the window's thread, and the view hears of it there.
    ASSERT_TRUE(waitFor([this] { return panel->animating(); }));
    EXPECT_EQ(controller.historySize(), 2);
    const GuiMove reply = *controller.getLastMove();
    EXPECT_TRUE(std::islower(controller.getGuiPiece(reply.toFile, reply.toRank)));
    controller.shutdown();
}

}  // namespace
}  // namespace talvora::test
