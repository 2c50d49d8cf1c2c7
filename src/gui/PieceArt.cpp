/*
 * Draws chess piece images in three styles: two flat diagram sets built from vector outlines, and
 * a shaded turned set rendered pixel by pixel. Each entry point (classicPiece, alphaPiece,
 * turnedPiece) builds a design for one piece in a shared 100 x 100 unit frame and passes it to a
 * renderer, flatPiece or solidPiece, which returns a size x size ARGB32 image. Flat pieces are
 * filled and outlined part by part, and their detail lines, slits and spots are drawn on top.
 * Solid pieces are rasterised at three times the size into a depth buffer of Surface records built
 * from lathes, spheres and slabs. Every covered pixel is then lit, given wood grain from fbm,
 * carved and shadowed, and the image is scaled down. Piece codes other than PAWN, ROOK, KNIGHT,
 * BISHOP and QUEEN all take each design's default branch, the cross-topped piece.
 */
#include "gui/PieceArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace talvora::art {

// ---------------------------------------------------------------------------------------------
// Noise

double hash2(int x, int y, int seed) {
    // The inputs are cast to uint32_t before multiplying, so the products wrap modulo 2^32 instead
    // of overflowing signed ints. Negative x or y become large unsigned values, so the lattice
    // covers every int.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps the low 24 bits and divides by their maximum, so the result lies in [0, 1] with both
    // ends reachable. For example, a masked value of 0x800000 gives about 0.5.
    return (h & 0xffffff) / double(0xffffff);
}

double smooth(double t) {
    // Smoothstep: 0 at t = 0, 1 at t = 1, and zero slope at both ends, so noise blended across
    // cell borders shows no creases. Example: t = 0.5 gives 0.25 * 2 = 0.5, and t = 0.25 gives
    // 0.0625 * 2.5 = 0.156.
    return t * t * (3 - 2 * t);
}

// Value noise that tiles with the given period, so neighbouring textures have no seams inside.
namespace {

// Uses floor instead of a cast because a cast truncates toward zero. With floor, x = -0.3 falls in
// cell -1 with fraction 0.7, and the fraction stays in [0, 1) for negative coordinates too.
double valueNoise(double x, double y, int seed) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    double fx = smooth(x - xi), fy = smooth(y - yi);
    double a = hash2(xi, yi, seed), b = hash2(xi + 1, yi, seed);
    double c = hash2(xi, yi + 1, seed), d = hash2(xi + 1, yi + 1, seed);
    // Bilinear blend of the four corner hashes, weighted by the smoothed fractions. The result
    // stays within the range of the corners, so it is in [0, 1].
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

}  // namespace

// Each octave samples at 2.03 times the previous frequency and half its amplitude. The seed moves
// by 101 per octave, so each layer reads different hash values. Needs octaves >= 1, since norm is
// the divisor.
double fbm(double x, double y, int seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * valueNoise(x, y, seed + i * 101);
        norm += amp;
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    // Dividing by the summed amplitudes maps the sum back into [0, 1]. With 3 octaves, norm = 0.5
    // + 0.25 + 0.125 = 0.875.
    return sum / norm;
}

Rgb mix(Rgb a, Rgb b, double t) {
    // t is clamped, so the result never goes past either colour. For example, t = 0.25 between red
    // 0 and red 200 gives 50.
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

QRgb toRgb(Rgb c, double brightness) {
    // Each channel is scaled by brightness, rounded to nearest by adding 0.5 before truncation,
    // and clamped to 0..255. For example, 200 at brightness 1.4 is 280, which clamps to 255.
    auto ch = [brightness](double v) {
        return std::clamp(static_cast<int>(v * brightness + 0.5), 0, 255);
    };
    return qRgb(ch(c.r), ch(c.g), ch(c.b));
}

namespace {

// ---------------------------------------------------------------------------------------------
// Piece drawings share one frame: a box of 100 x 100 units, y downwards, the piece's axis at
// x = 50 and its base near y = 90.

// A path written like the outline commands of a vector drawing.
class Path {
  public:
    // Each builder call returns *this through the comma operator, so commands chain as in path
    // data: Path().M(..).L(..).Z().
    Path& M(double x, double y) { return p_.moveTo(x, y), *this; }
    Path& L(double x, double y) { return p_.lineTo(x, y), *this; }
    Path& C(double x1, double y1, double x2, double y2, double x, double y) {
        return p_.cubicTo(x1, y1, x2, y2, x, y), *this;
    }
    Path& Z() { return p_.closeSubpath(), *this; }
    // The implicit conversion copies out the built path, so a chain can go straight into a
    // QPainterPath variable or a parts list.
    operator QPainterPath() const { return p_; }

  private:
    QPainterPath p_;
};

QPainterPath ellipse(double cx, double cy, double rx, double ry) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), rx, ry);
    return p;
}

// The corners are two opposite points in frame units. round is the corner radius on both axes, and
// 0 gives a sharp rectangle.
QPainterPath box(double x0, double y0, double x1, double y1, double round = 0) {
    QPainterPath p;
    p.addRoundedRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), round, round);
    return p;
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(points)));
    // Closes the subpath explicitly, so the outline stroke also joins the last point to the first.
    p.closeSubpath();
    return p;
}

// ---------------------------------------------------------------------------------------------
// Flat pieces: filled parts with an ink outline, as in a printed diagram.

struct FlatDesign {
    std::vector<QPainterPath> parts;    // back to front, each filled and outlined
    std::vector<QPainterPath> details;  // inner lines: dark on a white piece, light on a black one
    std::vector<QPainterPath> spots;    // small filled marks (eyes, nostrils), in the line colour
    std::vector<QPainterPath> slits;    // broad inner lines (the bishop's cut)
    std::vector<QPainterPath> holes;    // cut through the piece
};

