#include "gui/ChessBoarPanel.h"

#include <QFile>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <algorithm>
#include <random>
#include <stdexcept>

#include "gui/AnimationThread.h"
#include "gui/GameController.h"
#include "main/Main.h"

// The images are compiled into the GUI library, which is static: register them explicitly.
static void registerImageResources() {
    Q_INIT_RESOURCE(images);
}

namespace talvora {

namespace {

// R(v) of the geometry: v + 0.5 truncated toward zero.
int roundHalf(double v) {
    return static_cast<int>(v + 0.5);
}

const char kPieceLetterOfImage[PIECE_IMAGE_COUNT + 1] = "PRNBQKprnbqk";

// Colours chosen to sit with the materials of the boards: a dark, slightly tinted surround of
// the board (the strip of the clocks), light digits and coordinates on it.
QColor surroundColour(int boardStyle) {
    return boardStyle == BOARD_WOODEN2   ? QColor(38, 31, 28)
           : boardStyle == BOARD_WOODEN1 ? QColor(43, 35, 28)
                                         : QColor(42, 47, 45);
}
const QColor kCoordinateColour(200, 194, 180);
const QColor kClockColour(240, 234, 220);
const QColor kChooserColour(112, 118, 112);
const QColor kAutoPlayColour(196, 158, 92);
// The piece picked for a move and the squares it can go to.
const QColor kPickedColour(236, 196, 92, 120);
const QColor kTargetColour(24, 32, 28, 96);

QImage loadResource(const QString& name) {
    QImage image(":" + name);
    if (image.isNull()) throw std::runtime_error("can't load image " + name.toStdString());
    return image;
}

}  // namespace

ChessBoarPanel::ChessBoarPanel(GameController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    controller_.setBoardPanel(this);
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    std::random_device seed;
    std::mt19937 random(seed());
    boardStyle_ =
        std::uniform_int_distribution<int>(0, 1)(random) == 0 ? BOARD_STONE : BOARD_WOODEN1;
    std::uniform_int_distribution<int> variant(0, 3);
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) squareVariant_[f][r] = variant(random);
    try {
        registerImageResources();
        loadImages();
        imagesComplete_ = true;
    } catch (const std::exception& failure) {
        Main::showMessage(std::string("ChessBoarPanel: ") + failure.what(), true);
    }
}

ChessBoarPanel::~ChessBoarPanel() {
    controller_.setBoardPanel(nullptr);
}

void ChessBoarPanel::loadImages() {
    squareImages_[0][0] = loadResource("/fwl.png");
    squareImages_[0][1] = loadResource("/fbl.png");
    for (int v = 1; v <= 4; ++v) {
        QString n = QString::number(v);
        squareImages_[v][0] = loadResource("/f2wl" + n + ".png");
        squareImages_[v][1] = loadResource("/f2bl" + n + ".png");
    }
    for (int v = 1; v <= 4; ++v) {
        QString n = QString::number(v);
        squareImages_[4 + v][0] = loadResource("/f3wl" + n + ".png");
        squareImages_[4 + v][1] = loadResource("/f3bl" + n + ".png");
    }
    const char letters[6] = {'p', 'r', 'n', 'b', 'q', 'k'};
    for (int piece = 0; piece < PIECE_IMAGE_COUNT; ++piece) {
        QString base = QString(QChar(letters[piece % 6])) + (piece < 6 ? "w" : "b");
        for (int detail = 0; detail < 2; ++detail) {
            pieceImages_[0][detail][piece] = loadResource("/" + base + "c.png");
            pieceImages_[1][detail][piece] = loadResource("/" + base + "a.png");
            pieceImages_[2][detail][piece] =
                loadResource("/" + base + (detail == 0 ? "l" : "") + ".png");
        }
    }
    for (int k = 0; k < 6; ++k)
        buttonImages_[k] = loadResource("/r" + QString::number(k + 1) + ".png");
}

void ChessBoarPanel::setAnimationThread(AnimationThread* thread) {
    animationThread_ = thread;
    if (thread != nullptr) {
        thread->setFramePeriod(50);
        thread->setSleepSlice(50);
    }
}

