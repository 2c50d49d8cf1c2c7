#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "chess/model/Move.h"
#include "game/Evaluation.h"
#include "game/GameReview.h"

namespace talvora {

// One position to practise: the player's move there was a mistake or a blunder.
struct PracticeExercise {
    int ply = 0;   // the move's index in the game: the position is the game's after `ply` moves
    int side = 0;  // who is to move
    std::string playedSan;
    MoveMark mark = MoveMark::NONE;
    Move best;  // the engine's move there
    std::string bestSan;
    Evaluation before;  // the position with the engine's move, from White's view
};

// "Practise Mistakes": the positions of a reviewed game where the player's move was a mistake or
// a blunder, one after another. The player answers each with a move; an answer that keeps the
// mover's winning chances within `MARGIN` of the engine's move is as good as the engine's. A
// wrong first answer may be tried again; after a good answer or a second wrong one the engine's
// line is shown and the next position follows. The player may stop at any time.
class MistakePractice final {
  public:
    // Points of winning chances an answer may give away against the engine's move: less than the
    // loss that marks an inaccuracy.
    static constexpr double MARGIN = 5.0;

    enum class Verdict {
        GOOD,       // as good as the engine's move: show its line, then the next position
        TRY_AGAIN,  // the first wrong answer
        WRONG,      // the second wrong answer: show the engine's line, then the next position
    };

    // The positions of `review` where a side in `players` (WHITE, BLACK) made a mistake or a
    // blunder, in the game's order.
    static std::vector<PracticeExercise> exercisesOf(const ReviewResult& review,
                                                     const std::array<bool, 2>& players);

    explicit MistakePractice(std::vector<PracticeExercise> exercises);

    int count() const { return static_cast<int>(exercises_.size()); }
    // The position being practised, from 0; count() once every one has been done.
    int index() const { return index_; }
    bool finished() const { return stopped_ || index_ >= count(); }
    const PracticeExercise& current() const { return exercises_.at(index_); }
    // Whether the current position has been answered (good, or wrong twice).
    bool answered() const { return answered_; }
    int solved() const { return solved_; }

    // Judges an answer: the engine's own move, or another whose position the engine evaluated
    // as `after` (White's view).
    Verdict answer(const Move& move, const Evaluation& after);
    // Whether a move would be as good as the engine's, by its evaluation.
    bool goodEnough(const Evaluation& after) const;
    // On to the next position (after the current one is answered).
    void next();
    void stop() { stopped_ = true; }

  private:
    std::vector<PracticeExercise> exercises_;
    int index_ = 0;
    int tries_ = 0;
    int solved_ = 0;
    bool answered_ = false;
    bool stopped_ = false;
};

}  // namespace talvora
