#include "gui/HighContrastBoard.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace talvora {

QColor HighContrastBoard::square(bool light) {
    // 13 to 1 between the two squares' text-free surfaces is more than the eye needs; the dark
    // square stays light enough for a black piece's white outline and a white piece to show.
    return light ? QColor(0xff, 0xff, 0xff) : QColor(0x4a, 0x6f, 0x96);
}

QColor HighContrastBoard::ink() {
    return QColor(0, 0, 0);
}

QColor HighContrastBoard::paper() {
    return QColor(0xff, 0xff, 0xff);
}

int HighContrastBoard::outlineWidth(int pixels) {
    return std::max(2, static_cast<int>(std::lround(pixels * 0.045)));
}

QImage HighContrastBoard::outlined(const QImage& piece, const QColor& colour, int width) {
    const QImage source = piece.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width(), h = source.height();
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (w <= 2 * width || h <= 2 * width) return source;
    // The piece shrunk by the outline's width, so that the outline stays within the image.
    const QImage inner = source.scaled(w - 2 * width, h - 2 * width, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
    // Its silhouette in the outline's colour: the same alpha, one colour.
    QImage silhouette(inner.size(), QImage::Format_ARGB32_Premultiplied);
    silhouette.fill(colour);
    {
        QPainter p(&silhouette);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, inner);
    }
    QPainter p(&out);
    // The silhouette stamped around a circle of the outline's radius grows the shape by it.
    const int steps = std::max(16, width * 8);
    for (int i = 0; i < steps; ++i) {
        const double angle = 2 * M_PI * i / steps;
        p.drawImage(QPointF(width + width * std::cos(angle), width + width * std::sin(angle)),
                    silhouette);
    }
    p.drawImage(width, width, inner);
    return out;
}

}  // namespace talvora