void ChessBoarPanel::setViewMode(ViewMode mode) {
    viewMode_ = mode;
    autoPlay_ = mode == ViewMode::REPLAY || mode == ViewMode::ANALYSE;
    update();
}

void ChessBoarPanel::rotateBoard() {
    rotated_ = !rotated_;
    update();
}

void ChessBoarPanel::clearSelection() {
    selecting_ = false;
    clickMove_ = false;
    choosingPromotion_ = false;
    dropClickSelection();
    update();
}

bool ChessBoarPanel::clickedSquare(int& file, int& rank) const {
    if (!clickPicked_ || clickedFile_ < 0 || clickedAtPly_ != controller_.historySize())
        return false;
    file = clickedFile_;
    rank = clickedRank_;
    return true;
}

void ChessBoarPanel::dropClickSelection() {
    clickedFile_ = clickedRank_ = -1;
    clickedAtPly_ = -1;
    clickPicked_ = false;
    targets_.clear();
}

void ChessBoarPanel::markTargets(int file, int rank) {
    dropClickSelection();
    clickedFile_ = file;
    clickedRank_ = rank;
    clickedAtPly_ = controller_.historySize();
    if (viewMode_ == ViewMode::EDIT_BOARD || controller_.isThinking()) return;
    if (!controller_.record().kings) return;  // no legal moves without both kings
    for (const GuiMove& m : controller_.legalMoves()) {
        if (m.fromFile != file || m.fromRank != rank) continue;
        std::pair<int, int> target{m.toFile, m.toRank};
        // The four promotions of one pawn move share their square.
        if (std::find(targets_.begin(), targets_.end(), target) == targets_.end())
            targets_.push_back(target);
    }
}

void ChessBoarPanel::drawMarks(QPainter& painter) {
    // Shown while the piece is held or picked, and only in the position it was marked in.
    if (clickedFile_ < 0 || clickedAtPly_ != controller_.historySize() ||
        (!selecting_ && !clickPicked_))
        return;
    const int s = squareSize_;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    auto viewOf = [this](int file, int rank) {
        return QPoint(rotated_ ? 7 - file : file, rotated_ ? 7 - rank : rank);
    };
    QPoint picked = viewOf(clickedFile_, clickedRank_);
    painter.fillRect(QRect(squareX(picked.x()), squareY(picked.y()), s, s), kPickedColour);
    painter.setPen(Qt::NoPen);
    for (const auto& [file, rank] : targets_) {
        QPoint v = viewOf(file, rank);
        QRectF square(squareX(v.x()), squareY(v.y()), s, s);
        if (controller_.getGuiPiece(file, rank) != '.') {
            // A capture: a ring along the square's edge, around the piece.
            QPainterPath ring;
            ring.addEllipse(square.adjusted(s * 0.02, s * 0.02, -s * 0.02, -s * 0.02));
            ring.addEllipse(square.adjusted(s * 0.12, s * 0.12, -s * 0.12, -s * 0.12));
            painter.fillPath(ring, kTargetColour);
        } else {
            const double r = s * 0.16;
            painter.setBrush(kTargetColour);
            painter.drawEllipse(square.center(), r, r);
        }
    }
    painter.restore();
}

bool ChessBoarPanel::isTarget(int file, int rank) const {
    return std::find(targets_.begin(), targets_.end(), std::make_pair(file, rank)) !=
           targets_.end();
}

void ChessBoarPanel::requestRepaint() {
    if (QThread::currentThread() == thread())
        update();
    else
        QMetaObject::invokeMethod(
            this, [this] { update(); }, Qt::QueuedConnection);
}

void ChessBoarPanel::startMoveAnimation(int fromFile, int fromRank, int toFile, int toRank) {
    if (QThread::currentThread() == thread()) {
        beginAnimation(fromFile, fromRank, toFile, toRank);
        return;
    }
    // The pieces are looked up before the controller shows the move, so read them here.
    int moving = pieceImageIndex(controller_.getGuiPiece(fromFile, fromRank));
    int captured = pieceImageIndex(controller_.getGuiPiece(toFile, toRank));
    QMetaObject::invokeMethod(
        this,
        [=, this] {
            beginAnimation(fromFile, fromRank, toFile, toRank);
            movingPiece_ = moving;
            capturedPiece_ = captured;
        },
        Qt::QueuedConnection);
}

