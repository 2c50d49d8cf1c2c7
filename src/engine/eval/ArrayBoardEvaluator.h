#pragma once

#include <algorithm>
#include <stdexcept>

#include "chess/boards/classic/ArrayBoard.h"
#include "engine/eval/Evaluator.h"

namespace talvora {

// The evaluation shared by the two array boards: material with the dynamic pawn value, the
// position tables kept by the board, king tables blended by phase, castling penalty, king shelter
// and pawn structure, read straight from the squares and the per-file pawn counts.
// `dynamicLazyPawn` chooses the pawn value of the lazy estimate: the dynamic one (classic board)
// or the plain pawn score (extended board).
template <class Layout, bool dynamicLazyPawn>
class ArrayBoardEvaluator : public Evaluator {
  public:
    int evaluate(int alpha, int beta) override;

  protected:
    ArrayBoardEvaluator(const ConfigFile& config, const PositionTables& tables)
        : Evaluator(config, tables) {}

    const ArrayBoard<Layout>* board = nullptr;

  private:
    int freePawnAward(int file, int colour, int count) const;
    void kingShelter(int colour);
};

template <class Layout, bool dynamicLazyPawn>
int ArrayBoardEvaluator<Layout, dynamicLazyPawn>::evaluate(int alpha, int beta) {
    if (board == nullptr) [[unlikely]]
        throw std::logic_error("array board evaluator: no board bound");
    const ArrayBoard<Layout>& b = *board;
    const int whiteMaterial = b.getMaterial(WHITE);
    const int blackMaterial = b.getMaterial(BLACK);
    const int dynamicPawn = dynamicPawnValue(whiteMaterial, blackMaterial);
    const int materialDiff = whiteMaterial - blackMaterial;
    const bool whiteToMove = b.getSideToMove() == WHITE;

    if (lazyEval) {
        int lazy = (dynamicLazyPawn ? dynamicPawn : pawnScore) * materialDiff +
                   b.getPositional(WHITE) - b.getPositional(BLACK);
        lazy += randomTerm();
        if (!whiteToMove) lazy = -lazy;
        const int margin = lazyEvalFactorInPawns * dynamicPawn;
        if (lazy - margin >= beta || lazy + margin <= alpha) return lazy;
    }

    sideScore[WHITE] = b.getPositional(WHITE);
    sideScore[BLACK] = b.getPositional(BLACK);
    if (pawnsAnalyse) {
        for (int colour = 0; colour < 2; ++colour) {
            const int opening = std::min(32, b.getMaterial(colour) - b.getPawnCount(colour));
            const int ending = 32 - opening;
            const int king = b.requireKing(colour);
            sideScore[colour] += (positionValue(colour, KING_AT_BEGIN, king) * opening +
                                  positionValue(colour, KING_AT_END, king) * ending) >>
                                 5;
            protectAward[colour] = (ending * kingProtectingPawnAward) >> 5;
            nearAward[colour] = (ending * kingNearPawnAward) >> 5;
        }
        castlingTerms(b);

        if (b.getPawnCount(WHITE) + b.getPawnCount(BLACK) > 0) {
            for (int colour = 0; colour < 2; ++colour) {
                const int enemy = 1 - colour;
                if (protectAward[colour] > 0) kingShelter(colour);
                for (int file = 0; file < 8; ++file) {
                    const int column = file + Layout::FILE_A_COLUMN;
                    const int count = b.pawnsOnColumn(colour, column);
                    if (count == 0) continue;
                    // Files a and h have one neighbour; on the bordered board the border columns
                    // hold no pawns and count as empty files.
                    const bool hasLeft = Layout::FILE_A_COLUMN > 0 || file > 0;
                    const bool hasRight = Layout::FILE_A_COLUMN > 0 || file < 7;
                    const int ownNeighbours = (hasLeft ? b.pawnsOnColumn(colour, column - 1) : 0) +
                                              (hasRight ? b.pawnsOnColumn(colour, column + 1) : 0);
                    const int enemyNear = b.pawnsOnColumn(enemy, column) +
                                          (hasLeft ? b.pawnsOnColumn(enemy, column - 1) : 0) +
                                          (hasRight ? b.pawnsOnColumn(enemy, column + 1) : 0);
                    if (count != 1) sideScore[colour] -= count * doublePawnPenalty;
                    if (ownNeighbours == 0) {
                        sideScore[colour] -= count * isolatedPawnPenalty;
                        if (enemyNear > 0)
                            sideScore[colour] -= count * blockedIsolatedPawnAdditionalPenalty;
                    }
                    if (enemyNear == 0) sideScore[colour] += freePawnAward(file, colour, count);
                }
            }
        }
    }

    int value = dynamicPawn * materialDiff + sideScore[WHITE] - sideScore[BLACK];
    value += randomTerm();
    return whiteToMove ? value : -value;
}

template <class Layout, bool dynamicLazyPawn>
void ArrayBoardEvaluator<Layout, dynamicLazyPawn>::kingShelter(int colour) {
    const ArrayBoard<Layout>& b = *board;
    const int king = b.getKingSquare(colour);
    const int kingFile = Layout::fileOf(king);
    const int kingRank = Layout::rankOf(king);
    const int pawn = arraycode::make(colour, PAWN);
    for (int rank = std::max(0, kingRank - 2); rank <= std::min(7, kingRank + 2); ++rank) {
        for (int file = std::max(0, kingFile - 2); file <= std::min(7, kingFile + 2); ++file) {
            if (b.pieceAt(Layout::square(file, rank)) != pawn) continue;
            const bool close = std::abs(file - kingFile) <= 1 && std::abs(rank - kingRank) <= 1;
            sideScore[colour] += close ? protectAward[colour] : nearAward[colour];
        }
    }
}

template <class Layout, bool dynamicLazyPawn>
int ArrayBoardEvaluator<Layout, dynamicLazyPawn>::freePawnAward(int file, int colour,
                                                                int count) const {
    // Walk the file from the colour's second rank towards the enemy; the k-th square is worth k
    // steps, and every own pawn met earns the worth of its square.
    const ArrayBoard<Layout>& b = *board;
    const int pawn = arraycode::make(colour, PAWN);
    int award = 0;
    int found = 0;
    for (int k = 1; k <= 7 && found < count; ++k) {
        const int rank = colour == WHITE ? k : 7 - k;
        if (b.pieceAt(Layout::square(file, rank)) == pawn) {
            award += k * freePawnStep;
            ++found;
        }
    }
    return award;
}

}  // namespace talvora
