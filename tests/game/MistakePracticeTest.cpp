/*
 * Builds a hand-made game review and checks how MistakePractice turns it into exercises and runs
 * them. exercisesOf picks, for the chosen sides, the moves marked as mistakes or blunders in game
 * order, each carrying the evaluation of the position before it. A practice object then takes one
 * answer per exercise through answer and next, counts GOOD answers in solved, and refuses answers
 * once an exercise is answered or the practice is stopped.
 */
#include <gtest/gtest.h>

#include "game/MistakePractice.h"

namespace talvora {
namespace {

// A move given only by its two squares; every other argument is the same for all moves here, so
// moves differ only in their from and to squares.
Move squares(int from, int to) {
    Move move;
    move.set(from, to, 0, 0, -1, 15, 0, 0, 0, 0);
    return move;
}

// side follows the ply's parity, so even plies are White's (0) and odd ones Black's (1); bestSan
// is filled only when a best move is given, which lets tests tell the played "m<ply>" from the
// best "b<ply>".
ReviewedMove reviewed(int ply, MoveMark mark, Evaluation after, std::optional<Move> best = {}) {
    ReviewedMove move;
    move.ply = ply;
    move.side = ply % 2;
    move.san = std::string("m").append(std::to_string(ply));
    move.mark = mark;
    move.after = after;
    move.best = best;
    move.bestSan = best ? std::string("b").append(std::to_string(ply)) : std::string();
    return move;
}

// White's mistake at ply 2, Black's blunder at ply 3, White's inaccuracy at ply 4, White's
// blunder at ply 6.
ReviewResult review() {
    ReviewResult result;
    result.start = Evaluation::score(20);
    // Each entry's after is the evaluation following that move, so the one before a move is the
    // previous entry's after; the inaccuracy at ply 4 shows that inaccuracies give no exercise.
    result.moves = {reviewed(0, MoveMark::NONE, Evaluation::score(30)),
                    reviewed(1, MoveMark::NONE, Evaluation::score(25)),
                    reviewed(2, MoveMark::MISTAKE, Evaluation::score(-150), squares(12, 28)),
                    reviewed(3, MoveMark::BLUNDER, Evaluation::score(400), squares(52, 36)),
                    reviewed(4, MoveMark::INACCURACY, Evaluation::score(300), squares(6, 21)),
                    reviewed(5, MoveMark::NONE, Evaluation::score(290)),
                    reviewed(6, MoveMark::BLUNDER, Evaluation::mateIn(2, 1), squares(3, 39))};
    return result;
}

TEST(MistakePracticeTest, thePositionsOfThePlayersMistakesAndBlundersInTheGamesOrder) {
    // The pair chooses the sides: White only here, so of plies 2, 4 and 6 just the mistake and the
    // blunder remain.
    const auto white = MistakePractice::exercisesOf(review(), {true, false});
    ASSERT_EQ(white.size(), 2u);
    EXPECT_EQ(white[0].ply, 2);
    EXPECT_EQ(white[0].side, 0);
    EXPECT_EQ(white[0].mark, MoveMark::MISTAKE);
    EXPECT_EQ(white[0].playedSan, "m2");
    EXPECT_EQ(white[0].bestSan, "b2");
    // Ply 1 left 25, which is therefore the before of ply 2.
    EXPECT_EQ(white[0].before, Evaluation::score(25)) << "the position before the move";
    EXPECT_EQ(white[1].ply, 6);
    EXPECT_EQ(white[1].before, Evaluation::score(290));
    const auto black = MistakePractice::exercisesOf(review(), {false, true});
    ASSERT_EQ(black.size(), 1u);
    EXPECT_EQ(black[0].ply, 3);
    // Both sides give plies 2, 3 and 6; no side gives nothing.
    EXPECT_EQ(MistakePractice::exercisesOf(review(), {true, true}).size(), 3u);
    EXPECT_TRUE(MistakePractice::exercisesOf(review(), {false, false}).empty());
}

TEST(MistakePracticeTest, aGoodAnswerSolvesTwoWrongOnesShowTheLineAndProgressFollows) {
    MistakePractice practice(MistakePractice::exercisesOf(review(), {true, true}));
    ASSERT_EQ(practice.count(), 3);
    EXPECT_EQ(practice.index(), 0);
    // White at ply 2 (0.25 before): the engine's own move is good whatever its evaluation says.
    EXPECT_EQ(practice.answer(squares(12, 28), Evaluation::score(-900)),
              MistakePractice::Verdict::GOOD);
    EXPECT_TRUE(practice.answered());
    // A second answer to an exercise already answered throws instead of changing its verdict.
    EXPECT_THROW(practice.answer(squares(12, 28), Evaluation::score(0)), std::logic_error);
    practice.next();
    // Black at ply 3, a pawn and a half up before it: moves that give the advantage away are
    // wrong, twice.
    EXPECT_EQ(practice.current().side, 1);
    // Before ply 3 the evaluation is -150, Black 1.5 up; 300 has White ahead, so the first such
    // answer earns another try and leaves the exercise open.
    EXPECT_EQ(practice.answer(squares(50, 34), Evaluation::score(300)),
              MistakePractice::Verdict::TRY_AGAIN);
    EXPECT_FALSE(practice.answered());
    EXPECT_EQ(practice.answer(squares(50, 42), Evaluation::score(200)),
              MistakePractice::Verdict::WRONG);
    EXPECT_TRUE(practice.answered());
    practice.next();
    EXPECT_EQ(practice.index(), 2);
    // Only the GOOD answer at ply 2 counts; the WRONG one at ply 3 does not.
    EXPECT_EQ(practice.solved(), 1);
    // White at ply 6 (2.90 before): within the margin of the engine's move is good.
    EXPECT_EQ(practice.answer(squares(3, 30), Evaluation::score(270)),
              MistakePractice::Verdict::GOOD);
    practice.next();
    // squares(3, 30) differs from the engine's squares(3, 39), but 270 against 290 lies within the
    // margin; finished follows next past the last of three, with plies 2 and 6 solved.
    EXPECT_TRUE(practice.finished());
    EXPECT_EQ(practice.solved(), 2);
}

TEST(MistakePracticeTest, theMarginLiesBelowWhatMarksAnInaccuracy) {
    // MARGIN is at most 5; the 1e-9 only absorbs floating-point rounding.
    EXPECT_LT(MistakePractice::MARGIN, 5.0 + 1e-9);
    // A loss of exactly MARGIN is already an inaccuracy while a hundredth less is unmarked, so
    // every answer accepted within the margin is one the review would not mark.
    EXPECT_EQ(markForLoss(MistakePractice::MARGIN), MoveMark::INACCURACY);
    EXPECT_EQ(markForLoss(MistakePractice::MARGIN - 0.01), MoveMark::NONE);
}

TEST(MistakePracticeTest, stoppingEndsThePracticeAtOnce) {
    MistakePractice practice(MistakePractice::exercisesOf(review(), {true, false}));
    // stop finishes the practice with exercises left, and any later answer throws.
    practice.stop();
    EXPECT_TRUE(practice.finished());
    EXPECT_THROW(practice.answer(squares(12, 28), Evaluation::score(0)), std::logic_error);
    // A practice with no exercises is finished from the start.
    MistakePractice empty({});
    EXPECT_TRUE(empty.finished());
}

}  // namespace
}  // namespace talvora