// The "Classic" set: turned Staunton shapes with curved feet, a knight with mane and eye, a
// mitre with a slit, a crown of five balls, a two-lobed crown under a cross.
FlatDesign classicDesign(int piece) {
    FlatDesign d;
    // The queen and the default piece share wideFoot and footLine. The bishop repeats the same
    // foot line as a literal.
    const QPainterPath wideFoot = Path()
                                      .M(24, 89)
                                      .L(76, 89)
                                      .C(76, 84, 71, 80.5, 65, 80.5)
                                      .L(35, 80.5)
                                      .C(29, 80.5, 24, 84, 24, 89)
                                      .Z();
    const QPainterPath footLine = Path().M(37, 82.6).L(63, 82.6);
    switch (piece) {
        case PAWN:
            // Parts are painted in list order. So the head ball and the collar ellipse, listed
            // last, cover the top edge of the stem and its outline.
            d.parts = {Path()
                           .M(41, 78)
                           .C(43, 69, 45, 63, 45.5, 59)
                           .L(54.5, 59)
                           .C(55, 63, 57, 69, 59, 78)
                           .Z(),
                       Path()
                           .M(26, 89)
                           .L(74, 89)
                           .C(74, 83, 68, 78.5, 60, 77)
                           .L(40, 77)
                           .C(32, 78.5, 26, 83, 26, 89)
                           .Z(),
                       ellipse(50, 44, 11.5, 11.5), ellipse(50, 57.5, 11.5, 3.6)};
            // Two shallow arcs, under the collar and along the top of the foot.
            d.details = {Path().M(41.5, 59.6).C(46, 60.7, 54, 60.7, 58.5, 59.6),
                         Path().M(38, 79).C(45, 78, 55, 78, 62, 79)};
            break;
        case ROOK:
            // Body, crenellated top, then three stacked boxes. Each detail line below sits on a
            // seam between two of these.
            d.parts = {Path().M(33.5, 75.5).L(36, 40.5).L(64, 40.5).L(66.5, 75.5).Z(),
                       Path()
                           .M(28, 35)
                           .L(28, 17)
                           .L(37, 17)
                           .L(37, 23)
                           .L(45.5, 23)
                           .L(45.5, 17)
                           .L(54.5, 17)
                           .L(54.5, 23)
                           .L(63, 23)
                           .L(63, 17)
                           .L(72, 17)
                           .L(72, 35)
                           .Z(),
                       box(31, 35, 69, 41), box(29, 75, 71, 81), box(24, 81, 76, 89, 1.5)};
            d.details = {Path().M(33, 35.3).L(67, 35.3), Path().M(36.5, 41).L(63.5, 41),
                         Path().M(34.5, 75.3).L(65.5, 75.3), Path().M(30, 81).L(70, 81)};
            break;
        case KNIGHT:
            // The whole head and neck is one outline, so it is outlined as one shape, with the
            // mane's teeth cut into its top edge. The base box is drawn after it and covers its
            // lower end.
            d.parts = {Path()
                           .M(35, 82)
                           .C(36, 72, 41, 65, 47, 59.5)
                           .C(42, 61, 37, 62, 32.5, 62.5)
                           .C(28.5, 63.5, 25, 63.5, 22.5, 61.5)
                           .C(19.5, 59.5, 19.5, 55.5, 21.5, 52.5)
                           .L(33, 34)
                           .C(36, 29, 40, 26, 44, 25)
                           .L(46.5, 15)
                           .L(51.5, 22.5)
                           .L(57, 15)
                           .L(58, 25)
                           .C(68, 31, 74, 45, 73, 59)
                           .C(72.5, 68, 71, 75, 70, 82)
                           .Z(),
                       box(24, 81, 76, 89, 1.5)};
            d.details = {
                Path().M(60.5, 28.5).C(67, 36, 70, 48, 69.3, 60).C(69, 68, 68, 74, 67, 79.5),
                Path().M(23.5, 60).L(28.5, 58.8), Path().M(31, 81).L(69, 81)};
            // Filled in the line colour: the eye, and a round mark near the muzzle.
            d.spots = {ellipse(42, 34.5, 2.8, 1.9), ellipse(25.5, 55.5, 1.5, 1.5)};
            break;
        case BISHOP:
            d.parts = {Path()
                           .M(40, 82)
                           .C(42, 75, 43, 71, 43.5, 68)
                           .L(56.5, 68)
                           .C(57, 71, 58, 75, 60, 82)
                           .Z(),
                       Path()
                           .M(25, 89)
                           .L(75, 89)
                           .C(75, 84, 70, 81, 64, 81)
                           .L(36, 81)
                           .C(30, 81, 25, 84, 25, 89)
                           .Z(),
                       Path()
                           .M(50, 24)
                           .C(62, 33, 66.5, 45, 62.5, 56)
                           .C(61, 60.5, 57, 62.5, 50, 62.5)
                           .C(43, 62.5, 39, 60.5, 37.5, 56)
                           .C(33.5, 45, 38, 33, 50, 24)
                           .Z(),
                       ellipse(50, 66.5, 13, 3.6), ellipse(50, 19.5, 5, 5)};
            d.details = {Path().M(41, 57.6).C(46, 59.3, 54, 59.3, 59, 57.6),
                         Path().M(40.5, 69).C(46, 70, 54, 70, 59.5, 69),
                         Path().M(37, 82.6).L(63, 82.6)};
            // A single straight stroke, drawn with the broader slit pen across the mitre.
            d.slits = {Path().M(55.5, 35.5).L(45.5, 48.5)};
            break;
        case QUEEN:
            d.parts = {Path()
                           .M(34.5, 81)
                           .C(35.5, 71, 32.5, 60, 25, 37)
                           .L(37, 53)
                           .L(38, 29)
                           .L(46, 50.5)
                           .L(50, 25.5)
                           .L(54, 50.5)
                           .L(62, 29)
                           .L(63, 53)
                           .L(75, 37)
                           .C(67.5, 60, 64.5, 71, 65.5, 81)
                           .Z(),
                       wideFoot,
                       ellipse(25, 34.5, 4, 4),
                       ellipse(38, 25.5, 4, 4),
                       ellipse(50, 21.5, 4.3, 4.3),
                       ellipse(62, 25.5, 4, 4),
                       ellipse(75, 34.5, 4, 4)};
            d.details = {Path().M(37, 71.5).C(45, 69.5, 55, 69.5, 63, 71.5),
                         Path().M(37, 76).C(45, 74, 55, 74, 63, 76), footLine};
            break;
        default: {
            // The cross is a union of a vertical and a horizontal bar. It is therefore filled and
            // outlined as one shape, with no outline where the bars overlap.
            QPainterPath cross = box(47.3, 13.5, 52.7, 37).united(box(42, 19, 58, 24.5));
            d.parts = {cross,
                       Path()
                           .M(34.5, 81)
                           .C(35.5, 71, 31, 60, 26.5, 52)
                           .C(22.5, 45, 26, 37.5, 34, 37.5)
                           .C(41, 37.5, 46, 42, 50, 47)
                           .C(54, 42, 59, 37.5, 66, 37.5)
                           .C(74, 37.5, 77.5, 45, 73.5, 52)
                           .C(69, 60, 64.5, 71, 65.5, 81)
                           .Z(),
                       ellipse(50, 43.5, 6, 7), wideFoot};
            d.details = {Path().M(37, 71.5).C(45, 69.5, 55, 69.5, 63, 71.5),
                         Path().M(37, 76).C(45, 74, 55, 74, 63, 76),
                         Path().M(31.5, 53).C(36, 50, 42, 50.5, 46.5, 54),
                         Path().M(53.5, 54).C(58, 50.5, 64, 50, 68.5, 53), footLine};
            break;
        }
    }
    return d;
}

