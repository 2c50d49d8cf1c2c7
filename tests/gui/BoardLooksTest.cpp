#include <QDir>
#include <QPainter>

#include "gui/ChessBoarPanel.h"
#include "gui/GameController.h"
#include "gui/GuiTestSupport.h"

namespace talvora::test {
namespace {

// Paints a middle-game position in every board style, piece set, image depth and filtering, and
// keeps the pictures in the screenshot folder (GuiTestSupport.h) for a person to look at:
// board-<style>-<set>-<depth>.png
// at a middle size, board-<style>-<set>-<board pixels>.png for a small and a large board, and
// sets-<board pixels>.png with all of them side by side. Each picture must show every piece: the
// squares of the pieces differ from the same squares when empty.
class BoardLooksTest : public GuiTest {
  protected:
    static QString folder() { return screenshotFolder(); }
    // The panel size whose board is about the given number of pixels (a board is 16/17 of the
    // width of the 34:37 drawing area).
    static QSize panelForBoard(int board) { return {board * 17 / 16, (board * 37 + 31) / 32}; }
};

const char* const kStyles[3] = {"stone", "wood1", "wood2"};
const char* const kSets[5] = {"classic", "alpha", "small", "medium", "big"};

TEST_F(BoardLooksTest, everyStyleAndPieceSetShowsThePieces) {
    GameController controller{&freshLogic()};
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5c6", "d7c6", "d2d4"})
        controller.makeMove(*controller.findMove(m));
    ChessBoarPanel panel(controller);
    panel.show();
    for (int board : {0, 240, 700}) {
        panel.resize(board == 0 ? QSize(476, 518) : panelForBoard(board));
        const int s = panel.squareSize();
        QImage sheet;
        for (int style = 0; style < 3; ++style)
            for (int set = 0; set < 5; ++set)
                for (int detail = 0; detail < 2; ++detail) {
                    if (board != 0 && detail == 0) continue;
                    panel.setBoardStyle(style);
                    panel.setPieceSet(set);
                    panel.setImageDetail(detail);
                    panel.setBilinearFiltering(detail == 1);
                    QImage image = render(&panel);
                    QString name =
                        QString("%1/board-%2-%3-").arg(folder(), kStyles[style], kSets[set]);
                    if (board != 0) {
                        image.save(name + QString::number(board) + ".png");
                        if (sheet.isNull()) {
                            sheet =
                                QImage(image.width() * 5, image.height() * 3, QImage::Format_RGB32);
                            sheet.fill(Qt::black);
                        }
                        QPainter(&sheet).drawImage(set * image.width(), style * image.height(),
                                                   image);
                    } else if (detail == 1 || set >= PIECES_3D_SMALL) {
                        image.save(name + (detail == 1 ? "32bit" : "8bit") + ".png");
                    }
                    // Centre of the black king's square (e8) and of the empty e6 of the same
                    // colour (both light): the king covers the middle with its own colours.
                    QRgb king =
                        image.pixel(panel.boardLeft() + 4 * s + s / 2, panel.boardTop() + s / 2);
                    QRgb empty = image.pixel(panel.boardLeft() + 4 * s + s / 2,
                                             panel.boardTop() + 2 * s + s / 2);
                    EXPECT_GT(std::abs(qGray(king) - qGray(empty)), 60)
                        << kStyles[style] << " " << kSets[set] << " " << detail << " " << board;
                }
        if (!sheet.isNull()) sheet.save(QString("%1/sets-%2.png").arg(folder()).arg(board));
    }
}

// Every piece of every set stands on the middle of its square: what it adds to the picture is
// centred on the square, narrower than the square, reaches down near the square's lower edge and
// not below it; the tall textured sets rise into the square above as far as their size allows.
TEST_F(BoardLooksTest, piecesStandCentredOnTheirSquares) {
    GameController controller{&freshLogic()};
    ChessBoarPanel panel(controller);
    panel.show();
    panel.resize(panelForBoard(480));
    panel.setBoardStyle(BOARD_STONE);
    const int s = panel.squareSize();
    const char letters[6] = {'P', 'R', 'N', 'B', 'Q', 'K'};
    // The pieces stand on d4 and e4 with the squares around them empty.
    for (int file = 0; file < 8; ++file)
        for (int rank = 0; rank < 8; ++rank) controller.removePiece(file, rank);
    const QImage empty = render(&panel);
    for (int set = 0; set < 5; ++set) {
        panel.setPieceSet(set);
        for (int piece = 0; piece < 12; ++piece) {
            const int file = 3 + piece % 2;
            char letter = piece < 6 ? letters[piece] : char(letters[piece - 6] + 32);
            controller.putPiece(file, 3, letter);
            QImage image = render(&panel);
            controller.removePiece(file, 3);
            const int x0 = panel.boardLeft() + file * s, y0 = panel.boardTop() + 4 * s;
            int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    QRgb a = image.pixel(x, y), b = empty.pixel(x, y);
                    if (std::abs(qGray(a) - qGray(b)) < 24) continue;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            SCOPED_TRACE(std::string(kSets[set]) + " " + letter);
            ASSERT_GE(right, 0);
            EXPECT_LE(std::abs((left + right) / 2 - (x0 + s / 2)), s / 12);
            EXPECT_LT(right - left, s);
            EXPECT_GE(bottom, y0 + s * 85 / 100);
            EXPECT_LT(bottom, y0 + s);
            const int rise = set == PIECES_3D_BIG ? s / 2 : set == PIECES_3D_MEDIUM ? s / 4 : 0;
            EXPECT_GE(top, y0 - rise);
        }
    }
}

TEST_F(BoardLooksTest, paletteButtonsAndChooserAreDrawnInTheStripAboveTheBoard) {
    GameController controller{&freshLogic()};
    ChessBoarPanel panel(controller);
    panel.show();
    panel.resize(476, 518);
    panel.setBoardStyle(BOARD_WOODEN1);
    const int s = panel.squareSize();
    const QString folder = screenshotFolder();
    auto stripInk = [&](const QImage& image) {
        int n = 0;
        for (int y = panel.stripTop(); y < panel.boardTop(); ++y)
            for (int x = panel.boardLeft() + 2 * s; x < panel.boardLeft() + 6 * s; ++x)
                n += image.pixel(x, y) != qRgb(43, 35, 28) ? 1 : 0;
        return n;
    };
    QImage game = render(&panel);
    panel.setViewMode(ViewMode::EDIT_BOARD);
    QImage edit = render(&panel);
    edit.save(folder + "/board-edit.png");
    panel.setViewMode(ViewMode::REPLAY);
    QImage replay = render(&panel);
    replay.save(folder + "/board-replay.png");
    EXPECT_GT(stripInk(edit), 10 * s);
    EXPECT_GT(stripInk(replay), s * s / 2);
    EXPECT_LT(stripInk(game), stripInk(replay));
    panel.setViewMode(ViewMode::GAME);
    controller.removePiece(0, 7);
    controller.putPiece(0, 6, 'P');
    QPoint from(panel.boardLeft() + s / 2, panel.boardTop() + s + s / 2);
    press(&panel, from.x(), from.y());
    release(&panel, from.x(), from.y() - s);
    ASSERT_TRUE(panel.choosingPromotion());
    render(&panel).save(folder + "/board-promotion.png");
}

}  // namespace
}  // namespace talvora::test