void ChessBoarPanel::beginAnimation(int fromFile, int fromRank, int toFile, int toRank) {
    movingPiece_ = pieceImageIndex(controller_.getGuiPiece(fromFile, fromRank));
    capturedPiece_ = pieceImageIndex(controller_.getGuiPiece(toFile, toRank));
    animFromFile_ = rotated_ ? 7 - fromFile : fromFile;
    animFromRank_ = rotated_ ? 7 - fromRank : fromRank;
    animToFile_ = rotated_ ? 7 - toFile : toFile;
    animToRank_ = rotated_ ? 7 - toRank : toRank;
    animRemaining_ = 250;
    animating_ = true;
}

int ChessBoarPanel::pieceImageIndex(char letter) {
    for (int i = 0; i < PIECE_IMAGE_COUNT; ++i)
        if (kPieceLetterOfImage[i] == letter) return i;
    return -1;
}

int ChessBoarPanel::pieceIndexAt(int viewFile, int viewRank) const {
    int file = 0, rank = 0;
    toBoard(viewFile, viewRank, file, rank);
    return pieceImageIndex(controller_.getGuiPiece(file, rank));
}

void ChessBoarPanel::toBoard(int viewFile, int viewRank, int& file, int& rank) const {
    file = rotated_ ? 7 - viewFile : viewFile;
    rank = rotated_ ? 7 - viewRank : viewRank;
}

