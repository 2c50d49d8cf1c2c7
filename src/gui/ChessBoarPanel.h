#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "gui/BoardGeometry.h"
#include "gui/GameController.h"
#include "gui/GuiTypes.h"

class QLineEdit;

namespace talvora {

class AnimationThread;
class PieceRenderer;

// The board view: paints the board, pieces, coordinates, the last move, the king in check, the
// hint's arrow, the edit palette, the promotion chooser, the replay buttons and the mark of a
// browsed position, and turns mouse presses, drags and releases into the user's intents on the
// game controller (moves, edit operations, replay commands). It listens to the controller's
// signals (moves to slide, positions to redraw, hints) and reads the position shown from it.
// Where things lie is the geometry's business, for painting and for the mouse alike.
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
    bool isRotated() const { return geometry_.rotated(); }
    // Two humans: the board turns to the side to move after every move, unless kept still.
    void setKeepBoardStill(bool on) { keepBoardStill_ = on; }
    bool keepBoardStill() const { return keepBoardStill_; }
    void clearSelection();

    // Starts the slide of a move given in board coordinates, with the pieces of the position
    // shown before the move (the moving piece on the origin, the captured one on the target).
    void startMoveAnimation(int fromFile, int fromRank, int toFile, int toRank);
    // The slide of a move of the game, forwards or back (a replay stepping back).
    void animateMove(const SessionMove& move, bool backwards);
    // Moves the slide on by `elapsedMs`; true when the slide ended with this step.
    bool advanceAnimation(int elapsedMs);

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
    const BoardGeometry& geometry() const { return geometry_; }
    bool geometryReady() const { return geometry_.ready(); }
    int squareSize() const { return geometry_.squareSize(); }
    int boardLeft() const { return geometry_.boardLeft(); }
    int boardTop() const { return geometry_.boardTop(); }
    int boardPixels() const { return geometry_.boardPixels(); }
    int margin() const { return geometry_.margin(); }
    int stripTop() const { return geometry_.stripTop(); }
    int chooserX() const { return geometry_.chooserX(); }
    int chooserY() const { return geometry_.chooserY(); }
    const QFont& smallFont() const { return smallFont_; }
    const QFont& largeFont() const { return largeFont_; }

    // Interaction state.
    bool selecting() const { return selecting_; }
    // The piece picked by a click (board square; false when none) and the squares it can go to.
    bool clickedSquare(int& file, int& rank) const;
    const std::vector<std::pair<int, int>>& targetSquares() const { return targets_; }
    bool choosingPromotion() const { return choosingPromotion_; }
    // Closes the promotion chooser without a move.
    void cancelPromotion();
    int draggedPiece() const { return draggedPiece_; }
    bool animating() const { return animating_; }
    int animRemaining() const { return animRemaining_; }
    bool autoPlay() const { return autoPlay_; }
    void setAutoPlay(bool on) { autoPlay_ = on; }
    // The hint's move, drawn as an arrow while the position it was given for is shown.
    std::optional<SessionMove> hintArrow() const;
    // For a reviewed move marked as a mistake that led to the position shown, the engine's
    // better move in the position before it, drawn as an arrow of its own colour.
    std::optional<SessionMove> reviewArrow() const;

    // The keyboard's square cursor (board coordinates), drawn while the board has the keys.
    int cursorFile() const { return cursorFile_; }
    int cursorRank() const { return cursorRank_; }
    bool cursorShown() const { return cursorShown_; }
    // Moves the cursor by view columns and rows (right and up as the board is shown).
    void moveCursor(int columns, int rows);
    // Space or Enter on the cursor's square: picks the piece up, puts the picked piece down there
    // (a move, when the square is one of its targets), or puts it back.
    void activateCursor();
    // The line that shows a move being typed (hidden while none is).
    QLineEdit* typingLine() const { return typingLine_; }
    // Plays the typed text as a move; a text that names none is told, and the line keeps it.
    void submitTypedMove();
    // What a screen reader says of a square: "e4, white pawn", "e4, empty"; and a note on it
    // while a piece is picked up ("picked up", "possible move").
    QString squareName(int file, int rank) const;
    QString squareNote(int file, int rank) const;

    // Whether every image resource was found.
    bool imagesComplete() const { return imagesComplete_; }

    QSize sizeHint() const override { return {544, 592}; }
    QSize minimumSizeHint() const override { return {170, 185}; }

    // The replay buttons BEGIN, PREV, STOP, PLAY, NEXT, END (0..5), as a press on them does.
    void pressReplayButton(int button);

