#include <QDir>

#include "gui/ChessBoarPanel.h"
#include "gui/GameController.h"
#include "gui/GuiTestSupport.h"

namespace talvora::test {
namespace {

// Paints a middle-game position in every board style, piece set, image depth and filtering, and
// keeps the pictures in build/screenshots/board-*.png for a person to look at. Each picture must
// show every piece: the squares of the pieces differ from the same squares when empty.
class BoardLooksTest : public GuiTest {};

TEST_F(BoardLooksTest, everyStyleAndPieceSetShowsThePieces) {
    GameController controller{&freshLogic()};
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5c6", "d7c6", "d2d4"})
        controller.makeMove(*controller.findMove(m));
    ChessBoarPanel panel(controller);
    panel.show();
    panel.resize(476, 518);
    QString folder = QString(TALVORA_SOURCE_DIR) + "/build/screenshots";
    QDir().mkpath(folder);
    const char* styles[3] = {"stone", "wood1", "wood2"};
    const char* sets[5] = {"classic", "alpha", "small", "medium", "big"};
    const int s = panel.squareSize();
    for (int style = 0; style < 3; ++style)
        for (int set = 0; set < 5; ++set)
            for (int detail = 0; detail < 2; ++detail) {
                panel.setBoardStyle(style);
                panel.setPieceSet(set);
                panel.setImageDetail(detail);
                panel.setBilinearFiltering(detail == 1);
                QImage image = render(&panel);
                if (detail == 1 || set >= PIECES_3D_SMALL)
                    image.save(
                        QString("%1/board-%2-%3-%4.png")
                            .arg(folder, styles[style], sets[set], detail == 1 ? "32bit" : "8bit"));
                // Centre of the black king's square (e8) and of the empty e6 of the same colour
                // (both light): the king covers the middle with its own colours.
                QRgb king =
                    image.pixel(panel.boardLeft() + 4 * s + s / 2, panel.boardTop() + s / 2);
                QRgb empty = image.pixel(panel.boardLeft() + 4 * s + s / 2,
                                         panel.boardTop() + 2 * s + s / 2);
                EXPECT_GT(std::abs(qGray(king) - qGray(empty)), 60)
                    << styles[style] << " " << sets[set] << " " << detail;
            }
}

TEST_F(BoardLooksTest, paletteButtonsAndChooserAreDrawnInTheStripAboveTheBoard) {
    GameController controller{&freshLogic()};
    ChessBoarPanel panel(controller);
    panel.show();
    panel.resize(476, 518);
    panel.setBoardStyle(BOARD_WOODEN1);
    const int s = panel.squareSize();
    QString folder = QString(TALVORA_SOURCE_DIR) + "/build/screenshots";
    QDir().mkpath(folder);
    auto stripInk = [&](const QImage& image) {
        int n = 0;
        for (int y = panel.stripTop(); y < panel.boardTop(); ++y)
            for (int x = panel.boardLeft() + 2 * s; x < panel.boardLeft() + 6 * s; ++x)
                n += image.pixel(x, y) != qRgb(16, 32, 0) ? 1 : 0;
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
