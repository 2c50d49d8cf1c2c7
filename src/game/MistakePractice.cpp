/*
 * Turns a game review into practice positions, then keeps track of one practice run through them.
 * exercisesOf picks the marked moves and gives each the evaluation from just before it. After
 * construction, answer is called one or more times per position and then next, until finished()
 * holds or stop() is called.
 */
#include "game/MistakePractice.h"

#include <stdexcept>

namespace talvora {

std::vector<PracticeExercise> MistakePractice::exercisesOf(const ReviewResult& review,
                                                           const std::array<bool, 2>& players) {
    std::vector<PracticeExercise> exercises;
    // before trails the loop by one move: it starts at the review's opening evaluation and then
    // takes each move's after value, whether or not that move became an exercise.
    Evaluation before = review.start;
    for (const ReviewedMove& move : review.moves) {
        const bool marked = move.mark == MoveMark::MISTAKE || move.mark == MoveMark::BLUNDER;
        // The side check keeps players[] from being read out of range, and moves the review gave
        // no best move for are skipped.
        if (marked && move.side >= 0 && move.side < 2 && players[move.side] && move.best) {
            PracticeExercise exercise;
            exercise.ply = move.ply;
            exercise.side = move.side;
            exercise.playedSan = move.san;
            exercise.mark = move.mark;
            exercise.best = *move.best;
            exercise.bestSan = move.bestSan;
            // The review evaluated the position before the move with the engine's best play.
            exercise.before = before;
            exercises.push_back(std::move(exercise));
        }
        before = move.after;
    }
    return exercises;
}

MistakePractice::MistakePractice(std::vector<PracticeExercise> exercises)
    : exercises_(std::move(exercises)) {}

bool MistakePractice::goodEnough(const Evaluation& after) const {
    const PracticeExercise& exercise = current();
    // The comparison is strict and from the mover's side. Example: before 60, after 56 gives a
    // loss of 4, which is under 5 and good; after 55 gives a loss of 5, which is not.
    return exercise.before.winPercent(exercise.side) - after.winPercent(exercise.side) < MARGIN;
}

MistakePractice::Verdict MistakePractice::answer(const Move& move, const Evaluation& after) {
    if (finished() || answered_) throw std::logic_error("no position waits for an answer");
    const PracticeExercise& exercise = current();
    if (move.sameAs(exercise.best) || goodEnough(after)) {
        answered_ = true;
        ++solved_;
        return Verdict::GOOD;
    }
    // tries_ grows only on wrong answers, so 1 gives TRY_AGAIN and 2 gives WRONG. solved_ counts
    // only GOOD verdicts.
    if (++tries_ < 2) return Verdict::TRY_AGAIN;
    answered_ = true;
    return Verdict::WRONG;
}

// Resets the tries and the answered flag for the new position; index_ may reach count(), which
// makes finished() true.
void MistakePractice::next() {
    if (finished()) return;
    ++index_;
    tries_ = 0;
    answered_ = false;
}

}  // namespace talvora