  signals:
    // The board was turned: Black's pieces stand at the bottom when `turned`.
    void boardTurned(bool turned);
    // Words for the player about what the keys did (a typed move that names no move, a piece
    // picked up), for the status line.
    void message(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void loadImages();
    // The keys of play: the cursor, picking up and putting down, typing, the promotion chooser.
    bool handleKey(QKeyEvent* event);
    bool takesKey(const QKeyEvent* event) const;
    void startTyping(const QString& text);
    void stopTyping();
    void placeTypingLine();
    void choosePromotion(char letter);
    void drawCursor(QPainter& painter);
    // Tells a screen reader which square has the focus, and which squares now hold another piece.
    void announceCursor();
    void announceSquareChanges();
    void drawImage(class QPainter& painter, const QImage& image, const QRect& target);
    void drawPiece(QPainter& painter, int piece, QPoint corner);
    void drawPieceIn(QPainter& painter, int piece, const QRect& square);
    // A piece of the chosen set filling `target`: drawn at the device's resolution (rendered
    // from its drawing where the carried image would have to grow), with the high-contrast
    // board's outline on that board.
    void drawPieceImage(QPainter& painter, int piece, const QRect& target);
    void drawMarks(QPainter& painter);
    void drawCheck(QPainter& painter);
    void drawArrow(QPainter& painter);
    void drawBrowsingMark(QPainter& painter);
    void press(QMouseEvent* event);
    void release(QMouseEvent* event);
    // After the player's move: two humans see the board from the side to move.
    void afterUserMove();
    void playUserMove(int fromFile, int fromRank, int toFile, int toRank);
    // Marks the legal targets of the piece on a board square (none when it cannot move now).
    void markTargets(int file, int rank);
    void dropClickSelection();
    bool isTarget(int file, int rank) const;
    // The view's answers to the controller's news.
    void onMoveMade(const SessionMove& move, int source);
    void onMoveTakenBack(const SessionMove& move);
    void onPositionChanged();
    void onHintMove(const SessionMove& move, quint64 positionVersion);

    GameController& controller_;
    AnimationThread* animationThread_ = nullptr;
    BoardGeometry geometry_;
    ViewMode viewMode_ = ViewMode::GAME;
    int pieceSet_ = PIECES_3D_MEDIUM;
    int boardStyle_ = BOARD_STONE;
    int imageDetail_ = 1;
    bool bilinearFiltering_ = true;
    bool antialiasing_ = true;
    bool keepBoardStill_ = false;
    std::array<std::array<int, 8>, 8> squareVariant_{};

    std::array<std::array<QImage, 2>, 9> squareImages_;
    std::array<std::array<std::array<QImage, PIECE_IMAGE_COUNT>, 2>, 3> pieceImages_;
    std::array<QImage, 6> buttonImages_;
    bool imagesComplete_ = false;
    // Images scaled to the current square size, rebuilt after a resize.
    std::map<std::tuple<const QImage*, int, int, bool>, QImage> scaled_;
    // Pieces rendered from their drawings at the device's resolution, and the outlined pieces of
    // the high-contrast board (by set, detail, piece, pixels, and whether rendered).
    PieceRenderer* pieceRenderer_ = nullptr;
    std::map<std::tuple<int, int, int, int, bool>, QImage> outlined_;
    QFont smallFont_, largeFont_;

    bool selecting_ = false;
    int selectedFile_ = -1, selectedRank_ = -1;  // view coordinates; -1: from the palette
    // A press on a target of the piece picked by a click: its release makes the move, nothing
    // is dragged.
    bool clickMove_ = false;
    // The piece whose targets are marked (pressed or picked by a click), in board coordinates
    // (-1 none), the position it was marked in and its targets; a click keeps it picked until
    // the next click.
    int clickedFile_ = -1, clickedRank_ = -1;
    std::uint64_t clickedAtVersion_ = 0;
    bool clickPicked_ = false;
    bool pressOnPicked_ = false;
    std::vector<std::pair<int, int>> targets_;
    int draggedPiece_ = -1;
    int dragX_ = 0, dragY_ = 0;
    bool choosingPromotion_ = false;
    bool pressInChooser_ = false;

    bool animating_ = false;
    int animFromFile_ = 0, animFromRank_ = 0, animToFile_ = 0, animToRank_ = 0;  // board
    int movingPiece_ = -1, capturedPiece_ = -1;
    int animRemaining_ = 0;
    bool autoPlay_ = false;

    std::optional<SessionMove> hint_;
    std::uint64_t hintVersion_ = 0;

    int cursorFile_ = 4, cursorRank_ = 1;
    // The cursor is drawn once keys have moved it (or brought the focus), until the mouse plays.
    bool cursorShown_ = false;
    QLineEdit* typingLine_ = nullptr;
    // The pieces a screen reader was last told of, [file][rank].
    std::array<std::array<char, 8>, 8> spokenLetters_{};
};

}  // namespace talvora
