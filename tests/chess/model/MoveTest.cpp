/*
 * Checks how moves print as coordinate text, how their squares decode under each board layout, how
 * they compare by score, and how MoveList orders and bounds them. bitMove builds a BitBoard move
 * where only the squares, promotion and score vary. The FindMove test checks that
 * MoveGenerator::findMove matches the text of a whole move, ignoring letter case. The extended and
 * classic moves are filled in directly, with their own promotion code offsets.
 */
#include <gtest/gtest.h>

#include "chess/ChessFixture.h"
#include "chess/model/Move.h"
#include "chess/model/MoveList.h"

namespace talvora::test {
namespace {

// Only from, to, promotion and score vary; the other arguments to set stay fixed for every move
// these tests build.
BitBoardMove bitMove(int from, int to, int promotion = 0, int score = 0) {
    BitBoardMove move;
    move.set(from, to, 0, promotion, -1, 15, 0, 0, 0, score);
    return move;
}

// The BitBoard squares here decode as rank times eight plus file: 12 is e2 and 28 is e4, and 60 is
// e8. Promotion codes that are not a promotion piece print no letter.
TEST(Move, CoordinateText) {
    struct Case {
        Move move;
        const char* text;
    };
    ExtendedBoardMove extended;
    // For the extended layout, square 36 is a1 and 155 is h8, as DecodesSquaresByLayout also
    // checks.
    extended.set(36, 155, 0, 0, -1, 0, 0, 0, 0, 0);
    ExtendedBoardMove extendedPromotion;
    extendedPromotion.set(squareExtended(6, 1), squareExtended(7, 0), 0, 32 + KNIGHT, -1, 0, 0, 0,
                          0, 0);
    ClassicBoardMove classic;
    classic.set(52, 60, 0, 16 + ROOK, -1, 0, 0, 0, 0, 0);
    const Case cases[] = {
        {bitMove(12, 28), "e2e4"},      {bitMove(4, 6), "e1g1"},  {bitMove(60, 58), "e8c8"},
        {bitMove(52, 60, 13), "e7e8q"},  // black queen code
        {bitMove(52, 60, 5), "e7e8q"},   // white queen code prints the same
        {bitMove(52, 60, 1), "e7e8"},    // pawn or king "promotions" add nothing
        {bitMove(52, 60, 6), "e7e8"},   {bitMove(60, 4), "e8e1"}, {extended, "a1h8"},
        {extendedPromotion, "g2h1n"},   {classic, "e7e8r"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.move.toString(), c.text);
}

// Shows that from and to keep the raw layout index, while the file and rank accessors give 0 to 7
// on every layout.
TEST(Move, DecodesSquaresByLayout) {
    ExtendedBoardMove move;
    move.set(squareExtended(0, 0), squareExtended(7, 7), 0, 0, -1, 0, 0, 0, 0, 0);
    EXPECT_EQ(move.from, 36);
    EXPECT_EQ(move.to, 155);
    EXPECT_EQ(move.fromFile(), 0);
    EXPECT_EQ(move.fromRank(), 0);
    EXPECT_EQ(move.toFile(), 7);
    EXPECT_EQ(move.toRank(), 7);
    const Move plain = bitMove(60, 4);
    EXPECT_EQ(plain.fromFile(), 4);
    EXPECT_EQ(plain.fromRank(), 7);
}

TEST(Move, CompareAndSameAs) {
    // compareTo ignores the squares and looks only at the score: a lower score than the other
    // gives 1 and a higher one gives -1, so higher scores sort first.
    EXPECT_EQ(bitMove(1, 2, 0, 5).compareTo(bitMove(3, 4, 0, 5)), 0);
    EXPECT_EQ(bitMove(1, 2, 0, 3).compareTo(bitMove(3, 4, 0, 7)), 1);
    EXPECT_EQ(bitMove(1, 2, 0, 7).compareTo(bitMove(3, 4, 0, 3)), -1);

    Move a = bitMove(52, 60, 5, 10);
    Move b = bitMove(52, 60, 5, -4);
    b.captured = 12;
    b.hashBefore = 99;
    // sameAs ignores score, captured piece and hash, but the promotion code matters: 5 differs
    // from 2.
    EXPECT_TRUE(a.sameAs(b));
    EXPECT_FALSE(a.sameAs(bitMove(52, 60, 2)));
}

TEST(MoveList, SortsHighestScoreFirstKeepingOrderOfEquals) {
    MoveList list;
    const int scores[] = {3, 7, 3, 9, 7};
    // Scores by from-square 0..4 are 3, 7, 3, 9, 7. Sorting highest first and keeping equal scores
    // in their order gives from-squares 3 (9), 1 and 4 (7), 0 and 2 (3).
    for (int i = 0; i < 5; ++i) list.add(bitMove(i, i + 8, 0, scores[i]));
    list.sortByScore();
    const int expectedFrom[] = {3, 1, 4, 0, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i].from, expectedFrom[i]);
}

TEST(MoveList, RefusesMoreThanItsCapacity) {
    MoveList list;
    for (int i = 0; i < MoveList::CAPACITY; ++i) list.add(bitMove(1, 2));
    // Adding past CAPACITY throws rather than writing beyond the list.
    EXPECT_THROW(list.add(bitMove(1, 2)), std::length_error);
}

TEST(MoveGenerator, FindMoveIgnoresCaseAndNeedsTheWholeText) {
    BitBoardSet set;
    EXPECT_FALSE(set.generator->findMove("e2e5").has_value());
    const auto knight = set.generator->findMove("G1F3");
    ASSERT_TRUE(knight.has_value());
    EXPECT_EQ(knight->toString(), "g1f3");

    set.board->setBoardFromFen("4k3/4P3/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_FALSE(set.generator->findMove("e7e8").has_value());  // blocked by the king anyway
    set.board->setBoardFromFen("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
    // Without the promotion letter, a pawn move to the last rank matches no legal move. The letter
    // itself may be upper case.
    EXPECT_FALSE(set.generator->findMove("e7e8").has_value());
    const auto queen = set.generator->findMove("e7e8Q");
    ASSERT_TRUE(queen.has_value());
    EXPECT_EQ(queen->promotion, BitBoard::code(WHITE, QUEEN));
}

}  // namespace
}  // namespace talvora::test
