/*
 * Lays out the board view from its pixel size: resize derives one square size from the width of a
 * 34:37 area centred in the view and places the board, strip, margins, chooser and font sizes from
 * it, and every other method is integer arithmetic on those stored values. Board coordinates
 * become view coordinates through viewOf, which mirrors both axes when the board is turned, so
 * painting and hit testing agree. Until resize has run, ready is false, the sizes are zero and the
 * hit tests find nothing.
 */
#include "gui/BoardGeometry.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

#include "gui/GuiTypes.h"

namespace talvora {

namespace {

// Values of the geometry are rounded as v + 0.5 truncated toward zero.
int roundHalf(double v) {
    // Every value rounded here is non-negative, where this rounds halves up: 2.5 gives 3, 2.49
    // gives 2.
    return static_cast<int>(v + 0.5);
}

}  // namespace

void BoardGeometry::resize(int width, int height, double dpi) {
    const double w = width, h = height;
    double areaWidth, areaHeight;
    // The drawing area keeps 34:37: eight squares and two quarter squares wide, eight squares,
    // a strip of one square and a quarter square high.
    if (37.0 * w / 34.0 <= h) {
        // The view is taller than the area needs: the width governs and the area is centred
        // vertically.
        areaWidth = w;
        areaHeight = 37.0 * w / 34.0;
    } else {
        // The view is wider: the height governs and the area is centred horizontally.
        areaWidth = 34.0 * h / 37.0;
        areaHeight = h;
    }
    // The area is 8.5 squares wide. Example, a 340 x 400 view: 37 * 340 / 34 = 370 fits, so the
    // area is 340 x 370, s = 40, the board 320, margin 10, stripTop 15, boardLeft 10, boardTop 55,
    // chooserX 90.
    const double s = 2.0 * areaWidth / 17.0;
    squareSize_ = roundHalf(s);
    boardPixels_ = roundHalf(8 * s);
    margin_ = roundHalf((areaWidth - 8 * s) / 2);
    stripTop_ = roundHalf((h - areaHeight) / 2);
    boardLeft_ = roundHalf((w - areaWidth) / 2 + (areaWidth - 8 * s) / 2);
    boardTop_ = roundHalf(s + (h - areaHeight) / 2);
    chooserX_ = roundHalf(2 * s + boardLeft_);
    chooserY_ = stripTop_;
    // The margin in pixels converted to points at 72 per inch; an unknown dpi counts as 96. A 10
    // pixel margin at 96 dpi is 7.5, giving 8 small and 15 large points.
    const double points = (areaWidth - 8 * s) / 2 * 72.0 / (dpi > 0 ? dpi : 96.0);
    smallPoints_ = std::max(1, roundHalf(points));
    largePoints_ = std::max(1, roundHalf(2 * points));
    ready_ = true;
}

QPoint BoardGeometry::viewOf(int file, int rank) const {
    // Mirroring both axes is its own inverse, which is why boardOf can simply call viewOf.
    return rotated_ ? QPoint(7 - file, 7 - rank) : QPoint(file, rank);
}

QRect BoardGeometry::viewSquareRect(int viewFile, int viewRank) const {
    // View rank 7 is the top row on screen, hence 7 - viewRank rows down from boardTop.
    return {boardLeft_ + viewFile * squareSize_, boardTop_ + (7 - viewRank) * squareSize_,
            squareSize_, squareSize_};
}

QRect BoardGeometry::squareRect(int file, int rank) const {
    const QPoint view = viewOf(file, rank);
    return viewSquareRect(view.x(), view.y());
}

QPointF BoardGeometry::squareCentre(int file, int rank) const {
    return QRectF(squareRect(file, rank)).center();
}

QRect BoardGeometry::boardRect() const {
    return {boardLeft_, boardTop_, 8 * squareSize_, 8 * squareSize_};
}

std::optional<QPoint> BoardGeometry::squareAt(QPoint point) const {
    // With the example layout, the point (95, 60) gives view file 2 and view rank 7, which is c8
    // on an unturned board.
    if (!ready_ || squareSize_ <= 0 || !boardRect().contains(point)) return std::nullopt;
    const int viewFile = (point.x() - boardLeft_) / squareSize_;
    const int viewRank = 7 - (point.y() - boardTop_) / squareSize_;
    return boardOf(viewFile, viewRank);
}

QRect BoardGeometry::stripRect() const {
    return {boardLeft_, stripTop_, boardPixels_, boardTop_ - stripTop_};
}

QRect BoardGeometry::paletteRect(int k) const {
    // Twelve equal squares across the board; the pixels left over are split to both sides and each
    // square is centred in the strip's height. With a 320 pixel board: size 26, 8 left over, so 4
    // on each side.
    const int size = boardPixels_ / PALETTE_PIECES;
    const int left = boardLeft_ + (boardPixels_ - size * PALETTE_PIECES) / 2;
    return {left + k * size, stripTop_ + (boardTop_ - stripTop_ - size) / 2, size, size};
}

int BoardGeometry::paletteAt(QPoint point) const {
    // Inside the strip only the horizontal position decides; the few pixels beyond the first and
    // last piece find none.
    if (!stripRect().contains(point)) return -1;
    for (int k = 0; k < PALETTE_PIECES; ++k) {
        const QRect r = paletteRect(k);
        if (point.x() >= r.left() && point.x() <= r.right()) return k;
    }
    return -1;
}

QRect BoardGeometry::buttonRect(int k) const {
    // Buttons start two squares right of the board's left edge, one every two thirds of a square,
    // each half a square wide, in the band from three quarters to a quarter of a square above the
    // board. With s = 40 and boardLeft 10, button 0 is at (96, 25), 20 x 20.
    const int s = squareSize_;
    return {boardLeft_ + 2 * k * s / 3 + s / 6 + 2 * s, boardTop_ - 3 * s / 4, s / 2, s / 2};
}

int BoardGeometry::buttonAt(QPoint point) const {
    const int s = squareSize_;
    if (s <= 0 || point.y() < boardTop_ - 3 * s / 4 || point.y() >= boardTop_ - s / 4 ||
        point.x() < boardLeft_ + 2 * s)
        return -1;
    // Each button owns a slot of two thirds of a square, so the sixth of a square left of a button
    // counts for it; slots past the last button give -1.
    const int k = (point.x() - boardLeft_ - 2 * s) / (2 * s / 3);
    return k < REPLAY_BUTTONS ? k : -1;
}

QRect BoardGeometry::chooserRect() const {
    return {chooserX_, chooserY_, 4 * squareSize_, squareSize_};
}

QRect BoardGeometry::chooserSquare(int k) const {
    return {chooserX_ + k * squareSize_, chooserY_, squareSize_, squareSize_};
}

int BoardGeometry::chooserAt(QPoint point) const {
    if (!chooserRect().contains(point)) return -1;
    // Squares from the left: 0 queen, 1 rook, 2 knight, 3 bishop.
    return (point.x() - chooserX_) / squareSize_;
}

QRect BoardGeometry::pieceRect(int pieceSet, QPoint corner) const {
    const int s = squareSize_;
    // The textured sets differ in size; each stands on its square's lower edge, centred, and
    // none reaches into the square above.
    int size = s;
    // With s = 40 the small set is 32 pixels, 4 in from the left and 6 down from the top, leaving
    // a 2 pixel gap at the bottom.
    if (pieceSet == PIECES_3D_SMALL) size = s * 80 / 100;
    if (pieceSet == PIECES_3D_MEDIUM) size = s * 90 / 100;
    const int bottomGap = (s - size) / 4;
    return {corner.x() + (s - size) / 2, corner.y() + s - size - bottomGap, size, size};
}

QRect BoardGeometry::rankLabelRect(int row) const {
    // Rank labels sit in the margin left of the board, file labels in the margin below it.
    return {boardLeft_ - margin_, boardTop_ + row * squareSize_, margin_, squareSize_};
}

QRect BoardGeometry::fileLabelRect(int column) const {
    return {boardLeft_ + column * squareSize_, boardTop_ + boardPixels_, squareSize_, margin_};
}

QPainterPath BoardGeometry::arrow(int fromFile, int fromRank, int toFile, int toRank) const {
    const double s = squareSize_;
    const QPointF from = squareCentre(fromFile, fromRank);
    const QPointF to = squareCentre(toFile, toRank);
    QLineF line(from, to);
    QPainterPath path;
    // Same square (or no size yet): no arrow.
    if (line.length() < 1) return path;
    const double shaft = s * 0.09, headLength = s * 0.42, headWidth = s * 0.27;
    // Starts a little off the origin's centre, so that the moving piece stays visible.
    line.setP1(line.pointAt(std::min(0.3, s * 0.28 / line.length())));
    const double length = line.length();
    const QLineF unit = line.unitVector();
    const QPointF d(unit.dx(), unit.dy());
    // n is the unit normal, so the shaft and the head are offset evenly to both sides of the line.
    const QPointF n(-d.y(), d.x());
    // Where the head starts; on a line shorter than the head it starts at the line's start.
    const QPointF base = line.p1() + d * std::max(0.0, length - headLength);
    // Seven corners: along one side of the shaft, out to one wing, the tip, the other wing and
    // back along the other side.
    path.moveTo(line.p1() + n * shaft);
    path.lineTo(base + n * shaft);
    path.lineTo(base + n * headWidth);
    path.lineTo(line.p2());
    path.lineTo(base - n * headWidth);
    path.lineTo(base - n * shaft);
    path.lineTo(line.p1() - n * shaft);
    path.closeSubpath();
    return path;
}

}  // namespace talvora