// The "Chess Alpha 2" set: a geometric design of straight edges and sharp corners: plinths,
// a cone pawn, a tall tower, an angular knight with a zigzag mane, a pointed mitre cut through
// by its slit, a crown of spikes and a domed crown under a cross pattee.
FlatDesign alphaDesign(int piece) {
    FlatDesign d;
    // The plinth is shared by all six pieces of this set. The band is shared by the queen and the
    // default piece.
    const QPainterPath plinth = polygon({{22, 89}, {78, 89}, {74.5, 82}, {25.5, 82}});
    const QPainterPath band = box(30.8, 70, 69.2, 76);
    switch (piece) {
        case PAWN:
            d.parts = {polygon({{36, 82.5}, {44.5, 55}, {55.5, 55}, {64, 82.5}}),
                       polygon({{27, 89}, {73, 89}, {69.5, 82}, {30.5, 82}}),
                       ellipse(50, 40, 12, 12), box(39, 51, 61, 56.5, 1.5)};
            break;
        case ROOK:
            d.parts = {box(31, 36, 69, 82.5),
                       Path()
                           .M(26, 37)
                           .L(26, 14)
                           .L(36.5, 14)
                           .L(36.5, 22)
                           .L(45, 22)
                           .L(45, 14)
                           .L(55, 14)
                           .L(55, 22)
                           .L(63.5, 22)
                           .L(63.5, 14)
                           .L(74, 14)
                           .L(74, 37)
                           .Z(),
                       plinth};
            d.details = {Path().M(35, 44).L(65, 44)};
            break;
        case KNIGHT:
            d.parts = {Path()
                           .M(33, 83)
                           .L(35.5, 69)
                           .L(45, 58)
                           .L(31, 60.5)
                           .L(22, 57)
                           .L(19.5, 50)
                           .L(39, 26)
                           .L(43, 13)
                           .L(50, 21)
                           .L(57, 21)
                           .C(71, 28, 75, 48, 71, 83)
                           .Z(),
                       plinth};
            d.details = {Path()
                             .M(58, 26)
                             .L(63.5, 31.5)
                             .L(60, 37)
                             .L(66, 43)
                             .L(62.5, 48.5)
                             .L(68, 55)
                             .L(64.5, 61)
                             .L(68.5, 67)};
            d.spots = {polygon({{37.5, 34}, {45.5, 31}, {43, 36}}), ellipse(24.5, 52, 1.5, 1.5)};
            break;
        case BISHOP:
            d.parts = {
                polygon({{38, 82.5}, {43, 66}, {57, 66}, {62, 82.5}}), plinth,
                Path().M(50, 21).L(63, 45).C(66, 54, 61, 61, 50, 61).C(39, 61, 34, 54, 37, 45).Z(),
                box(37, 60.5, 63, 66.5, 1.5), ellipse(50, 16.5, 4.8, 4.8)};
            // The parallelogram is subtracted from every part and from the silhouette, so the
            // square shows through the mitre. Because it is a hole and not a line, it has no fill
            // of its own.
            d.holes = {polygon({{41.3, 45.3}, {52.3, 34.3}, {54.7, 36.7}, {43.7, 47.7}})};
            break;
        case QUEEN:
            d.parts = {Path()
                           .M(32, 82.5)
                           .L(21.5, 33)
                           .L(35, 55)
                           .L(37, 26.5)
                           .L(45.5, 53)
                           .L(50, 22)
                           .L(54.5, 53)
                           .L(63, 26.5)
                           .L(65, 55)
                           .L(78.5, 33)
                           .L(68, 82.5)
                           .Z(),
                       band,
                       plinth,
                       ellipse(21.5, 30.5, 4.2, 4.2),
                       ellipse(37, 23, 4.2, 4.2),
                       ellipse(50, 18.5, 4.4, 4.4),
                       ellipse(63, 23, 4.2, 4.2),
                       ellipse(78.5, 30.5, 4.2, 4.2)};
            break;
        default:
            // The cross with flared arms is one path. Like the classic cross, it therefore gets a
            // single outline.
            d.parts = {
                Path()
                    .M(46.5, 33)
                    .L(47.5, 24.5)
                    .L(38.5, 26)
                    .L(38.5, 12.5)
                    .L(47.5, 14)
                    .L(46.5, 4.5)
                    .L(53.5, 4.5)
                    .L(52.5, 14)
                    .L(61.5, 12.5)
                    .L(61.5, 26)
                    .L(52.5, 24.5)
                    .L(53.5, 33)
                    .Z(),
                polygon({{33, 82.5}, {25.5, 49}, {74.5, 49}, {67, 82.5}}),
                Path().M(26, 49.5).C(26, 38, 37, 32.5, 50, 32.5).C(63, 32.5, 74, 38, 74, 49.5).Z(),
                band, plinth};
            break;
    }
    return d;
}

