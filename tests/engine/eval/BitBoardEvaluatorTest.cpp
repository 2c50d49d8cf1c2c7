#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "chess/ChessFixture.h"
#include "main/Main.h"
#include "support/CapturedOutput.h"

namespace talvora::test {
namespace {

std::string shippedText() {
    std::ifstream in(std::filesystem::path(TALVORA_SOURCE_DIR) / "data" / "Talvora.config");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Configuration lines that set every blended term to 0.
std::string zeroTaperedTerms() {
    const std::pair<const char*, int> lists[] = {
        {"<OptionalValue>Evaluator.BitBoard.Mobility", 8},
        {"<OptionalValue>Evaluator.BitBoard.KingAttackWeight", 4},
        {"<OptionalValue>Evaluator.BitBoard.BishopPair", 2},
        {"<OptionalValue>Evaluator.BitBoard.RookOnFile", 4},
        {"<OptionalValue>Evaluator.BitBoard.PassedPawnFreeStop", 2},
        {"<OptionalValue>Evaluator.BitBoard.KingFiles", 2},
        {"<OptionalValue>Evaluator.BitBoard.PawnThreat", 2},
        {"<OptionalValue>Evaluator.BitBoard.PieceBonus", 4}};
    std::string text;
    for (const auto& [key, size] : lists) {
        text += std::string(key) + " = {0";
        for (int i = 1; i < size; ++i) text += ", 0";
        text += "}\n";
    }
    return text;
}

// The shipped configuration with every evaluation weight and table cell set to 0, then the given
// values (later lines win).
ConfigFile quietConfig(const std::map<std::string, std::string>& values) {
    std::string text = shippedText();
    const char* weights[] = {
        "Evaluator.Material.AdditionalDynamicPawnScore",
        "Evaluator.PawnsAnalyse.IsolatedPawnPenalty",
        "Evaluator.PawnsAnalyse.DoublePawnPenalty",
        "Evaluator.PawnsAnalyse.FreePawnMaximumAward",
        "Evaluator.PawnsAnalyse.BlockedIsolatedPawnAdditionalPenalty",
        "Evaluator.PawnsAnalyse.KingProtectingPawnAtEndOrAfterCastlingAward",
        "Evaluator.PawnsAnalyse.KingNearPawnAtEndOrAfterCastlingAward",
        "Evaluator.King.MoveBeforeCastlingAtBeginPenalty",
        "Evaluator.MaxRandomValue",
        "Evaluator.BitBoard.ProtectingPieceScore",
        "Evaluator.BitBoard.AttackingPieceScore",
        "Evaluator.BitBoard.AttackingNotProtectedPieceScore",
        "Evaluator.BitBoard.AttackingCenterFriendlyFieldScore",
        "Evaluator.BitBoard.AttackingCenterEnemyFieldScore",
        "Evaluator.BitBoard.AttackingNonCenterFriendlyFieldScore",
        "Evaluator.BitBoard.AttackingNonCenterEnemyFieldScore",
        "Evaluator.BitBoard.AttackNotProtectedKingNeighbourFieldScore",
        "Evaluator.BitBoard.WeakFieldInPawnStructurePenalty",
        "Evaluator.BitBoard.PinningEnemyPieceWithKingAward",
        "<OptionalValue>Evaluator.BitBoard.PassedPawnEndingAward",
        "<OptionalValue>Evaluator.BitBoard.PassedPawnKingDistanceScore",
        "<OptionalValue>Evaluator.BitBoard.UnstoppablePawnAward",
    };
    text += "\n";
    for (const char* key : weights) text += std::string(key) + " = 0\n";
    text += zeroTaperedTerms();
    text += "Evaluator.LazyEval = false\n";
    const char* tables[] = {"PawnScore", "KnightScore",      "BishopScore",   "RookScore",
                            "QuenScore", "KingAtBeginScore", "KingAtEndScore"};
    for (const char* table : tables)
        for (int line = 1; line <= 8; ++line)
            text += std::string("Evaluator.PositionTable.") + table + ".Line" +
                    std::to_string(line) + " = {0, 0, 0, 0, 0, 0, 0, 0}\n";
    for (const auto& [key, value] : values) text += key + " = " + value + "\n";
    return ConfigFile::fromText(text);
}

int scoreOf(BitBoardSet& set, const std::string& fen) {
    set.board->setBoardFromFen(fen);
    return set.evaluator->evaluateFull();
}

// Colours exchanged and the board turned upside down; the side to move changes too.
std::string mirrored(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling, passant;
    in >> placement >> side >> castling >> passant;
    std::vector<std::string> ranks;
    std::stringstream rankStream(placement);
    for (std::string rank; std::getline(rankStream, rank, '/');) ranks.push_back(rank);
    std::string result;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        for (char c : *it)
            result += std::isalpha(static_cast<unsigned char>(c))
                          ? static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c))
                          : c;
        if (it + 1 != ranks.rend()) result += '/';
    }
    std::string rights;
    for (char c : std::string("KQkq"))
        if (castling.find(static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c))) !=
            std::string::npos)
            rights += c;
    if (rights.empty()) rights = "-";
    std::string ep = passant;
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return result + (side == "w" ? " b " : " w ") + rights + " " + ep + " 0 1";
}

