/*
 * Draws and drives the board view. Every paint reads the squares, pieces, marks, arrows,
 * coordinates and the strip above the board from GameController; mouse presses and releases, keys
 * and the typing line become controller calls that play, edit or replay moves. Layout comes from
 * BoardGeometry, recomputed on resize, and scaled images are cached per pixel size until the next
 * resize. A move by hand is a drag (press picks, release drops) or two clicks, tracked by
 * selecting_, clickMove_, clickPicked_ and a clicked square stamped with the session's position
 * version, so marks from an older position are ignored. Queued controller signals start slides and
 * tell the accessibility layer which squares changed; AnimationThread ends the slides through
 * advanceAnimation.
 */
#include "gui/ChessBoarPanel.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <random>
#include <stdexcept>

#include "chess/model/San.h"
#include "gui/AnimationThread.h"
#include "gui/BoardAccessible.h"
#include "gui/HighContrastBoard.h"
#include "gui/PieceRenderer.h"
#include "main/Main.h"

// The images are compiled into the GUI library, which is static: register them explicitly.
static void registerImageResources() {
    // Q_INIT_RESOURCE has to be used outside any namespace, hence this helper ahead of the talvora
    // namespace.
    Q_INIT_RESOURCE(images);
}

namespace talvora {

namespace {

// Letters by image index: the white pieces P R N B Q K, then the black ones in the same order;
// pieceImageIndex looks letters up here and the edit palette turns its slot back into a letter
// through it.
const char kPieceLetterOfImage[PIECE_IMAGE_COUNT + 1] = "PRNBQKprnbqk";

// Colours chosen to sit with the materials of the boards: a dark, slightly tinted surround of
// the board (the strip above it), light coordinates on it.
QColor surroundColour(int boardStyle) {
    // The stone style and any other falls through to the last colour.
    return boardStyle == BOARD_WOODEN2         ? QColor(38, 31, 28)
           : boardStyle == BOARD_WOODEN1       ? QColor(43, 35, 28)
           : boardStyle == BOARD_HIGH_CONTRAST ? QColor(12, 12, 12)
                                               : QColor(42, 47, 45);
}
const QColor kCoordinateColour(200, 194, 180);
const QColor kChooserColour(112, 118, 112);
const QColor kAutoPlayColour(196, 158, 92);
const QColor kLastMoveColour(192, 128, 128);
// The piece picked for a move and the squares it can go to.
const QColor kPickedColour(236, 196, 92, 120);
const QColor kTargetColour(24, 32, 28, 96);
const QColor kArrowColour(64, 160, 96, 190);
// The better move of a reviewed mistake: blue, apart from the hint's green.
const QColor kBetterMoveColour(60, 110, 210, 180);
const QColor kBetterMoveEdge(20, 40, 90, 160);
const QColor kBrowsingColour(236, 196, 92);
const QColor kPaletteColour(150, 140, 124);
// The keyboard's square cursor: a light frame with a dark edge, seen on light and dark squares.
const QColor kCursorColour(250, 250, 240);
const QColor kCursorEdge(20, 24, 40);

// The characters a typed move is made of, in standard notation or in coordinates.
bool isMoveCharacter(QChar c) {
    // Castling can be typed with O, o or 0, so all three count; a key outside this set is not
    // taken for a typed move.
    return QStringLiteral("abcdefgh12345678KQRBNOo0x=-+#").contains(c);
}

QString pieceName(char letter) {
    return QString::fromStdString(pieceInWords(letter));
}

// The resolution of what a painter paints on: the window's backing store on the screen, or the
// image a grab or render draws into (the painter's own device is then the widget).
qreal deviceRatio(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    if (engine != nullptr && engine->paintDevice() != nullptr)
        return engine->paintDevice()->devicePixelRatioF();
    return painter.device()->devicePixelRatioF();
}

QImage loadResource(const QString& name) {
    QImage image(":" + name);
    // The constructor catches this, reports it and goes on with whatever loaded; imagesComplete_
    // then stays false.
    if (image.isNull()) throw std::runtime_error("can't load image " + name.toStdString());
    return image;
}

}  // namespace

ChessBoarPanel::ChessBoarPanel(GameController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setMouseTracking(false);
    // paintEvent fills the whole widget with the surround colour before drawing, so Qt need not
    // erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The board takes the keys (a click or Tab gives them to it): the cursor, typed moves, and
    // Escape closes the promotion chooser. A screen reader sees its squares.
    setFocusPolicy(Qt::StrongFocus);
    BoardAccessible::install();
    // A child line for typed moves, hidden until a move character is typed, at most 12 characters.
    typingLine_ = new QLineEdit(this);
    typingLine_->setObjectName("typedMove");
    typingLine_->setAccessibleName("Typed move");
    typingLine_->setMaxLength(12);
    typingLine_->hide();
    // Enter and Escape in the line are the line's own (the line passes them on to its parent
    // otherwise, where Enter would pick up a piece).
    typingLine_->installEventFilter(this);
    // A copy of the position as first shown; announceSquareChanges reports only squares that later
    // differ from it.
    for (int file = 0; file < 8; ++file)
        for (int rank = 0; rank < 8; ++rank)
            spokenLetters_[file][rank] = controller_.getGuiPiece(file, rank);
    // Deleting the last character by hand closes the line and gives the keys back to the board.
    connect(typingLine_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty()) stopTyping();
    });
    // Each panel picks stone or the first wooden board at random, and each square one of four
    // texture variants, which only the wooden boards use.
    std::random_device seed;
    std::mt19937 random(seed());
    boardStyle_ =
        std::uniform_int_distribution<int>(0, 1)(random) == 0 ? BOARD_STONE : BOARD_WOODEN1;
    std::uniform_int_distribution<int> variant(0, 3);
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) squareVariant_[f][r] = variant(random);
    // A missing image is reported and the panel still comes up.
    try {
        registerImageResources();
        loadImages();
        imagesComplete_ = true;
    } catch (const std::exception& failure) {
        Main::showMessage(std::string("ChessBoarPanel: ") + failure.what(), true);
    }
    // PieceRenderer supplies pieces drawn at the exact size; when one is done its ready signal
    // repaints the board.
    pieceRenderer_ = new PieceRenderer(this);
    connect(pieceRenderer_, &PieceRenderer::ready, this, qOverload<>(&QWidget::update));
    // The controller's news arrive after the operation that made them.
    connect(&controller_, &GameController::moveMade, this, &ChessBoarPanel::onMoveMade,
            Qt::QueuedConnection);
    // Queued, so each handler sees the controller after the operation that emitted the signal has
    // finished.
    connect(&controller_, &GameController::moveTakenBack, this, &ChessBoarPanel::onMoveTakenBack,
            Qt::QueuedConnection);
    connect(&controller_, &GameController::positionChanged, this,
            &ChessBoarPanel::onPositionChanged, Qt::QueuedConnection);
    connect(&controller_, &GameController::hintMove, this, &ChessBoarPanel::onHintMove,
            Qt::QueuedConnection);
    connect(&controller_, &GameController::statusChanged, this, qOverload<>(&QWidget::update),
            Qt::QueuedConnection);
}

