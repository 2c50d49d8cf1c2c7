#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <vector>

#include "game/Evaluation.h"

class QProgressBar;
class QPushButton;

namespace talvora {

// White's advantage over a reviewed game: one point for the first position and one after each
// move, above the middle line where White stands better, clamped to a few pawns (a mate stands
// at the clamp). The position shown is marked; a click chooses the nearest position.
class EvaluationGraph final : public QWidget {
    Q_OBJECT

  public:
    // Pawns beyond which the graph shows no difference.
    static constexpr double CLAMP_PAWNS = 5.0;

    explicit EvaluationGraph(QWidget* parent = nullptr);

    // The positions' evaluations (none: the graph is hidden) and the one shown.
    void setEvaluations(const std::vector<Evaluation>& values, int current);
    int pointCount() const { return static_cast<int>(values_.size()); }
    // A point's height in pawns, between -CLAMP_PAWNS and CLAMP_PAWNS.
    double pointValue(int index) const { return values_.at(static_cast<std::size_t>(index)); }
    // Where a point is drawn in the graph's area.
    QPoint pointPosition(int index) const;
    static double clampedPawns(const Evaluation& value);

    QSize sizeHint() const override { return {200, 70}; }
    QSize minimumSizeHint() const override { return {60, 40}; }

  signals:
    // The position after the first `moves` moves of the game was chosen.
    void positionChosen(int moves);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    std::vector<double> values_;
    std::vector<QString> texts_;
    int current_ = 0;
};

// A review under way: how many positions are done, and the button that stops it.
class ReviewProgressRow final : public QWidget {
    Q_OBJECT

  public:
    explicit ReviewProgressRow(QWidget* parent = nullptr);
    void setProgress(int done, int total);
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

  signals:
    void cancelRequested();

  private:
    QProgressBar* bar_;
    QPushButton* cancel_;
};

// The engine's best lines for the position shown, one label each, with a heading.
class AnalysisPanel final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int LINES = 3;

    explicit AnalysisPanel(QWidget* parent = nullptr);
    void setLines(const QStringList& lines);
    QString lineText(int line) const;
    QLabel* lineLabel(int line) const { return lines_.at(static_cast<std::size_t>(line)); }

  private:
    QLabel* heading_;
    std::array<QLabel*, LINES> lines_{};
};

}  // namespace talvora
