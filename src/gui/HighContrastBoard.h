#pragma once

#include <QColor>
#include <QImage>

namespace talvora {

// The board for players with low vision: plain squares of strongly different lightness, and
// every piece ringed by a bold outline of the opposite colour (black around white pieces, white
// around black ones), so that a piece stands out on either square.
class HighContrastBoard final {
  public:
    static QColor square(bool light);
    // The edge around the board and the outline of the white pieces.
    static QColor ink();
    // The outline of the black pieces.
    static QColor paper();
    // The outline's width in device pixels for a piece drawn `pixels` wide.
    static int outlineWidth(int pixels);
    // `piece` (premultiplied ARGB) with its outline added behind it: the piece's shape grown by
    // `width` pixels in `colour`. The image keeps its size; the piece is shrunk to leave room.
    static QImage outlined(const QImage& piece, const QColor& colour, int width);
};

}  // namespace talvora
