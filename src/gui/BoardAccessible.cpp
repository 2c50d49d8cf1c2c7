/*
 * Presents the board view to a screen reader as a list of square children plus the typed-move
 * line. A factory installed once hands Qt a BoardAccessible for each ChessBoarPanel, and that
 * object creates the interface of a square only when it is first asked for, registers it with Qt
 * and keeps it in squares_ until its own destructor deletes it. A square stores nothing but its
 * index and a guarded pointer to the board, so its name, note, rectangle and state are read from
 * the board on every query. Child indexes 0..63 are squares through indexOf, fileOf and rankOf;
 * index SQUARES is the typing line.
 */
#include "gui/BoardAccessible.h"

#include <QAccessible>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

#include "gui/ChessBoarPanel.h"

namespace talvora {

namespace {

// One square of the board: it has no widget of its own, so everything is asked of the board.
class SquareAccessible final : public QAccessibleInterface {
  public:
    // The index is the child index BoardAccessible gave it (0 for a8 .. 63 for h1); file and rank
    // are worked out from it on each query.
    SquareAccessible(ChessBoarPanel* board, int index) : board_(board), index_(index) {}

    // The QPointer turns null when the board is deleted, so a square still held by Qt answers
    // empty from then on instead of touching a dead widget.
    bool isValid() const override { return !board_.isNull(); }
    // No QObject stands behind a square, which is also how indexOfChild tells the squares from the
    // typing line.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return board_ ? board_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        // The parent is whatever interface Qt holds for the board, which the factory below makes a
        // BoardAccessible.
        return board_ ? QAccessible::queryAccessibleInterface(board_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // Name comes from squareName ("e4, white pawn"), Description from squareNote ("picked up",
    // "possible move" or nothing).
    QString text(QAccessible::Text t) const override {
        if (!board_) return {};
        const int file = BoardAccessible::fileOf(index_), rank = BoardAccessible::rankOf(index_);
        if (t == QAccessible::Name) return board_->squareName(file, rank);
        if (t == QAccessible::Description) return board_->squareNote(file, rank);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        // Empty until the board has been laid out; squareRect already accounts for a turned board
        // and is in widget coordinates, so it is mapped to the screen.
        if (!board_ || !board_->geometryReady()) return {};
        const QRect square = board_->geometry().squareRect(BoardAccessible::fileOf(index_),
                                                           BoardAccessible::rankOf(index_));
        return QRect(board_->mapToGlobal(square.topLeft()), square.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        // A square whose board is gone reports itself invalid and nothing else.
        if (!board_) {
            state.invalid = true;
            return state;
        }
        const int file = BoardAccessible::fileOf(index_), rank = BoardAccessible::rankOf(index_);
        state.focusable = true;
        state.selectable = true;
        // Focused only while the board has the keys and the keyboard cursor stands on this square.
        state.focused =
            board_->hasFocus() && board_->cursorFile() == file && board_->cursorRank() == rank;
        int pickedFile = -1, pickedRank = -1;
        // clickedSquare answers false once the position has changed, so a square picked in an
        // earlier position is not reported as selected.
        state.selected = board_->clickedSquare(pickedFile, pickedRank) && pickedFile == file &&
                         pickedRank == rank;
        state.invisible = !board_->isVisible();
        return state;
    }

  private:
    QPointer<ChessBoarPanel> board_;
    int index_;
};

// Qt asks every installed factory for objects it needs an interface for; only board views get one
// here, everything else is left to Qt by returning null.
QAccessibleInterface* boardFactory(const QString&, QObject* object) {
    if (auto* board = qobject_cast<ChessBoarPanel*>(object)) return new BoardAccessible(board);
    return nullptr;
}

}  // namespace

BoardAccessible::BoardAccessible(ChessBoarPanel* board)
    : QAccessibleWidget(board, QAccessible::List) {}

// Squares never asked for are still null in squares_ and are skipped.
BoardAccessible::~BoardAccessible() {
    // The squares were handed to Qt's registry; they go with the board.
    for (QAccessibleInterface* square : squares_)
        if (square != nullptr)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(square));
}

void BoardAccessible::install() {
    // The static's initializer runs once per process, so every board view can call install and the
    // factory goes in only once.
    static const bool installed = [] {
        QAccessible::installFactory(boardFactory);
        return true;
    }();
    (void)installed;
}

ChessBoarPanel* BoardAccessible::board() const {
    return static_cast<ChessBoarPanel*>(widget());
}

int BoardAccessible::childCount() const {
    // The typing line counts as a child even while hidden.
    return SQUARES + 1;
}

QAccessibleInterface* BoardAccessible::child(int index) const {
    // Each square is created once and the same pointer is handed out afterwards, which
    // indexOfChild relies on when it compares pointers.
    if (index == SQUARES) return QAccessible::queryAccessibleInterface(board()->typingLine());
    if (index < 0 || index >= SQUARES) return nullptr;
    if (squares_[index] == nullptr) {
        squares_[index] = new SquareAccessible(board(), index);
        QAccessible::registerAccessibleInterface(squares_[index]);
    }
    return squares_[index];
}

int BoardAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr) return -1;
    // The typing line is recognised by its widget, the squares by their cached pointers; an
    // interface not made by this board gives -1.
    if (child->object() == board()->typingLine()) return SQUARES;
    for (int i = 0; i < SQUARES; ++i)
        if (squares_[i] == child) return i;
    return -1;
}

QAccessibleInterface* BoardAccessible::childAt(int x, int y) const {
    // x and y are screen coordinates; the typing line lies over the strip above the board, so it
    // is tested before the squares.
    const QPoint local = board()->mapFromGlobal(QPoint(x, y));
    if (board()->typingLine()->isVisible() && board()->typingLine()->geometry().contains(local))
        return child(SQUARES);
    if (!board()->geometryReady()) return nullptr;
    const std::optional<QPoint> square = board()->geometry().squareAt(local);
    // squareAt answers in board coordinates with rotation applied; unturned, a point in the top
    // left square gives file 0, rank 7 and so child 0 (a8).
    return square ? child(indexOf(square->x(), square->y())) : nullptr;
}

QAccessibleInterface* BoardAccessible::focusChild() const {
    // The line holding the keys wins; otherwise the cursor's square is the focus, and none while
    // the board lacks the keys.
    if (board()->typingLine()->hasFocus()) return child(SQUARES);
    if (!board()->hasFocus()) return nullptr;
    return child(indexOf(board()->cursorFile(), board()->cursorRank()));
}

// Texts of the board as a whole; other kinds fall back to the widget's own.
QString BoardAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) return "Chess board";
    if (t == QAccessible::Description)
        return "Arrow keys move between the squares; Space or Enter picks up a piece and puts "
               "it down; type a move such as e4 or Nf3 and press Enter.";
    return QAccessibleWidget::text(t);
}

}  // namespace talvora
