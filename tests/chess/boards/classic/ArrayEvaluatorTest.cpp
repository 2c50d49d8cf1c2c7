#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "chess/boards/classic/ArrayBoardSupport.h"

namespace talvora::test {
namespace {

// The shipped weights with every position table set to zero, so that fixtures can be worked out
// by hand.
std::string zeroTables() {
    std::string text;
    for (const char* name : {"PawnScore", "KnightScore", "BishopScore", "RookScore", "QuenScore",
                             "KingAtBeginScore", "KingAtEndScore"})
        for (int line = 1; line <= 8; ++line)
            text += std::string("Evaluator.PositionTable.") + name + ".Line" +
                    std::to_string(line) + " = {0, 0, 0, 0, 0, 0, 0, 0}\n";
    return text;
}

const char* const FIXED_WEIGHTS =
    "Evaluator.Material.PawnScore = 100\n"
    "Evaluator.Material.AdditionalDynamicPawnScore = 30\n"
    "Evaluator.PawnsAnalyse = true\n"
    "Evaluator.PawnsAnalyse.IsolatedPawnPenalty = 15\n"
    "Evaluator.PawnsAnalyse.DoublePawnPenalty = 10\n"
    "Evaluator.PawnsAnalyse.FreePawnMaximumAward = 90\n"
    "Evaluator.PawnsAnalyse.BlockedIsolatedPawnAdditionalPenalty = 5\n"
    "Evaluator.PawnsAnalyse.KingProtectingPawnAtEndOrAfterCastlingAward = 10\n"
    "Evaluator.PawnsAnalyse.KingNearPawnAtEndOrAfterCastlingAward = 5\n"
    "Evaluator.King.MoveBeforeCastlingAtBeginPenalty = 30\n"
    "Evaluator.LazyEval = false\n"
    "Evaluator.LazyEval.FactorInPawns = 3\n"
    "Evaluator.MaxRandomValue = 0\n";

// The colour-swapped mirror image of a FEN position.
std::string mirrored(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling, passant, clock, number;
    in >> placement >> side >> castling >> passant >> clock >> number;
    std::vector<std::string> ranks;
    std::istringstream rankText(placement);
    std::string rank;
    while (std::getline(rankText, rank, '/')) ranks.push_back(rank);
    std::reverse(ranks.begin(), ranks.end());
    auto swapCase = [](std::string text) {
        for (char& c : text)
            c = std::isupper(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                    : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    std::string result;
    for (const std::string& r : ranks) {
        if (!result.empty()) result += '/';
        result += swapCase(r);
    }
    std::string rights = castling == "-" ? "-" : "";
    if (castling != "-") {
        for (char c : {'k', 'q', 'K', 'Q'})
            if (castling.find(c) != std::string::npos)
                rights += static_cast<char>(std::isupper(static_cast<unsigned char>(c))
                                                ? std::tolower(static_cast<unsigned char>(c))
                                                : std::toupper(static_cast<unsigned char>(c)));
        std::string ordered;
        for (char c : {'K', 'Q', 'k', 'q'})
            if (rights.find(c) != std::string::npos) ordered += c;
        rights = ordered;
    }
    std::string ep = passant;
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return result + (side == "w" ? " b " : " w ") + rights + " " + ep + " 0 1";
}

template <class Family>
class ArrayEvaluator : public ::testing::Test {};
TYPED_TEST_SUITE(ArrayEvaluator, ArrayFamilies, FamilyNames);

TYPED_TEST(ArrayEvaluator, SymmetricPositionsScoreZero) {
    auto set = TypeParam::make(configWith("Evaluator.MaxRandomValue = 0"));
    set.board->newGame(false);
    EXPECT_EQ(set.evaluator->evaluateFull(), 0);
    set.board->setSideToMove(BLACK);
    EXPECT_EQ(set.evaluator->evaluateFull(), 0);
    set.board->setBoardFromFen("r3k2r/ppp2ppp/2n2n2/3pp3/3PP3/2N2N2/PPP2PPP/R3K2R b KQkq - 0 1");
    EXPECT_EQ(set.evaluator->evaluateFull(), 0);
}

// The mirror image scores the same for its side to move (the negative from White's side), with
// and without the pawn terms.
TYPED_TEST(ArrayEvaluator, MirroredPositionsNegate) {
    for (const char* pawns : {"true", "false"}) {
        auto set = TypeParam::make(configWith(std::string("Evaluator.MaxRandomValue = 0\n") +
                                              "Evaluator.PawnsAnalyse = " + pawns));
        for (const PerftCase& c : readPerftSuite()) {
            set.board->setBoardFromFen(c.fen);
            const int value = set.evaluator->evaluateFull();
            const std::string image = mirrored(c.fen);
            set.board->setBoardFromFen(image);
            EXPECT_EQ(set.evaluator->evaluateFull(), value) << c.fen << " / " << image;
        }
    }
}

// Hand-worked fixtures on zero tables: material at the dynamic pawn value (100 + 76 * 30 / 78 =
// 129 with two pawns left), castling penalty on both sides, and the pawn terms.
TYPED_TEST(ArrayEvaluator, TermsOnFixtures) {
    auto set = TypeParam::make(configWith(zeroTables() + FIXED_WEIGHTS));
    struct Case {
        const char* fen;
        int value;
    };
    const Case cases[] = {
        // Doubled isolated free pawns e2, e4: 2 x 129; -2 x 10 doubled, -2 x 15 isolated,
        // free 1 x 15 + 3 x 15; e2 next to the king (ending 32: award 10). Both sides -30.
        {"4k3/8/8/8/4P3/8/4P3/4K3 w - - 0 1", 258 - 20 - 30 + 60 + 10},
        {"4k3/8/8/8/4P3/8/4P3/4K3 b - - 0 1", -(258 - 20 - 30 + 60 + 10)},
        // A black pawn on d7 makes the white pawns blocked (-2 x 5) and not free; it is itself
        // isolated, blocked and next to its king (+10). Material 100 + 75 * 30 / 78 = 128.
        {"4k3/3p4/8/8/4P3/8/4P3/4K3 w - - 0 1",
         128 + (-30 + 10 - 20 - 30 - 10) - (-30 + 10 - 15 - 5)},
    };
    for (const Case& c : cases) {
        set.board->setBoardFromFen(c.fen);
        EXPECT_EQ(set.evaluator->evaluateFull(), c.value) << c.fen;
    }
    // Rook and pawn: 5 + 1 against nothing; dynamic pawn 100 + 72 * 30 / 78 = 127. King e1
    // keeps its right (no penalty), Black has none (-30). Ending for White: opening 5, ending
    // 27: protect (27 * 10) >> 5 = 8, near (27 * 5) >> 5 = 4; e3 is two ranks away: near.
    // The pawn: isolated -15, free 2 x 15.
    set.board->setBoardFromFen("4k3/8/8/8/8/4P3/8/4K2R w K - 0 1");
    EXPECT_EQ(set.evaluator->evaluateFull(), 127 * 6 + 4 - 15 + 30 + 30);
}

// Lazy evaluation returns the estimate outside the window: the classic evaluator prices material
// with the dynamic pawn value, the extended one with the plain pawn score.
TYPED_TEST(ArrayEvaluator, LazyEstimate) {
    auto set =
        TypeParam::make(configWith(zeroTables() + FIXED_WEIGHTS + "Evaluator.LazyEval = true"));
    set.board->setBoardFromFen("4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1");
    const int dynamicPawn = 100 + (78 - 27) * 30 / 78;
    const int estimate = (TypeParam::EXTENDED ? 100 : dynamicPawn) * 27;
    EXPECT_EQ(set.evaluator->evaluate(-10, 10), estimate);
    const int full = set.evaluator->evaluateFull();
    EXPECT_EQ(full, dynamicPawn * 27 - 30 + 30);
    set.board->setSideToMove(BLACK);
    EXPECT_EQ(set.evaluator->evaluate(-10, 10), -estimate);
    set.evaluator->setLazyEval(false);
    EXPECT_EQ(set.evaluator->evaluate(-10, 10), -full);
}

// An evaluator that has not been bound to a board, or is offered a board of another structure,
// refuses instead of reading nothing.
TEST(ArrayEvaluatorBinding, RefusesWithoutItsBoard) {
    const ConfigFile config = configWith("");
    ClassicBoardEvaluator classic(config, PositionTables::read(config, 8, 8));
    ExtendedBoardEvaluator extended(config, PositionTables::read(config, 16, 12));
    EXPECT_THROW(classic.evaluateFull(), std::logic_error);
    EXPECT_THROW(extended.evaluateFull(), std::logic_error);
    ExtendedBoardSet other = makeExtendedBoardSet(config, false);
    EXPECT_THROW(classic.setBoard(*other.board), PositionError);
    ClassicBoardSet own = makeClassicBoardSet(config, false);
    EXPECT_THROW(extended.setBoard(*own.board), PositionError);
    classic.setBoard(*own.board);
    EXPECT_EQ(classic.evaluateFull(), own.evaluator->evaluateFull());
}

// The random term stays within MaxRandomValue - 1 of the plain value.
TYPED_TEST(ArrayEvaluator, RandomTermIsBounded) {
    auto set = TypeParam::make(configWith("Evaluator.MaxRandomValue = 1"));
    set.board->newGame(false);
    EXPECT_EQ(set.evaluator->evaluateFull(), 0);
    set.evaluator->setMaxRandomValue(4);
    int low = 0, high = 0;
    for (int i = 0; i < 400; ++i) {
        const int value = set.evaluator->evaluateFull();
        low = std::min(low, value);
        high = std::max(high, value);
    }
    EXPECT_EQ(low, -3);
    EXPECT_EQ(high, 3);
}

}  // namespace
}  // namespace talvora::test
