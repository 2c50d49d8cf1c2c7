#include "engine/eval/BitBoardEvaluator.h"

#include <bit>

#include "chess/boards/bitboard/BitBoard.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

using namespace bitboard;

BitBoardEvaluator::BitBoardEvaluator(const ConfigFile& config) : Evaluator(config, 8, 8) {
    advanceAnalyse = readBoolean(config, "Evaluator.BitBoard.UseAdvanceStrategyAnalyse");
    protectingPieceScore = readInt(config, "Evaluator.BitBoard.ProtectingPieceScore");
    attackingPieceScore = readInt(config, "Evaluator.BitBoard.AttackingPieceScore");
    attackingNotProtectedPieceScore =
        readInt(config, "Evaluator.BitBoard.AttackingNotProtectedPieceScore");
    attackingNonCenterFriendlyFieldScore =
        readInt(config, "Evaluator.BitBoard.AttackingNonCenterFriendlyFieldScore");
    attackingNonCenterEnemyFieldScore =
        readInt(config, "Evaluator.BitBoard.AttackingNonCenterEnemyFieldScore");
    attackingCenterFriendlyFieldScore =
        readInt(config, "Evaluator.BitBoard.AttackingCenterFriendlyFieldScore");
    attackingCenterEnemyFieldScore =
        readInt(config, "Evaluator.BitBoard.AttackingCenterEnemyFieldScore");
    weakFieldPenalty = readInt(config, "Evaluator.BitBoard.WeakFieldInPawnStructurePenalty");
    kingNeighbourAttackScore =
        readInt(config, "Evaluator.BitBoard.AttackNotProtectedKingNeighbourFieldScore");
    pinningAward = readInt(config, "Evaluator.BitBoard.PinningEnemyPieceWithKingAward");
    Main::showMessage("", false);
    boxMask = TABLES.box;
}

void BitBoardEvaluator::setBoard(Board& target) {
    auto* bitBoard = dynamic_cast<BitBoard*>(&target);
    if (bitBoard == nullptr) throw PositionError("BitBoardEvaluator needs a BitBoard");
    board = bitBoard;
}

int BitBoardEvaluator::evaluate(int alpha, int beta) {
    (void)alpha;
    (void)beta;
    const BitBoard& b = *board;
    const int materialDiff = b.getMaterial(0) - b.getMaterial(1);
    int value = pawnScore * materialDiff + b.getPositional(0) - b.getPositional(1);
    return b.getSideToMove() == WHITE ? value : -value;
}

int BitBoardEvaluator::freePawnAward(int, int, int) const {
    return 0;
}
int BitBoardEvaluator::advanceTerms() {
    return 0;
}

}  // namespace talvora