bool ChessBoarPanel::viewSquareAt(int x, int y, int& viewFile, int& viewRank) const {
    if (!geometryReady_ || squareSize_ <= 0) return false;
    if (x < boardLeft_ || y < boardTop_ || x >= boardLeft_ + 8 * squareSize_ ||
        y >= boardTop_ + 8 * squareSize_)
        return false;
    viewFile = (x - boardLeft_) / squareSize_;
    viewRank = 7 - (y - boardTop_) / squareSize_;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Geometry

void ChessBoarPanel::resizeEvent(QResizeEvent*) {
    computeGeometry();
    update();
}

void ChessBoarPanel::computeGeometry() {
    double w = width(), h = height();
    double areaWidth, areaHeight;
    // The drawing area keeps 34:37: eight squares and two quarter squares wide, eight squares,
    // a strip of one square and a quarter square high.
    if (37.0 * w / 34.0 <= h) {
        areaWidth = w;
        areaHeight = 37.0 * w / 34.0;
    } else {
        areaWidth = 34.0 * h / 37.0;
        areaHeight = h;
    }
    double s = 2.0 * areaWidth / 17.0;
    squareSize_ = roundHalf(s);
    boardPixels_ = roundHalf(8 * s);
    margin_ = roundHalf((areaWidth - 8 * s) / 2);
    stripTop_ = roundHalf((h - areaHeight) / 2);
    boardLeft_ = roundHalf((w - areaWidth) / 2 + (areaWidth - 8 * s) / 2);
    boardTop_ = roundHalf(s + (h - areaHeight) / 2);
    chooserX_ = roundHalf(2 * s + boardLeft_);
    chooserY_ = stripTop_;
    double dpi = logicalDpiY() > 0 ? logicalDpiY() : 96.0;
    double points = (areaWidth - 8 * s) / 2 * 72.0 / dpi;
    smallFont_ = QFont("Arial");
    smallFont_.setBold(true);
    smallFont_.setPointSize(std::max(1, roundHalf(points)));
    largeFont_ = QFont("Arial");
    largeFont_.setBold(true);
    largeFont_.setPointSize(std::max(1, roundHalf(2 * points)));
    scaled_.clear();
    geometryReady_ = true;
}

// ---------------------------------------------------------------------------------------------
// Painting

void ChessBoarPanel::drawImage(QPainter& painter, const QImage& image, const QRect& target) {
    if (image.isNull() || target.width() <= 0 || target.height() <= 0) return;
    // Filtering: bilinear asks for smooth (area-averaged) scaling, which stays crisp when the
    // large images shrink; nearest neighbour picks pixels. Images are scaled to the device's
    // pixels, so that a high-density screen gets every detail. The scaled images are kept until
    // the next resize.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    auto key = std::make_tuple(&image, pixels.width(), pixels.height(), bilinearFiltering_);
    auto it = scaled_.find(key);
    if (it == scaled_.end()) {
        QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Nearest neighbour picks from the halved image that is still at least as large as the
        // target, as a mipmap does: picking single pixels of a much larger image would leave
        // thin lines out and make edges ragged.
        if (!bilinearFiltering_) {
            QSize half = source.size() / 2;
            while (half.width() >= pixels.width() && half.height() >= pixels.height()) {
                source = source.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                half = source.size() / 2;
            }
        }
        QImage scaled =
            source.scaled(pixels, Qt::IgnoreAspectRatio,
                          bilinearFiltering_ ? Qt::SmoothTransformation : Qt::FastTransformation);
        scaled.setDevicePixelRatio(ratio);
        it = scaled_.emplace(key, std::move(scaled)).first;
    }
    painter.drawImage(target.topLeft(), it->second);
}

void ChessBoarPanel::drawPiece(QPainter& painter, int piece, int x, int y) {
    if (piece < 0 || piece >= PIECE_IMAGE_COUNT) return;
    int set = pieceSet_ <= PIECES_CLASSIC2 ? pieceSet_ : 2;
    int detail = imageDetail_ == 0 ? 0 : 1;
    const QImage& image = pieceImages_[set][detail][piece];
    int s = squareSize_;
    QRect target(x, y, s, s);
    if (pieceSet_ == PIECES_3D_MEDIUM)
        target = QRect(QPoint(x - s / 8, y - s / 4), QPoint(x + s + s / 8 - 1, y + s - 1));
    else if (pieceSet_ == PIECES_3D_BIG)
        target = QRect(QPoint(x - s / 4, y - s / 2), QPoint(x + s + s / 4 - 1, y + s - 1));
    drawImage(painter, image, target);
}

void ChessBoarPanel::paintEvent(QPaintEvent*) {
    if (!geometryReady_) return;
    QPainter painter(this);
    const int s = squareSize_;

    // 1. Rendering choices.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, bilinearFiltering_);
    painter.setRenderHint(QPainter::Antialiasing, antialiasing_);
    painter.setRenderHint(QPainter::TextAntialiasing, antialiasing_);

    // 2. Background.
    painter.fillRect(rect(), surroundColour(boardStyle_));

    // 3. The edit palette: the twelve pieces, overlapping by half a square.
    if (viewMode_ == ViewMode::EDIT_BOARD) {
        int detail = imageDetail_ == 0 ? 0 : 1;
        for (int k = 0; k < PIECE_IMAGE_COUNT; ++k)
            drawImage(painter, pieceImages_[2][detail][k],
                      QRect(boardLeft_ + (k + 2) * s / 2 - s / 4, boardTop_ - s, s, s));
    }

    // 4. Replay buttons.
    if (viewMode_ == ViewMode::REPLAY || viewMode_ == ViewMode::ANALYSE) {
        for (int k = 0; k < 6; ++k) {
            QRect button(boardLeft_ + 2 * k * s / 3 + s / 6 + 2 * s, boardTop_ - 3 * s / 4, s / 2,
                         s / 2);
            if (k == 3 && autoPlay_) painter.fillRect(button, kAutoPlayColour);
            drawImage(painter, buttonImages_[k], button);
        }
    }

    // 5. The last move in view coordinates.
    std::optional<GuiMove> last = controller_.getLastMove();
    int lastFrom[2] = {-1, -1}, lastTo[2] = {-1, -1};
    if (last) {
        lastFrom[0] = rotated_ ? 7 - last->fromFile : last->fromFile;
        lastFrom[1] = rotated_ ? 7 - last->fromRank : last->fromRank;
        lastTo[0] = rotated_ ? 7 - last->toFile : last->toFile;
        lastTo[1] = rotated_ ? 7 - last->toRank : last->toRank;
    }

    // 6. Squares, frames of the last move and pieces, from the far rank down so that tall pieces
    // overlap the square behind them.
    const int band = (s + 4) / 8;
    const QColor frameColour(192, 128, 128);
    for (int r = 7; r >= 0; --r)
        for (int f = 0; f < 8; ++f) {
            int x = squareX(f), y = squareY(r);
            int colour = (f + r) % 2 == 1 ? 0 : 1;
            int variant = boardStyle_ == BOARD_STONE     ? 0
                          : boardStyle_ == BOARD_WOODEN1 ? 1 + squareVariant_[f][r]
                                                         : 5 + squareVariant_[f][r];
            drawImage(painter, squareImages_[variant][colour], QRect(x, y, s, s));
            if ((f == lastFrom[0] && r == lastFrom[1]) || (f == lastTo[0] && r == lastTo[1])) {
                painter.fillRect(QRect(x, y, s, band), frameColour);
                painter.fillRect(QRect(x, y + s - band, s, band), frameColour);
                painter.fillRect(QRect(x, y, band, s), frameColour);
                painter.fillRect(QRect(x + s - band, y, band, s), frameColour);
            }
        }
    drawMarks(painter);
    // Pieces after all squares of a rank are laid, so that a tall piece reaching into the rank
    // above is not covered by that rank's squares.
    for (int r = 7; r >= 0; --r)
        for (int f = 0; f < 8; ++f) {
            if (selecting_ && !clickMove_ && f == selectedFile_ && r == selectedRank_) continue;
            if (animating_ && f == animToFile_ && r == animToRank_) continue;
            drawPiece(painter, pieceIndexAt(f, r), squareX(f), squareY(r));
        }

    // 7. The sliding piece.
    if (animating_ && animRemaining_ > 0) {
        drawPiece(painter, capturedPiece_, squareX(animToFile_), squareY(animToRank_));
        int t = animRemaining_;
        int x = (squareX(animFromFile_) * t + squareX(animToFile_) * (250 - t)) / 250;
        int y = (squareY(animFromRank_) * t + squareY(animToRank_) * (250 - t)) / 250;
        drawPiece(painter, movingPiece_, x, y);
    }

    // 8. Coordinates.
    // Text antialiasing follows the choice through the fonts as well, since some font engines
    // ignore the painter's hint.
    const QFont::StyleStrategy textStrategy =
        antialiasing_ ? QFont::PreferAntialias : QFont::NoAntialias;
    smallFont_.setStyleStrategy(textStrategy);
    largeFont_.setStyleStrategy(textStrategy);
    painter.setFont(smallFont_);
    painter.setPen(kCoordinateColour);
    QFontMetrics small(smallFont_);
    for (int row = 0; row < 8; ++row) {
        QString label(QChar(rotated_ ? '1' + row : '8' - row));
        int x = boardLeft_ - margin_ + (margin_ - small.horizontalAdvance(label)) / 2;
        int y = boardTop_ + row * s + s / 2 + (small.ascent() - small.descent()) / 2;
        painter.drawText(x, y, label);
    }
    for (int column = 0; column < 8; ++column) {
        QString label(QChar(rotated_ ? 'H' - column : 'A' + column));
        int x = boardLeft_ + column * s + (s - small.horizontalAdvance(label)) / 2;
        int y = boardTop_ + boardPixels_ + margin_ / 2 + (small.ascent() - small.descent()) / 2;
        painter.drawText(x, y, label);
    }

    // 9. Clocks: white's on the left, black's on the right, whatever the board's side. While
    // editing they do not run and the strip holds the piece palette: they are left out.
    if (viewMode_ != ViewMode::EDIT_BOARD) {
        painter.setFont(largeFont_);
        painter.setPen(kClockColour);
        QFontMetrics large(largeFont_);
        int clockY = (stripTop_ + boardTop_) / 2 + (large.ascent() - large.descent()) / 2;
        painter.drawText(boardLeft_, clockY, QString::fromStdString(controller_.clockText(0)));
        QString black = QString::fromStdString(controller_.clockText(1));
        painter.drawText(boardLeft_ + boardPixels_ - large.horizontalAdvance(black), clockY, black);
    }

    // 10. The dragged piece.
    if (selecting_ && !clickMove_ && !choosingPromotion_)
        drawPiece(painter, draggedPiece_, dragX_, dragY_);

    // 11. The promotion chooser: queen, rook, knight, bishop of the side to move.
    if (choosingPromotion_) {
        painter.fillRect(QRect(chooserX_, chooserY_, 4 * s, s), kChooserColour);
        bool black = controller_.getSideToMove() == 1;
        const int order[4] = {WHITE_QUEN, WHITE_ROOK, WHITE_KNIGHT, WHITE_BISHOP};
        for (int k = 0; k < 4; ++k)
            drawPiece(painter, order[k] + (black ? 6 : 0), chooserX_ + k * s, chooserY_);
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse

void ChessBoarPanel::mousePressEvent(QMouseEvent* event) {
    // A failure (a position set up without a king, say) is reported; it must not leave the
    // toolkit's event handling.
    try {
        press(event);
    } catch (const std::exception& failure) {
        selecting_ = false;
        dropClickSelection();
        Main::reportException(failure);
    }
}

void ChessBoarPanel::mouseReleaseEvent(QMouseEvent* event) {
    try {
        release(event);
    } catch (const std::exception& failure) {
        selecting_ = false;
        clickMove_ = false;
        dropClickSelection();
        Main::reportException(failure);
        update();
    }
}

void ChessBoarPanel::press(QMouseEvent* event) {
    if (!geometryReady_) return;
    const int x = static_cast<int>(event->position().x()),
              y = static_cast<int>(event->position().y());
    const int s = squareSize_;
    int viewFile = 0, viewRank = 0;
    bool onBoard = viewSquareAt(x, y, viewFile, viewRank);
    if (event->button() == Qt::RightButton) {
        if (viewMode_ == ViewMode::EDIT_BOARD && onBoard) {
            int file = 0, rank = 0;
            toBoard(viewFile, viewRank, file, rank);
            controller_.removePiece(file, rank);
            update();
        }
        return;
    }
    if (event->button() != Qt::LeftButton || choosingPromotion_) return;
    if (viewMode_ == ViewMode::EDIT_BOARD && y < boardTop_ && x >= boardLeft_ + s) {
        int k = (x - boardLeft_ - s) / (s / 2);
        if (k >= 0 && k < PIECE_IMAGE_COUNT) {
            draggedPiece_ = WHITE_PAWN + k;
            selectedFile_ = selectedRank_ = -1;
            selecting_ = true;
            dragX_ = x - s / 2;
            dragY_ = y - s / 2;
            update();
        }
        return;
    }
    if ((viewMode_ == ViewMode::REPLAY || viewMode_ == ViewMode::ANALYSE) &&
        y >= boardTop_ - 3 * s / 4 && y < boardTop_ - s / 4 && x >= boardLeft_ + 2 * s) {
        int k = (x - boardLeft_ - 2 * s) / (2 * s / 3);
        if (k >= 0 && k < 6) pressReplayButton(k);
        return;
    }
    if (onBoard) {
        int file = 0, rank = 0, pickedFile = 0, pickedRank = 0;
        toBoard(viewFile, viewRank, file, rank);
        const bool picked = clickedSquare(pickedFile, pickedRank);
        clickMove_ = false;
        pressOnPicked_ = false;
        if (picked && isTarget(file, rank)) {
            // The second click of a move by clicks: the release here moves the picked piece.
            clickMove_ = true;
            selectedFile_ = rotated_ ? 7 - pickedFile : pickedFile;
            selectedRank_ = rotated_ ? 7 - pickedRank : pickedRank;
        } else {
            pressOnPicked_ = picked && file == pickedFile && rank == pickedRank;
            selectedFile_ = viewFile;
            selectedRank_ = viewRank;
            markTargets(file, rank);
        }
        selecting_ = true;
        draggedPiece_ = pieceIndexAt(selectedFile_, selectedRank_);
        dragX_ = x - s / 2;
        dragY_ = y - s / 2;
        update();
    }
}

void ChessBoarPanel::pressReplayButton(int button) {
    enum { BEGIN, PREV, STOP, PLAY, NEXT, END };
    if (viewMode_ == ViewMode::ANALYSE && autoPlay_ && button != STOP) {
        Main::showMessage(
            "You can't use BEGIN, PREV, PLAY, NEXT, END buttons while computer is thinking.\n"
            "You have to press STOP button.",
            true);
        return;
    }
    auto setPeriod = [this](int ms) {
        if (animationThread_ != nullptr) animationThread_->setFramePeriod(ms);
    };
    switch (button) {
        case BEGIN:
            autoPlay_ = false;
            setPeriod(200);
            controller_.replayToStart();
            update();
            break;
        case PREV:
            autoPlay_ = false;
            setPeriod(50);
            controller_.replayPrevious();
            break;
        case STOP:
            controller_.stopSearch();
            autoPlay_ = false;
            setPeriod(200);
            break;
        case PLAY:
            autoPlay_ = true;
            setPeriod(50);
            update();
            if (viewMode_ != ViewMode::ANALYSE ||
                !controller_.commentNextMove([this] { controller_.replayNext(); }))
                controller_.replayNext();
            break;
        case NEXT:
            autoPlay_ = false;
            setPeriod(50);
            controller_.replayNext();
            break;
        default:
            autoPlay_ = false;
            setPeriod(200);
            controller_.replayToEnd();
            update();
            break;
    }
}

void ChessBoarPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || choosingPromotion_) return;
    dragX_ = static_cast<int>(event->position().x()) - squareSize_ / 2;
    dragY_ = static_cast<int>(event->position().y()) - squareSize_ / 2;
    update();
}

void ChessBoarPanel::afterUserMove() {
    if (controller_.isTwoHumans())
        rotateBoard();
    else
        controller_.startComputerMove();
}

void ChessBoarPanel::release(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !geometryReady_) return;
    const int x = static_cast<int>(event->position().x()),
              y = static_cast<int>(event->position().y());
    const int s = squareSize_;
    if (choosingPromotion_) {
        if (x >= chooserX_ && x < chooserX_ + 4 * s && y >= chooserY_ && y < chooserY_ + s) {
            const char letters[4] = {'q', 'r', 'n', 'b'};
            choosingPromotion_ = false;
            if (controller_.completePromotion(letters[(x - chooserX_) / s])) afterUserMove();
        }
    } else if (selecting_ && !controller_.isThinking()) {
        int viewFile = 0, viewRank = 0, toFile = -1, toRank = -1, fromFile = -1, fromRank = -1;
        bool onBoard = viewSquareAt(x, y, viewFile, viewRank);
        if (onBoard) toBoard(viewFile, viewRank, toFile, toRank);
        if (selectedFile_ >= 0) toBoard(selectedFile_, selectedRank_, fromFile, fromRank);
        if (viewMode_ == ViewMode::EDIT_BOARD) {
            if (onBoard) {
                if (fromFile >= 0)
                    controller_.movePieceInEdit(fromFile, fromRank, toFile, toRank);
                else if (draggedPiece_ >= 0)
                    controller_.putPiece(toFile, toRank, kPieceLetterOfImage[draggedPiece_]);
            } else if (fromFile >= 0) {
                controller_.removePiece(fromFile, fromRank);
            }
        } else if (onBoard && fromFile >= 0 && !clickMove_ && fromFile == toFile &&
                   fromRank == toRank) {
            // A click on a piece picks it and marks where it can go; a click on the picked piece,
            // or on one that cannot move, picks nothing.
            clickPicked_ = !targets_.empty() && !pressOnPicked_;
            if (!clickPicked_) dropClickSelection();
        } else if (onBoard && fromFile >= 0) {
            dropClickSelection();
            char piece = controller_.getGuiPiece(fromFile, fromRank);
            if ((piece == 'P' && toRank == 7) || (piece == 'p' && toRank == 0)) {
                controller_.setPendingPromotion(fromFile, fromRank, toFile, toRank);
                choosingPromotion_ = true;
            } else if (std::optional<GuiMove> move = controller_.findMove(
                           GameController::moveText(fromFile, fromRank, toFile, toRank))) {
                controller_.makeMove(*move);
                afterUserMove();
            }
        }
    }
    if (!clickPicked_) dropClickSelection();
    selecting_ = false;
    clickMove_ = false;
    pressOnPicked_ = false;
    repaint();
}

}  // namespace talvora