ChessBoarPanel::~ChessBoarPanel() = default;

void ChessBoarPanel::loadImages() {
    // squareImages_: row 0 stone, rows 1..4 the first wooden board's variants, rows 5..8 the
    // second's; column 0 the light square, column 1 the dark one (paintEvent gives a1 column 1).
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
    // pieceImages_ is [set][detail][piece]; sets 0 and 1 load one image for both details, set 2 a
    // separate file for detail 0. Pieces 0..5 take the white files, 6..11 the black ones.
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
        // A fresh loop starts with 50 ms frames and a 50 ms timer slice.
        thread->setFramePeriod(50);
        thread->setSleepSlice(50);
    }
}

void ChessBoarPanel::setViewMode(ViewMode mode) {
    viewMode_ = mode;
    // Entering a replay or analysis starts it playing; the edit board drops any hint arrow.
    autoPlay_ = mode == ViewMode::REPLAY || mode == ViewMode::ANALYSE;
    if (mode == ViewMode::EDIT_BOARD) hint_.reset();
    update();
}

void ChessBoarPanel::rotateBoard() {
    geometry_.setRotated(!geometry_.rotated());
    update();
    // Listeners get the new orientation, true for turned.
    emit boardTurned(geometry_.rotated());
}

void ChessBoarPanel::clearSelection() {
    selecting_ = false;
    clickMove_ = false;
    cancelPromotion();
    dropClickSelection();
    update();
}

void ChessBoarPanel::cancelPromotion() {
    choosingPromotion_ = false;
    pressInChooser_ = false;
    // The controller's pending move goes too, so chooser and controller stay in step.
    controller_.clearPendingPromotion();
    update();
}

bool ChessBoarPanel::clickedSquare(int& file, int& rank) const {
    // A pick counts only while clickPicked_ is set and the position has not changed since it was
    // marked; an old pick is ignored here without being cleared.
    if (!clickPicked_ || clickedFile_ < 0 ||
        clickedAtVersion_ != controller_.session().positionVersion())
        return false;
    file = clickedFile_;
    rank = clickedRank_;
    return true;
}

void ChessBoarPanel::dropClickSelection() {
    clickedFile_ = clickedRank_ = -1;
    clickPicked_ = false;
    targets_.clear();
}

void ChessBoarPanel::markTargets(int file, int rank) {
    // The square and version are recorded even when the human may not move; targets_ then stays
    // empty and a release picks nothing.
    dropClickSelection();
    clickedFile_ = file;
    clickedRank_ = rank;
    clickedAtVersion_ = controller_.session().positionVersion();
    if (!controller_.session().humanMayMove()) return;
    // Targets are the distinct destinations of legal moves from this square; a pawn on e2 in the
    // start position gives e3 and e4.
    for (const GuiMove& m : controller_.legalMoves()) {
        if (m.fromFile != file || m.fromRank != rank) continue;
        std::pair<int, int> target{m.toFile, m.toRank};
        // The four promotions of one pawn move share their square.
        if (std::find(targets_.begin(), targets_.end(), target) == targets_.end())
            targets_.push_back(target);
    }
}

bool ChessBoarPanel::isTarget(int file, int rank) const {
    return std::find(targets_.begin(), targets_.end(), std::make_pair(file, rank)) !=
           targets_.end();
}

std::optional<SessionMove> ChessBoarPanel::hintArrow() const {
    // A hint belongs to the position it was computed for; it is hidden once the position moves on,
    // while browsing an earlier position and on the edit board.
    if (!hint_ || hintVersion_ != controller_.session().positionVersion() ||
        controller_.isBrowsing() || viewMode_ == ViewMode::EDIT_BOARD)
        return std::nullopt;
    return hint_;
}

std::optional<SessionMove> ChessBoarPanel::reviewArrow() const {
    if (viewMode_ != ViewMode::GAME) return std::nullopt;
    const GameSession& session = controller_.session();
    // The better move is asked for the last move shown; at the start position shown is 0 and the
    // index passed is -1.
    const int shown = session.browsing() ? session.browsePly() : session.historySize();
    return controller_.betterMove(shown - 1);
}

// ---------------------------------------------------------------------------------------------
// The controller's news

void ChessBoarPanel::onMoveMade(const SessionMove& move, int source) {
    // The player's own move is where the player put it; the computer's and a replay's slide.
    if (source != static_cast<int>(MoveSource::HUMAN) && !controller_.isBrowsing())
        animateMove(move, false);
    // After the controller has applied the move, so the changed squares can be told to a screen
    // reader.
    announceSquareChanges();
    update();
}

void ChessBoarPanel::onMoveTakenBack(const SessionMove& move) {
    // A replay stepping back slides the piece home; a take-back simply shows the position.
    if (viewMode_ == ViewMode::REPLAY || viewMode_ == ViewMode::ANALYSE) animateMove(move, true);
    announceSquareChanges();
    update();
}

void ChessBoarPanel::onPositionChanged() {
    // A pick made in another position is dropped.
    if (clickedAtVersion_ != controller_.session().positionVersion()) dropClickSelection();
    announceSquareChanges();
    update();
}

void ChessBoarPanel::onHintMove(const SessionMove& move, quint64 positionVersion) {
    // The version stamps the hint with its position, which hintArrow checks.
    hint_ = move;
    hintVersion_ = positionVersion;
    update();
}

// ---------------------------------------------------------------------------------------------
// Animation

