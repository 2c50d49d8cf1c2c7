#include <QPainter>

#include "gui/GuiTestSupport.h"
#include "gui/HighContrastBoard.h"
#include "gui/Theme.h"

namespace talvora::test {
namespace {

// Shapes and parts of a picture need 3 to 1 against what is beside them (WCAG's non-text
// contrast): the two squares, and each piece's outline on either square.
TEST(HighContrastBoardTest, squaresAndOutlinesStandOutOnEitherSquare) {
    const QColor light = HighContrastBoard::square(true), dark = HighContrastBoard::square(false);
    EXPECT_GE(Theme::contrastRatio(light, dark), 3.0);
    for (const QColor& square : {light, dark}) {
        // A white piece (its outline is ink) or a black one (paper) on either square: the outline
        // or, where the outline matches the square, the piece inside it stands out.
        EXPECT_GE(std::max(Theme::contrastRatio(HighContrastBoard::ink(), square),
                           Theme::contrastRatio(HighContrastBoard::paper(), square)),
                  3.0);
    }
    EXPECT_GE(Theme::contrastRatio(HighContrastBoard::ink(), light), 3.0);
    EXPECT_GE(Theme::contrastRatio(HighContrastBoard::paper(), dark), 3.0);
}

TEST(HighContrastBoardTest, theOutlineRingsThePieceWithinTheImage) {
    // A white disc in the middle of a transparent image.
    QImage piece(100, 100, QImage::Format_ARGB32_Premultiplied);
    piece.fill(Qt::transparent);
    {
        QPainter p(&piece);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(50, 50), 30, 30);
    }
    const int width = HighContrastBoard::outlineWidth(100);
    EXPECT_GE(width, 3);
    const QImage out = HighContrastBoard::outlined(piece, HighContrastBoard::ink(), width);
    ASSERT_EQ(out.size(), piece.size());
    // Inside: the piece; just outside its (shrunk) edge: the outline; far outside: nothing.
    EXPECT_EQ(QColor(out.pixel(50, 50)), QColor(Qt::white));
    const QColor ring =
        QColor::fromRgba(out.pixel(50, 50 - 30 * (100 - 2 * width) / 100 - width / 2 - 1));
    EXPECT_EQ(ring.alpha(), 255);
    EXPECT_LT(ring.lightness(), 40) << ring.name().toStdString();
    EXPECT_EQ(qAlpha(out.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(out.pixel(50, 5)), 0);
}

}  // namespace
}  // namespace talvora::test
