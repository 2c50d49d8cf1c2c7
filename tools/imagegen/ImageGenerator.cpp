// Generates every PNG the graphical board shows: square textures of the stone and the two wooden
// boards, the five piece sets and the six replay buttons. Textures are procedural noise; pieces are
// drawn from the outlines of the chess symbols of the DejaVu fonts (Debian package
// fonts-dejavu-core).
//
// Usage: talvora_imagegen <output directory> [font directory]
// The output is committed under src/gui/images and embedded with the Qt resource system.

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Noise

double hash2(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / double(0xffffff);
}

double smooth(double t) {
    return t * t * (3 - 2 * t);
}

// Value noise that tiles with the given period, so neighbouring textures have no seams inside.
double valueNoise(double x, double y, int seed) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    double fx = smooth(x - xi), fy = smooth(y - yi);
    double a = hash2(xi, yi, seed), b = hash2(xi + 1, yi, seed);
    double c = hash2(xi, yi + 1, seed), d = hash2(xi + 1, yi + 1, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

double fbm(double x, double y, int seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * valueNoise(x, y, seed + i * 101);
        norm += amp;
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    return sum / norm;
}

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

QRgb toRgb(Rgb c, double brightness = 1.0) {
    auto ch = [brightness](double v) {
        return std::clamp(static_cast<int>(v * brightness + 0.5), 0, 255);
    };
    return qRgb(ch(c.r), ch(c.g), ch(c.b));
}

// A soft darkening towards the square's rim, as if each square were a separate inlaid tile.
double rimShade(double u, double v) {
    double d = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
    return 0.90 + 0.10 * smooth(std::clamp(d / 0.06, 0.0, 1.0));
}

// ---------------------------------------------------------------------------------------------
// Square textures

QImage woodSquare(int size, Rgb base, Rgb grain, int seed, bool vertical, double ringFreq) {
    QImage img(size, size, QImage::Format_RGB32);
    double tilt = (hash2(seed, 7, 3) - 0.5) * 0.35;
    double offset = hash2(seed, 9, 5) * 10;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double u = double(x) / size, v = double(y) / size;
            double a = vertical ? u : v, b = vertical ? v : u;
            double warp = fbm(b * 1.5 + offset, a * 2.0, seed, 4);
            double t = (a + b * tilt) * ringFreq + warp * 1.6 + offset;
            double ring = 0.5 + 0.5 * std::sin(t * 2 * M_PI);
            ring = std::pow(ring, 2.2);
            double fibre = fbm(b * 3 + offset, a * 90, seed + 17, 3);
            double knots = fbm(u * 5, v * 5, seed + 31, 3);
            double k = 0.5 * ring + 0.4 * fibre + 0.2 * std::max(0.0, knots - 0.6);
            Rgb c = mix(base, grain, k);
            img.setPixel(x, y, toRgb(c, rimShade(u, v) * (0.97 + 0.06 * fibre)));
        }
    return img;
}

QImage stoneSquare(int size, Rgb base, Rgb vein, Rgb speck, int seed, double veinFreq) {
    QImage img(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double u = double(x) / size, v = double(y) / size;
            double turb = fbm(u * 3, v * 3, seed, 5);
            double m = std::abs(std::sin((u * 1.3 + v * 0.8 + turb * 2.6) * veinFreq * M_PI));
            double veinAmount = std::pow(1 - m, 6.0);
            double cloud = fbm(u * 6, v * 6, seed + 5, 4);
            double grainN = hash2(x, y, seed + 77);
            Rgb c = mix(base, vein, 0.75 * veinAmount + 0.35 * (cloud - 0.5));
            if (grainN > 0.985) c = mix(c, speck, 0.5);
            img.setPixel(x, y, toRgb(c, rimShade(u, v) * (0.96 + 0.08 * cloud)));
        }
    return img;
}

// ---------------------------------------------------------------------------------------------
// Masks on the large canvas

struct Mask {
    int w = 0, h = 0;
    std::vector<float> a;
    float at(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return a[y * w + x];
    }
};

Mask maskOf(const QPainterPath& path, int size, bool stroke = false, double width = 0) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (stroke)
        p.strokePath(path, QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
        p.fillPath(path, Qt::black);
    p.end();
    Mask m{size, size, std::vector<float>(size_t(size) * size)};
    for (int y = 0; y < size; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < size; ++x) m.a[y * size + x] = qAlpha(line[x]) / 255.0f;
    }
    return m;
}

