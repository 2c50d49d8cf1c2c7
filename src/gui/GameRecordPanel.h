#pragma once

#include <QAbstractScrollArea>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "gui/GuiTypes.h"

namespace talvora {

class AnalysisPanel;
class EvaluationGraph;
class GameController;
class ReviewProgressRow;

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
    // The number of moves of the list up to and including the move at a point of the list's
    // area; -1 where no move is.
    int movesUpTo(QPoint point) const;
    // The list as a screen reader says it: "1. e4 e5 2. Nf3".
    QString spokenText() const;

  signals:
    // A move of the list was clicked: the position after the first `moves` moves is wanted.
    void moveChosen(int moves);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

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

// A player's clock: the side's name and its time; the clock of the side to move is lit.
class ClockLabel final : public QWidget {
    Q_OBJECT

  public:
    explicit ClockLabel(QWidget* parent = nullptr);
    void show(int side, const QString& time, bool active);
    QString sideText() const;
    QString timeText() const;
    bool active() const { return active_; }
    void setColours(const QColor& background, const QColor& text);

  private:
    void applyColours();
    QLabel* side_;
    QLabel* time_;
    bool active_ = false;
    QColor background_, text_;
};

// The line under the status that tells what just happened. A screen reader sees it as a
// notification named by its text, and hears each new text as the notification showing again.
class NoticeLine final : public QLabel {
    Q_OBJECT

  public:
    explicit NoticeLine(QWidget* parent = nullptr);
    // Shows the text and tells a screen reader (an empty text only clears the line).
    void tell(const QString& text);
};

// The column beside the board: the clock of the player at the top of the board, a status line
// (whose move, check, mate, the draw, thinking) with the players below it, the move list, and
// the clock of the player at the bottom of the board.
class GameRecordPanel final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int PREFERRED_WIDTH = 250;
    static constexpr int NARROWEST = 150;

    explicit GameRecordPanel(QWidget* parent = nullptr);

    // Shows the controller's state.
    void refresh(const GameController& controller);
    // Only the clocks, which change every second.
    void refreshClocks(const GameController& controller);
    // Colours that go with the board style's surround.
    void setBoardStyle(int style);
    // Which side's pieces stand at the bottom of the board: its clock goes below the list.
    void setBoardTurned(bool turned);
    ClockLabel* topClock() const { return topClock_; }
    ClockLabel* bottomClock() const { return bottomClock_; }

    // The status line's two texts: the state of the game, and who plays.
    static QString statusText(const GameRecord& record, ControllerMode mode, bool computerThinking,
                              bool analysing);
    static QString playersText(ControllerMode mode, bool twoHumans, int computerColour, bool match);

    QString status() const;
    QString players() const;
    // The line under the status: the last move in words, or why a typed move was not made.
    void showMessage(const QString& text);
    QString message() const;
    // A move of the game in words: "White: e takes d5, check".
    static QString moveInWords(const SessionMove& move, bool takenBack = false);
    MoveListView* moveList() const { return moves_; }
    // Below the list: the review's graph, progress and summary, and the analysis lines.
    EvaluationGraph* evaluationGraph() const { return graph_; }
    ReviewProgressRow* reviewProgress() const { return reviewProgress_; }
    QLabel* reviewSummary() const { return reviewSummary_; }
    AnalysisPanel* analysisPanel() const { return analysis_; }
    // The summary of the review that just finished (shown while the review fits the game).
    void setReviewSummary(const QString& text);
    QSize sizeHint() const override;

  private:
    QLabel* status_;
    QLabel* players_;
    NoticeLine* message_;
    MoveListView* moves_;
    EvaluationGraph* graph_;
    ReviewProgressRow* reviewProgress_;
    QLabel* reviewSummary_;
    AnalysisPanel* analysis_;
    ClockLabel* topClock_;
    ClockLabel* bottomClock_;
    bool turned_ = false;
    int preferredWidth_ = PREFERRED_WIDTH;
};

}  // namespace talvora
