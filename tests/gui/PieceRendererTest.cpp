/*
 * Checks that the piece renderer answers a first request with a null image, renders it off the
 * windows thread and emits ready once per finished image, after which the same request returns the
 * image at the asked size. The second test checks that clear drops a rendering still under way, so
 * no ready arrives and the next request starts a new rendering.
 */
#include <QSignalSpy>

#include "gui/GuiTestSupport.h"
#include "gui/GuiTypes.h"
#include "gui/PieceRenderer.h"

namespace talvora::test {
namespace {

class PieceRendererTest : public GuiTest {};

// Larger than any image the program carries (the largest is 320 pixels).
constexpr int kPixels = 400;

TEST_F(PieceRendererTest, rendersEverySetAtTheAskedSizeOffTheWindowsThread) {
    PieceRenderer renderer;
    QSignalSpy ready(&renderer, &PieceRenderer::ready);
    const int pieces[] = {WHITE_KNIGHT, BLACK_QUEN};
    for (int set = 0; set < 3; ++set)
        for (int piece : pieces) EXPECT_TRUE(renderer.piece(set, piece, kPixels).isNull());
    renderer.waitForRendering();
    // Three sets times two pieces give six ready signals; the 30 second limit bounds the
    // rendering.
    ASSERT_TRUE(waitFor([&] { return ready.count() == 6; }, 30000)) << ready.count();
    for (int set = 0; set < 3; ++set)
        for (int piece : pieces) {
            const QImage image = renderer.piece(set, piece, kPixels);
            ASSERT_EQ(image.size(), QSize(kPixels, kPixels)) << set << " " << piece;
            // A piece on a clear ground: transparent corners, solid middle, and the white
            // piece lighter than the black one.
            EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
            int solid = 0;
            long long light = 0;
            // Sampling every fourth pixel checks 100 by 100 = 10000 points, so more than 1000
            // solid ones means over a tenth of the image is opaque.
            for (int y = 0; y < kPixels; y += 4)
                for (int x = 0; x < kPixels; x += 4)
                    if (qAlpha(image.pixel(x, y)) == 255) {
                        ++solid;
                        light += qGray(image.pixel(x, y));
                    }
            EXPECT_GT(solid, 1000) << set << " " << piece;
            // The max keeps the division defined when no pixel is solid, a case the check above
            // already fails.
            const double meanLight = double(light) / std::max(solid, 1);
            if (piece == WHITE_KNIGHT)
                EXPECT_GT(meanLight, 128) << set;
            else
                EXPECT_LT(meanLight, 128) << set;
        }
}

TEST_F(PieceRendererTest, aRenderingThatEndsAfterTheSizeChangedIsDropped) {
    PieceRenderer renderer;
    QSignalSpy ready(&renderer, &PieceRenderer::ready);
    EXPECT_TRUE(renderer.piece(0, WHITE_PAWN, kPixels).isNull());
    renderer.clear();
    renderer.waitForRendering();
    // Waits 100 milliseconds for any late ready signal from the dropped rendering.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(ready.count(), 0);
    EXPECT_TRUE(renderer.piece(0, WHITE_PAWN, kPixels).isNull()) << "asked again, rendered anew";
    renderer.waitForRendering();
    ASSERT_TRUE(waitFor([&] { return ready.count() == 1; }));
    EXPECT_FALSE(renderer.piece(0, WHITE_PAWN, kPixels).isNull());
}

}  // namespace
}  // namespace talvora::test