// Everything enclosed by the shape: the exterior is flood-filled from the border, the rest is
// the piece's silhouette (holes of the glyph included).
Mask silhouette(const Mask& shape) {
    int w = shape.w, h = shape.h;
    std::vector<char> outside(size_t(w) * h, 0);
    std::vector<int> stack;
    auto push = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        int i = y * w + x;
        if (outside[i] || shape.a[i] >= 0.5f) return;
        outside[i] = 1;
        stack.push_back(i);
    };
    for (int x = 0; x < w; ++x) push(x, 0), push(x, h - 1);
    for (int y = 0; y < h; ++y) push(0, y), push(w - 1, y);
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        int x = i % w, y = i / w;
        push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
    }
    Mask m{w, h, std::vector<float>(size_t(w) * h)};
    for (int i = 0; i < w * h; ++i) m.a[i] = outside[i] ? shape.a[i] : 1.0f;
    return m;
}

Mask boxBlur(const Mask& src, int radius) {
    Mask tmp = src, out = src;
    int w = src.w, h = src.h;
    for (int y = 0; y < h; ++y) {
        double sum = 0;
        for (int x = -radius; x <= radius; ++x) sum += src.at(x, y);
        for (int x = 0; x < w; ++x) {
            tmp.a[y * w + x] = float(sum / (2 * radius + 1));
            sum += src.at(x + radius + 1, y) - src.at(x - radius, y);
        }
    }
    for (int x = 0; x < w; ++x) {
        double sum = 0;
        for (int y = -radius; y <= radius; ++y) sum += tmp.at(x, y);
        for (int y = 0; y < h; ++y) {
            out.a[y * w + x] = float(sum / (2 * radius + 1));
            sum += tmp.at(x, y + radius + 1) - tmp.at(x, y - radius);
        }
    }
    return out;
}

Mask dilate(const Mask& src, int radius) {
    Mask b = boxBlur(src, radius);
    for (float& v : b.a) v = std::clamp(v * 3.0f, 0.0f, 1.0f);
    return b;
}

// Straight-alpha canvas that layers are composited onto ("over" operator).
struct Canvas {
    int size;
    std::vector<double> r, g, b, a;
    explicit Canvas(int s) : size(s), r(size_t(s) * s), g(r), b(r), a(r) {}
    void over(int i, Rgb c, double alpha) {
        if (alpha <= 0) return;
        double outA = alpha + a[i] * (1 - alpha);
        if (outA <= 0) return;
        r[i] = (c.r * alpha + r[i] * a[i] * (1 - alpha)) / outA;
        g[i] = (c.g * alpha + g[i] * a[i] * (1 - alpha)) / outA;
        b[i] = (c.b * alpha + b[i] * a[i] * (1 - alpha)) / outA;
        a[i] = outA;
    }
    QImage image() const {
        QImage img(size, size, QImage::Format_ARGB32);
        for (int y = 0; y < size; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < size; ++x) {
                int i = y * size + x;
                auto ch = [](double v) { return std::clamp(int(v + 0.5), 0, 255); };
                line[x] = qRgba(ch(r[i]), ch(g[i]), ch(b[i]), ch(a[i] * 255));
            }
        }
        return img;
    }
};

// ---------------------------------------------------------------------------------------------
// Pieces

enum class PieceStyle { Classic, Alpha, Textured };

// Piece order of the file names: pawn, rook, knight, bishop, queen, king.
const char kPieceLetters[6] = {'p', 'r', 'n', 'b', 'q', 'k'};
// Offsets from U+2654 (white king) in the Unicode chess block: K Q R B N P.
const int kGlyphOffset[6] = {5, 2, 4, 3, 1, 0};

class PieceFactory {
  public:
    PieceFactory(const QString& fontFile, double heightShare, double bottomShare)
        : font_(fontFile, 1000), heightShare_(heightShare), bottomShare_(bottomShare) {
        if (!font_.isValid())
            throw std::runtime_error("cannot load font " + fontFile.toStdString());
        for (int k = 0; k < 6; ++k) {
            outline_[k] = glyph(0x2654 + kGlyphOffset[k]);
            solid_[k] = glyph(0x265A + kGlyphOffset[k]);
            tallest_ = std::max(tallest_, outline_[k].boundingRect().height());
        }
    }

