#pragma once

#include <array>
#include <random>
#include <string>

#include "chess/model/Pieces.h"
#include "chess/model/PositionTables.h"

namespace talvora {

class Board;
class ConfigFile;

// Static score of the position on one board, from the side to move's point of view, in the unit
// of "Evaluator.Material.PawnScore". One evaluator per search thread, bound to that thread's board.
class Evaluator {
  public:
    static constexpr int KING_AT_BEGIN = PositionTables::KING_AT_BEGIN;
    static constexpr int KING_AT_END = PositionTables::KING_AT_END;

    virtual ~Evaluator() = default;
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    virtual int evaluate(int alpha, int beta) = 0;
    int evaluateFull() { return evaluate(-30000, 30000); }
    // Binds the evaluator to the board of its thread (of the matching representation).
    virtual void setBoard(Board& board) = 0;

    // Piece-square value of the table for a type (1..7, see above) in the board's numbering.
    int positionValue(int colour, int type, int square) const {
        return tables.value(colour, type, square);
    }

    bool isPawnsAnalyse() const { return pawnsAnalyse; }
    void setPawnsAnalyse(bool on) { pawnsAnalyse = on; }
    bool isLazyEval() const { return lazyEval; }
    void setLazyEval(bool on) { lazyEval = on; }
    int getMaxRandomValue() const { return maxRandomValue; }
    void setMaxRandomValue(int value) { maxRandomValue = value; }
    int getPawnScore() const { return pawnScore; }
    // The advance strategy terms (board control, attacks, pins, weak squares) exist on the
    // bitboard evaluator only; elsewhere they are always off.
    virtual bool hasAdvanceTerms() const { return false; }
    virtual bool isAdvanceAnalyse() const { return false; }
    virtual void setAdvanceAnalyse(bool) {}

  protected:
    // Reads every base key (echoing it); the position tables are the board's, read before.
    Evaluator(const ConfigFile& config, const PositionTables& positionTables);

    // pawnScore plus the part of additionalDynamicPawnScore earned as material leaves the board.
    int dynamicPawnValue(int whiteMaterial, int blackMaterial) const {
        return pawnScore + (78 - whiteMaterial - blackMaterial) * additionalDynamicPawnScore / 78;
    }
    // The bounded random term (0 when maxRandomValue is 1 or less).
    int randomTerm() {
        if (maxRandomValue <= 1) return 0;
        std::uniform_int_distribution<int> draw(0, 2 * maxRandomValue - 2);
        return draw(random) - maxRandomValue + 1;
    }
    // King safety by castling: a side that has lost both castling rights without castling pays
    // the penalty; a side that has castled keeps the full pawn-shelter awards whatever the phase.
    template <class BoardType>
    void castlingTerms(const BoardType& b) {
        const int rights = b.getCastlingRights();
        if ((rights & (WHITE_SHORT | WHITE_LONG)) == 0 && !b.isWhiteCastled())
            sideScore[WHITE] -= moveBeforeCastlingPenalty;
        if ((rights & (BLACK_SHORT | BLACK_LONG)) == 0 && !b.isBlackCastled())
            sideScore[BLACK] -= moveBeforeCastlingPenalty;
        if (b.isWhiteCastled()) {
            protectAward[WHITE] = kingProtectingPawnAward;
            nearAward[WHITE] = kingNearPawnAward;
        }
        if (b.isBlackCastled()) {
            protectAward[BLACK] = kingProtectingPawnAward;
            nearAward[BLACK] = kingNearPawnAward;
        }
    }
    // Reads one "key = value" integer/boolean and echoes it.
    static int readInt(const ConfigFile& config, const std::string& key);
    static bool readBoolean(const ConfigFile& config, const std::string& key);

    int pawnScore = 0;
    int additionalDynamicPawnScore = 0;
    bool pawnsAnalyse = false;
    int isolatedPawnPenalty = 0;
    int doublePawnPenalty = 0;
    int freePawnStep = 0;
    int blockedIsolatedPawnAdditionalPenalty = 0;
    int kingProtectingPawnAward = 0;
    int kingNearPawnAward = 0;
    int moveBeforeCastlingPenalty = 0;
    bool lazyEval = false;
    int lazyEvalFactorInPawns = 0;
    int maxRandomValue = 0;
    PositionTables tables;
    std::mt19937 random;

    std::array<int, 2> sideScore{};
    std::array<int, 2> protectAward{};
    std::array<int, 2> nearAward{};
};

}  // namespace talvora
