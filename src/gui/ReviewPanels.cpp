/*
 * Three widgets of a game review. EvaluationGraph turns a list of evaluations into pawn values
 * clamped to ±CLAMP_PAWNS, draws them as White's area under a line, and maps a click back to a
 * position index, which it emits. ReviewProgressRow shows positions done out of a total and
 * re-emits its button's click as cancelRequested. AnalysisPanel shows up to LINES engine lines
 * under a heading. All three start hidden; only the graph shows itself, when it is given values.
 */
#include "gui/ReviewPanels.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chess/model/Pieces.h"

namespace talvora {

namespace {

// Black's area (the whole background), White's area, the dashed middle line and the mark of the
// shown position; they equal the graph colours Theme::panel gives in the dark scheme, but the
// graph does not read them from there.
const QColor kBlackSide(58, 58, 58);
const QColor kWhiteSide(236, 236, 230);
const QColor kMiddleLine(128, 128, 128);
const QColor kShownMark(220, 120, 30);

}  // namespace

// ---------------------------------------------------------------------------------------------
// The evaluation graph

EvaluationGraph::EvaluationGraph(QWidget* parent) : QWidget(parent) {
    setObjectName("evaluationGraph");
    setAccessibleName("Evaluation graph");
    setToolTip("White's advantage over the game; click to show a position");
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(60);
    hide();
}

// A mate goes to the clamp on the winner's side; otherwise centipawns become pawns and are
// clamped. Examples: 730 gives 7.3, clamped to 5.0; -120 gives -1.2; a mate for Black gives -5.0.
double EvaluationGraph::clampedPawns(const Evaluation& value) {
    if (value.mate) return value.winner == WHITE ? CLAMP_PAWNS : -CLAMP_PAWNS;
    return std::clamp(value.centipawns / 100.0, -CLAMP_PAWNS, CLAMP_PAWNS);
}

// values_ and texts_ are rebuilt together, so index i of each belongs to the same position.
// current is clamped into the points: 50 with 41 points becomes 40; with no points max(0, -1)
// gives 0, and no description is set.
void EvaluationGraph::setEvaluations(const std::vector<Evaluation>& values, int current) {
    values_.clear();
    texts_.clear();
    for (const Evaluation& value : values) {
        values_.push_back(clampedPawns(value));
        texts_.push_back(QString::fromStdString(value.text()));
    }
    current_ = std::clamp(current, 0, std::max(0, pointCount() - 1));
    setVisible(!values_.empty());
    // A screen reader hears the evaluation of the position shown.
    if (!values_.empty())
        setAccessibleDescription(QString("White's advantage after %1 of %2 moves: %3")
                                     .arg(current_)
                                     .arg(pointCount() - 1)
                                     .arg(texts_[static_cast<std::size_t>(current_)]));
    update();
}

// x spreads the points evenly from 0 to width - 1 (a single point sits in the middle); y puts
// +CLAMP_PAWNS at the top, 0 in the middle and -CLAMP_PAWNS at the bottom. Example: width 201,
// height 61, 5 points, index 2 at 2.5 pawns gives x = 100, y = 30 × 0.5 = 15.
QPoint EvaluationGraph::pointPosition(int index) const {
    const int n = pointCount();
    const double x = n <= 1 ? width() / 2.0 : index * (width() - 1.0) / (n - 1);
    const double y =
        (height() - 1.0) / 2.0 * (1.0 - values_.at(static_cast<std::size_t>(index)) / CLAMP_PAWNS);
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

void EvaluationGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBlackSide);
    if (values_.empty()) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    // White's share of the height below the line of the evaluations.
    QPainterPath white;
    // The path starts at the bottom left, follows the points, runs flat to the right edge at the
    // last point's height and closes along the bottom, so everything below the line turns White's
    // colour.
    white.moveTo(0, height());
    for (int i = 0; i < pointCount(); ++i) white.lineTo(pointPosition(i));
    white.lineTo(width(), pointPosition(pointCount() - 1).y());
    white.lineTo(width(), height());
    white.closeSubpath();
    painter.fillPath(white, kWhiteSide);
    painter.setPen(QPen(kMiddleLine, 1, Qt::DashLine));
    painter.drawLine(0, height() / 2, width(), height() / 2);
    const QPoint shown = pointPosition(current_);
    painter.setPen(QPen(kShownMark, 2));
    painter.drawLine(shown.x(), 0, shown.x(), height());
    painter.setBrush(kShownMark);
    painter.drawEllipse(shown, 3, 3);
}