    // The glyph of piece k scaled into a canvas of the given size: all pieces share one scale
    // (the king fills heightShare of the height), stand on one base line and are centred.
    QPainterPath placed(const QPainterPath& path, const QPainterPath& reference, int canvas) const {
        double scale = canvas * heightShare_ / tallest_;
        QRectF box = reference.boundingRect();
        QTransform t;
        t.translate(canvas / 2.0, canvas * (1 - bottomShare_));
        t.scale(scale, scale);
        t.translate(-box.center().x(), -box.bottom());
        return t.map(path);
    }

    QImage make(int piece, bool white, PieceStyle style, int size) const {
        const int scale = 4;
        int big = size * scale;
        QPainterPath outline = placed(outline_[piece], outline_[piece], big);
        QPainterPath solid = placed(solid_[piece], outline_[piece], big);
        Mask outlineMask = maskOf(outline, big);
        Mask solidMask = maskOf(solid, big);
        Mask shape = outlineMask;
        for (size_t i = 0; i < shape.a.size(); ++i)
            shape.a[i] = std::max(shape.a[i], solidMask.a[i]);
        Mask body = silhouette(shape);
        Canvas canvas(big);
        double unit = big / 144.0;  // drawing units of a 144 pixel image

        if (style == PieceStyle::Textured) {
            // Cast shadow below and to the right, blurred.
            Mask shadow = boxBlur(body, int(4 * unit));
            int dx = int(3 * unit), dy = int(3 * unit);
            for (int y = 0; y < big; ++y)
                for (int x = 0; x < big; ++x)
                    canvas.over(y * big + x, {0, 0, 0}, 0.45 * shadow.at(x - dx, y - dy));
        }
        if (!white) {
            // A light rim keeps the dark piece readable on dark squares.
            Mask rim = dilate(body, int((style == PieceStyle::Alpha ? 3.0 : 2.2) * unit));
            Rgb rimColour = style == PieceStyle::Textured ? Rgb{225, 215, 190} : Rgb{235, 235, 228};
            for (int i = 0; i < big * big; ++i) canvas.over(i, rimColour, 0.85 * rim.a[i]);
        } else if (style == PieceStyle::Alpha) {
            Mask rim = dilate(body, int(1.8 * unit));
            for (int i = 0; i < big * big; ++i) canvas.over(i, {25, 22, 20}, rim.a[i]);
        }

        Mask relief = boxBlur(body, int(5 * unit));
        QRectF box = outline.boundingRect();
        for (int y = 0; y < big; ++y)
            for (int x = 0; x < big; ++x) {
                int i = y * big + x;
                if (body.a[i] <= 0) continue;
                Rgb c;
                if (style == PieceStyle::Textured) {
                    // Lit from the upper left: relief normal from the blurred silhouette, a
                    // vertical gradient and a faint grain like turned boxwood or ebony.
                    double nx = relief.at(x + 2, y) - relief.at(x - 2, y);
                    double ny = relief.at(x, y + 2) - relief.at(x, y - 2);
                    double light = std::clamp(0.5 - 2.2 * (nx * 0.7 + ny * 0.7), 0.0, 1.0);
                    double gy = (y - box.top()) / std::max(1.0, box.height());
                    double gx = (x - box.left()) / std::max(1.0, box.width());
                    double grainN = fbm(x / (big / 3.0), y / (big / 60.0), white ? 11 : 23, 3);
                    if (white) {
                        c = mix(Rgb{255, 250, 235}, Rgb{200, 170, 120}, 0.55 * gy + 0.25 * gx);
                        c = mix(c, Rgb{170, 135, 85}, 0.22 * grainN);
                    } else {
                        c = mix(Rgb{95, 82, 78}, Rgb{18, 14, 14}, 0.55 * gy + 0.3 * gx);
                        c = mix(c, Rgb{55, 35, 30}, 0.25 * grainN);
                    }
                    double depth = std::clamp(relief.a[i] * 1.4, 0.0, 1.0);
                    double shade = 0.72 + 0.28 * depth + (light - 0.5) * (white ? 0.55 : 0.9);
                    c = {c.r * shade, c.g * shade, c.b * shade};
                    if (!white) c = mix(c, Rgb{170, 160, 150}, std::max(0.0, light - 0.62) * 1.2);
                } else if (style == PieceStyle::Classic) {
                    c = white ? Rgb{252, 250, 244} : Rgb{28, 28, 30};
                } else {
                    c = white ? Rgb{255, 246, 222} : Rgb{48, 38, 36};
                }
                canvas.over(i, c, body.a[i]);
            }

        // Inner drawing: a white piece shows the outline glyph in black ink; a black piece shows
        // the glyph's carved-out lines in a light tone.
        for (int i = 0; i < big * big; ++i) {
            if (white) {
                Rgb ink = style == PieceStyle::Textured ? Rgb{45, 30, 20} : Rgb{12, 12, 12};
                canvas.over(i, ink, outlineMask.a[i]);
            } else {
                double carved = std::clamp(double(body.a[i] - solidMask.a[i]), 0.0, 1.0);
                Rgb line = style == PieceStyle::Textured ? Rgb{215, 195, 160} : Rgb{225, 225, 220};
                canvas.over(i, line, carved);
            }
        }
        return canvas.image().scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

  private:
    QPainterPath glyph(char32_t code) const {
        QString text = QString::fromUcs4(&code, 1);
        QList<quint32> indexes = font_.glyphIndexesForString(text);
        if (indexes.isEmpty() || indexes[0] == 0)
            throw std::runtime_error("font lacks the chess symbols");
        QPainterPath path = font_.pathForGlyph(indexes[0]);
        path.setFillRule(Qt::WindingFill);
        return path;
    }

    QRawFont font_;
    QPainterPath outline_[6], solid_[6];
    double tallest_ = 0;
    double heightShare_, bottomShare_;
};

// ---------------------------------------------------------------------------------------------
// Palette images: the colours (with their transparency) are counted after reducing them to 4 bits
// per channel, the 256 most frequent become the palette and every pixel takes its nearest entry.

QImage toPalette(const QImage& source) {
    QImage src = source.convertToFormat(QImage::Format_ARGB32);
    auto key = [](QRgb c) {
        int a = qAlpha(c) < 16 ? 0 : qAlpha(c);
        if (a == 0) return 0u;
        return unsigned((qRed(c) >> 4) << 12 | (qGreen(c) >> 4) << 8 | (qBlue(c) >> 4) << 4 |
                        (a >> 4)) +
               1u;
    };
    std::map<unsigned, long> counts;
    std::map<unsigned, std::array<long, 5>> sums;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            QRgb c = src.pixel(x, y);
            unsigned k = key(c);
            counts[k]++;
            auto& s = sums[k];
            s[0] += qRed(c), s[1] += qGreen(c), s[2] += qBlue(c), s[3] += qAlpha(c), s[4]++;
        }
    std::vector<std::pair<long, unsigned>> order;
    for (auto& [k, n] : counts) order.push_back({n, k});
    std::sort(order.rbegin(), order.rend());
    QList<QRgb> table;
    table.push_back(qRgba(0, 0, 0, 0));
    for (auto& [n, k] : order) {
        if (table.size() >= 256) break;
        if (k == 0) continue;
        auto& s = sums[k];
        table.push_back(
            qRgba(int(s[0] / s[4]), int(s[1] / s[4]), int(s[2] / s[4]), int(s[3] / s[4])));
    }
    QImage out(src.size(), QImage::Format_Indexed8);
    out.setColorTable(table);
    std::map<unsigned, int> nearest;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            QRgb c = src.pixel(x, y);
            unsigned k = key(c);
            int index = 0;
            if (k != 0) {
                auto it = nearest.find(k);
                if (it != nearest.end()) {
                    index = it->second;
                } else {
                    long best = -1;
                    for (int i = 1; i < table.size(); ++i) {
                        QRgb t = table[i];
                        long d = long(qRed(t) - qRed(c)) * (qRed(t) - qRed(c)) +
                                 long(qGreen(t) - qGreen(c)) * (qGreen(t) - qGreen(c)) +
                                 long(qBlue(t) - qBlue(c)) * (qBlue(t) - qBlue(c)) +
                                 2 * long(qAlpha(t) - qAlpha(c)) * (qAlpha(t) - qAlpha(c));
                        if (best < 0 || d < best) best = d, index = i;
                    }
                    nearest[k] = index;
                }
            }
            out.setPixel(x, y, uint(index));
        }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Replay buttons: begin, previous, stop, play, next, end.