void ChessBoarPanel::startMoveAnimation(int fromFile, int fromRank, int toFile, int toRank) {
    SessionMove move;
    move.fromFile = fromFile;
    move.fromRank = fromRank;
    move.toFile = toFile;
    move.toRank = toRank;
    // Piece and capture are read from the board as it stands at this call.
    move.piece = controller_.getGuiPiece(fromFile, fromRank);
    move.captured = controller_.getGuiPiece(toFile, toRank);
    animateMove(move, false);
}

void ChessBoarPanel::animateMove(const SessionMove& move, bool backwards) {
    if (backwards) {
        animFromFile_ = move.toFile;
        animFromRank_ = move.toRank;
        animToFile_ = move.fromFile;
        animToRank_ = move.fromRank;
        // The piece goes home; what it had taken stands on its square again meanwhile.
        capturedPiece_ = -1;
    } else {
        animFromFile_ = move.fromFile;
        animFromRank_ = move.fromRank;
        animToFile_ = move.toFile;
        animToRank_ = move.toRank;
        // An empty target square ('.') is not in the letter table, so it gives -1 and nothing is
        // drawn there.
        capturedPiece_ = pieceImageIndex(move.captured);
    }
    movingPiece_ = pieceImageIndex(move.piece);
    // The slide takes 250 ms of the elapsed time AnimationThread feeds to advanceAnimation.
    animRemaining_ = 250;
    animating_ = true;
    update();
}

bool ChessBoarPanel::advanceAnimation(int elapsedMs) {
    if (!animating_) return false;
    // The slide ends only once the remainder goes below zero: five 50 ms frames bring it to 0 and
    // return false, the sixth ends it. True comes once per slide, and AnimationThread schedules
    // the next replay step on it.
    animRemaining_ -= elapsedMs;
    if (animRemaining_ >= 0) return false;
    animRemaining_ = 0;
    animating_ = false;
    update();
    return true;
}

int ChessBoarPanel::pieceImageIndex(char letter) {
    // Any letter not in the table, such as '.' for an empty square, gives -1.
    for (int i = 0; i < PIECE_IMAGE_COUNT; ++i)
        if (kPieceLetterOfImage[i] == letter) return i;
    return -1;
}

int ChessBoarPanel::pieceIndexAt(int viewFile, int viewRank) const {
    // Takes view coordinates, as the painting loops use them.
    const QPoint square = geometry_.boardOf(viewFile, viewRank);
    return pieceImageIndex(controller_.getGuiPiece(square.x(), square.y()));
}

// ---------------------------------------------------------------------------------------------
// Geometry and painting

void ChessBoarPanel::resizeEvent(QResizeEvent*) {
    // Everything sized by the view is recomputed: geometry and fonts; the caches keyed by pixel
    // size are emptied and the typing line is placed again.
    geometry_.resize(width(), height(), logicalDpiY());
    smallFont_ = QFont("Arial");
    smallFont_.setBold(true);
    smallFont_.setPointSize(geometry_.smallFontPoints());
    largeFont_ = QFont("Arial");
    largeFont_.setBold(true);
    largeFont_.setPointSize(geometry_.largeFontPoints());
    scaled_.clear();
    outlined_.clear();
    pieceRenderer_->clear();
    placeTypingLine();
    update();
}

void ChessBoarPanel::drawImage(QPainter& painter, const QImage& image, const QRect& target) {
    if (image.isNull() || target.width() <= 0 || target.height() <= 0) return;
    // Filtering: bilinear asks for smooth (area-averaged) scaling, which stays crisp when the
    // large images shrink; nearest neighbour picks pixels. Images are scaled to the device's
    // pixels, so that a high-density screen gets every detail. The scaled images are kept until
    // the next resize.
    const qreal ratio = deviceRatio(painter);
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    // Cached per image (its address, the images being members), device size and filter, so
    // switching the filter keeps both versions.
    auto key = std::make_tuple(&image, pixels.width(), pixels.height(), bilinearFiltering_);
    auto it = scaled_.find(key);
    if (it == scaled_.end()) {
        QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Nearest neighbour picks from the halved image that is still at least as large as the
        // target, as a mipmap does: picking single pixels of a much larger image would leave
        // thin lines out and make edges ragged.
        if (!bilinearFiltering_) {
            QSize half = source.size() / 2;
            // Example: a 400 pixel image for a 45 pixel target halves to 200, 100 and 50, stops
            // since 25 is too small, and is then picked down from 50 to 45.
            while (half.width() >= pixels.width() && half.height() >= pixels.height()) {
                source = source.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                half = source.size() / 2;
            }
        }
        QImage scaled =
            source.scaled(pixels, Qt::IgnoreAspectRatio,
                          bilinearFiltering_ ? Qt::SmoothTransformation : Qt::FastTransformation);
        // The ratio makes the device-sized image draw at the target's logical size.
        scaled.setDevicePixelRatio(ratio);
        it = scaled_.emplace(key, std::move(scaled)).first;
    }
    painter.drawImage(target.topLeft(), it->second);
}

void ChessBoarPanel::drawPiece(QPainter& painter, int piece, QPoint corner) {
    drawPieceImage(painter, piece, geometry_.pieceRect(pieceSet_, corner));
}

void ChessBoarPanel::drawPieceIn(QPainter& painter, int piece, const QRect& square) {
    // A piece of the chosen set in a square of any size (palette, chooser).
    drawPieceImage(painter, piece, square);
}

