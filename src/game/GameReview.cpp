/*
 * Judges every move of the game on the game board. run undoes the whole history and evaluates the
 * first position with one-line engine analysis. It then replays each move, evaluates the position
 * after it, and compares the mover's winning chances before and after. The loss sets the move's
 * mark (markForLoss) and accuracy (moveAccuracy), and per-side sums give the summaries. A
 * GameRestorer puts the board's game back on every exit. Cancelling works through an atomic flag
 * together with the search's stop flags. annotateReview writes a finished result into the board's
 * notes.
 */
#include "game/GameReview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "chess/model/Pgn.h"
#include "chess/model/San.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"

namespace talvora {

namespace {

// Percentage points of winning chances a move may lose before it is marked.
constexpr double BLUNDER_LOSS = 15.0;
constexpr double MISTAKE_LOSS = 10.0;
constexpr double INACCURACY_LOSS = 5.0;

// Puts the game back as it was, however the review ends.
class GameRestorer final {
  public:
    // The snapshot is taken on construction and put back by the destructor on every exit. That
    // includes the early return after a cancelled first evaluation and an exception thrown by the
    // search.
    explicit GameRestorer(Board& board) : board_(board), snapshot_(board.takeSnapshot()) {}
    ~GameRestorer() { board_.restoreSnapshot(snapshot_); }
    GameRestorer(const GameRestorer&) = delete;
    GameRestorer& operator=(const GameRestorer&) = delete;

