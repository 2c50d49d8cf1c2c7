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
    int advanceTerms();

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