QImage button(int kind, int size) {
    const int scale = 4;
    int big = size * scale;
    QImage img(big, big, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    double u = big / 64.0;
    QRectF face(3 * u, 3 * u, 58 * u, 58 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(face.translated(1.5 * u, 2 * u), 12 * u, 12 * u);
    QLinearGradient g(face.topLeft(), face.bottomLeft());
    g.setColorAt(0, QColor(250, 236, 205));
    g.setColorAt(0.5, QColor(214, 180, 120));
    g.setColorAt(1, QColor(150, 105, 55));
    p.setBrush(g);
    p.setPen(QPen(QColor(80, 50, 20), 2 * u));
    p.drawRoundedRect(face, 12 * u, 12 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(45, 30, 15));
    auto triangle = [&](double x, double dir) {  // points right when dir = 1
        QPainterPath t;
        double w = 14 * u;
        t.moveTo(x, 32 * u);
        t.lineTo(x - dir * w, 19 * u);
        t.lineTo(x - dir * w, 45 * u);
        t.closeSubpath();
        p.drawPath(t);
    };
    switch (kind) {
        case 0:  // begin |<<
            p.drawRect(QRectF(14 * u, 19 * u, 5 * u, 26 * u));
            triangle(19 * u, -1), triangle(33 * u, -1);
            break;
        case 1:  // previous <
            triangle(25 * u, -1);
            break;
        case 2:  // stop
            p.drawRect(QRectF(21 * u, 21 * u, 22 * u, 22 * u));
            break;
        case 3:  // play >
            triangle(43 * u, 1);
            break;
        case 4:  // next >|
            triangle(39 * u, 1);
            p.drawRect(QRectF(40 * u, 19 * u, 5 * u, 26 * u));
            break;
        default:  // end >>|
            triangle(31 * u, 1), triangle(45 * u, 1);
            p.drawRect(QRectF(45 * u, 19 * u, 5 * u, 26 * u));
            break;
    }
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32)
        .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void save(const QImage& img, const QDir& dir, const QString& name) {
    QString path = dir.filePath(name);
    if (!img.save(path, "PNG")) throw std::runtime_error("cannot write " + path.toStdString());
    std::printf("%s %dx%d %s\n", qPrintable(name), img.width(), img.height(),
                img.format() == QImage::Format_Indexed8 ? "palette" : "rgba");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output directory> [font directory]\n", argv[0]);
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    QString fonts = argc > 2 ? QString::fromLocal8Bit(argv[2]) : "/usr/share/fonts/truetype/dejavu";
    try {
        if (!out.exists() && !QDir().mkpath(out.path()))
            throw std::runtime_error("no output directory");
        const int squareSize = 144;
        // Stone board: pale marble light squares, blue-grey slate dark squares.
        save(stoneSquare(squareSize, {236, 232, 222}, {150, 150, 160}, {110, 110, 120}, 1, 1.6),
             out, "fwl.png");
        save(stoneSquare(squareSize, {112, 128, 152}, {62, 72, 92}, {200, 205, 215}, 2, 2.1), out,
             "fbl.png");
        // Wooden board 1: maple and walnut, grain across; wooden board 2: ash and mahogany, grain
        // along. Four cuts of each, so neighbouring squares differ.
        for (int v = 1; v <= 4; ++v) {
            QString n = QString::number(v);
            save(woodSquare(squareSize, {232, 196, 146}, {196, 150, 96}, 10 + v, false, 6.0), out,
                 "f2wl" + n + ".png");
            save(woodSquare(squareSize, {128, 78, 42}, {78, 44, 20}, 20 + v, false, 7.0), out,
                 "f2bl" + n + ".png");
            save(woodSquare(squareSize, {238, 220, 186}, {206, 178, 132}, 30 + v, true, 5.0), out,
                 "f3wl" + n + ".png");
            save(woodSquare(squareSize, {150, 62, 40}, {96, 34, 20}, 40 + v, true, 6.0), out,
                 "f3bl" + n + ".png");
        }
        PieceFactory classic(fonts + "/DejaVuSans.ttf", 0.84, 0.07);
        PieceFactory alpha(fonts + "/DejaVuSans-Bold.ttf", 0.84, 0.07);
        PieceFactory textured(fonts + "/DejaVuSans.ttf", 0.74, 0.06);
        for (int k = 0; k < 6; ++k)
            for (int colour = 0; colour < 2; ++colour) {
                bool white = colour == 0;
                QString base = QString(QChar(kPieceLetters[k])) + (white ? "w" : "b");
                save(toPalette(classic.make(k, white, PieceStyle::Classic, 200)), out,
                     base + "c.png");
                save(toPalette(alpha.make(k, white, PieceStyle::Alpha, 144)), out, base + "a.png");
                QImage full = textured.make(k, white, PieceStyle::Textured, 144);
                save(full, out, base + ".png");
                save(toPalette(full), out, base + "l.png");
            }
        for (int k = 0; k < 6; ++k) save(button(k, 64), out, "r" + QString::number(k + 1) + ".png");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "image generator: %s\n", e.what());
        return 1;
    }
    return 0;
}
