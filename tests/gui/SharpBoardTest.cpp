#include <QPaintEngine>
#include <QPainter>

#include "gui/ChessBoarPanel.h"
#include "gui/GameController.h"
#include "gui/GuiTestSupport.h"
#include "gui/HighContrastBoard.h"
#include "gui/PieceRenderer.h"

namespace talvora::test {
namespace {

class SharpBoardTest : public GuiTest {
  protected:
    // The panel drawn into an image of twice its pixels (a screen scaled by two), after the
    // pieces it asks for have been rendered.
    static QImage paintAtTwice(ChessBoarPanel& panel) {
        const auto paint = [&] {
            QImage image(panel.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(Qt::black);
            panel.render(&image);
            return image;
        };
        paint();
        for (PieceRenderer* renderer : panel.findChildren<PieceRenderer*>())
            renderer->waitForRendering();
        waitFor([] { return false; }, 200);
        return paint();
    }

    // How many pixels of `region` of `image` differ by more than a shade from `expected`.
    static int differing(const QImage& image, const QRect& region, const QImage& expected) {
        int count = 0;
        for (int y = 0; y < region.height(); ++y)
            for (int x = 0; x < region.width(); ++x) {
                const QRgb a = image.pixel(region.left() + x, region.top() + y);
                const QRgb b = expected.pixel(x, y);
                if (std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3 ||
                    std::abs(qBlue(a) - qBlue(b)) > 3)
                    ++count;
            }
        return count;
    }
};

TEST_F(SharpBoardTest, atTwiceTheResolutionPiecesLargerThanTheirImagesAreRenderedNotScaledUp) {
    GameController controller{&freshLogic()};
    ChessBoarPanel panel(controller);
    // The high-contrast board's plain squares let the picture of a piece be foretold exactly.
    panel.setBoardStyle(BOARD_HIGH_CONTRAST);
    panel.setPieceSet(PIECES_CLASSIC2);  // its images are 256 pixels, a piece fills its square
    // Squares of 150 pixels, 300 at twice the resolution.
    panel.resize(150 * 8 * 17 / 16, (150 * 8 * 37 + 31) / 32);
    panel.show();
    const int pixels = panel.squareSize() * 2;
    ASSERT_GT(pixels, 256);
    const QImage image = paintAtTwice(panel);
    // The white queen on d1 (a light square) and the black knight on b8 (a light square too).
    struct Case {
        int file, rank, piece;
    };
    for (const Case& c : {Case{3, 0, WHITE_QUEN}, Case{1, 7, BLACK_KNIGHT}}) {
        const QRect square = panel.geometry().squareRect(c.file, c.rank);
        const QRect device(square.topLeft() * 2, QSize(pixels, pixels));
        QImage expected(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        expected.fill(HighContrastBoard::square((c.file + c.rank) % 2 == 1));
        const QColor outline =
            c.piece == WHITE_QUEN ? HighContrastBoard::ink() : HighContrastBoard::paper();
        QPainter(&expected).drawImage(
            0, 0,
            HighContrastBoard::outlined(PieceRenderer::render(1, c.piece, pixels), outline,
                                        HighContrastBoard::outlineWidth(pixels)));
        EXPECT_LT(differing(image, device, expected), pixels * pixels / 500) << "piece " << c.piece;
        // The carried image scaled up would differ along every edge.
        QImage scaledUp(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        scaledUp.fill(HighContrastBoard::square((c.file + c.rank) % 2 == 1));
        QPainter(&scaledUp).drawImage(
            0, 0,
            HighContrastBoard::outlined(
                PieceRenderer::render(1, c.piece, 256)
                    .scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                outline, HighContrastBoard::outlineWidth(pixels)));
        EXPECT_GT(differing(scaledUp, QRect(0, 0, pixels, pixels), expected),
                  pixels * pixels / 100);
    }
}

}  // namespace
}  // namespace talvora::test
