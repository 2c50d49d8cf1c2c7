#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/eval/Evaluator.h"

namespace talvora {

class BitBoard;

// Evaluation of a BitBoard position on bit masks: the common material, table, king and pawn
// terms, plus the advance strategy terms (centre and board control, defended, attacked and
// hanging pieces, attacks next to the enemy king, pins against the king, weak squares, passed
// pawns in the ending).
class BitBoardEvaluator final : public Evaluator {
  public:
    BitBoardEvaluator(const ConfigFile& config, const PositionTables& tables);

    int evaluate(int alpha, int beta) override;
    void setBoard(Board& board) override;

    bool hasAdvanceTerms() const override { return true; }
    bool isAdvanceAnalyse() const override { return advanceAnalyse; }
    void setAdvanceAnalyse(bool on) override { advanceAnalyse = on; }

    static constexpr std::uint64_t CENTRE_MASK = 0x00003C3C3C3C0000ULL;
    static constexpr std::uint64_t UPPER_HALF_MASK = 0xFFFFFFFF00000000ULL;

  private:
    using Bits = std::uint64_t;

    int freePawnAward(int file, int colour, int pawnsOnFile) const;
    int passedPawnTerms() const;
    static int readOptional(const ConfigFile& config, const std::string& key, int fallback);
    // An optional list of `size` numbers; all 0 (the term off) without the key.
    template <std::size_t N>
    static std::array<int, N> readOptionalList(const ConfigFile& config, const std::string& key);
    int advanceTerms();
    // White's minus Black's mobility, king attack, bishop pair and rook file terms, each blended
    // from its middlegame and endgame weight by the game phase.
    int taperedTerms(const std::array<Bits, 2>& pawnAttack);

    BitBoard* board = nullptr;
    bool advanceAnalyse = false;
    int protectingPieceScore = 0;
    int attackingPieceScore = 0;
    int attackingNotProtectedPieceScore = 0;
    int attackingNonCenterFriendlyFieldScore = 0;
    int attackingNonCenterEnemyFieldScore = 0;
    int attackingCenterFriendlyFieldScore = 0;
    int attackingCenterEnemyFieldScore = 0;
    int weakFieldPenalty = 0;
    int kingNeighbourAttackScore = 0;
    int pinningAward = 0;
    // Passed pawns as the defender's pieces leave the board (0 turns a term off).
    int passedPawnEndingAward = 0;
    int passedPawnKingDistanceScore = 0;
    int unstoppablePawnAward = 0;
    // A passed pawn whose next square is empty and not held by the enemy (attacked by an enemy
    // piece, pawn or king and not defended): middlegame and endgame award on the seventh rank,
    // lower ranks the share of the other passed-pawn terms. All 0: off.
    std::array<int, 2> passedPawnFreeStop{};
    // Tapered terms (all 0: off). Mobility: middlegame and endgame score per square a knight,
    // bishop, rook or queen reaches beyond the usual number (own pieces and squares enemy pawns
    // attack left out). King attack: per piece type the weight of each square next to the enemy
    // king it attacks; the sum's square over kingAttackDivisor is the attack's worth, from two
    // attackers on, in the middlegame. Bishop pair and rook on an open / half-open file: middle
    // game and endgame scores.
    std::array<int, 8> mobility{};
    std::array<int, 4> kingAttackWeight{};
    int kingAttackDivisor = 0;
    std::array<int, 2> bishopPair{};
    std::array<int, 4> rookFile{};
    // Middlegame penalties per file at or next to the king: without a pawn of the king's side on
    // it, and more when no pawn at all stands on it (all 0: off).
    std::array<int, 2> kingFiles{};
    // Middlegame and endgame score per enemy knight, bishop, rook or queen attacked by a pawn.
    std::array<int, 2> pawnThreat{};
    bool taperedTermsOn = false;
    // Centipawns per knight, bishop, rook and queen on top of their worth in pawns (all 0: off).
    std::array<int, 4> pieceBonus{};
    bool pieceBonusOn = false;
    // White's minus Black's piece bonus.
    int pieceBonusDiff() const;

    std::array<Bits, 64> boxMask{};

    std::array<Bits, 2> attacks{};
    std::array<Bits, 2> kingZone{};
    std::array<Bits, 2> control{};
    std::array<Bits, 2> defended{};
    std::array<Bits, 2> attackedEnemy{};
    std::array<Bits, 2> hanging{};
    std::array<Bits, 2> kingZoneCovered{};
    std::array<Bits, 2> enemyKingZoneAttacked{};
    std::array<Bits, 2> weak{};
    std::array<int, 2> pins{};
};

}  // namespace talvora