void ChessBoarPanel::drawPieceImage(QPainter& painter, int piece, const QRect& target) {
    if (piece < 0 || piece >= PIECE_IMAGE_COUNT || target.width() <= 0) return;
    // Sets ordered after PIECES_CLASSIC2 draw from carried set 2; any non-zero imageDetail_ takes
    // detail 1.
    const int set = pieceSet_ <= PIECES_CLASSIC2 ? pieceSet_ : 2;
    const int detail = imageDetail_ == 0 ? 0 : 1;
    const QImage& carried = pieceImages_[set][detail][piece];
    const qreal ratio = deviceRatio(painter);
    // The target's width in device pixels: 40 logical pixels at a ratio of 2 are 80.
    const int pixels = qRound(target.width() * ratio);
    // A carried image larger than the target only shrinks, which keeps it sharp; a smaller one
    // would grow blurred, so the piece is rendered from its drawing at the target's size (the
    // carried image stands in until that is done).
    QImage sharp;
    // The renderer is asked only when the carried image would have to grow; its answer may still
    // be empty, and then the carried image is drawn.
    if (pixels > carried.width()) sharp = pieceRenderer_->piece(set, piece, pixels);
    if (boardStyle_ != BOARD_HIGH_CONTRAST) {
        if (sharp.isNull()) {
            drawImage(painter, carried, target);
        } else {
            sharp.setDevicePixelRatio(ratio);
            painter.drawImage(target.topLeft(), sharp);
        }
        return;
    }
    // High contrast: outlined pieces are cached per set, detail, piece, size and whether they came
    // from the renderer, so a rendered piece replaces the carried one once it is ready.
    const auto key = std::make_tuple(set, detail, piece, pixels, !sharp.isNull());
    auto it = outlined_.find(key);
    if (it == outlined_.end()) {
        const QImage base =
            !sharp.isNull()
                ? sharp
                : carried.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                      .scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Pieces before BLACK_PAWN are white and get the ink outline, black pieces the paper one.
        const bool white = piece < BLACK_PAWN;
        QImage outlined = HighContrastBoard::outlined(
            base, white ? HighContrastBoard::ink() : HighContrastBoard::paper(),
            HighContrastBoard::outlineWidth(pixels));
        outlined.setDevicePixelRatio(ratio);
        it = outlined_.emplace(key, std::move(outlined)).first;
    }
    painter.drawImage(target.topLeft(), it->second);
}

