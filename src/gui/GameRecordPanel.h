#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "gui/GuiTypes.h"

class QLabel;

namespace talvora {

class GameController;
struct GameRecord;

// The game's moves in standard algebraic notation, one row per move number with White's and
// Black's move, the current move marked. During a review the moves still to come are listed too,
// dimmed. The list keeps the current move in sight.
class MoveListView final : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit MoveListView(QWidget* parent = nullptr);

    // played: moves of `san` made on the board (the last of them is the current move);
    // plyOffset: half moves before the first (the first move's number is plyOffset / 2 + 1);
    // blackFirst: Black made the first move.
    void setMoves(const std::vector<std::string>& san, int played, int plyOffset, bool blackFirst);
    void setColours(const QColor& background, const QColor& text);

    // What a row shows: its move number and the two half moves ("" where there is none, "…" for
    // White's move before a game that starts with Black to move).
    int rowCount() const;
    QString rowText(int row, int column) const;
    // Row and column (1 White, 2 Black) of the current move; row -1 when no move was made.
    int currentRow() const;
    int currentColumn() const;
    int rowHeight() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Index in `san_` of row r, column c (1 or 2); -1 when that cell holds no move.
    int moveIndex(int row, int column) const;
    void updateScrollRange();
    void scrollToCurrent();

    std::vector<std::string> san_;
    int played_ = 0;
    int plyOffset_ = 0;
    bool blackFirst_ = false;
    QColor background_, text_;
};

// The column beside the board: a status line (whose move, check, mate, the draw, thinking) with
// the players below it, and the move list.
class GameRecordPanel final : public QWidget {
    Q_OBJECT

  public:
    explicit GameRecordPanel(QWidget* parent = nullptr);

    // Shows the controller's state (GUI thread, between its jobs or while one runs).
    void refresh(const GameController& controller);
    // Colours that go with the board style's surround.
    void setBoardStyle(int style);

    // The status line's two texts: the state of the game, and who plays.
    static QString statusText(const GameRecord& record, ControllerMode mode, bool computerThinking,
                              bool analysing);
    static QString playersText(ControllerMode mode, bool twoHumans, int computerColour, bool match);

    QString status() const;
    QString players() const;
    MoveListView* moveList() const { return moves_; }

  private:
    QLabel* status_;
    QLabel* players_;
    MoveListView* moves_;
};

}  // namespace talvora
