/*
 * The window's side column: two clocks, a status line, a notice line, a players line, the move
 * list, and the review and analysis widgets below it. refresh reads the controller's record, mode,
 * engine task and review. It turns them into the status and players texts, the move list with
 * review marks, and the graph's evaluations, then sets both clocks through refreshClocks.
 * MoveListView paints its numbered two-column rows itself and turns a click into a count of half
 * moves through moveChosen. NoticeLine shows each message anew so that screen readers announce it,
 * helped by an accessibility factory installed once. setBoardStyle gives the column and its
 * children colours that follow the board style.
 */
#include "gui/GameRecordPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "chess/model/San.h"
#include "gui/GameController.h"
#include "gui/ReviewPanels.h"

namespace talvora {

namespace {

// The column sits on a shade of the board's surround, a little lighter so that it reads as its
// own area.
QColor columnColour(int boardStyle) {
    // The two wooden styles have surrounds of their own; any other style value falls to the last
    // colour.
    const QColor surround = boardStyle == BOARD_WOODEN2   ? QColor(38, 31, 28)
                            : boardStyle == BOARD_WOODEN1 ? QColor(43, 35, 28)
                                                          : QColor(42, 47, 45);
    // lighter(125) raises the colour's brightness by a quarter, so the column stands apart from
    // the board's surround.
    return surround.lighter(125);
}
// Main text; the dim colour is used for row numbers, the players line and moves still to come.
const QColor kText(236, 230, 216);
const QColor kDimText(150, 144, 132);
// The rounded highlight behind the current move, with dark text on it.
const QColor kCurrent(196, 158, 92);
const QColor kCurrentText(28, 24, 20);
// The face and digits of the lit clock, used instead of the column colours.
const QColor kClockActive(236, 230, 216);
const QColor kClockActiveText(28, 24, 20);

// Side 0 is White; any other value is Black.
QString sideName(int side) {
    return side == 0 ? "White" : "Black";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The move list

MoveListView::MoveListView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The two move columns split the viewport's width, so only vertical scrolling is needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The keys reach the list (the arrows step through the game from it); a screen reader reads it
    // by its name and the moves as its description.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName("Moves");
    // A slim bar in the column's colours rather than the desktop's light one.
    verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(236, 230, 216, 70); border-radius: 4px;"
        " min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    // Stone colours until the panel's setBoardStyle passes the real style.
    setColours(columnColour(BOARD_STONE), kText);
}

void MoveListView::setColours(const QColor& background, const QColor& text) {
    background_ = background;
    text_ = text;
    viewport()->update();
}

void MoveListView::setMoves(const std::vector<std::string>& san, int played, int plyOffset,
                            bool blackFirst) {
    // Nothing changed: returning here avoids rescrolling the list and resetting its spoken
    // description on every refresh.
    const bool same =
        san == san_ && played == played_ && plyOffset == plyOffset_ && blackFirst == blackFirst_;
    if (same) return;
    san_ = san;
    // played is kept within the list, e.g. 7 with 5 moves becomes 5; the scroll range is set
    // before scrollToCurrent, which relies on it.
    played_ = std::clamp(played, 0, static_cast<int>(san.size()));
    plyOffset_ = std::max(0, plyOffset);
    blackFirst_ = blackFirst;
    updateScrollRange();
    scrollToCurrent();
    viewport()->update();
    setAccessibleDescription(spokenText());
}

// Reads as "1. e4 e5 2. Nf3"; in a Black-first game the first row holds only Black's move.
QString MoveListView::spokenText() const {
    if (san_.empty()) return "No moves yet";
    QStringList rows;
    for (int row = 0; row < rowCount(); ++row) {
        QString text = rowText(row, 0);
        for (int column = 1; column <= 2; ++column)
            if (const int k = moveIndex(row, column); k >= 0)
                text += " " + QString::fromStdString(san_[static_cast<std::size_t>(k)]);
        rows << text;
    }
    QString text = rows.join(" ");
    // Only while browsing or replaying short of the end, e.g. ". 3 of 5 moves shown".
    if (played_ < static_cast<int>(san_.size()))
        text += QString(". %1 of %2 moves shown").arg(played_).arg(san_.size());
    return text;
}

int MoveListView::moveIndex(int row, int column) const {
    // Half move k of the list stands in row (k + first) / 2, column (k + first) % 2 + 1, where
    // first is 1 when Black made the first move.
    const int first = blackFirst_ ? 1 : 0;
    // Example with Black first: row 0 column 1 gives k = -1, the empty White cell (-1); row 0
    // column 2 gives k = 0.
    const int k = row * 2 + (column - 1) - first;
    if (k < 0 || k >= static_cast<int>(san_.size())) return -1;
    return k;
}

int MoveListView::rowCount() const {
    // The empty White cell counts as a half move: 5 moves give 3 rows whether White or Black made
    // the first move.
    const int halves = static_cast<int>(san_.size()) + (blackFirst_ ? 1 : 0);
    return (halves + 1) / 2;
}

QString MoveListView::rowText(int row, int column) const {
    // Row numbers continue from the game's start ply: plyOffset 20 numbers the first row 11.
    if (column == 0) return QString::number(plyOffset_ / 2 + 1 + row) + ".";
    const int k = moveIndex(row, column);
    // The empty White cell of a Black-first game shows an ellipsis; other empty cells show
    // nothing.
    if (k < 0) return row == 0 && column == 1 && blackFirst_ ? "…" : "";
    return QString::fromStdString(san_[static_cast<std::size_t>(k)]);
}

int MoveListView::currentRow() const {
    if (played_ == 0) return -1;
    // Example, White first, played 3: row (2)/2 = 1 and, in currentColumn, column 2 % 2 + 1 = 1,
    // White's second move.
    return (played_ - 1 + (blackFirst_ ? 1 : 0)) / 2;
}

int MoveListView::currentColumn() const {
    if (played_ == 0) return 0;
    return (played_ - 1 + (blackFirst_ ? 1 : 0)) % 2 + 1;
}

// Rows are one and a half lines tall; scrolling, clicks and painting all use this height.
int MoveListView::rowHeight() const {
    return fontMetrics().height() * 3 / 2;
}

void MoveListView::updateScrollRange() {
    const int content = rowCount() * rowHeight();
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight());
    // The range is the content beyond one viewport and never negative, so a short list does not
    // scroll.
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void MoveListView::scrollToCurrent() {
    // The current move in sight; at the start of a game, the top.
    const int row = std::max(0, currentRow());
    const int top = row * rowHeight(), bottom = top + rowHeight();
    QScrollBar* bar = verticalScrollBar();
    // Scrolls as little as needed: up to the row's top when it is above the view, down to its
    // bottom when below, otherwise not at all.
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

// Uses the same geometry as paintEvent. It returns the number of half moves up to and including
// the clicked one, or -1 for the number column, past the last row, an empty cell or a viewport too
// narrow for columns.
int MoveListView::movesUpTo(QPoint point) const {
    const int h = rowHeight();
    const int row = (point.y() + verticalScrollBar()->value()) / h;
    const int numberWidth = fontMetrics().horizontalAdvance("888.") + h / 2;
    const int moveWidth = (viewport()->width() - numberWidth) / 2;
    if (row < 0 || row >= rowCount() || point.x() < numberWidth || moveWidth <= 0) return -1;
    // Example: moveWidth 100 and a click 150 past the number column gives column 2; clicks further
    // right are held to column 2.
    const int column = std::min(2, (point.x() - numberWidth) / moveWidth + 1);
    const int k = moveIndex(row, column);
    return k < 0 ? -1 : k + 1;
}

void MoveListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int moves = movesUpTo(event->position().toPoint());
    // Clicking the first move sends 1, so the receiver gets a half-move count, not an index.
    if (moves >= 0) emit moveChosen(moves);
}

void MoveListView::resizeEvent(QResizeEvent* event) {
    // The scroll range and the current row's visibility both depend on the viewport height.
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    scrollToCurrent();
}

void MoveListView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRect area = viewport()->rect();
    painter.fillRect(area, background_);
    const int h = rowHeight();
    const QFontMetrics metrics = fontMetrics();
    const int numberWidth = metrics.horizontalAdvance("888.") + h / 2;
    const int moveWidth = (area.width() - numberWidth) / 2;
    const int offset = verticalScrollBar()->value();
    // Only visible rows are painted: from the first row under the scroll offset until a row's top
    // passes the bottom.
    const int firstRow = offset / h;
    const int rows = rowCount();
    for (int row = firstRow; row < rows && row * h - offset < area.height(); ++row) {
        const int y = row * h - offset;
        // Odd rows are drawn slightly lighter so the rows are easy to follow.
        if (row % 2 == 1) painter.fillRect(QRect(0, y, area.width(), h), background_.lighter(112));
        painter.setPen(kDimText);
        painter.drawText(QRect(0, y, numberWidth - h / 4, h), Qt::AlignRight | Qt::AlignVCenter,
                         rowText(row, 0));
        for (int column = 1; column <= 2; ++column) {
            const QRect cell(numberWidth + (column - 1) * moveWidth, y, moveWidth, h);
            const int k = moveIndex(row, column);
            // The current move is the one at index played_ - 1, the last played or browsed to.
            const bool current = k >= 0 && k == played_ - 1;
            if (current) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(kCurrent);
                painter.drawRoundedRect(QRectF(cell).adjusted(2, 2, -4, -2), 4, 4);
            }
            // Moves of a reviewed game that are still to come are dimmed.
            painter.setPen(current ? kCurrentText : k >= played_ ? kDimText : text_);
            painter.drawText(cell.adjusted(h / 3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             rowText(row, column));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A clock

ClockLabel::ClockLabel(QWidget* parent) : QWidget(parent) {
    // Needed so the palette's Window colour set in applyColours paints the clock's face.
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    side_ = new QLabel(this);
    time_ = new QLabel(this);
    QFont big = time_->font();
    big.setBold(true);
    // The time is bold and 1.6 times the label font's size.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    time_->setFont(big);
    side_->setObjectName("side");
    time_->setObjectName("time");
    row->addWidget(side_);
    row->addStretch(1);
    row->addWidget(time_);
    setColours(columnColour(BOARD_STONE), kText);
}

void ClockLabel::show(int side, const QString& time, bool active) {
    side_->setText(sideName(side));
    time_->setText(time);
    // One name for the pair, as a screen reader says it.
    const QString spoken = sideName(side) + " clock " + time + (active ? ", running" : "");
    // Set only when the text differs, since refreshes call show again with unchanged values.
    if (accessibleName() != spoken) setAccessibleName(spoken);
    // The colours are redone only when the clock turns on or off.
    if (active != active_) {
        active_ = active;
        applyColours();
    }
}

QString ClockLabel::sideText() const {
    return side_->text();
}

QString ClockLabel::timeText() const {
    return time_->text();
}

void ClockLabel::setColours(const QColor& background, const QColor& text) {
    background_ = background;
    text_ = text;
    applyColours();
}

void ClockLabel::applyColours() {
    // The clock of the side to move is lit: light face, dark digits.
    QPalette p = palette();
    // An idle clock sits on the column colour 15% darker.
    p.setColor(QPalette::Window, active_ ? kClockActive : background_.darker(115));
    p.setColor(QPalette::WindowText, active_ ? kClockActiveText : text_);
    // The two labels get the same palette as the widget.
    setPalette(p);
    side_->setPalette(p);
    time_->setPalette(p);
}

// ---------------------------------------------------------------------------------------------
// The notice line

namespace {

// A notification to a screen reader, named by the line's text. (Screen readers speak a
// notification when it shows; a label's change of text they speak only when it has the focus.)
class NoticeLineAccessible final : public QAccessibleWidget {
  public:
    // The Notification role makes screen readers speak the line when it appears.
    explicit NoticeLineAccessible(NoticeLine* line)
        : QAccessibleWidget(line, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override {
        // The accessible name is the line's current text, read each time it is asked for.
        if (t == QAccessible::Name) return static_cast<NoticeLine*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* noticeLineFactory(const QString&, QObject* object) {
    // Returning null for other objects leaves them to Qt's other accessibility interfaces.
    if (auto* line = qobject_cast<NoticeLine*>(object)) return new NoticeLineAccessible(line);
    return nullptr;
}

}  // namespace

NoticeLine::NoticeLine(QWidget* parent) : QLabel(parent) {
    // The static initialiser runs once per program, so the factory is installed with the first
    // NoticeLine only.
    static const bool installed = [] {
        QAccessible::installFactory(noticeLineFactory);
        return true;
    }();
    (void)installed;
    setObjectName("message");
    setWordWrap(true);
}

void NoticeLine::tell(const QString& text) {
    // An empty text clears the line instead of showing it anew.
    if (text.isEmpty()) {
        clear();
        return;
    }
    // Shown anew, even with the same words (the same mistake twice is news again): hidden and
    // shown within one pass of the event loop, so the window does not flicker.
    const bool shown = isVisibleTo(parentWidget());
    if (shown) hide();
    setText(text);
    if (shown) show();
}

// ---------------------------------------------------------------------------------------------
// The column

GameRecordPanel::GameRecordPanel(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    // Top to bottom: top clock, status, notice, players, moves, graph, review progress, review
    // summary, analysis, bottom clock.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 8, 12);
    layout->setSpacing(6);
    topClock_ = new ClockLabel(this);
    bottomClock_ = new ClockLabel(this);
    topClock_->setObjectName("topClock");
    bottomClock_->setObjectName("bottomClock");
    status_ = new QLabel(this);
    QFont bold = status_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    status_->setFont(bold);
    status_->setObjectName("status");
    players_ = new QLabel(this);
    players_->setObjectName("players");
    // What just happened, in words: the last move, or why a typed move was not made.
    message_ = new NoticeLine(this);
    moves_ = new MoveListView(this);
    layout->addWidget(topClock_);
    layout->addSpacing(4);
    layout->addWidget(status_);
    layout->addWidget(message_);
    layout->addWidget(players_);
    layout->addSpacing(4);
    // Stretch 1: the move list takes whatever height the other rows leave.
    layout->addWidget(moves_, 1);
    graph_ = new EvaluationGraph(this);
    reviewProgress_ = new ReviewProgressRow(this);
    reviewSummary_ = new QLabel(this);
    reviewSummary_->setObjectName("reviewSummary");
    reviewSummary_->setAccessibleName("Review summary");
    reviewSummary_->setWordWrap(true);
    reviewSummary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until setReviewSummary gives it text.
    reviewSummary_->hide();
    analysis_ = new AnalysisPanel(this);
    layout->addWidget(graph_);
    layout->addWidget(reviewProgress_);
    layout->addWidget(reviewSummary_);
    layout->addWidget(analysis_);
    layout->addSpacing(4);
    layout->addWidget(bottomClock_);
    status_->setWordWrap(true);
    players_->setWordWrap(true);
    // Room for the longest status on one line and for moves such as "Qxe8=Q+" in both columns;
    // a narrow window may squeeze the column (the texts then wrap) before the board shrinks.
    const QFontMetrics metrics(bold);
    int width = fontMetrics().horizontalAdvance("888.  Qxe8=Q+  Qxe8=Q+") + 48;
    for (const char* text : {"Black to move · thinking…", "Draw by insufficient material",
                             "Checkmate · White wins", "Editing · Black to move"})
        width = std::max(width, metrics.horizontalAdvance(QString::fromUtf8(text)) + 24);
    for (const char* text : {"You: White · Computer: Black", "Exit Editing to play from here"})
        width = std::max(width, fontMetrics().horizontalAdvance(QString::fromUtf8(text)) + 24);
    // Never below PREFERRED_WIDTH, while the minimum width NARROWEST lets a narrow window squeeze
    // the column.
    preferredWidth_ = std::max(width, PREFERRED_WIDTH);
    setMinimumWidth(NARROWEST);
    // Called last because it sets the colours of the players line, the move list and both clocks,
    // all created above.
    setBoardStyle(BOARD_STONE);
}

QSize GameRecordPanel::sizeHint() const {
    // The width comes from the texts measured in the constructor; the height comes from the
    // layout.
    return {preferredWidth_, QWidget::sizeHint().height()};
}

void GameRecordPanel::setBoardTurned(bool turned) {
    // Read only by refreshClocks, so the clocks swap at the next refresh.
    turned_ = turned;
}

void GameRecordPanel::setBoardStyle(int style) {
    QPalette p = palette();
    p.setColor(QPalette::Window, columnColour(style));
    p.setColor(QPalette::WindowText, kText);
    setPalette(p);
    // The players line keeps the dim colour whatever the style.
    QPalette dim = players_->palette();
    dim.setColor(QPalette::WindowText, kDimText);
    players_->setPalette(dim);
    moves_->setColours(columnColour(style), kText);
    topClock_->setColours(columnColour(style), kText);
    bottomClock_->setColours(columnColour(style), kText);
}

QString GameRecordPanel::statusText(const GameRecord& record, ControllerMode mode,
                                    bool computerThinking, bool analysing) {
    // The checks run in priority order: editing, browsing, the record's own end text, then mate,
    // stalemate and draws, and last the side to move.
    const QString side = sideName(record.sideToMove);
    if (mode == ControllerMode::EDIT_BOARD) return "Editing · " + side + " to move";
    // Browsing prefixes the status of the same record with browsePly cleared, so the recursion
    // goes only one level: "Browsing · White to move · check".
    if (record.browsePly >= 0) {
        GameRecord game = record;
        game.browsePly = -1;
        return "Browsing · " + statusText(game, mode, computerThinking, analysing);
    }
    if (!record.over.empty()) return QString::fromStdString(record.over);
    // Mate, stalemate and draws are judged only when the record's kings flag is set; drawReason
    // values other than 1 to 3 fall through to the side to move.
    if (record.kings) {
        if (record.noLegalMove && record.inCheck)
            return "Checkmate · " + sideName(1 - record.sideToMove) + " wins";
        if (record.noLegalMove) return "Stalemate · draw";
        switch (record.drawReason) {
            case 1:
                return "Draw by insufficient material";
            case 2:
                return "Draw by 50 move rule";
            case 3:
                return "Draw by triple repetition";
            default:
                break;
        }
    }
    QString text = side + " to move";
    if (record.kings && record.inCheck) text += " · check";
    if (computerThinking || analysing) text += " · thinking…";
    return text;
}

QString GameRecordPanel::playersText(ControllerMode mode, bool twoHumans, int computerColour,
                                     bool match) {
    // The saved-game and editing modes take precedence over the players, and a match takes
    // precedence over two humans.
    switch (mode) {
        case ControllerMode::REPLAY:
            return "Watching a saved game";
        case ControllerMode::ANALYSE:
            return "Analysing a saved game";
        case ControllerMode::EDIT_BOARD:
            return "Exit Editing to play from here";
        default:
            break;
    }
    if (match) return "Engine against engine";
    if (twoHumans) return "Two humans";
    // The user plays the side opposite the computer: computerColour 1 gives "You: White ·
    // Computer: Black".
    return "You: " + sideName(1 - computerColour) + " · Computer: " + sideName(computerColour);
}

void GameRecordPanel::refresh(const GameController& controller) {
    const GameRecord& record = controller.record();
    const ControllerMode mode = controller.getMode();
    const std::optional<EngineTask> thinking = controller.session().thinking();
    // The computer's move or a match shows as computer thinking; any other engine task passes as
    // analysing. Both add " · thinking…".
    const bool computer = thinking == EngineTask::MOVE || thinking == EngineTask::MATCH;
    status_->setText(statusText(record, mode, computer, thinking.has_value() && !computer));
    players_->setText(playersText(mode, controller.isTwoHumans(), controller.getComputerColor(),
                                  controller.hasMatch()));
    // While browsing, the list marks the move that led to the position shown.
    const int marked = record.browsePly >= 0 ? record.browsePly : record.played;
    // A reviewed move carries its mark: "Qxf7??".
    std::vector<std::string> san = record.san;
    // The marks go on a copy, so the record's own moves stay unmarked; reviewed moves beyond the
    // list are ignored.
    const int reviewed = std::min(controller.reviewedMoves(), static_cast<int>(san.size()));
    for (int ply = 0; ply < reviewed; ++ply)
        san[static_cast<std::size_t>(ply)] += controller.reviewMark(ply);
    moves_->setMoves(san, marked, record.plyOffset, record.firstSide == 1);
    graph_->setEvaluations(controller.reviewEvaluations(), marked);
    // Once the controller has no review, the summary is hidden; only setReviewSummary shows it
    // again.
    if (controller.review() == nullptr) reviewSummary_->hide();
    refreshClocks(controller);
}

void GameRecordPanel::refreshClocks(const GameController& controller) {
    // The player at the top of the board has the top clock.
    const int top = turned_ ? 0 : 1;
    const GameSession& session = controller.session();
    // A clock is lit only in game mode, with the game not over and its side to move.
    const bool inPlay = controller.getMode() == ControllerMode::GAME && !session.gameOver();
    const int toMove = session.sideToMove();
    topClock_->show(top, QString::fromStdString(controller.clockText(top)),
                    inPlay && toMove == top);
    bottomClock_->show(1 - top, QString::fromStdString(controller.clockText(1 - top)),
                       inPlay && toMove == 1 - top);
}

void GameRecordPanel::setReviewSummary(const QString& text) {
    reviewSummary_->setText(text);
    reviewSummary_->setAccessibleDescription(text);
    // An empty summary hides the label.
    reviewSummary_->setVisible(!text.isEmpty());
}

QString GameRecordPanel::status() const {
    return status_->text();
}

void GameRecordPanel::showMessage(const QString& text) {
    message_->tell(text);
}

QString GameRecordPanel::message() const {
    return message_->text();
}

QString GameRecordPanel::moveInWords(const SessionMove& move, bool takenBack) {
    // An uppercase piece letter means White moved.
    const bool white = std::isupper(static_cast<unsigned char>(move.piece)) != 0;
    const QString words = QString::fromStdString(sanInWords(move.san));
    // E.g. "Taken back: White: " followed by the move in words.
    return (takenBack ? "Taken back: " : "") + QString(white ? "White: " : "Black: ") + words;
}

QString GameRecordPanel::players() const {
    return players_->text();
}

}  // namespace talvora
