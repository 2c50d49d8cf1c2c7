// Generates every PNG the graphical board shows: square textures of the stone and the two wooden
// boards, the piece sets and the six replay buttons; and the program's icon. Textures are
// procedural noise; the pieces are this program's own vector drawings (gui/PieceArt, which the
// board also renders at the screen's resolution): two flat diagram sets of different design and
// one set of shaded, turned pieces (drawn at three sizes by the board).
//
// Usage: talvora_imagegen <output directory>
// The output is committed under src/gui/images and embedded with the Qt resource system.
// Usage: talvora_imagegen --icons <output directory>
// writes the program's icon at the sizes the desktop asks for, committed under desktop/ and
// installed with the desktop entry.

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/PieceArt.h"

namespace {

using namespace talvora::art;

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
            double warp = fbm(b * 0.9 + offset, a * 2.0, seed, 4);
            double t = (a + b * tilt) * ringFreq + warp * 0.9 + offset;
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
            // Few thin meandering veins over a soft cloudy ground.
            double turb = fbm(u * 2, v * 2, seed, 4);
            double m = std::abs(std::sin((u * 1.3 + v * 0.8 + turb * 1.7) * veinFreq * M_PI));
            double veinAmount = std::pow(1 - m, 10.0);
            double cloud = fbm(u * 2.5, v * 2.5, seed + 5, 5);
            double grainN = hash2(x, y, seed + 77);
            Rgb c = mix(base, vein, 0.8 * veinAmount + 0.6 * (cloud - 0.5));
            if (grainN > 0.985) c = mix(c, speck, 0.5);
            img.setPixel(x, y, toRgb(c, rimShade(u, v) * (0.96 + 0.08 * cloud)));
        }
    return img;
}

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

// ---------------------------------------------------------------------------------------------
// The program's icon: the shaded white knight standing on four squares of the first wooden
// board, cut as a rounded tile. Drawn large once and scaled down to each size.

QImage icon(int size) {
    const int big = 512;
    QImage img(big, big, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile(16, 16, 480, 480);
    QPainterPath outline;
    outline.addRoundedRect(tile, 84, 84);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawPath(outline.translated(4, 8));
    p.save();
    p.setClipPath(outline);
    const int half = 240;
    for (int k = 0; k < 4; ++k) {
        const int col = k % 2, row = k / 2;
        const bool light = (col + row) % 2 == 0;
        const QImage square =
            light ? woodSquare(half, {228, 196, 150}, {200, 160, 108}, 11 + k, false, 6.0)
                  : woodSquare(half, {120, 80, 50}, {80, 50, 28}, 21 + k, false, 7.0);
        p.drawImage(QPointF(16 + col * half, 16 + row * half), square);
    }
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(62, 38, 18), 10));
    p.drawPath(outline);
    const QImage knight = turnedPiece(KNIGHT, true, 460);
    p.drawImage(QPointF(26, 22), knight);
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
    const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: %s <output directory>\n       %s --icons <output directory>\n",
                     argv[0], argv[0]);
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[argc - 1]));
    try {
        if (!out.exists() && !QDir().mkpath(out.path()))
            throw std::runtime_error("no output directory");
        if (icons) {
            for (int size : {48, 64, 128, 256})
                save(icon(size), out, "talvora-" + QString::number(size) + ".png");
            return 0;
        }
        const int squareSize = 160;
        // Stone board: pale grey marble and a grey-green serpentine marble.
        save(stoneSquare(squareSize, {226, 224, 214}, {186, 188, 180}, {150, 152, 146}, 1, 1.6),
             out, "fwl.png");
        save(stoneSquare(squareSize, {122, 138, 126}, {84, 100, 90}, {176, 186, 176}, 2, 2.1), out,
             "fbl.png");
        // Wooden board 1: maple and walnut, grain across; wooden board 2: ash and mahogany, grain
        // along. Four cuts of each, so neighbouring squares differ.
        for (int v = 1; v <= 4; ++v) {
            QString n = QString::number(v);
            save(woodSquare(squareSize, {228, 196, 150}, {200, 160, 108}, 10 + v, false, 6.0), out,
                 "f2wl" + n + ".png");
            save(woodSquare(squareSize, {120, 80, 50}, {80, 50, 28}, 20 + v, false, 7.0), out,
                 "f2bl" + n + ".png");
            save(woodSquare(squareSize, {234, 218, 188}, {208, 184, 144}, 30 + v, true, 5.0), out,
                 "f3wl" + n + ".png");
            save(woodSquare(squareSize, {136, 74, 52}, {94, 46, 30}, 40 + v, true, 6.0), out,
                 "f3bl" + n + ".png");
        }
        for (int k = 0; k < 6; ++k)
            for (int colour = 0; colour < 2; ++colour) {
                bool white = colour == 0;
                QString base = QString(QChar(kPieceLetters[k])) + (white ? "w" : "b");
                save(toPalette(classicPiece(k, white, 320)), out, base + "c.png");
                save(toPalette(alphaPiece(k, white, 256)), out, base + "a.png");
                QImage full = turnedPiece(k, white, 288);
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