TEST(BitBoardEvaluator, StartPositionIsLevelForBothSides) {
    BitBoardSet set;
    EXPECT_EQ(set.evaluator->evaluateFull(), 0);
    set.board->setSideToMove(BLACK);
    EXPECT_EQ(set.evaluator->evaluateFull(), 0);
}

TEST(BitBoardEvaluator, MirroredPositionsScoreAlikeForTheSideToMove) {
    BitBoardSet set;
    BitBoardSet original;
    BitBoardSet mirror;
    std::mt19937 random(7);
    MoveList moves;
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        // Pawn endings: passed pawns, kings racing them, pawns the king can no longer catch.
        "8/pp3k2/8/3P4/8/8/5KPP/8 w - - 0 1",
        "8/5pk1/1p6/8/P7/8/1K6/3R4 b - - 0 1",
    };
    int compared = 0;
    for (const char* start : starts) {
        for (int game = 0; game < 10; ++game) {
            set.board->setBoardFromFen(start);
            for (int ply = 0; ply < 60; ++ply) {
                // Both sides set up from text, so that neither knows of an earlier castling.
                const std::string fen = set.board->toFen();
                original.board->setBoardFromFen(fen);
                mirror.board->setBoardFromFen(mirrored(fen));
                ASSERT_EQ(original.evaluator->evaluateFull(), mirror.evaluator->evaluateFull())
                    << fen << " against " << mirrored(fen);
                ++compared;
                set.generator->generateMoves(moves, false, false, false);
                if (moves.empty()) break;
                set.board->makeMove(moves[static_cast<int>(random() % moves.size())]);
            }
        }
    }
    EXPECT_GT(compared, 500);
}

TEST(BitBoardEvaluator, OtherSideToMoveNegatesWithoutTheHangingTerm) {
    // The hanging-piece count forgives one piece of the side to move; everything else is the
    // same position seen from the other side.
    ConfigFile config =
        ConfigFile::fromText(shippedText() +
                             "\nEvaluator.BitBoard.AttackingNotProtectedPieceScore = 0\n"
                             "Evaluator.LazyEval = false\n");
    BitBoardSet set(config);
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbqkb1r/pp1p1ppp/5n2/2pPp3/8/2N5/PPP1PPPP/R1BQKBNR w KQkq - 0 4",
    };
    for (const char* fen : fens) {
        const int white = scoreOf(set, fen);
        set.board->setSideToMove(BLACK);
        EXPECT_EQ(set.evaluator->evaluateFull(), -white) << fen;
    }
}