void ChessBoarPanel::drawMarks(QPainter& painter) {
    // Shown while the piece is held or picked, and only in the position it was marked in.
    if (clickedFile_ < 0 || clickedAtVersion_ != controller_.session().positionVersion() ||
        (!selecting_ && !clickPicked_))
        return;
    // Drawn under the pieces: the picked square tinted, empty targets with a dot, occupied targets
    // with a ring.
    const int s = squareSize();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(geometry_.squareRect(clickedFile_, clickedRank_), kPickedColour);
    painter.setPen(Qt::NoPen);
    for (const auto& [file, rank] : targets_) {
        const QRectF square(geometry_.squareRect(file, rank));
        if (controller_.getGuiPiece(file, rank) != '.') {
            // A capture: a ring along the square's edge, around the piece.
            QPainterPath ring;
            // The two ellipses in one path are filled with the path's default odd-even rule, so
            // the inner one is a hole and the piece shows through.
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

void ChessBoarPanel::drawCheck(QPainter& painter) {
    const ShownPosition& shown = controller_.session().shown();
    // A negative checkFile means no king is in check.
    if (shown.checkFile < 0 || viewMode_ == ViewMode::EDIT_BOARD) return;
    const QRectF square(geometry_.squareRect(shown.checkFile, shown.checkRank));
    // A red glow under the king in check.
    QRadialGradient glow(square.center(), square.width() * 0.75);
    glow.setColorAt(0.0, QColor(255, 40, 30, 230));
    glow.setColorAt(0.45, QColor(230, 30, 20, 170));
    glow.setColorAt(1.0, QColor(200, 0, 0, 0));
    painter.fillRect(square, glow);
}

void ChessBoarPanel::drawArrow(QPainter& painter) {
    // The review arrow is drawn first, so a hint arrow lies above it.
    const std::pair<std::optional<SessionMove>, std::pair<QColor, QColor>> arrows[] = {
        {reviewArrow(), {kBetterMoveEdge, kBetterMoveColour}},
        {hintArrow(), {QColor(20, 60, 30, 160), kArrowColour}},
    };
    for (const auto& [arrow, colours] : arrows) {
        if (!arrow) continue;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(colours.first, 1));
        painter.setBrush(colours.second);
        painter.drawPath(
            geometry_.arrow(arrow->fromFile, arrow->fromRank, arrow->toFile, arrow->toRank));
        painter.restore();
    }
}

void ChessBoarPanel::drawBrowsingMark(QPainter& painter) {
    const GameSession& session = controller_.session();
    if (!session.browsing()) return;
    // A frame around the board and a line in the strip above it say that this is an earlier
    // position and how to get back.
    const int band = std::max(2, squareSize() / 16);
    const QRect board = geometry_.boardRect();
    painter.save();
    painter.fillRect(QRect(board.left(), board.top(), board.width(), band), kBrowsingColour);
    painter.fillRect(QRect(board.left(), board.bottom() - band + 1, board.width(), band),
                     kBrowsingColour);
    painter.fillRect(QRect(board.left(), board.top(), band, board.height()), kBrowsingColour);
    painter.fillRect(QRect(board.right() - band + 1, board.top(), band, board.height()),
                     kBrowsingColour);
    QFont font = smallFont_;
    font.setPointSize(std::max(1, geometry_.largeFontPoints() * 2 / 3));
    painter.setFont(font);
    painter.setPen(kBrowsingColour);
    const int ply = session.browsePly();
    const GameRecord& record = session.record();
    // Numbered as the move list numbers it.
    const int halves = ply - 1 + (record.firstSide == 1 ? 1 : 0);
    QString text = ply == 0 ? QString("Start position")
                            : QString("After %1%2 %3")
                                  .arg(record.plyOffset / 2 + 1 + halves / 2)
                                  .arg(halves % 2 == 0 ? "." : "…")
                                  .arg(QString::fromStdString(record.san[ply - 1]));
    text += " · click the board to return";
    painter.drawText(geometry_.stripRect(), Qt::AlignCenter, text);
    painter.restore();
}

void ChessBoarPanel::paintEvent(QPaintEvent*) {
    // Nothing is drawn before the first resize.
    if (!geometry_.ready()) return;
    QPainter painter(this);
    const int s = squareSize();

    // Rendering choices.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, bilinearFiltering_);
    painter.setRenderHint(QPainter::Antialiasing, antialiasing_);
    painter.setRenderHint(QPainter::TextAntialiasing, antialiasing_);

    // Background.
    painter.fillRect(rect(), surroundColour(boardStyle_));

    // The edit palette: the twelve pieces of the chosen set side by side, on a light plate that
    // the dark pieces stand out against.
    if (viewMode_ == ViewMode::EDIT_BOARD) {
        const QRect plate =
            geometry_.paletteRect(0).united(geometry_.paletteRect(PIECE_IMAGE_COUNT - 1));
        painter.fillRect(plate, kPaletteColour);
        for (int k = 0; k < PIECE_IMAGE_COUNT; ++k)
            drawPieceIn(painter, k, geometry_.paletteRect(k));
    }

    // Replay buttons.
    if (viewMode_ == ViewMode::REPLAY || viewMode_ == ViewMode::ANALYSE) {
        for (int k = 0; k < BoardGeometry::REPLAY_BUTTONS; ++k) {
            const QRect button = geometry_.buttonRect(k);
            // Button 3, PLAY, is lit while the replay runs on its own.
            if (k == 3 && autoPlay_) painter.fillRect(button, kAutoPlayColour);
            drawImage(painter, buttonImages_[k], button);
        }
    }

    // Squares and the frames of the last move.
    const std::optional<GuiMove> last = controller_.getLastMove();
    // The last-move frame is about an eighth of a square: 5 pixels at s = 40.
    const int band = (s + 4) / 8;
    // The loop runs in view coordinates; boardOf gives the board square for the last-move test.
    for (int r = 7; r >= 0; --r)
        for (int f = 0; f < 8; ++f) {
            const QRect square = geometry_.viewSquareRect(f, r);
            // Colour 1 is the dark square: view (0, 0) is a1 unturned and h8 turned, both dark.
            const int colour = (f + r) % 2 == 1 ? 0 : 1;
            // The row of squareImages_: 0 for stone, 1..4 for the first wooden board, 5..8 for the
            // second.
            const int variant = boardStyle_ == BOARD_STONE     ? 0
                                : boardStyle_ == BOARD_WOODEN1 ? 1 + squareVariant_[f][r]
                                                               : 5 + squareVariant_[f][r];
            if (boardStyle_ == BOARD_HIGH_CONTRAST)
                painter.fillRect(square, HighContrastBoard::square(colour == 0));
            else
                drawImage(painter, squareImages_[variant][colour], square);
            const QPoint b = geometry_.boardOf(f, r);
            if (last && ((b.x() == last->fromFile && b.y() == last->fromRank) ||
                         (b.x() == last->toFile && b.y() == last->toRank))) {
                const int x = square.x(), y = square.y();
                painter.fillRect(QRect(x, y, s, band), kLastMoveColour);
                painter.fillRect(QRect(x, y + s - band, s, band), kLastMoveColour);
                painter.fillRect(QRect(x, y, band, s), kLastMoveColour);
                painter.fillRect(QRect(x + s - band, y, band, s), kLastMoveColour);
            }
        }
    if (boardStyle_ == BOARD_HIGH_CONTRAST) {
        // A bold edge around the board, seen against the dark surround.
        const int edge = std::max(2, s / 16);
        painter.save();
        painter.setPen(
            QPen(HighContrastBoard::paper(), edge, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(geometry_.boardRect())
                             .adjusted(-edge / 2.0, -edge / 2.0, edge / 2.0, edge / 2.0));
        painter.restore();
    }
    // Check glow, marks and cursor go under the pieces.
    drawCheck(painter);
    drawMarks(painter);
    drawCursor(painter);

    // Pieces, from the far rank down.
    for (int r = 7; r >= 0; --r)
        for (int f = 0; f < 8; ++f) {
            // The piece being dragged is left off its square and drawn at the pointer below; in a
            // move by clicks the picked piece stays where it is.
            if (selecting_ && !clickMove_ && f == selectedFile_ && r == selectedRank_) continue;
            const QPoint b = geometry_.boardOf(f, r);
            // The slide's destination is drawn by the slide instead.
            if (animating_ && b.x() == animToFile_ && b.y() == animToRank_) continue;
            drawPiece(painter, pieceIndexAt(f, r), geometry_.viewSquareRect(f, r).topLeft());
        }

    // The sliding piece.
    if (animating_ && animRemaining_ > 0) {
        const QRect from = geometry_.squareRect(animFromFile_, animFromRank_);
        const QRect to = geometry_.squareRect(animToFile_, animToRank_);
        // The captured piece stays on its square under the moving one until the slide ends.
        drawPiece(painter, capturedPiece_, to.topLeft());
        const int t = animRemaining_;
        // The piece moves linearly as the remainder t falls from 250 to 0; at t = 125 it is
        // halfway.
        drawPiece(painter, movingPiece_,
                  QPoint((from.x() * t + to.x() * (250 - t)) / 250,
                         (from.y() * t + to.y() * (250 - t)) / 250));
    }
    drawArrow(painter);

    // Coordinates. Text antialiasing follows the choice through the fonts as well, since some
    // font engines ignore the painter's hint.
    const QFont::StyleStrategy textStrategy =
        antialiasing_ ? QFont::PreferAntialias : QFont::NoAntialias;
    smallFont_.setStyleStrategy(textStrategy);
    largeFont_.setStyleStrategy(textStrategy);
    painter.setFont(smallFont_);
    painter.setPen(kCoordinateColour);
    for (int row = 0; row < 8; ++row) {
        // Labels follow the turn: the top row reads 8 unturned and 1 turned, the columns A..H or
        // H..A.
        const QString label(QChar(isRotated() ? '1' + row : '8' - row));
        painter.drawText(geometry_.rankLabelRect(row), Qt::AlignCenter, label);
    }
    for (int column = 0; column < 8; ++column) {
        const QString label(QChar(isRotated() ? 'H' - column : 'A' + column));
        painter.drawText(geometry_.fileLabelRect(column), Qt::AlignCenter, label);
    }

    drawBrowsingMark(painter);

    // The dragged piece.
    if (selecting_ && !clickMove_ && !choosingPromotion_)
        drawPiece(painter, draggedPiece_, QPoint(dragX_, dragY_));

    // The promotion chooser: queen, rook, knight, bishop of the side to move.
    if (choosingPromotion_) {
        painter.fillRect(geometry_.chooserRect(), kChooserColour);
        // The black images are six indexes after the white ones.
        const bool black = controller_.getSideToMove() == 1;
        const int order[4] = {WHITE_QUEN, WHITE_ROOK, WHITE_KNIGHT, WHITE_BISHOP};
        for (int k = 0; k < 4; ++k)
            drawPieceIn(painter, order[k] + (black ? 6 : 0), geometry_.chooserSquare(k));
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

void ChessBoarPanel::mousePressEvent(QMouseEvent* event) {
    // A failure (a position set up without a king, say) is reported; it must not leave the
    // toolkit's event handling.
    try {
        // press leaves the state to the handler below on failure: the held piece and any pick are
        // dropped.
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

void ChessBoarPanel::keyPressEvent(QKeyEvent* event) {
    // A failure must not leave the toolkit's event handling.
    try {
        // A key the board used goes no further; the others go to the widget's default handling.
        if (handleKey(event)) return;
    } catch (const std::exception& failure) {
        dropClickSelection();
        Main::reportException(failure);
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ChessBoarPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the typing line are looked at; every other key reaches the line.
    if (watched != typingLine_ || event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    try {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            submitTypedMove();
            return true;
        }
        if (key == Qt::Key_Escape) {
            stopTyping();
            return true;
        }
    } catch (const std::exception& failure) {
        Main::reportException(failure);
        // The key is consumed even when the move failed, after the failure is reported.
        return true;
    }
    return false;
}

bool ChessBoarPanel::event(QEvent* event) {
    // The keys of play come to the board before the window's shortcuts (the arrows, which step
    // through the game elsewhere, move the cursor here).
    if (event->type() == QEvent::ShortcutOverride && takesKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool ChessBoarPanel::takesKey(const QKeyEvent* event) const {
    // Shift and the keypad flag are ignored, so capital letters and keypad Enter count; any other
    // modifier leaves the key to the window.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::NoModifier) return false;
    if (event->key() == Qt::Key_Escape)
        return choosingPromotion_ || typingLine_->isVisible() || clickPicked_;
    // While the chooser is open it takes every unmodified key.
    if (choosingPromotion_) return true;
    // Outside a game only Escape and the chooser's keys are the board's.
    if (viewMode_ != ViewMode::GAME) return false;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            // A single move character, such as N of Nf3, opens the typing line with it.
            return event->text().size() == 1 && isMoveCharacter(event->text()[0]);
    }
}

bool ChessBoarPanel::handleKey(QKeyEvent* event) {
    if (!takesKey(event)) return false;
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        if (choosingPromotion_) {
            cancelPromotion();
            emit message("Promotion cancelled");
        } else if (typingLine_->isVisible()) {
            stopTyping();
        } else {
            dropClickSelection();
            emit message("Put back");
            update();
        }
        return true;
    }
    if (choosingPromotion_) {
        // Q, R, N or B picks the piece; Enter takes a queen.
        const QString letter = event->text().toLower();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            choosePromotion('q');
        else if (letter.size() == 1 && QStringLiteral("qrnb").contains(letter))
            choosePromotion(letter[0].toLatin1());
        // Other keys are swallowed while the chooser is open.
        return true;
    }
    switch (key) {
        case Qt::Key_Left:
            moveCursor(-1, 0);
            break;
        case Qt::Key_Right:
            moveCursor(1, 0);
            break;
        case Qt::Key_Up:
            moveCursor(0, 1);
            break;
        case Qt::Key_Down:
            moveCursor(0, -1);
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activateCursor();
            break;
        default:
            // The character that opened the line becomes its first.
            startTyping(event->text());
            break;
    }
    return true;
}

void ChessBoarPanel::focusInEvent(QFocusEvent* event) {
    // The queued call runs after the toolkit's own focus notice, so the square is announced after
    // the board.
    QWidget::focusInEvent(event);
    // Keys brought the focus: the cursor shows where they act.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        cursorShown_ = true;
    update();
    // After the toolkit has told of the board's focus: then the square's.
    QMetaObject::invokeMethod(
        this, [this] { announceCursor(); }, Qt::QueuedConnection);
}

void ChessBoarPanel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void ChessBoarPanel::moveCursor(int columns, int rows) {
    // Arrows move on screen, converted back to board squares, and stop at the edge. Turned, the
    // cursor on a1 is view (7, 7); Left makes it view (6, 7), which is b1.
    const QPoint view = geometry_.viewOf(cursorFile_, cursorRank_);
    const QPoint board =
        geometry_.boardOf(std::clamp(view.x() + columns, 0, 7), std::clamp(view.y() + rows, 0, 7));
    cursorFile_ = board.x();
    cursorRank_ = board.y();
    cursorShown_ = true;
    update();
    announceCursor();
}

void ChessBoarPanel::activateCursor() {
    const int file = cursorFile_, rank = cursorRank_;
    cursorShown_ = true;
    // While an earlier position is shown, activation only returns to the game's position.
    if (controller_.isBrowsing()) {
        controller_.stopBrowsing();
        return;
    }
    int pickedFile = -1, pickedRank = -1;
    const bool picked = clickedSquare(pickedFile, pickedRank);
    // In order: play to a target of the picked piece, put the picked piece back, name an empty
    // square, tell why no move is possible, or pick up the piece here.
    if (picked && isTarget(file, rank)) {
        dropClickSelection();
        playUserMove(pickedFile, pickedRank, file, rank);
        // A promotion opens the chooser instead of moving.
        if (choosingPromotion_)
            emit message("Promote to: Q queen, R rook, N knight or B bishop; Escape cancels");
    } else if (picked && file == pickedFile && rank == pickedRank) {
        dropClickSelection();
        emit message("Put back");
    } else if (const char letter = controller_.getGuiPiece(file, rank); letter == '.') {
        dropClickSelection();
        emit message(squareName(file, rank));
    } else if (std::optional<std::string> reason = controller_.whyNoMove()) {
        dropClickSelection();
        emit message(QString::fromStdString(*reason));
    } else {
        markTargets(file, rank);
        // A piece counts as picked only if it has somewhere to go.
        clickPicked_ = !targets_.empty();
        // left(2) takes "e4" out of "e4, white pawn".
        const QString piece = pieceName(letter) + " " + squareName(file, rank).left(2);
        if (!clickPicked_) {
            dropClickSelection();
            emit message("The " + piece + " cannot move");
        } else {
            QStringList squares;
            for (const auto& [f, r] : targets_) squares << squareName(f, r).left(2);
            // Sorted by name, so the targets of an e2 pawn are read "e3, e4".
            squares.sort();
            emit message("Picked up " + piece + "; it can go to " + squares.join(", "));
        }
    }
    update();
}

QString ChessBoarPanel::squareName(int file, int rank) const {
    // File 4, rank 3 is "e4".
    const QString square = QString(QChar('a' + file)) + QChar('1' + rank);
    const char letter = controller_.getGuiPiece(file, rank);
    if (letter == '.' || letter == 0) return square + ", empty";
    // Upper-case letters are white pieces.
    const bool white = std::isupper(static_cast<unsigned char>(letter)) != 0;
    return square + ", " + (white ? "white " : "black ") + pieceName(letter);
}

QString ChessBoarPanel::squareNote(int file, int rank) const {
    int pickedFile = -1, pickedRank = -1;
    // Nothing picked in the current position: no note.
    if (!clickedSquare(pickedFile, pickedRank)) return {};
    if (file == pickedFile && rank == pickedRank) return "picked up";
    return isTarget(file, rank) ? "possible move" : QString();
}

void ChessBoarPanel::startTyping(const QString& text) {
    // Placed again before showing, in case the layout has changed since; placeTypingLine does
    // nothing before the first resize.
    placeTypingLine();
    typingLine_->setText(text);
    typingLine_->show();
    // The line takes the keys, so the rest of the move is typed there.
    typingLine_->setFocus();
}

void ChessBoarPanel::stopTyping() {
    // The keys go back to the board only if the line held them.
    const bool hadKeys = typingLine_->hasFocus();
    typingLine_->clear();
    typingLine_->hide();
    if (hadKeys) setFocus();
}

void ChessBoarPanel::placeTypingLine() {
    if (!geometry_.ready()) return;
    // Over the left of the strip above the board, three squares wide.
    const QRect strip = geometry_.stripRect();
    // At least the line's own height, else three fifths of the strip: 24 pixels in a 40 pixel
    // strip.
    const int height = std::max(typingLine_->sizeHint().height(), strip.height() * 3 / 5);
    typingLine_->setGeometry(geometry_.boardLeft(), strip.top() + (strip.height() - height) / 2,
                             std::max(3 * squareSize(), 80), height);
}

void ChessBoarPanel::submitTypedMove() {
    const QString text = typingLine_->text().trimmed();
    if (text.isEmpty()) {
        stopTyping();
        return;
    }
    // An answer from playTypedMove is the reason the move was refused; no answer means it was
    // played.
    if (const std::optional<std::string> problem = controller_.playTypedMove(text.toStdString())) {
        // Nothing else happens: the text stays, selected, to be corrected or typed over.
        emit message(QString::fromStdString(*problem));
        typingLine_->selectAll();
        return;
    }
    stopTyping();
    dropClickSelection();
    afterUserMove();
    update();
}

void ChessBoarPanel::choosePromotion(char letter) {
    // The controller's pending move text is read before cancelPromotion clears it, and the chosen
    // letter is appended.
    const std::string text = controller_.pendingPromotionText() + letter;
    cancelPromotion();
    if (controller_.playMove(text)) afterUserMove();
}

void ChessBoarPanel::announceCursor() {
    if (!hasFocus()) return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    // The cursor's square as a child index: e4 is (7 - 3) * 8 + 4 = 36.
    focus.setChild(BoardAccessible::indexOf(cursorFile_, cursorRank_));
    QAccessible::updateAccessibility(&focus);
}

void ChessBoarPanel::announceSquareChanges() {
    for (int file = 0; file < 8; ++file)
        for (int rank = 0; rank < 8; ++rank) {
            const char letter = controller_.getGuiPiece(file, rank);
            // Only squares whose letter changed since they were last announced are told.
            if (spokenLetters_[file][rank] == letter) continue;
            spokenLetters_[file][rank] = letter;
            QAccessibleEvent changed(this, QAccessible::NameChanged);
            changed.setChild(BoardAccessible::indexOf(file, rank));
            QAccessible::updateAccessibility(&changed);
        }
}

void ChessBoarPanel::drawCursor(QPainter& painter) {
    // The cursor shows only after keyboard use, while the board has the keys, and only in a game.
    if (!cursorShown_ || !hasFocus() || viewMode_ != ViewMode::GAME) return;
    const QRectF square(geometry_.squareRect(cursorFile_, cursorRank_));
    const double band = std::max(2.0, squareSize() / 16.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // A dark edge twice as wide under a light frame of the same path, so a dark rim shows on both
    // sides of the light one.
    painter.setPen(QPen(kCursorEdge, band * 2));
    painter.drawRect(square.adjusted(band, band, -band, -band));
    painter.setPen(QPen(kCursorColour, band));
    painter.drawRect(square.adjusted(band, band, -band, -band));
    painter.restore();
}

void ChessBoarPanel::press(QMouseEvent* event) {
    // The mouse plays now: the keyboard's cursor hides until a key moves it again.
    cursorShown_ = false;
    if (!geometry_.ready()) return;
    // The pointer is converted once; all hit tests below use the same point.
    const QPoint point = event->position().toPoint();
    const int s = squareSize();
    const std::optional<QPoint> square = geometry_.squareAt(point);
    if (choosingPromotion_) {
        // The chooser picks on release; a press anywhere else closes it without a move.
        pressInChooser_ = event->button() == Qt::LeftButton && geometry_.chooserAt(point) >= 0;
        if (!pressInChooser_) cancelPromotion();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The right button removes a piece on the edit board and does nothing otherwise.
        if (viewMode_ == ViewMode::EDIT_BOARD && square) {
            controller_.removePiece(square->x(), square->y());
            update();
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // On the edit board a press off the board may take a piece from the palette; selectedFile_ -1
    // tells release that it came from there.
    if (viewMode_ == ViewMode::EDIT_BOARD && !square) {
        const int k = geometry_.paletteAt(point);
        if (k >= 0) {
            // The palette runs in image order, so slot k is image WHITE_PAWN + k.
            draggedPiece_ = WHITE_PAWN + k;
            selectedFile_ = selectedRank_ = -1;
            selecting_ = true;
            dragX_ = point.x() - s / 2;
            dragY_ = point.y() - s / 2;
            update();
        }
        return;
    }
    if (viewMode_ == ViewMode::REPLAY || viewMode_ == ViewMode::ANALYSE) {
        // The replay buttons lie in the strip, so they are tested before the squares.
        const int k = geometry_.buttonAt(point);
        if (k >= 0) {
            pressReplayButton(k);
            return;
        }
    }
    // A press off the board does nothing more.
    if (!square) return;
    if (controller_.isBrowsing()) {
        // One click on the board brings the game's own position back.
        controller_.stopBrowsing();
        return;
    }
    const int file = square->x(), rank = square->y();
    // Only read when clickedSquare answered true.
    int pickedFile = 0, pickedRank = 0;
    const bool picked = clickedSquare(pickedFile, pickedRank);
    clickMove_ = false;
    pressOnPicked_ = false;
    const QPoint view = geometry_.viewOf(file, rank);
    // The picked piece goes to this square on release; the press counts as holding the picked
    // piece, not the target.
    if (picked && isTarget(file, rank)) {
        // The second click of a move by clicks: the release here moves the picked piece.
        clickMove_ = true;
        const QPoint from = geometry_.viewOf(pickedFile, pickedRank);
        selectedFile_ = from.x();
        selectedRank_ = from.y();
    } else {
        // A press on the already picked piece is remembered, so the release puts it back.
        pressOnPicked_ = picked && file == pickedFile && rank == pickedRank;
        selectedFile_ = view.x();
        selectedRank_ = view.y();
        // Picking also happens on a drag, so the targets show while the piece is held.
        markTargets(file, rank);
    }
    selecting_ = true;
    // The piece at the selected view square: the piece pressed on, or the picked one in a move by
    // clicks.
    draggedPiece_ = pieceIndexAt(selectedFile_, selectedRank_);
    dragX_ = point.x() - s / 2;
    dragY_ = point.y() - s / 2;
    update();
}

void ChessBoarPanel::pressReplayButton(int button) {
    enum { BEGIN, PREV, STOP, PLAY, NEXT, END };
    // While an analysis runs on its own only STOP is accepted.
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
            // The frame period: 200 ms after jumps and STOP, 50 ms while moves are stepped.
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
            // The comment first; the move follows unless STOP came meanwhile.
            if (viewMode_ != ViewMode::ANALYSE || !controller_.commentNextMove([this] {
                    if (autoPlay_) controller_.replayNext();
                }))
                controller_.replayNext();
            break;
        case NEXT:
            autoPlay_ = false;
            setPeriod(50);
            controller_.replayNext();
            break;
        // Button 5, END.
        default:
            autoPlay_ = false;
            setPeriod(200);
            controller_.replayToEnd();
            update();
            break;
    }
}

void ChessBoarPanel::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking is off, so move events arrive only with a button held; the piece follows only
    // while one is held and the chooser is closed.
    if (!selecting_ || choosingPromotion_) return;
    dragX_ = static_cast<int>(event->position().x()) - squareSize() / 2;
    dragY_ = static_cast<int>(event->position().y()) - squareSize() / 2;
    update();
}

void ChessBoarPanel::afterUserMove() {
    // Two humans: the player to move sees the board from their side, unless it is kept still.
    if (controller_.isTwoHumans() && !keepBoardStill_ &&
        isRotated() != (controller_.getSideToMove() == 1))
        rotateBoard();
}

void ChessBoarPanel::playUserMove(int fromFile, int fromRank, int toFile, int toRank) {
    // A promotion is played only once a piece is chosen: the move waits in the controller and the
    // chooser opens.
    if (GameSession::isPromotion(controller_.getGuiPiece(fromFile, fromRank), toRank)) {
        controller_.setPendingPromotion(fromFile, fromRank, toFile, toRank);
        choosingPromotion_ = true;
        return;
    }
    // The board turns only after a move that was played.
    if (controller_.playMove(GameController::moveText(fromFile, fromRank, toFile, toRank)))
        afterUserMove();
}

void ChessBoarPanel::release(QMouseEvent* event) {
    // Only the left button ends a pick, drag or choice.
    if (event->button() != Qt::LeftButton || !geometry_.ready()) return;
    const QPoint point = event->position().toPoint();
    if (choosingPromotion_) {
        const int k = geometry_.chooserAt(point);
        // The chooser picks where a press that began in it is released; a release elsewhere leaves
        // it open.
        if (k >= 0 && (pressInChooser_ || !selecting_)) {
            const char letters[4] = {'q', 'r', 'n', 'b'};
            choosePromotion(letters[k]);
        }
        pressInChooser_ = false;
    } else if (selecting_) {
        const std::optional<QPoint> target = geometry_.squareAt(point);
        int fromFile = -1, fromRank = -1;
        // selectedFile_ -1 marks a piece taken from the palette.
        if (selectedFile_ >= 0) {
            const QPoint from = geometry_.boardOf(selectedFile_, selectedRank_);
            fromFile = from.x();
            fromRank = from.y();
        }
        if (viewMode_ == ViewMode::EDIT_BOARD) {
            if (target) {
                // On the edit board: a piece moves to another square, a palette piece is put down,
                // and a board piece dropped off the board is removed.
                if (fromFile >= 0)
                    controller_.movePieceInEdit(fromFile, fromRank, target->x(), target->y());
                else if (draggedPiece_ >= 0)
                    controller_.putPiece(target->x(), target->y(),
                                         kPieceLetterOfImage[draggedPiece_]);
            } else if (fromFile >= 0) {
                controller_.removePiece(fromFile, fromRank);
            }
        } else if (target && fromFile >= 0 && !clickMove_ && fromFile == target->x() &&
                   fromRank == target->y()) {
            // A click on a piece picks it and marks where it can go; a click on the picked piece,
            // or on one that cannot move, picks nothing.
            clickPicked_ = !targets_.empty() && !pressOnPicked_;
            if (!clickPicked_) dropClickSelection();
        } else if (target && fromFile >= 0) {
            // Released on another square: a drag, or the second click of a move by clicks.
            dropClickSelection();
            // Only a side the human plays may move; with a king missing a game says why nothing
            // happened.
            if (controller_.session().humanMayMove())
                playUserMove(fromFile, fromRank, target->x(), target->y());
            else if (!controller_.record().kings && viewMode_ == ViewMode::GAME)
                Main::showMessage("A king is missing: this position cannot be played.", true);
        }
    }
    // A release that leaves nothing picked clears the marks; the drag state ends on every release.
    if (!clickPicked_) dropClickSelection();
    selecting_ = false;
    clickMove_ = false;
    pressOnPicked_ = false;
    // Painted at once rather than queued, so the dropped piece does not linger at the pointer.
    repaint();
}

}  // namespace talvora
