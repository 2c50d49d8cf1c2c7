#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>
#include <array>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "gui/GuiTypes.h"

namespace talvora {

class AnimationThread;
class GameController;

// The board view: paints the board, pieces, coordinates, clocks, last move, the edit palette,
// the promotion chooser and the replay buttons, and turns mouse presses, drags and releases into
// moves, edit operations and replay commands on the game controller.
class ChessBoarPanel final : public QWidget {
    Q_OBJECT

  public:
    explicit ChessBoarPanel(GameController& controller, QWidget* parent = nullptr);
    ~ChessBoarPanel() override;

    GameController& controller() const { return controller_; }
    void setAnimationThread(AnimationThread* thread);
    AnimationThread* animationThread() const { return animationThread_; }

    void setViewMode(ViewMode mode);
    ViewMode viewMode() const { return viewMode_; }
    void rotateBoard();
    bool isRotated() const { return rotated_; }
    void clearSelection();

    // Starts the slide of a move given in board coordinates. May be called from any thread: the
    // request is carried out on the GUI thread.
    void startMoveAnimation(int fromFile, int fromRank, int toFile, int toRank);
    // Repaint request from any thread.
    void requestRepaint();

    static int pieceImageIndex(char letter);
    int pieceIndexAt(int viewFile, int viewRank) const;

    // Appearance, written by the window and read at the next paint.
    int boardStyle() const { return boardStyle_; }
    void setBoardStyle(int style) { boardStyle_ = style; }
    int pieceSet() const { return pieceSet_; }
    void setPieceSet(int set) { pieceSet_ = set; }
    int imageDetail() const { return imageDetail_; }
    void setImageDetail(int detail) { imageDetail_ = detail; }
    bool bilinearFiltering() const { return bilinearFiltering_; }
    void setBilinearFiltering(bool on) { bilinearFiltering_ = on; }
    bool antialiasing() const { return antialiasing_; }
    void setAntialiasing(bool on) { antialiasing_ = on; }

    // Geometry of the last resize.
    bool geometryReady() const { return geometryReady_; }
    int squareSize() const { return squareSize_; }
    int boardLeft() const { return boardLeft_; }
    int boardTop() const { return boardTop_; }
    int boardPixels() const { return boardPixels_; }
    int margin() const { return margin_; }
    int stripTop() const { return stripTop_; }
    int chooserX() const { return chooserX_; }
    int chooserY() const { return chooserY_; }
    const QFont& smallFont() const { return smallFont_; }
    const QFont& largeFont() const { return largeFont_; }

    // Interaction state.
    bool selecting() const { return selecting_; }
    // The piece picked by a click (board square; false when none) and the squares it can go to.
    bool clickedSquare(int& file, int& rank) const;
    const std::vector<std::pair<int, int>>& targetSquares() const { return targets_; }
    bool choosingPromotion() const { return choosingPromotion_; }
    int draggedPiece() const { return draggedPiece_; }
    bool animating() const { return animating_; }
    int animRemaining() const { return animRemaining_; }
    bool autoPlay() const { return autoPlay_; }
    void setAutoPlay(bool on) { autoPlay_ = on; }

    // Whether every image resource was found.
    bool imagesComplete() const { return imagesComplete_; }

    QSize sizeHint() const override { return {544, 592}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    friend class AnimationThread;

    void loadImages();
    void computeGeometry();
    void drawImage(class QPainter& painter, const QImage& image, const QRect& target);
    void drawPiece(QPainter& painter, int piece, int x, int y);
    int squareX(int viewFile) const { return boardLeft_ + viewFile * squareSize_; }
    int squareY(int viewRank) const { return boardTop_ + (7 - viewRank) * squareSize_; }
    // View square under a point, or false when the point is off the board.
    bool viewSquareAt(int x, int y, int& viewFile, int& viewRank) const;
    void toBoard(int viewFile, int viewRank, int& file, int& rank) const;
    void press(QMouseEvent* event);
    void release(QMouseEvent* event);
    void pressReplayButton(int button);
    void afterUserMove();
    // Marks the legal targets of the piece on a board square (none when it cannot move now).
    void markTargets(int file, int rank);
    void dropClickSelection();
    bool isTarget(int file, int rank) const;
    void drawMarks(QPainter& painter);
    void beginAnimation(int fromFile, int fromRank, int toFile, int toRank);

    GameController& controller_;
    AnimationThread* animationThread_ = nullptr;
    ViewMode viewMode_ = ViewMode::GAME;
    int pieceSet_ = PIECES_3D_MEDIUM;
    int boardStyle_ = BOARD_STONE;
    int imageDetail_ = 1;
    bool bilinearFiltering_ = true;
    bool antialiasing_ = true;
    std::array<std::array<int, 8>, 8> squareVariant_{};

    std::array<std::array<QImage, 2>, 9> squareImages_;
    std::array<std::array<std::array<QImage, PIECE_IMAGE_COUNT>, 2>, 3> pieceImages_;
    std::array<QImage, 6> buttonImages_;
    bool imagesComplete_ = false;
    // Images scaled to the current square size, rebuilt after a resize.
    std::map<std::tuple<const QImage*, int, int, bool>, QImage> scaled_;

    bool rotated_ = false;
    bool geometryReady_ = false;
    int squareSize_ = 0, boardLeft_ = 0, boardTop_ = 0, boardPixels_ = 0, margin_ = 0,
        stripTop_ = 0;
    QFont smallFont_, largeFont_;

    bool selecting_ = false;
    int selectedFile_ = -1, selectedRank_ = -1;
    // A press on a target of the piece picked by a click: its release makes the move, nothing
    // is dragged.
    bool clickMove_ = false;
    // The piece whose targets are marked (pressed or picked by a click), in board coordinates
    // (-1 none), the position it was marked in (number of moves played) and its targets; a click
    // keeps it picked until the next click.
    int clickedFile_ = -1, clickedRank_ = -1;
    int clickedAtPly_ = -1;
    bool clickPicked_ = false;
    bool pressOnPicked_ = false;
    std::vector<std::pair<int, int>> targets_;
    int draggedPiece_ = -1;
    int dragX_ = 0, dragY_ = 0;
    bool choosingPromotion_ = false;
    int chooserX_ = 0, chooserY_ = 0;

    bool animating_ = false;
    int animFromFile_ = 0, animFromRank_ = 0, animToFile_ = 0, animToRank_ = 0;
    int movingPiece_ = -1, capturedPiece_ = -1;
    int animRemaining_ = 0;
    bool autoPlay_ = false;
};

}  // namespace talvora