TEST(BitBoardEvaluator, MaterialWithTheDynamicPawnValue) {
    BitBoardSet set(quietConfig({{"Evaluator.PawnsAnalyse", "false"},
                                 {"Evaluator.Material.AdditionalDynamicPawnScore", "30"}}));
    // One pawn on the board: 100 + (78 - 1) * 30 / 78 = 129.
    EXPECT_EQ(scoreOf(set, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), 129);
    EXPECT_EQ(scoreOf(set, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"), -129);
    // Queen against rook: 4 units at 100 + (78 - 14) * 30 / 78 = 124.
    EXPECT_EQ(scoreOf(set, "4k3/8/8/8/8/8/r7/3QK3 w - - 0 1"), 4 * 124);
}

TEST(BitBoardEvaluator, DoubledIsolatedAndFreePawns) {
    BitBoardSet set(
        quietConfig({{"Evaluator.PawnsAnalyse", "true"},
                     {"Evaluator.PawnsAnalyse.DoublePawnPenalty", "10"},
                     {"Evaluator.PawnsAnalyse.IsolatedPawnPenalty", "15"},
                     {"Evaluator.PawnsAnalyse.BlockedIsolatedPawnAdditionalPenalty", "7"},
                     {"Evaluator.PawnsAnalyse.FreePawnMaximumAward", "60"}}));
    // e2 and e4: -2 x 10 doubled, -2 x 15 isolated, free awards 1 x 10 and 3 x 10.
    EXPECT_EQ(scoreOf(set, "k7/8/8/8/4P3/8/4P3/K7 w - - 0 1"), 200 - 20 - 30 + 40);
    // A black pawn on d7 makes them blocked isolated pawns without award; the lone black pawn is
    // isolated and blocked too.
    EXPECT_EQ(scoreOf(set, "k7/3p4/8/8/4P3/8/4P3/K7 w - - 0 1"), 100 - 20 - 30 - 14 - (-15 - 7));
    // A free white pawn on the seventh rank earns 6 steps.
    EXPECT_EQ(scoreOf(set, "k7/6P1/8/8/8/8/8/K7 w - - 0 1"), 100 - 15 + 60);
}

TEST(BitBoardEvaluator, PassedPawnsInTheEnding) {
    // Every other weight is 0: material, then the passed-pawn terms alone.
    const auto setWith = [](const std::string& ending, const std::string& distance,
                            const std::string& unstoppable) {
        return BitBoardSet(quietConfig(
            {{"<OptionalValue>Evaluator.BitBoard.PassedPawnEndingAward", ending},
             {"<OptionalValue>Evaluator.BitBoard.PassedPawnKingDistanceScore", distance},
             {"<OptionalValue>Evaluator.BitBoard.UnstoppablePawnAward", unstoppable}}));
    };
    BitBoardSet set = setWith("100", "0", "500");
    struct Case {
        const char* fen;
        int expected;
        const char* why;
    };
    // A pawn on h5 (fifth rank: 9 of 25 shares of the award, 36) promotes in three moves.
    const Case cases[] = {
        {"k7/8/8/7P/8/8/8/K7 w - - 0 1", 100 + 36 + 500 - 30, "king on a8 cannot catch it"},
        {"4k3/8/8/7P/8/8/8/K7 w - - 0 1", 100 + 36, "king on e8 stands in its square"},
        {"3k4/8/8/7P/8/8/8/K7 w - - 0 1", 100 + 36 + 470, "d8 is one step too far"},
        {"3k4/8/8/7P/8/8/8/K7 b - - 0 1", -(100 + 36), "with the move, d8 catches it"},
        {"k7/8/8/8/8/8/7P/K7 w - - 0 1", 100 + 0 + 500 - 50, "the double step counts"},
        {"k7/8/8/7P/8/8/8/K6n w - - 0 1", -200 + 36 * 28 / 31, "a knight left: less, no race"},
        {"k7/6p1/8/7P/8/8/8/K7 w - - 0 1", 0, "g7 stops h5 and h5 guards g7's path"},
        {"k7/8/7K/7P/8/8/8/8 w - - 0 1", 100 + 36, "its own king stands in its path"},
        {"7k/8/8/8/P7/8/8/7K w - - 0 1", 100 + 16 + 500 - 40, "a4: 4 of 25 shares"},
    };
    for (const Case& c : cases) EXPECT_EQ(scoreOf(set, c.fen), c.expected) << c.why;

    // The defending king far from the square in front of the pawn counts twice, the own king's
    // distance once against it; with a defending rook there is no race.
    BitBoardSet kings = setWith("0", "10", "0");
    const int far = scoreOf(kings, "k7/8/8/7P/6K1/8/8/r7 w - - 0 1");
    const int near = scoreOf(kings, "6k1/8/8/7P/6K1/8/8/r7 w - - 0 1");
    // Square in front: h6. Far: 2 x 7 - 2 = 12; near: 2 x 2 - 2 = 2; each x 10 x 9 / 25 x 26 / 31.
    EXPECT_EQ(far, -400 + 120 * 9 * 26 / (25 * 31));
    EXPECT_EQ(near, -400 + 20 * 9 * 26 / (25 * 31));

    // All three at 0 leave the position as the other terms score it.
    BitBoardSet off = setWith("0", "0", "0");
    EXPECT_EQ(scoreOf(off, "k7/8/8/7P/8/8/8/K7 w - - 0 1"), 100);

    // A configuration without the keys (written before they existed) scores as with all three 0.
    std::istringstream shipped(shippedText());
    std::string withoutKeys;
    std::string zeroed;
    for (std::string line; std::getline(shipped, line);) {
        const bool passedKey = line.find("PassedPawn") != std::string::npos ||
                               line.find("UnstoppablePawn") != std::string::npos;
        if (!passedKey) withoutKeys += line + "\n";
        // A list value becomes a list of zeros.
        const bool list = line.find('{') != std::string::npos;
        zeroed += passedKey ? line.substr(0, line.find('=')) + (list ? "= {0, 0}\n" : "= 0\n")
                            : line + "\n";
    }
    BitBoardSet old(ConfigFile::fromText(withoutKeys));
    BitBoardSet zero(ConfigFile::fromText(zeroed));
    for (const char* fen : {"k7/8/8/7P/8/8/8/K7 w - - 0 1", "8/pp3k2/8/3P4/8/8/5KPP/8 w - - 0 1"})
        EXPECT_EQ(scoreOf(old, fen), scoreOf(zero, fen)) << fen;
}

// A passed pawn whose next square is empty and not held by the enemy earns the award blended by
// the defender's pieces left, in the share of its rank.
TEST(BitBoardEvaluator, PassedPawnWithAFreeSquareAhead) {
    BitBoardSet without(quietConfig({}));
    BitBoardSet with(
        quietConfig({{"<OptionalValue>Evaluator.BitBoard.PassedPawnFreeStop", "{40, 50}"}}));
    struct Case {
        const char* fen;
        int expected;
        const char* why;
    };
    // e5 is on the fifth rank: 9 of 25 shares. Without Black pieces the endgame award alone.
    const Case cases[] = {
        {"k7/8/8/4P3/8/8/8/K7 w - - 0 1", 50 * 9 / 25, "e6 empty and free"},
        {"k7/8/4n3/4P3/8/8/8/K7 w - - 0 1", 0, "a knight blocks e6"},
        {"8/5k2/8/4P3/8/8/8/K7 w - - 0 1", 0, "the black king holds e6"},
        {"8/5k2/8/3KP3/8/8/8/8 w - - 0 1", 50 * 9 / 25, "the white king defends e6"},
        {"k7/6n1/8/4P3/8/8/8/K7 w - - 0 1", 0, "the knight on g7 attacks e6"},
        // A black queen left: 22 of 31 parts endgame, 9 middlegame.
        {"q7/8/k7/4P3/8/8/8/K7 w - - 0 1", (40 * 9 + 50 * 22) * 9 / (25 * 31), "blended"},
        {"k7/8/8/8/4p3/8/8/K7 w - - 0 1", -(50 * 9 / 25), "Black's pawn on e4 the same"},
        {"k7/8/8/8/8/8/4P3/K7 w - - 0 1", 0, "no share on the second rank"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scoreOf(with, c.fen) - scoreOf(without, c.fen), c.expected) << c.why;
}

TEST(BitBoardEvaluator, KingTablesCastlingPenaltyAndShelter) {
    std::map<std::string, std::string> values = {
        {"Evaluator.PawnsAnalyse", "true"},
        {"Evaluator.King.MoveBeforeCastlingAtBeginPenalty", "30"},
        {"Evaluator.PawnsAnalyse.KingProtectingPawnAtEndOrAfterCastlingAward", "8"},
        {"Evaluator.PawnsAnalyse.KingNearPawnAtEndOrAfterCastlingAward", "4"},
        {"Evaluator.PositionTable.KingAtBeginScore.Line1", "{0, 0, 0, 0, 40, 0, 0, 0}"},
        {"Evaluator.PositionTable.KingAtEndScore.Line1", "{0, 0, 0, 0, 20, 0, 0, 0}"},
    };
    BitBoardSet set(quietConfig(values));
    // No pawns: no shelter; the king tables and the castling penalty still count. White has
    // 16 non-pawn units (half of each table), Black none (the ending table; e8 mirrors e1).
    const int white = (40 * 16 + 20 * 16) >> 5;
    const int black = (40 * 0 + 20 * 32) >> 5;
    EXPECT_EQ(scoreOf(set, "4k3/8/8/8/8/8/8/RRBBK3 w - - 0 1") - 16 * 100,
              (white - 30) - (black - 30));
    // With rights left, no penalty.
    EXPECT_EQ(scoreOf(set, "r3k3/8/8/8/8/8/8/R3K3 w Qq - 0 1"), 0);
    // Black has lost both rights without castling, even in an ending.
    EXPECT_EQ(scoreOf(set, "r3k3/8/8/8/8/8/8/R3K3 w Q - 0 1"), 30);
    // Shelter in a pawn ending (ending = 32, so the full awards): d2 next to the king earns 8,
    // c3 two squares away 4; king tables and penalties are equal for both sides.
    EXPECT_EQ(scoreOf(set, "4k3/8/8/8/8/2P5/3P4/4K3 w - - 0 1") - 200, 8 + 4);
}

TEST(BitBoardEvaluator, PinsHangingPiecesAndWeakSquares) {
    BitBoardSet pin(quietConfig({{"Evaluator.PawnsAnalyse", "false"},
                                 {"Evaluator.BitBoard.UseAdvanceStrategyAnalyse", "true"},
                                 {"Evaluator.BitBoard.PinningEnemyPieceWithKingAward", "15"}}));
    EXPECT_EQ(scoreOf(pin, "k7/8/8/8/n7/8/8/R6K w - - 0 1"), 200 + 15);
    EXPECT_EQ(scoreOf(pin, "k7/n7/8/8/8/8/8/R6K w - - 0 1"), 200);  // directly in front: no pin

    BitBoardSet hanging(
        quietConfig({{"Evaluator.PawnsAnalyse", "false"},
                     {"Evaluator.BitBoard.UseAdvanceStrategyAnalyse", "true"},
                     {"Evaluator.BitBoard.AttackingNotProtectedPieceScore", "10"}}));
    EXPECT_EQ(scoreOf(hanging, "7k/8/8/n7/8/8/8/R6K w - - 0 1"), 200 + 10);
    EXPECT_EQ(scoreOf(hanging, "7k/8/8/n7/8/8/8/R6K b - - 0 1"), -200);  // Black saves it
    // A check counts the king as a hanging piece (the search meets the position after a move that
    // left the king in check, before it is found illegal; the readers refuse it).
    setUncheckedPosition(*hanging.board, "k7/8/8/8/8/8/8/R6K w - - 0 1");
    EXPECT_EQ(hanging.evaluator->evaluateFull(), 500 + 10);

    BitBoardSet weak(quietConfig({{"Evaluator.PawnsAnalyse", "false"},
                                  {"Evaluator.BitBoard.UseAdvanceStrategyAnalyse", "true"},
                                  {"Evaluator.BitBoard.WeakFieldInPawnStructurePenalty", "4"}}));
    EXPECT_EQ(scoreOf(weak, "7k/8/8/8/8/8/3PP3/7K w - - 0 1"), 200);    // cover each other
    EXPECT_EQ(scoreOf(weak, "7k/8/8/8/8/8/P7/7K w - - 0 1"), 100 - 4);  // isolated
    EXPECT_EQ(scoreOf(weak, "7k/P7/8/8/8/8/8/7K w - - 0 1"), 100 - 4);  // seventh rank
}

TEST(BitBoardEvaluator, AdvanceTermsOffLeaveTheCommonTerms) {
    ConfigFile off = ConfigFile::fromText(shippedText() +
                                          "\nEvaluator.BitBoard.UseAdvanceStrategyAnalyse = false\n"
                                          "Evaluator.LazyEval = false\n");
    std::string zeroWeights = shippedText() + "\nEvaluator.LazyEval = false\n" + zeroTaperedTerms();
    for (const char* key :
         {"ProtectingPieceScore", "AttackingPieceScore", "AttackingNotProtectedPieceScore",
          "AttackingCenterFriendlyFieldScore", "AttackingCenterEnemyFieldScore",
          "AttackingNonCenterFriendlyFieldScore", "AttackingNonCenterEnemyFieldScore",
          "AttackNotProtectedKingNeighbourFieldScore", "WeakFieldInPawnStructurePenalty",
          "PinningEnemyPieceWithKingAward"})
        zeroWeights += std::string("Evaluator.BitBoard.") + key + " = 0\n";
    BitBoardSet a(off);
    BitBoardSet b(ConfigFile::fromText(zeroWeights));
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    EXPECT_EQ(scoreOf(a, fen), scoreOf(b, fen));
    a.evaluator->setAdvanceAnalyse(true);
    EXPECT_NE(scoreOf(a, fen), scoreOf(b, fen));
}

TEST(BitBoardEvaluator, LazyEstimateOutsideTheWindow) {
    // Material in pawns and the tables only (the piece bonus, tested on its own, off).
    BitBoardSet set(ConfigFile::fromText(
        shippedText() + "\n<OptionalValue>Evaluator.BitBoard.PieceBonus = {0, 0, 0, 0}\n"));
    set.board->setBoardFromFen("4k3/pppppppp/8/8/8/8/PPPPPPPP/3QK3 w - - 0 1");
    const int lazy = 100 * 9 + set.board->getPositional(WHITE) - set.board->getPositional(BLACK);
    EXPECT_EQ(set.evaluator->evaluate(-50, 50), lazy);
    EXPECT_NE(set.evaluator->evaluateFull(), lazy);
    set.evaluator->setLazyEval(false);
    EXPECT_EQ(set.evaluator->evaluate(-50, 50), set.evaluator->evaluateFull());
}

TEST(BitBoardEvaluator, RandomTermStaysWithinItsBound) {
    BitBoardSet set;
    set.evaluator->setLazyEval(false);
    set.evaluator->setMaxRandomValue(1);
    EXPECT_EQ(set.evaluator->evaluateFull(), 0);
    set.evaluator->setMaxRandomValue(5);
    int low = 100, high = -100;
    for (int i = 0; i < 400; ++i) {
        const int value = set.evaluator->evaluateFull();
        low = std::min(low, value);
        high = std::max(high, value);
    }
    EXPECT_EQ(low, -4);
    EXPECT_EQ(high, 4);
}

TEST(BitBoardEvaluator, EchoesItsConfiguration) {
    test::OutputCapture capture;
    BitBoardSet set;
    const std::string out = capture.text();
    for (const char* line :
         {"Evaluator.PositionTable.PawnScore:\n", "Evaluator.Material.PawnScore = 100\n",
          "Evaluator.PawnsAnalyse = true\n", "Evaluator.PawnsAnalyse.FreePawnMaximumAward = 14\n",
          "Evaluator.LazyEval = true\n", "Evaluator.BitBoard.UseAdvanceStrategyAnalyse = true\n",
          "MoveOrdering.Takes:\n0 0 0 0 0 0 0 0 \n0 15 35 35 55 95 0 0 \n",
          "MoveOrdering.Nomination:\n0 0 5 1 3 30 0 0 \n\n\n",
          "TranspositionTableMemory(MB) = 16\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
}

TEST(BitBoardEvaluator, MissingOrMalformedKeysAreFatal) {
    const std::string text = shippedText();
    EXPECT_THROW(makeBitBoardSet(ConfigFile::fromText(text + "\nEvaluator.PositionTable.RookScore."
                                                             "Line3 = {1, 2, 3, 4, 5, 6, 7}\n"),
                                 false),
                 FatalConfigError);
    try {
        makeBitBoardSet(ConfigFile::fromText(text + "\nEvaluator.LazyEval.FactorInPawns = x\n"),
                        false);
        ADD_FAILURE() << "no error";
    } catch (const FatalConfigError& error) {
        EXPECT_STREQ(
            error.what(),
            "Error in config file. Value Evaluator.LazyEval.FactorInPawns not set properly.");
    }
}

// Mobility, the bishop pair, rooks on open files and the attack on the king blend their middle
// game and endgame weights by the pieces left: here two minor pieces make a phase of 2 of 24.
TEST(BitBoardEvaluator, TaperedTermsBlendByThePhase) {
    struct Case {
        const char* name;
        const char* key;
        const char* value;
        const char* fen;
        int expected;  // White to move; Black to move sees the negative
    };
    const Case cases[] = {
        // The centre knight reaches 8 squares (4 above the usual), the cornered one 2 (2 below):
        // 6 squares, (6 x 10 x 2 + 6 x 2 x 22) / 24.
        {"knight mobility", "Evaluator.BitBoard.Mobility", "{10, 2, 0, 0, 0, 0, 0, 0}",
         "4k3/8/8/8/3N4/8/8/n3K3 w - - 0 1", 16},
        // Squares a black pawn attacks do not count: c6 and e6 are gone, 2 squares less:
        // (4 x 10 x 2 + 4 x 2 x 22) / 24.
        {"mobility leaves out squares enemy pawns attack", "Evaluator.BitBoard.Mobility",
         "{10, 2, 0, 0, 0, 0, 0, 0}", "4k3/3p4/8/8/3N4/8/8/n3K3 w - - 0 1", 10},
        // Only White has both bishops (no phase change between the sides: 2 bishops, phase 2).
        {"bishop pair", "Evaluator.BitBoard.BishopPair", "{30, 60}",
         "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", (30 * 2 + 60 * 22) / 24},
        // White's rook on the open a-file, Black's on the h-file behind its own pawn.
        {"rook on an open file", "Evaluator.BitBoard.RookOnFile", "{40, 16, 20, 8}",
         "4k2r/7p/8/8/8/8/8/R3K3 w - - 0 1", (40 * 4 + 16 * 20) / 24},
        // White's king behind f2, g2 and h2 is shielded. Black's king on e8 has no pawn on the d,
        // e and f files: d and e are open (20 + 10 each), f holds a white pawn (20). Two queens:
        // phase 8, middlegame only.
        {"open files at the king", "Evaluator.BitBoard.KingFiles", "{20, 10}",
         "3qk3/8/8/8/8/8/5PPP/3Q2K1 w - - 0 1", 80 * 8 / 24},
        // The pawn on e4 attacks the knight on d5 and the bishop on f5 (phase 2).
        {"pieces attacked by a pawn", "Evaluator.BitBoard.PawnThreat", "{30, 10}",
         "4k3/8/8/3n1b2/4P3/8/8/4K3 w - - 0 1", (2 * 30 * 2 + 2 * 10 * 22) / 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitBoardSet without(quietConfig({}));
        BitBoardSet with(quietConfig({{std::string("<OptionalValue>") + c.key, c.value}}));
        const int base = scoreOf(without, c.fen);
        EXPECT_EQ(scoreOf(with, c.fen) - base, c.expected);
        with.board->setSideToMove(BLACK);
        without.board->setSideToMove(BLACK);
        EXPECT_EQ(with.evaluator->evaluateFull() - without.evaluator->evaluateFull(), -c.expected);
    }
}

// Knight, bishop, rook and queen bonuses on top of their worth in pawns, at every stage and in the
// lazy estimate too.
TEST(BitBoardEvaluator, PieceBonusOnTopOfTheMaterial) {
    const std::map<std::string, std::string> bonus = {
        {"<OptionalValue>Evaluator.BitBoard.PieceBonus", "{25, 30, 5, 50}"}};
    BitBoardSet without(quietConfig({}));
    BitBoardSet with(quietConfig(bonus));
    // White's knight and bishop against Black's rook: 25 + 30 - 5.
    const char* fen = "r3k3/8/8/8/8/8/8/1NB1K3 w - - 0 1";
    EXPECT_EQ(scoreOf(with, fen) - scoreOf(without, fen), 50);
    with.board->setSideToMove(BLACK);
    without.board->setSideToMove(BLACK);
    EXPECT_EQ(with.evaluator->evaluateFull() - without.evaluator->evaluateFull(), -50);
    // Without the bitboard's advance terms every board scores alike: no bonus either.
    with.evaluator->setAdvanceAnalyse(false);
    without.evaluator->setAdvanceAnalyse(false);
    EXPECT_EQ(with.evaluator->evaluateFull(), without.evaluator->evaluateFull());

    std::map<std::string, std::string> lazy = bonus;
    lazy["Evaluator.LazyEval"] = "true";
    BitBoardSet lazySet(quietConfig(lazy));
    // A queen up, far above a window at 0: the estimate answers, bonus included (900 + 50).
    lazySet.board->setBoardFromFen("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    EXPECT_EQ(lazySet.evaluator->evaluate(-1, 0), 950);
}

// Two pieces bearing on the squares around the king: (weights x squares) squared over the
// divisor, in the middlegame only; one attacker alone does not count.
TEST(BitBoardEvaluator, KingAttackNeedsTwoAttackers) {
    const std::map<std::string, std::string> keys = {
        {"<OptionalValue>Evaluator.BitBoard.KingAttackWeight", "{2, 2, 3, 5}"},
        {"<OptionalValue>Evaluator.BitBoard.KingAttackDivisor", "4"}};
    BitBoardSet without(quietConfig({}));
    BitBoardSet with(quietConfig(keys));
    // Around the king on g8 the queen on h5 reaches f7, h7 and h8, the rook on the f-file f7 and
    // f8: danger 3 x 5 + 2 x 3 = 21.
    const char* both = "6k1/8/8/7Q/8/8/8/K4R2 w - - 0 1";
    const char* queenOnly = "6k1/8/8/7Q/8/8/8/K7 w - - 0 1";
    const int phase = 6;  // queen and rook
    EXPECT_EQ(scoreOf(with, both) - scoreOf(without, both), 21 * 21 / 4 * phase / 24);
    EXPECT_EQ(scoreOf(with, queenOnly), scoreOf(without, queenOnly));
}

}  // namespace
}  // namespace talvora::test
