#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chess/model/Move.h"
#include "engine/search/LineAnalysis.h"
#include "game/Evaluation.h"

namespace talvora {

class Board;
class GameLogic;

// How much of a side's winning chances a move gave away.
enum class MoveMark { NONE, INACCURACY, MISTAKE, BLUNDER };

// "?!", "?" and "??" ("" for none).
const char* markText(MoveMark mark);
// The numeric annotation glyph of PGN: $6, $2 and $4 (0 for none).
int markGlyph(MoveMark mark);

// The mark of a move that lost this many percentage points of the mover's winning chances:
// 15 or more a blunder, 10 a mistake, 5 an inaccuracy.
MoveMark markForLoss(double winPercentLost);
// How well a move kept the mover's winning chances, 0 to 100: 99.9999 for no loss, falling
// exponentially, 103.1668 e^(-0.04354 loss) - 3.1669.
double moveAccuracy(double winPercentLost);

// One move of a reviewed game.
struct ReviewedMove {
    int ply = 0;         // its index in the game's moves, from 0
    int moveNumber = 0;  // the full-move number it was played at
    int side = 0;        // who played it
    Move move;
    std::string san;
    Evaluation after;           // the position after it, from White's view
    double winPercentLost = 0;  // of the mover's winning chances, never below 0
    MoveMark mark = MoveMark::NONE;
    // For a marked move, the engine's move in the position before it.
    std::optional<Move> best;
    std::string bestSan;
};

// How one side played.
struct SideSummary {
    int moves = 0;
    int inaccuracies = 0;
    int mistakes = 0;
    int blunders = 0;
    // The mean of its moves' accuracies; none without moves.
    std::optional<double> accuracy;
};

// A side's summary in a line: "White: 1 inaccuracy, 0 mistakes, 2 blunders, accuracy 81.4%".
std::string sideSummaryText(int side, const SideSummary& summary);

struct ReviewResult {
    Evaluation start;  // the game's first position
    std::vector<ReviewedMove> moves;
    std::array<SideSummary, 2> sides{};  // White, Black
    bool cancelled = false;
};

// Where a review stands: positions evaluated of all (the first position and one after every
// move), and the move just judged (none for the first position).
struct ReviewProgress {
    int positionsDone = 0;
    int positionsTotal = 0;
    const ReviewedMove* move = nullptr;
};
using ReviewListener = std::function<void(const ReviewProgress&)>;

// Evaluates every position of the game on the game board from its start with the engine's
// analysis and judges each move by the winning chances it lost. One review per object: it may be
// cancelled from another thread at any time, before it starts too. While it runs the engine and
// the game board are its own; afterwards the board holds the game exactly as before.
class GameReview final {
  public:
    // Every position is analysed within `perPosition` (its time, depth or node limit; one line).
    // Its cancel flag, when it has one, ends the review as cancel() does: the owner of the flag
    // raises it and then the engine's stop flags (such a review is best cancelled that way only).
    GameReview(GameLogic& logic, const AnalysisLimits& perPosition);
    GameReview(const GameReview&) = delete;
    GameReview& operator=(const GameReview&) = delete;

    // Runs on the caller's thread; `listener` (may be empty) hears of every position evaluated.
    // A cancelled review returns what it had judged, marked cancelled.
    ReviewResult run(const ReviewListener& listener);
    // Ends the review at once (any thread).
    void cancel();

  private:
    Evaluation evaluatePosition(std::optional<Move>& best);
    bool stopped() const {
        return cancelled_.load() || (external_ != nullptr && external_->load());
    }

    GameLogic& logic_;
    AnalysisLimits limits_;
    std::atomic<bool> cancelled_{false};
    const std::atomic<bool>* external_ = nullptr;
};

// Writes a finished review into the game's notes: every reviewed move gets its evaluation as the
// "%eval" command of its comment (the rest of the comment stays), and the move marks as glyphs (a
// marked move's assessment glyphs $1 to $6 give way to its mark; an unmarked move loses the marks
// a review gives, $2, $4 and $6). The game must be the one reviewed.
void annotateReview(Board& board, const ReviewResult& review);

}  // namespace talvora
