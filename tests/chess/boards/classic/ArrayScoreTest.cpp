#include <gtest/gtest.h>

#include <map>

#include "chess/ChessFixture.h"
#include "chess/boards/classic/ArrayBoardSupport.h"

namespace talvora::test {
namespace {

template <class Family>
class ArrayScores : public ::testing::Test {};
TYPED_TEST_SUITE(ArrayScores, ArrayFamilies, FamilyNames);

std::map<std::string, int> scoresOf(const MoveList& moves) {
    std::map<std::string, int> scores;
    for (const Move& move : moves) scores[move.toString()] = move.score;
    return scores;
}

// Move scores are kept in signed 8 bits: 200 for a pawn taking a pawn becomes -56, where the
// bitboard keeps 200. Promotion scores add up the same way.
TYPED_TEST(ArrayScores, TableScoresWrapToEightBits) {
    const ConfigFile config = configWith(
        "MoveOrdering.PawnTakes = {200, 305, 305, 505, 905}\n"
        "MoveOrdering.PawnNomination = {0, 150, 50, 100, 120}");
    auto set = TypeParam::make(config);
    BitBoardSet bit(config);
    const std::string fen = "1n2k3/P7/8/3p4/4P3/8/8/4K3 w - - 0 1";
    set.board->setBoardFromFen(fen);
    bit.board->setBoardFromFen(fen);
    MoveList moves;
    set.generator->generateMoves(moves, false, false, false);
    std::map<std::string, int> scores = scoresOf(moves);
    EXPECT_EQ(scores["e4d5"], -56);
    EXPECT_EQ(scores["a7a8q"], 120);
    EXPECT_EQ(scores["a7b8q"], static_cast<std::int8_t>(305 + 120));  // 425 -> -87
    EXPECT_EQ(scores["a7b8n"], static_cast<std::int8_t>(305 + 150));
    EXPECT_EQ(scores["e4e5"], 0);
    bit.generator->generateMoves(moves, false, false, false);
    EXPECT_EQ(scoresOf(moves)["e4d5"], 200);
}

// Exchange scores: captured value (plus promotion gain) minus what the opponent wins back.
TYPED_TEST(ArrayScores, ExchangeScores) {
    auto set = TypeParam::make(configWith(""));
    struct Case {
        const char* fen;
        const char* move;
        int score;
    };
    const Case cases[] = {
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 1 - 9},  // pawn defended by pawn
        {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 1},        // undefended pawn
        {"8/8/4k3/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 1},        // the king never recaptures
        {"4k3/8/2b5/3p4/4P3/8/8/3QK3 w - - 0 1", "e4d5",
         1},  // pawn x pawn, bishop retakes, queen retakes
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d2", 0},  // quiet
        // Promotion; the rook takes back what stands there during the exchange: the pawn.
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 8 - 1},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 5 + 8},    // capture and promotion
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1},        // en passant
        {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1 - 1},  // en passant, pawn retakes
    };
    MoveList moves;
    for (const Case& c : cases) {
        set.board->setBoardFromFen(c.fen);
        set.generator->generateMoves(moves, false, false, true);
        const std::map<std::string, int> scores = scoresOf(moves);
        ASSERT_TRUE(scores.count(c.move)) << c.fen << " " << c.move;
        EXPECT_EQ(scores.at(c.move), c.score) << c.fen << " " << c.move;
        EXPECT_EQ(set.board->toFen(), c.fen);
    }
    // Two knights attack the square: the first in table order takes, the value is the same.
    set.board->setBoardFromFen("4k3/8/8/3r4/1N6/4N3/8/4K3 w - - 0 1");
    EXPECT_EQ(set.generator->staticExchange(TypeParam::square(3, 4)), 5);
    set.board->setBoardFromFen("4k3/8/4p3/3r4/1N6/4N3/8/4K3 w - - 0 1");
    EXPECT_EQ(set.generator->staticExchange(TypeParam::square(3, 4)), 5 - (3 - 1));
    EXPECT_EQ(set.board->toFen(), "4k3/8/4p3/3r4/1N6/4N3/8/4K3 w - - 0 1");
}

}  // namespace
}  // namespace talvora::test