  private:
    Board& board_;
    const Board::GameSnapshot snapshot_;
};

}  // namespace

const char* markText(MoveMark mark) {
    switch (mark) {
        case MoveMark::INACCURACY:
            return "?!";
        case MoveMark::MISTAKE:
            return "?";
        case MoveMark::BLUNDER:
            return "??";
        case MoveMark::NONE:
            break;
    }
    return "";
}

// The numbers of PGN's numeric annotation glyphs, written $6, $2 and $4.
int markGlyph(MoveMark mark) {
    switch (mark) {
        case MoveMark::INACCURACY:
            return 6;
        case MoveMark::MISTAKE:
            return 2;
        case MoveMark::BLUNDER:
            return 4;
        case MoveMark::NONE:
            break;
    }
    return 0;
}

MoveMark markForLoss(double winPercentLost) {
    // The thresholds are tested from the largest down, so each loss gets its worst mark. A loss of
    // 12.3 points is below 15 but at least 10, a MISTAKE; a loss of 4.9 gets no mark.
    if (winPercentLost >= BLUNDER_LOSS) return MoveMark::BLUNDER;
    if (winPercentLost >= MISTAKE_LOSS) return MoveMark::MISTAKE;
    if (winPercentLost >= INACCURACY_LOSS) return MoveMark::INACCURACY;
    return MoveMark::NONE;
}

double moveAccuracy(double winPercentLost) {
    // A negative loss counts as 0. A loss of 0 gives 103.1668 − 3.1669 = 99.9999. A loss of 10
    // gives 103.1668 · e^(−0.4354) ≈ 66.75, minus 3.1669, about 63.58. Losses large enough to push
    // the formula below 0 are clamped to 0.
    const double accuracy = 103.1668 * std::exp(-0.04354 * std::max(0.0, winPercentLost)) - 3.1669;
    return std::clamp(accuracy, 0.0, 100.0);
}

namespace {

// "3 blunders", "1 blunder", "0 blunders".
std::string counted(int count, const char* one, const char* several) {
    // Only a count of exactly 1 takes the singular: "1 blunder", but "0 blunders" and "2
    // blunders".
    return std::to_string(count) + " " + (count == 1 ? one : several);
}

}  // namespace

std::string sideSummaryText(int side, const SideSummary& summary) {
    std::string line = side == WHITE ? "White: " : "Black: ";
    line += counted(summary.inaccuracies, "inaccuracy", "inaccuracies") + ", ";
    line += counted(summary.mistakes, "mistake", "mistakes") + ", ";
    line += counted(summary.blunders, "blunder", "blunders") + ", ";
    // A side without moves has no accuracy and ends its line with "no moves". Otherwise one
    // decimal is printed: 81.43 gives "accuracy 81.4%".
    if (summary.accuracy) {
        char accuracy[16];
        std::snprintf(accuracy, sizeof accuracy, "%.1f", *summary.accuracy);
        line += "accuracy " + std::string(accuracy) + "%";
    } else {
        line += "no moves";
    }
    return line;
}

GameReview::GameReview(GameLogic& logic, const AnalysisLimits& perPosition)
    : logic_(logic), limits_(perPosition), external_(perPosition.cancel) {
    // Only the first line's value and first move are used below, so one line is asked for whatever
    // the caller set.
    limits_.lines = 1;
    // The searches look at one flag when they start and between iterations: the owner's, when
    // there is one, is raised before the stop flags and so never missed by a starting search.
    if (external_ == nullptr) limits_.cancel = &cancelled_;
}

void GameReview::cancel() {
    // The flag first: a search that starts after it sees the flag, one under way the stop flags.
    cancelled_.store(true);
    logic_.search().setStopFlags(true);
}

Evaluation GameReview::evaluatePosition(std::optional<Move>& best) {
    Board& board = logic_.mainBoard();
    MoveGenerator& generator = logic_.mainGenerator();
    // best is cleared first, so a position without moves, or a search cancelled before its first
    // iteration, leaves no engine move.
    best.reset();
    MoveList legal;
    generator.generateMoves(legal, false, false, false);
    // A position without legal moves is scored as mate or stalemate by terminalEvaluation, with no
    // search.
    if (legal.empty()) return terminalEvaluation(board);
    const IterationReport report = logic_.search().analyseLines(limits_);
    if (report.lines.empty()) return Evaluation{};  // cancelled before the first iteration
    const PvLine& line = report.lines.front();
    if (!line.moves.empty()) best = line.moves.front();
    // The score combines the best line's value, its moves and the depth reached with evaluator 0's
    // pawn score.
    return evaluationOf(line.value, line.moves, report.depth, logic_.evaluator(0).getPawnScore(),
                        board, generator);
}

ReviewResult GameReview::run(const ReviewListener& listener) {
    Board& board = logic_.mainBoard();
    MoveGenerator& generator = logic_.mainGenerator();
    // Both kings are required before anything on the board is undone.
    board.requireKing(WHITE);
    board.requireKing(BLACK);
    ReviewResult result;
    // The history is copied first, because the undo loop below empties what the board holds. total
    // counts the first position plus one per move: 40 plies give 41.
    const std::vector<Move> moves = board.getHistory();
    const int total = static_cast<int>(moves.size()) + 1;
    std::array<double, 2> accuracySum{};
    {
        GameRestorer restorer(board);
        for (std::size_t i = 0; i < moves.size(); ++i) board.unmakeMove();

        std::optional<Move> best;
        Evaluation before = evaluatePosition(best);
        result.start = before;
        // A cancel during the first evaluation returns with only start filled in. The restorer
        // still puts the game back as control leaves the block.
        if (stopped()) {
            result.cancelled = true;
            return result;
        }
        if (listener) listener(ReviewProgress{1, total, nullptr});
        for (std::size_t i = 0; i < moves.size(); ++i) {
            ReviewedMove reviewed;
            reviewed.ply = static_cast<int>(i);
            reviewed.side = board.getSideToMove();
            // The full-move number counts from the board's ply offset. With offset 0: history 0
            // gives 1, history 1 (Black to move) gives 1/2 + 1 = 1, and history 2 gives 2.
            reviewed.moveNumber = (board.getPlyOffset() + board.historySize()) / 2 + 1;
            reviewed.move = moves[i];
            reviewed.san = moveToSan(board, generator, moves[i]);
            // The next evaluation overwrites best, so the engine's choice for this position is
            // kept here first. Its SAN is taken while the position before the move is still on the
            // board.
            const std::optional<Move> bestBefore = best;
            std::string bestSan;
            if (bestBefore) bestSan = moveToSan(board, generator, *bestBefore);
            board.makeMove(moves[i]);
            const Evaluation after = evaluatePosition(best);
            if (stopped()) {
                result.cancelled = true;
                break;
            }
            reviewed.after = after;
            // The loss is measured from the mover's view. White moving from 60 to 42 loses 18
            // points, a blunder; a gain counts as 0.
            reviewed.winPercentLost =
                std::max(0.0, before.winPercent(reviewed.side) - after.winPercent(reviewed.side));
            // The engine's own choice is not marked, whatever its later look at it says.
            const bool engineMove = bestBefore && bestBefore->sameAs(moves[i]);
            reviewed.mark = engineMove ? MoveMark::NONE : markForLoss(reviewed.winPercentLost);
            if (reviewed.mark != MoveMark::NONE && bestBefore) {
                reviewed.best = bestBefore;
                reviewed.bestSan = bestSan;
            }
            SideSummary& summary = result.sides[static_cast<std::size_t>(reviewed.side)];
            summary.moves += 1;
            if (reviewed.mark == MoveMark::INACCURACY) summary.inaccuracies += 1;
            if (reviewed.mark == MoveMark::MISTAKE) summary.mistakes += 1;
            if (reviewed.mark == MoveMark::BLUNDER) summary.blunders += 1;
            // Per-side sums, turned into means after the loop.
            accuracySum[static_cast<std::size_t>(reviewed.side)] +=
                moveAccuracy(reviewed.winPercentLost);
            result.moves.push_back(std::move(reviewed));
            // The position after this move is the position before the next one, so it is not
            // searched twice.
            before = after;
            if (listener)
                listener(ReviewProgress{static_cast<int>(i) + 2, total, &result.moves.back()});
        }
    }
    // This runs after the restorer's block, so the board already holds the game again. A cancelled
    // review still gets accuracies for the moves it judged.
    for (std::size_t side = 0; side < 2; ++side) {
        SideSummary& summary = result.sides[side];
        if (summary.moves > 0) summary.accuracy = accuracySum[side] / summary.moves;
    }
    return result;
}

// Works on a copy of the notes and writes them back once. Note ply + 1 belongs to move ply, the
// same index noteClock in GameSession writes after a move. A review longer than the notes stops
// where the notes end.
void annotateReview(Board& board, const ReviewResult& review) {
    std::vector<Board::MoveNote> notes = board.currentNotes();
    for (const ReviewedMove& move : review.moves) {
        const std::size_t index = static_cast<std::size_t>(move.ply) + 1;
        if (index >= notes.size()) break;
        Board::MoveNote& note = notes[index];
        note.comment = withCommentCommand(note.comment, "eval", move.after.text());
        std::vector<int>& glyphs = note.glyphs;
        // The assessment glyphs: $1 to $6 on a marked move, the review's own on any move.
        const int lastGone = move.mark == MoveMark::NONE ? 0 : 6;
        std::erase_if(glyphs, [&](int glyph) {
            return (glyph >= 1 && glyph <= lastGone) || glyph == 2 || glyph == 4 || glyph == 6;
        });
        if (move.mark != MoveMark::NONE) glyphs.insert(glyphs.begin(), markGlyph(move.mark));
    }
    board.setNotes(std::move(notes));
}

}  // namespace talvora