// Selects the colours, line widths, join style and the extra inner line of black pieces in
// flatPiece.
enum class FlatStyle { Classic, Alpha };

QImage flatPiece(const FlatDesign& design, bool white, FlatStyle style, int size) {
    // Painting uses the premultiplied format. The result is converted to plain ARGB32 when it is
    // returned.
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 100-unit frame onto size pixels. Every coordinate below is in frame units.
    p.scale(size / 100.0, size / 100.0);
    const bool alpha = style == FlatStyle::Alpha;
    // Drawn a little larger than designed, standing on a base line near the square's edge.
    const double grow = alpha ? 1.03 : 1.1;
    // Painter transforms apply to points in reverse order. So a point first moves by (-50, -89),
    // is scaled by grow about the design's base centre, and is then placed with its base at y =
    // 91.5. Example with Classic (grow 1.1): y = 20 gives -69, then -75.9, then 15.6.
    p.translate(50, 91.5);
    p.scale(grow, grow);
    p.translate(-50, -89);
    const QColor ink = alpha ? QColor(22, 20, 24) : QColor(18, 18, 18);
    const QColor paper = alpha ? QColor(255, 253, 247) : QColor(250, 248, 240);
    const QColor dark = alpha ? QColor(30, 29, 33) : QColor(30, 30, 32);
    const QColor light = alpha ? QColor(236, 234, 228) : QColor(232, 230, 224);
    const double outline = alpha ? 4.0 : 3.0;
    const Qt::PenJoinStyle join = alpha ? Qt::MiterJoin : Qt::RoundJoin;
    QPainterPath holes;
    // All holes are united once, so each part needs only one subtraction.
    for (const QPainterPath& h : design.holes) holes = holes.united(h);
    QPainterPath silhouette;
    // The silhouette is the union of all parts minus the holes. It is used only for the clip and
    // the inner line of black Alpha pieces.
    for (const QPainterPath& part : design.parts) silhouette = silhouette.united(part);
    silhouette = silhouette.subtracted(holes);

    QPen outlinePen(ink, outline, Qt::SolidLine, Qt::RoundCap, join);
    // Parts are filled and outlined back to front. A later part's fill covers the earlier outlines
    // it overlaps, so ink remains only on the visible edges.
    for (const QPainterPath& part : design.parts) {
        // Skips the boolean subtraction when the design has no holes.
        QPainterPath shape = holes.isEmpty() ? part : part.subtracted(holes);
        p.setPen(outlinePen);
        p.setBrush(white ? paper : dark);
        p.drawPath(shape);
    }
    if (!white && alpha) {
        // A black piece of this set shows a light line running inside its outline.
        p.save();
        // Clipping to the silhouette keeps only the inside half of each stroke below. So each
        // width is twice the reach inward from the edge.
        p.setClipPath(silhouette);
        const double inset = 2.9, line = 1.3;
        // The light stroke reaches inset + line/2 = 3.55 units inward, and the dark stroke over it
        // reaches 2.25 units. This leaves a light band 1.3 units wide, centred 2.9 units inside
        // the edge.
        p.strokePath(silhouette,
                     QPen(light, 2 * (inset + line / 2), Qt::SolidLine, Qt::RoundCap, join));
        p.strokePath(silhouette,
                     QPen(dark, 2 * (inset - line / 2), Qt::SolidLine, Qt::RoundCap, join));
        // The dark stroke painted over the ink outlines near the edge, so the outline is stroked
        // again on top, 2 units deep inside the clip. save/restore then removes the clip.
        p.strokePath(silhouette, QPen(ink, outline, Qt::SolidLine, Qt::RoundCap, join));
        p.restore();
    }
    // Details are ink on a white piece and light on a black one. Black pieces also get thinner
    // detail lines.
    const QColor lineColour = white ? ink : light;
    const double detailWidth = white ? (alpha ? 3.0 : 2.4) : (alpha ? 2.0 : 1.9);
    for (const QPainterPath& line : design.details)
        p.strokePath(line, QPen(lineColour, detailWidth, Qt::SolidLine, Qt::RoundCap, join));
    for (const QPainterPath& slit : design.slits)
        p.strokePath(slit, QPen(lineColour, white ? 4.2 : 3.4, Qt::SolidLine, Qt::RoundCap));
    // Spots are filled in the line colour with no outline, so they keep their drawn size.
    p.setPen(Qt::NoPen);
    p.setBrush(lineColour);
    for (const QPainterPath& spot : design.spots) p.drawPath(spot);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// ---------------------------------------------------------------------------------------------
// Solid pieces: turned bodies lit from the upper left. Each piece is built from bodies of
// revolution (a profile of radius over height), spheres and rounded slabs (the knight's head,
// the king's cross); every pixel takes the surface nearest to the eye, and the surface normal
// gives its light.

// Radius over height through the given points, smooth and without overshoot (monotone cubic
// Hermite interpolation), so that steps and rings keep their shape.
class Profile {
  public:
    // Points are (height y, radius). Heights must strictly increase, and there must be at least
    // two points, since every interval's width is a divisor. Tangents follow the monotone scheme.
    // Interior tangents are 0 where the neighbouring secants differ in sign or one is zero (a
    // ring's peak or a step), and are otherwise the mean of the two. End tangents copy the
    // adjacent secant.
    Profile(std::vector<std::pair<double, double>> points) : p_(std::move(points)) {
        size_t n = p_.size();
        std::vector<double> secant(n - 1);
        for (size_t k = 0; k + 1 < n; ++k)
            secant[k] = (p_[k + 1].second - p_[k].second) / (p_[k + 1].first - p_[k].first);
        m_.assign(n, 0);
        m_[0] = secant[0];
        m_[n - 1] = secant[n - 2];
        for (size_t k = 1; k + 1 < n; ++k)
            m_[k] = secant[k - 1] * secant[k] <= 0 ? 0 : (secant[k - 1] + secant[k]) / 2;
        // A flat interval forces both of its tangents to zero, so a straight stretch stays exactly
        // straight. For example, (10, 5), (20, 5), (30, 15) keeps radius 5 over heights 10 to 20.
        for (size_t k = 0; k + 1 < n; ++k) {
            if (secant[k] == 0) {
                m_[k] = m_[k + 1] = 0;
                continue;
            }
            double a = m_[k] / secant[k], b = m_[k + 1] / secant[k];
            double s = a * a + b * b;
            // When the tangent ratios fall outside the circle of radius 3, both are scaled back
            // onto it. This keeps the curve inside the interval's range of radii, with no
            // overshoot.
            if (s > 9) {
                double t = 3 / std::sqrt(s);
                m_[k] = t * a * secant[k];
                m_[k + 1] = t * b * secant[k];
            }
        }
    }
    // top and bottom rely on increasing heights: top is the first (smallest) height, bottom is the
    // last.
    double top() const { return p_.front().first; }
    double bottom() const { return p_.back().first; }
    // Radius and its slope at height y, false outside the profile.
    bool at(double y, double& r, double& slope) const {
        // A height outside the profile reports false. Callers skip the pixel row for this body.
        if (y < top() || y > bottom()) return false;
        size_t k = 0;
        while (k + 2 < p_.size() && y > p_[k + 1].first) ++k;
        double h = p_[k + 1].first - p_[k].first;
        double t = (y - p_[k].first) / h;
        // Tangents are multiplied by the interval height h because the Hermite basis runs over t
        // in [0, 1]. At t = 0.5 the radius is (y0 + y1)/2 + (m0 - m1)/8.
        double y0 = p_[k].second, y1 = p_[k + 1].second, m0 = m_[k] * h, m1 = m_[k + 1] * h;
        double t2 = t * t, t3 = t2 * t;
        r = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 +
            (t3 - t2) * m1;
        double dr = (6 * t2 - 6 * t) * y0 + (3 * t2 - 4 * t + 1) * m0 + (-6 * t2 + 6 * t) * y1 +
                    (3 * t2 - 2 * t) * m1;
        // dr is the derivative with respect to t. Dividing by h gives the radius change per unit
        // of height.
        slope = dr / h;
        return true;
    }

  private:
    std::vector<std::pair<double, double>> p_;
    std::vector<double> m_;
};

struct Surface {
    // z = -1e9 marks a pixel with no surface, so any real surface wins the depth test. Greater z
    // is nearer the eye, and the default normal faces the viewer.
    double z = -1e9, nx = 0, ny = 0, nz = 1;
    double shade = 1;  // darkening of surfaces inside the piece (the inner wall of a crown)
};

struct Lathe {
    // An empty region means the whole body is kept. far marks a back wall, drawn at negative depth
    // and darkened.
    Lathe(Profile p, QPainterPath region = {}, bool far = false)
        : profile(std::move(p)), keep(std::move(region)), inner(far) {}
    Profile profile;
    QPainterPath keep;  // when not empty, only this region of the body is there
    bool inner;         // the far inner wall, seen through the gaps of the front wall
};

struct Sphere {
    // cz moves the sphere's centre toward the eye, which raises its depth in the nearest-surface
    // test without changing its drawn outline.
    double cx, cy, r, cz = 0;
};

struct Slab {
    QPainterPath shape;
    // thickness is the full height reached; bevel is the inward distance, in units, over which the
    // height rises; z0 is the depth of the slab's base.
    double thickness, bevel, z0 = 0;
};

struct SolidDesign {
    std::vector<Lathe> lathes;
    std::vector<Sphere> spheres;
    std::vector<Slab> slabs;
    std::vector<QPainterPath> grooves;  // carved lines
    std::vector<QPainterPath> slits;    // deep cuts
    std::vector<QPainterPath> eyes;     // small carved hollows
};

// The foot's heights start at 83.5. Each upper profile passed here ends at 82.2, so heights keep
// increasing across the join.
std::vector<std::pair<double, double>> withBase(std::vector<std::pair<double, double>> upper) {
    // The foot every piece stands on: a bead, a cove and a broad rounded plinth.
    const std::pair<double, double> foot[] = {{83.5, 21.0}, {85.0, 20.2}, {86.6, 22.6},
                                              {88.6, 25.6}, {90.6, 26.6}, {92.2, 25.8},
                                              {93.2, 23.6}};
    for (auto& point : foot) upper.push_back(point);
    return upper;
}

SolidDesign solidDesign(int piece) {
    SolidDesign d;
    switch (piece) {
        case PAWN:
            // The lathe runs from the neck at y = 56 down through the foot. The head is a sphere
            // of radius 10.8 centred at y = 48, whose front reaches past the narrow neck in the
            // depth test.
            d.lathes = {{Profile(withBase({{56, 6},
                                           {59.5, 11},
                                           {61.2, 13.2},
                                           {63, 11.5},
                                           {64.6, 8.2},
                                           {72, 10.4},
                                           {78, 15},
                                           {82.2, 19.8}}))}};
            d.spheres = {{50, 48, 10.8}};
            break;
        case ROOK: {
            d.lathes = {{Profile(withBase({{31, 17.6},
                                           {31.8, 18.4},
                                           {40, 18.4},
                                           {41.6, 17},
                                           {43.4, 14.8},
                                           {45.2, 15.2},
                                           {75, 17.6},
                                           {77.2, 19.6},
                                           {79, 21.2},
                                           {80.6, 19.8},
                                           {82.2, 20.4}}))}};
            // Three merlons show at the front; the notches open onto the inner wall behind.
            QPainterPath notches = box(38.5, 20, 45.5, 37.5).united(box(54.5, 20, 61.5, 37.5));
            // Pixels of the notch boxes are removed from the front wall only. The full frame minus
            // the notches keeps every other pixel of the body.
            d.lathes[0].keep = box(0, 0, 100, 100).subtracted(notches);
            // A wall of constant radius 15.5 between heights 37.5 and 41, marked as an inner wall:
            // negative depth, shade 0.55.
            d.lathes.push_back({Profile({{37.5, 15.5}, {41, 15.5}}), {}, true});
            d.grooves = {Path().M(35, 56).L(65, 56)};
            break;
        }
        case KNIGHT:
            // Here the lathe is only the foot. The head and neck are a slab 14 units thick, whose
            // bevel of 9 units rounds its edges.
            d.lathes = {{Profile(
                withBase({{74.5, 15}, {76.5, 18.5}, {78.5, 19.4}, {80.5, 18.2}, {82.2, 19.8}}))}};
            d.slabs = {{Path()
                            .M(37, 80)
                            .C(37.5, 71, 42, 64.5, 47.5, 60)
                            .C(42.5, 61.5, 37.5, 62.5, 33, 63)
                            .C(28.5, 64, 24.5, 64, 22, 62)
                            .C(18.8, 59.8, 18.8, 55.5, 21, 52.2)
                            .L(32, 35)
                            .C(35, 30, 39, 27, 43.5, 25.5)
                            .L(45.5, 16)
                            .L(51, 22.5)
                            .L(56.5, 15.5)
                            .L(58, 25)
                            .C(68, 30.5, 73.5, 44, 72.5, 58)
                            .C(72, 67, 70, 74, 68, 80)
                            .Z(),
                        14, 9, 0}};
            d.grooves = {
                Path().M(60.5, 28.5).C(66.5, 36, 69.5, 47, 68.8, 58).C(68.5, 65, 67.5, 70, 66, 74),
                Path().M(23, 60.2).L(28.5, 59)};
            d.eyes = {ellipse(41.5, 35, 2.6, 1.9), ellipse(25, 55.3, 1.4, 1.4)};
            break;
        case BISHOP:
            d.lathes = {{Profile(withBase({{22.4, 0.8},
                                           {25, 5.4},
                                           {30, 9.8},
                                           {37, 12.8},
                                           {44, 13.6},
                                           {50, 12.6},
                                           {55, 10.2},
                                           {57.6, 8.4},
                                           {59.6, 12},
                                           {61.5, 14.4},
                                           {63.4, 12},
                                           {65, 8.6},
                                           {72, 10.2},
                                           {78, 14.4},
                                           {82.2, 19.4}}))}};
            // The ball sits on the top of the mitre, whose profile starts at height 22.4. The slit
            // is painted later as a carving.
            d.spheres = {{50, 18.6, 4.2}};
            d.slits = {Path().M(56, 31.5).L(45, 45.5)};
            break;
        case QUEEN: {
            d.lathes = {{Profile(withBase({{24.5, 17.4},
                                           {27, 16.8},
                                           {31.5, 14.6},
                                           {36.5, 12.4},
                                           {40.5, 10.4},
                                           {43.8, 8.6},
                                           {45.8, 11.4},
                                           {47.8, 14},
                                           {49.8, 11.4},
                                           {52, 9},
                                           {60, 10},
                                           {70, 13.2},
                                           {78, 17.2},
                                           {82.2, 20.2}}))}};
            // The rim rises to five points towards the eye.
            Path rim;
            // The kept region lies below a zigzag: at y = 22 on each tip, and down to y = 32
            // midway between neighbouring tips. Example: between tips 33 and 38.5 it dips to
            // (35.75, 32). The crown wall is cut away in those V notches.
            rim.M(0, 100).L(0, 22).L(33, 22);
            const double tips[5] = {33, 38.5, 50, 61.5, 67};
            for (int k = 0; k < 4; ++k) rim.L((tips[k] + tips[k + 1]) / 2, 32).L(tips[k + 1], 22);
            rim.L(100, 22).L(100, 100).Z();
            d.lathes[0].keep = rim;
            // The dome inside the crown with its ball.
            d.lathes.push_back(
                {Profile({{18.5, 1.5}, {20.5, 6}, {23.5, 10}, {28, 12.5}, {32, 13}})});
            // The tip balls sit on a circle of radius 17.2 around the axis, seen from the front,
            // so cz = sqrt(17.2^2 - dx^2). The centre ball gets cz = 17.2, and the ball at x = 33
            // gets about 2.6. The max guards the root against a negative argument.
            for (double x : tips) {
                double dx = x - 50;
                d.spheres.push_back(
                    {x, 21.4, 3.0, std::sqrt(std::max(0.0, 17.2 * 17.2 - dx * dx))});
            }
            d.spheres.push_back({50, 14.8, 4.3});
            break;
        }
        default:
            d.lathes = {{Profile(withBase({{21.8, 2},
                                           {23, 6.6},
                                           {25, 10.4},
                                           {28, 13.2},
                                           {31.5, 14.6},
                                           {35, 14.2},
                                           {39, 12.2},
                                           {42, 9.6},
                                           {44.4, 12},
                                           {46.5, 15},
                                           {48.6, 12.4},
                                           {51, 9.6},
                                           {60, 10.6},
                                           {70, 13.6},
                                           {78, 17.6},
                                           {82.2, 20.6}}))}};
            // The cross is a slab 5.6 thick with a 2.9-unit bevel. Its union of two bars gives one
            // rounded top with no seam.
            d.slabs = {{box(47.1, 5.5, 52.9, 24).united(box(42, 10.2, 58, 15.8)), 5.6, 2.9, 0}};
            d.grooves = {Path().M(37.5, 30.5).C(45, 32.5, 55, 32.5, 62.5, 30.5)};
            break;
    }
    return d;
}

// Exact squared distance to the nearest outside pixel, one dimension (lower envelope of
// parabolas), applied to rows and then to columns.
void distance1d(const std::vector<double>& f, std::vector<double>& out, int n) {
    // Lower envelope of the parabolas (q - v)^2 + f[v]: v holds the apexes kept so far, and z the
    // positions where each starts to be lowest. For each q, the intersection s with the rightmost
    // parabola is computed, and parabolas it beats are removed.
    std::vector<int> v(n);
    std::vector<double> z(n + 1);
    int k = 0;
    v[0] = 0;
    z[0] = -1e20;
    z[1] = 1e20;
    for (int q = 1; q < n; ++q) {
        double s;
        while (true) {
            s = ((f[q] + double(q) * q) - (f[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
            if (s <= z[k] && k > 0)
                --k;
            else
                break;
        }
        // When the new parabola undercuts the first one at its start, the envelope restarts with q
        // alone.
        if (s <= z[k]) {
            v[0] = q;
            z[0] = -1e20;
            z[1] = 1e20;
            k = 0;
            continue;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = 1e20;
    }
    k = 0;
    // Reads the envelope left to right, so out[q] = min over v of (q - v)^2 + f[v]. With inside
    // cells at 1e20, this is the squared distance to the nearest outside cell. Example row out,
    // in, in, in, out gives 0, 1, 4, 1, 0.
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        out[q] = double(q - v[k]) * (q - v[k]) + f[v[k]];
    }
}

// The squared Euclidean distance splits into dx^2 + dy^2. So a row pass followed by a column pass
// over the row results gives the exact 2D value, and the root is taken last. Distances are in
// pixels.
std::vector<double> insideDistance(const std::vector<char>& inside, int n) {
    std::vector<double> d(size_t(n) * n), f(n), out(n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) f[x] = inside[y * n + x] ? 1e20 : 0;
        distance1d(f, out, n);
        for (int x = 0; x < n; ++x) d[y * n + x] = out[x];
    }
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) f[y] = d[y * n + x];
        distance1d(f, out, n);
        for (int y = 0; y < n; ++y) d[y * n + x] = std::sqrt(out[y]);
    }
    return d;
}

// Fills the path in frame units scaled to n pixels. A pixel counts as inside when it is at least
// half opaque.
std::vector<char> rasterise(const QPainterPath& path, int n) {
    QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.scale(n / 100.0, n / 100.0);
    p.fillPath(path, Qt::black);
    p.end();
    std::vector<char> m(size_t(n) * n);
    for (int y = 0; y < n; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < n; ++x) m[y * n + x] = qAlpha(line[x]) >= 128;
    }
    return m;
}