// The inverse of pointPosition's x, rounded to the nearest point and clamped. Example: width 201
// and 5 points, a click at x = 60 gives 60 × 4 / 200 = 1.2, so index 1. The max(1, …) keeps a
// one-pixel-wide graph from dividing by zero.
void EvaluationGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || values_.empty()) return;
    const int n = pointCount();
    const double x = event->position().x();
    const int index =
        n <= 1 ? 0
               : std::clamp(static_cast<int>(std::lround(x * (n - 1) / std::max(1, width() - 1))),
                            0, n - 1);
    emit positionChosen(index);
}

// ---------------------------------------------------------------------------------------------
// The review's progress

ReviewProgressRow::ReviewProgressRow(QWidget* parent) : QWidget(parent) {
    setObjectName("reviewProgress");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bar_ = new QProgressBar(this);
    bar_->setAccessibleName("Review progress");
    bar_->setFormat("%v of %m positions");
    bar_->setTextVisible(true);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setAccessibleName("Cancel review");
    cancel_->setToolTip("Stop the review (Escape)");
    layout->addWidget(bar_, 1);
    layout->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &ReviewProgressRow::cancelRequested);
    // Nothing in this class shows the row; it stays hidden until its owner shows it.
    hide();
}

// The range's top is at least 1, so a total of 0 does not give an empty range: the bar runs 0 to 1
// and a done of 3 shows as 1. The description keeps the raw numbers.
void ReviewProgressRow::setProgress(int done, int total) {
    bar_->setRange(0, std::max(1, total));
    bar_->setValue(std::clamp(done, 0, std::max(1, total)));
    bar_->setAccessibleDescription(QString("%1 of %2 positions reviewed").arg(done).arg(total));
}

// ---------------------------------------------------------------------------------------------
// The analysis lines

AnalysisPanel::AnalysisPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("analysis");
    setAccessibleName("Analysis");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    heading_ = new QLabel("Analysis", this);
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    layout->addWidget(heading_);
    for (int i = 0; i < LINES; ++i) {
        QLabel* line = new QLabel(this);
        line->setObjectName(QString("analysisLine%1").arg(i + 1));
        line->setAccessibleName(QString("Analysis line %1").arg(i + 1));
        line->setWordWrap(true);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(line);
        lines_[static_cast<std::size_t>(i)] = line;
    }
    // Starts in the empty state: "Thinking…" in the first label, the others empty and hidden.
    setLines({});
    hide();
}

// Label i takes lines[i]; when there is no first line it reads "Thinking…", other missing lines
// are emptied and hidden, and lines beyond LINES are dropped. Example: two lines show labels 1 and
// 2 and hide label 3.
void AnalysisPanel::setLines(const QStringList& lines) {
    for (int i = 0; i < LINES; ++i) {
        QLabel* label = lines_[static_cast<std::size_t>(i)];
        const QString text =
            i < lines.size() ? lines[i] : (i == 0 ? QString("Thinking…") : QString());
        label->setText(text);
        // What a screen reader reads: the line itself, or that none is known yet.
        label->setAccessibleDescription(text);
        label->setVisible(!text.isEmpty());
    }
}

// std::array::at throws std::out_of_range outside 0 to LINES - 1; the text may be the "Thinking…"
// placeholder.
QString AnalysisPanel::lineText(int line) const {
    return lines_.at(static_cast<std::size_t>(line))->text();
}

}  // namespace talvora
