#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <optional>

namespace talvora {

// Where everything of the board view lies, computed once per size of the view and used alike by
// painting and by the mouse: the board and its squares (turned or not), the coordinates' margins,
// the strip above the board with the edit palette, the replay buttons and the promotion chooser,
// the rectangle each piece set draws a piece in, and arrows between squares.
//
// The drawing area keeps the proportion 34 wide to 37 high, centred in the view: the board of
// eight squares, a quarter square beside and below it, and a strip one square high above it.
// Squares are given in board coordinates (file 0..7 = a..h, rank 0..7 = 1..8) unless a name
// says "view": view file 0..7 runs left to right and view rank 0..7 bottom to top.
class BoardGeometry final {
  public:
    static constexpr int PALETTE_PIECES = 12;
    static constexpr int REPLAY_BUTTONS = 6;

    // A view of width x height pixels on a screen of `dpi` dots per inch (the fonts' sizes).
    void resize(int width, int height, double dpi);
    bool ready() const { return ready_; }
    void setRotated(bool rotated) { rotated_ = rotated; }
    bool rotated() const { return rotated_; }

    int squareSize() const { return squareSize_; }
    int boardLeft() const { return boardLeft_; }
    int boardTop() const { return boardTop_; }
    int boardPixels() const { return boardPixels_; }
    int margin() const { return margin_; }
    int stripTop() const { return stripTop_; }
    int chooserX() const { return chooserX_; }
    int chooserY() const { return chooserY_; }
    // Point sizes of the coordinates' font and of larger texts (a quarter and half a square).
    int smallFontPoints() const { return smallPoints_; }
    int largeFontPoints() const { return largePoints_; }

    // View and board coordinates: the same square seen from either side.
    QPoint viewOf(int file, int rank) const;
    QPoint boardOf(int viewFile, int viewRank) const { return viewOf(viewFile, viewRank); }
    QRect viewSquareRect(int viewFile, int viewRank) const;
    QRect squareRect(int file, int rank) const;
    QPointF squareCentre(int file, int rank) const;
    // The board square under a point; none off the board.
    std::optional<QPoint> squareAt(QPoint point) const;
    QRect boardRect() const;

    // The strip above the board.
    QRect stripRect() const;
    // The twelve pieces of the edit palette side by side across the board's width, each in a
    // square of two thirds of a board square; k in PieceImage order.
    QRect paletteRect(int k) const;
    int paletteAt(QPoint point) const;  // -1 for none
    // The replay buttons BEGIN, PREV, STOP, PLAY, NEXT, END.
    QRect buttonRect(int k) const;
    int buttonAt(QPoint point) const;  // -1 for none
    // The promotion chooser: four squares (queen, rook, knight, bishop) in the strip.
    QRect chooserRect() const;
    QRect chooserSquare(int k) const;
    int chooserAt(QPoint point) const;  // -1 for none

    // Where a piece of a set (PieceSet ordinal) is drawn for the square whose top left corner is
    // at `corner`: every set stands inside its square, the smaller textured sets a little inset.
    QRect pieceRect(int pieceSet, QPoint corner) const;

    // The labels of the coordinates: rank row 0 is the top row, file column 0 the left column.
    QRect rankLabelRect(int row) const;
    QRect fileLabelRect(int column) const;

    // An arrow from the centre of one square to the centre of another, as a filled outline.
    QPainterPath arrow(int fromFile, int fromRank, int toFile, int toRank) const;

  private:
    bool ready_ = false;
    bool rotated_ = false;
    int squareSize_ = 0, boardLeft_ = 0, boardTop_ = 0, boardPixels_ = 0, margin_ = 0,
        stripTop_ = 0, chooserX_ = 0, chooserY_ = 0;
    int smallPoints_ = 1, largePoints_ = 1;
};

}  // namespace talvora
