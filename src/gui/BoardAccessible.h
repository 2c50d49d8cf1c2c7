#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <QString>
#include <array>

namespace talvora {

class ChessBoarPanel;

// What a screen reader finds on the board view: a list of its 64 squares in reading order (a8,
// b8 .. h8, a7 .. h1), each named by its square and what stands on it ("e4, white pawn",
// "e4, empty"), followed by the line that shows a typed move. The square under the keyboard
// cursor is the focused one while the board has the keys.
class BoardAccessible final : public QAccessibleWidget {
  public:
    static constexpr int SQUARES = 64;

    explicit BoardAccessible(ChessBoarPanel* board);
    ~BoardAccessible() override;
    BoardAccessible(const BoardAccessible&) = delete;
    BoardAccessible& operator=(const BoardAccessible&) = delete;

    // Makes Qt's accessibility ask this class for every board view (once per process).
    static void install();

    // Index of a square among the children, and back (board coordinates).
    static int indexOf(int file, int rank) { return (7 - rank) * 8 + file; }
    static int fileOf(int index) { return index % 8; }
    static int rankOf(int index) { return 7 - index / 8; }

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;

    ChessBoarPanel* board() const;

  private:
    mutable std::array<QAccessibleInterface*, SQUARES> squares_{};
};

}  // namespace talvora