QImage solidPiece(const SolidDesign& design, bool white, int size) {
    // Renders at three times the target size, and the smooth downscale at the end averages each 3
    // x 3 block. Example: size 64 gives n = 192 and unit = 1.92 pixels per frame unit.
    const int scale = 3;
    const int n = size * scale;
    const double unit = n / 100.0;
    std::vector<Surface> surface(size_t(n) * n);
    auto keep = [&](const QPainterPath& path) {
        // An empty keep path yields an empty mask, which the loop below reads as no restriction.
        return path.isEmpty() ? std::vector<char>() : rasterise(path, n);
    };
    for (const Lathe& lathe : design.lathes) {
        std::vector<char> region = keep(lathe.keep);
        for (int py = 0; py < n; ++py) {
            // y is the pixel centre in frame units. Rows outside the profile, or with no positive
            // radius, have no surface for this body.
            double y = (py + 0.5) / unit, r, slope;
            if (!lathe.profile.at(y, r, slope) || r <= 0) continue;
            for (int px = 0; px < n; ++px) {
                // dx is the horizontal offset from the axis at x = 50. Pixels at or beyond the
                // radius miss the body.
                double dx = (px + 0.5) / unit - 50;
                if (std::abs(dx) >= r) continue;
                if (!region.empty() && !region[py * n + px]) continue;
                // Half the chord of a circle of radius r at offset dx: how far the turned surface
                // stands toward the eye at this pixel.
                double depth = std::sqrt(r * r - dx * dx);
                Surface s;
                if (lathe.inner) {
                    s.z = -depth;
                    // A back wall faces the viewer from behind the axis, so its normal points
                    // inward, and slope is not used.
                    s.nx = -dx / r, s.ny = 0, s.nz = depth / r;
                    s.shade = 0.55;
                } else {
                    s.z = depth;
                    // The vector (dx/r, -slope, depth/r) has length sqrt(1 + slope^2), so dividing
                    // by len makes it unit length. A radius that grows downward (positive slope, y
                    // down) tilts the normal upward.
                    double len = std::sqrt(1 + slope * slope);
                    s.nx = dx / r / len, s.ny = -slope / len, s.nz = depth / r / len;
                }
                Surface& t = surface[py * n + px];
                // Depth test: the surface nearest the eye stays. Later bodies replace earlier ones
                // only where they stand nearer.
                if (s.z > t.z) t = s;
            }
        }
    }
    for (const Sphere& ball : design.spheres)
        for (int py = 0; py < n; ++py)
            for (int px = 0; px < n; ++px) {
                double dx = (px + 0.5) / unit - ball.cx, dy = (py + 0.5) / unit - ball.cy;
                double d2 = dx * dx + dy * dy;
                if (d2 >= ball.r * ball.r) continue;
                double dz = std::sqrt(ball.r * ball.r - d2);
                Surface& t = surface[py * n + px];
                if (ball.cz + dz > t.z) {
                    // The normal of a sphere is its offset from the centre divided by the radius.
                    // shade 1 means no darkening.
                    t = Surface{ball.cz + dz, dx / ball.r, dy / ball.r, dz / ball.r, 1};
                }
            }
    for (const Slab& slab : design.slabs) {
        std::vector<char> inside = rasterise(slab.shape, n);
        std::vector<double> dist = insideDistance(inside, n);
        std::vector<double> height(size_t(n) * n, 0);
        for (size_t i = 0; i < height.size(); ++i) {
            if (!inside[i]) continue;
            // t is the distance in, in units, capped at the bevel and scaled to [0, 1]. The height
            // follows a quarter circle from 0 at the edge to the full thickness. Knight example:
            // 4.5 units in gives t = 0.5 and height 14 * sqrt(0.75) = 12.1.
            double t = std::min(dist[i] / unit, slab.bevel) / slab.bevel;
            height[i] = slab.thickness * std::sqrt(std::max(0.0, 1 - (1 - t) * (1 - t)));
        }
        // The outermost rows and columns are skipped, so the central differences never read
        // outside the buffer.
        for (int py = 1; py + 1 < n; ++py)
            for (int px = 1; px + 1 < n; ++px) {
                size_t i = size_t(py) * n + px;
                if (!inside[i]) continue;
                // The pixel spacing is 1/unit units, so a central difference divided by 2/unit
                // gives the height change per unit. (-gx, -gy, 1) normalised is the height field's
                // normal.
                double gx = (height[i + 1] - height[i - 1]) * unit / 2;
                double gy = (height[i + n] - height[i - n]) * unit / 2;
                double len = std::sqrt(gx * gx + gy * gy + 1);
                Surface s{slab.z0 + height[i], -gx / len, -gy / len, 1 / len, 1};
                if (s.z > surface[i].z) surface[i] = s;
            }
    }

    // Light: a key light from the upper left and front, a weaker fill from the right.
    auto norm = [](double x, double y, double z) {
        double l = std::sqrt(x * x + y * y + z * z);
        return std::array<double, 3>{x / l, y / l, z / l};
    };
    const auto key = norm(-0.62, -0.58, 0.55);
    const auto fill = norm(0.75, -0.1, 0.45);
    // Half vector between the key light and the view direction (0, 0, 1), for Blinn-style
    // highlights.
    const auto half = norm(key[0], key[1], key[2] + 1);
    const Rgb albedo = white ? Rgb{240, 224, 188} : Rgb{58, 44, 38};
    QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    for (int py = 0; py < n; ++py) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(py));
        for (int px = 0; px < n; ++px) {
            const Surface& s = surface[py * n + px];
            // Pixels that no body reached stay transparent.
            if (s.z < -1e8) continue;
            double diffuse = std::max(0.0, s.nx * key[0] + s.ny * key[1] + s.nz * key[2]);
            double fillLight = std::max(0.0, s.nx * fill[0] + s.ny * fill[1] + s.nz * fill[2]);
            double specular =
                std::pow(std::max(0.0, s.nx * half[0] + s.ny * half[1] + s.nz * half[2]),
                         white ? 28.0 : 40.0);
            // Turned wood: fine grain along the piece's axis.
            double grain = fbm(px / (n / 40.0), py / (n / 4.0), white ? 5 : 9, 3);
            // grain in [0, 1] varies the base colour between 0.9 and 1.1 of the albedo, and blue
            // between 0.9 and 1.08.
            Rgb base{albedo.r * (0.9 + 0.2 * grain), albedo.g * (0.9 + 0.2 * grain),
                     albedo.b * (0.9 + 0.18 * grain)};
            // Dark wood gets more ambient and stronger diffuse and fill light, so that its form
            // still reads.
            double light = white ? 0.34 + 0.72 * diffuse + 0.16 * fillLight
                                 : 0.45 + 1.1 * diffuse + 0.5 * fillLight;
            light *= s.shade;
            double gloss = (white ? 0.32 : 0.55) * specular * s.shade;
            // A faint rim where the surface turns away, so that the outline reads on any square.
            double rim = std::pow(1 - std::clamp(s.nz, 0.0, 1.0), 3.0) * (white ? -0.38 : 0.12);
            auto ch = [&](double c) {
                // Lit colour, plus gloss and any positive rim added as light, minus the darkening
                // of a negative rim, rounded and clamped per channel.
                return std::clamp(int(c * light + 255 * (gloss + std::max(0.0, rim)) +
                                      c * std::min(0.0, rim) + 0.5),
                                  0, 255);
            };
            // Every covered pixel is opaque. Edges become soft only through the downscale.
            line[px] = qRgba(ch(base.r), ch(base.g), ch(base.b), 255);
        }
    }

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(unit, unit);
    // SourceAtop paints only over pixels the piece already covers, so carvings never spill onto
    // the transparent square.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // Carvings: a shadowed groove with its lower edge catching the light.
    const QColor shadow = white ? QColor(90, 60, 30, 170) : QColor(8, 6, 5, 200);
    const QColor lit = white ? QColor(255, 246, 225, 150) : QColor(170, 150, 135, 120);
    for (const QPainterPath& groove : design.grooves) {
        // The light copy is drawn first, offset down and right; the shadow stroke covers most of
        // it, leaving the lower edge lit.
        p.strokePath(groove.translated(0.5, 0.6), QPen(lit, 0.9, Qt::SolidLine, Qt::RoundCap));
        p.strokePath(groove, QPen(shadow, 1.1, Qt::SolidLine, Qt::RoundCap));
    }
    for (const QPainterPath& slit : design.slits) {
        p.strokePath(slit.translated(0.6, 0.8), QPen(lit, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Slits use the same lit-then-dark order, with wider and darker strokes than grooves.
        p.strokePath(slit, QPen(white ? QColor(70, 45, 22, 235) : QColor(5, 4, 3, 240), 2.4,
                                Qt::SolidLine, Qt::RoundCap));
    }
    p.setPen(Qt::NoPen);
    for (const QPainterPath& eye : design.eyes) {
        p.setBrush(lit);
        p.drawPath(eye.translated(0.4, 0.5));
        p.setBrush(white ? QColor(60, 38, 20, 230) : QColor(5, 4, 3, 240));
        p.drawPath(eye);
    }
    // The piece's shadow on the square, under the foot.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    QRadialGradient ground(QPointF(51.5, 93.2), 31);
    ground.setColorAt(0, QColor(0, 0, 0, 120));
    ground.setColorAt(0.75, QColor(0, 0, 0, 60));
    ground.setColorAt(1, QColor(0, 0, 0, 0));
    p.save();
    // Squashes the circle to 0.16 of its height about its centre, together with its gradient. The
    // shadow becomes an ellipse 62 units wide and about 10 tall under the foot.
    p.translate(51.5, 93.2);
    p.scale(1, 0.16);
    p.translate(-51.5, -93.2);
    p.setBrush(ground);
    p.drawEllipse(QPointF(51.5, 93.2), 31, 31);
    p.restore();
    p.end();
    // Smooth scaling by a third averages each block of subpixels, which softens the outline and
    // the carvings.
    return img.convertToFormat(QImage::Format_ARGB32)
        .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// Each call builds its design again and renders it. Nothing here caches the image.
QImage classicPiece(int piece, bool white, int size) {
    return flatPiece(classicDesign(piece), white, FlatStyle::Classic, size);
}

QImage alphaPiece(int piece, bool white, int size) {
    return flatPiece(alphaDesign(piece), white, FlatStyle::Alpha, size);
}

QImage turnedPiece(int piece, bool white, int size) {
    return solidPiece(solidDesign(piece), white, size);
}

}  // namespace talvora::art
