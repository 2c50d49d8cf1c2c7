#include "engine/eval/BitBoardEvaluator.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <stdexcept>

#include "chess/boards/bitboard/BitBoard.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

using namespace bitboard;
using Bits = bitboard::Bits;

namespace {

// Without their keys the passed-pawn terms are off: a configuration written before they existed
// keeps scoring positions as it did.
constexpr int DEFAULT_ENDING_AWARD = 0;
constexpr int DEFAULT_KING_DISTANCE_SCORE = 0;
constexpr int DEFAULT_UNSTOPPABLE_AWARD = 0;

}  // namespace

BitBoardEvaluator::BitBoardEvaluator(const ConfigFile& config, const PositionTables& tables)
    : Evaluator(config, tables) {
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
    passedPawnEndingAward =
        readOptional(config, "Evaluator.BitBoard.PassedPawnEndingAward", DEFAULT_ENDING_AWARD);
    passedPawnKingDistanceScore = readOptional(
        config, "Evaluator.BitBoard.PassedPawnKingDistanceScore", DEFAULT_KING_DISTANCE_SCORE);
    unstoppablePawnAward =
        readOptional(config, "Evaluator.BitBoard.UnstoppablePawnAward", DEFAULT_UNSTOPPABLE_AWARD);
    mobility = readOptionalList<8>(config, "Evaluator.BitBoard.Mobility");
    kingAttackWeight = readOptionalList<4>(config, "Evaluator.BitBoard.KingAttackWeight");
    kingAttackDivisor = readOptional(config, "Evaluator.BitBoard.KingAttackDivisor", 0);
    bishopPair = readOptionalList<2>(config, "Evaluator.BitBoard.BishopPair");
    rookFile = readOptionalList<4>(config, "Evaluator.BitBoard.RookOnFile");
    passedPawnFreeStop = readOptionalList<2>(config, "Evaluator.BitBoard.PassedPawnFreeStop");
    kingFiles = readOptionalList<2>(config, "Evaluator.BitBoard.KingFiles");
    pawnThreat = readOptionalList<2>(config, "Evaluator.BitBoard.PawnThreat");
    pieceBonus = readOptionalList<4>(config, "Evaluator.BitBoard.PieceBonus");
    for (int bonus : pieceBonus) pieceBonusOn |= bonus != 0;
    if (kingAttackDivisor <= 0) kingAttackWeight = {};
    for (int weight : mobility) taperedTermsOn |= weight != 0;
    for (int weight : kingAttackWeight) taperedTermsOn |= weight != 0;
    for (int weight : bishopPair) taperedTermsOn |= weight != 0;
    for (int weight : rookFile) taperedTermsOn |= weight != 0;
    for (int weight : kingFiles) taperedTermsOn |= weight != 0;
    for (int weight : pawnThreat) taperedTermsOn |= weight != 0;
    Main::showMessage("", false);
    boxMask = TABLES.box;
}

int BitBoardEvaluator::readOptional(const ConfigFile& config, const std::string& key,
                                    int fallback) {
    const std::string optionalKey = "<OptionalValue>" + key;
    if (!config.contains(optionalKey)) return fallback;
    return readInt(config, optionalKey);
}

template <std::size_t N>
std::array<int, N> BitBoardEvaluator::readOptionalList(const ConfigFile& config,
                                                       const std::string& key) {
    const std::string optionalKey = "<OptionalValue>" + key;
    std::array<int, N> values{};
    if (!config.contains(optionalKey)) return values;
    const std::vector<int> list = config.getIntList(optionalKey);
    if (list.size() < N)
        throw FatalConfigError("Error in config file. Value " + optionalKey + " not set properly.");
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        values[i] = list[i];
        text += (i == 0 ? "{" : ", ") + std::to_string(list[i]);
    }
    Main::showMessage(optionalKey + " = " + text + "}", false);
    return values;
}

void BitBoardEvaluator::setBoard(Board& target) {
    auto* bitBoard = dynamic_cast<BitBoard*>(&target);
    if (bitBoard == nullptr) throw PositionError("BitBoardEvaluator needs a BitBoard");
    board = bitBoard;
}

namespace {

constexpr Bits FILE_A = 0x0101010101010101ULL;
constexpr Bits FILE_H = FILE_A << 7;
constexpr Bits RANKS_3_TO_7 = 0x00FFFFFFFFFF0000ULL;
constexpr Bits RANKS_2_TO_6 = 0x0000FFFFFFFFFF00ULL;

// Squares attacked by the pawns of a colour, leaving out captures onto the last rank (those are
// promotions) and never wrapping across the a/h edge.
constexpr Bits pawnAttacks(int colour, Bits pawns) {
    return colour == WHITE
               ? (((pawns << 7) & RANKS_3_TO_7 & ~FILE_H) | ((pawns << 9) & RANKS_3_TO_7 & ~FILE_A))
               : (((pawns >> 9) & RANKS_2_TO_6 & ~FILE_H) |
                  ((pawns >> 7) & RANKS_2_TO_6 & ~FILE_A));
}

int count(Bits set) {
    return std::popcount(set);
}

// Squares in front of a pawn of the colour on its own and the neighbouring files: a pawn with no
// enemy pawn there is passed. frontFile is the own file only (the pawn's path).
struct PawnSpans {
    std::array<std::array<Bits, 64>, 2> passed{};
    std::array<std::array<Bits, 64>, 2> frontFile{};
};

constexpr PawnSpans buildPawnSpans() {
    PawnSpans spans;
    for (int square = 0; square < 64; ++square) {
        const int file = square % 8;
        const int rank = square / 8;
        for (int r = 0; r < 8; ++r) {
            for (int f = std::max(0, file - 1); f <= std::min(7, file + 1); ++f) {
                const Bits b = Bits{1} << (r * 8 + f);
                if (r > rank) spans.passed[WHITE][square] |= b;
                if (r < rank) spans.passed[BLACK][square] |= b;
                if (f == file && r > rank) spans.frontFile[WHITE][square] |= b;
                if (f == file && r < rank) spans.frontFile[BLACK][square] |= b;
            }
        }
    }
    return spans;
}

constexpr PawnSpans PAWN_SPANS = buildPawnSpans();

// Share (of 25) of the full award that a passed pawn gets on each rank counted from its own side
// (1 = second rank): the danger grows with the square of the advance.
constexpr std::array<int, 8> PASSED_SHARE = {0, 0, 1, 4, 9, 16, 25, 0};

int kingDistance(int a, int b) {
    return std::max(std::abs(a % 8 - b % 8), std::abs(a / 8 - b / 8));
}

// 1 when the slider of colour c on the square pins a piece of the other colour against that
// side's king along one of its diagonal (or straight) lines: the nearest piece on the line towards
// the king is the enemy's, and between it and the king lies at least one square, all empty. Only
// the line that leads to the king can hold such a pin.
template <bool Diagonal>
int pinsTowardsKing(const BitBoard& b, int square, int c, int enemyKing, Bits occupied) {
    const int d = TABLES.lineDirection[square][enemyKing];
    if (d == NO_LINE || (d >= UP_LEFT) != Diagonal) return 0;
    const int first = firstOccupied(d, square, occupied);
    if (first < 0 || first == enemyKing || BitBoard::colourOf(b.pieceAt(first)) == c) return 0;
    const Bits between = TABLES.rays[d][first] & ~TABLES.rays[d][enemyKing] & ~bit(enemyKing);
    return between && !(between & occupied) ? 1 : 0;
}

}  // namespace

int BitBoardEvaluator::evaluate(int alpha, int beta) {
    if (board == nullptr) [[unlikely]]
        throw std::logic_error("BitBoardEvaluator: no board bound");
    const BitBoard& b = *board;
    // Every term below reads the king squares.
    b.requireKing(WHITE);
    b.requireKing(BLACK);
    const int whiteMaterial = b.getMaterial(WHITE);
    const int blackMaterial = b.getMaterial(BLACK);
    const int dynamicPawn = dynamicPawnValue(whiteMaterial, blackMaterial);
    const int materialDiff = whiteMaterial - blackMaterial;
    const bool blackToMove = b.getSideToMove() == BLACK;
    // Like the other terms of the bitboard's own, the bonus goes with the advance terms: without
    // them every board representation scores a position alike.
    const int bonus = pieceBonusOn && advanceAnalyse ? pieceBonusDiff() : 0;

    if (lazyEval) {
        int lazy = pawnScore * materialDiff + b.getPositional(WHITE) - b.getPositional(BLACK);
        lazy += bonus;
        lazy += randomTerm();
        if (blackToMove) lazy = -lazy;
        const int margin = lazyEvalFactorInPawns * dynamicPawn;
        if (lazy - margin >= beta || lazy + margin <= alpha) return lazy;
    }

    sideScore[WHITE] = b.getPositional(WHITE);
    sideScore[BLACK] = b.getPositional(BLACK);
    if (pawnsAnalyse) {
        for (int c = 0; c < 2; ++c) {
            const int king = b.requireKing(c);
            const int opening = std::min(32, b.getMaterial(c) - b.getPawnCount(c));
            const int ending = 32 - opening;
            sideScore[c] += (positionValue(c, KING_AT_BEGIN, king) * opening +
                             positionValue(c, KING_AT_END, king) * ending) >>
                            5;
            protectAward[c] = (ending * kingProtectingPawnAward) >> 5;
            nearAward[c] = (ending * kingNearPawnAward) >> 5;
        }
        castlingTerms(b);
        if (b.getPawnCount(WHITE) + b.getPawnCount(BLACK) > 0) {
            for (int c = 0; c < 2; ++c) {
                const int e = 1 - c;
                const int king = b.getKingSquare(c);
                const Bits pawns = b.pieces(BitBoard::code(c, PAWN));
                const int nearPawns = count(boxMask[king] & pawns);
                const int closePawns = count(TABLES.rays[0][king] & pawns);
                sideScore[c] +=
                    nearPawns * nearAward[c] + closePawns * (protectAward[c] - nearAward[c]);
                for (int f = 0; f < 8; ++f) {
                    const int n = b.pawnsOnFile(c, f);
                    if (n <= 0) continue;
                    if (n != 1) sideScore[c] -= n * doublePawnPenalty;
                    const bool ownLeft = f > 0 && b.pawnsOnFile(c, f - 1) > 0;
                    const bool ownRight = f < 7 && b.pawnsOnFile(c, f + 1) > 0;
                    const bool enemyNear = b.pawnsOnFile(e, f) > 0 ||
                                           (f > 0 && b.pawnsOnFile(e, f - 1) > 0) ||
                                           (f < 7 && b.pawnsOnFile(e, f + 1) > 0);
                    if (!ownLeft && !ownRight) {
                        sideScore[c] -= n * isolatedPawnPenalty;
                        if (enemyNear) sideScore[c] -= n * blockedIsolatedPawnAdditionalPenalty;
                    }
                    if (!enemyNear) sideScore[c] += freePawnAward(f, c, n);
                }
            }
        }
    }

    int value = dynamicPawn * materialDiff + sideScore[WHITE] - sideScore[BLACK] + bonus;
    if (advanceAnalyse) {
        value += advanceTerms();
        if (b.getPawnCount(WHITE) + b.getPawnCount(BLACK) > 0) value += passedPawnTerms();
    }
    value += randomTerm();
    return blackToMove ? -value : value;
}

int BitBoardEvaluator::pieceBonusDiff() const {
    int diff = 0;
    for (int t = KNIGHT; t <= QUEEN; ++t)
        diff += pieceBonus[static_cast<std::size_t>(t - KNIGHT)] *
                (count(board->pieces(BitBoard::code(WHITE, t))) -
                 count(board->pieces(BitBoard::code(BLACK, t))));
    return diff;
}

int BitBoardEvaluator::freePawnAward(int file, int colour, int pawnsOnFile) const {
    const Bits pawns = board->pieces(BitBoard::code(colour, PAWN));
    int award = 0;
    int found = 0;
    // From the colour's second rank towards the enemy; the k-th square is worth k steps.
    for (int k = 1; k <= 7 && found < pawnsOnFile; ++k) {
        const int rank = colour == WHITE ? k : 7 - k;
        if (pawns & bit(rank * 8 + file)) {
            award += k * freePawnStep;
            ++found;
        }
    }
    return award;
}

// White's minus Black's passed-pawn terms. They grow as the defender's pieces leave the board: a
// passed pawn is worth more the further it has come, the further the defending king is from its
// path and the closer its own king; with no defending pieces left, a pawn that the defending king
// cannot catch (rule of the square, counting the move) is nearly a queen. A pawn free to advance
// (its next square empty and not held by the enemy) is worth more at every stage. Reads the
// attack sets of advanceTerms.
int BitBoardEvaluator::passedPawnTerms() const {
    const BitBoard& b = *board;
    const Bits occupied = b.occupied();
    const bool freeStopOn = passedPawnFreeStop[0] != 0 || passedPawnFreeStop[1] != 0;
    int score[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        const int e = 1 - c;
        // Squares the enemy holds: attacked by it (king included) and not defended by us.
        const Bits enemyHeld = (attacks[e] | kingZone[e]) & ~(attacks[c] | kingZone[c]);
        const Bits enemyPawns = b.pieces(BitBoard::code(e, PAWN));
        const int defenders = b.getMaterial(e) - b.getPawnCount(e);
        const int phase = std::max(0, 31 - defenders);
        const int ownKing = b.getKingSquare(c);
        const int enemyKing = b.getKingSquare(e);
        int bestUnstoppable = 0;
        for (Bits pawns = b.pieces(BitBoard::code(c, PAWN)); pawns; pawns &= pawns - 1) {
            const int square = lowest(pawns);
            if (PAWN_SPANS.passed[c][square] & enemyPawns) continue;
            const int rank = c == WHITE ? square / 8 : 7 - square / 8;
            const int stop = c == WHITE ? square + 8 : square - 8;
            const int share = PASSED_SHARE[static_cast<std::size_t>(rank)];
            const int kings = 2 * kingDistance(enemyKing, stop) - kingDistance(ownKing, stop);
            score[c] += (passedPawnEndingAward + passedPawnKingDistanceScore * kings) * share *
                        phase / (25 * 31);
            if (freeStopOn && !(bit(stop) & (occupied | enemyHeld)))
                score[c] += (passedPawnFreeStop[0] * (31 - phase) + passedPawnFreeStop[1] * phase) *
                            share / (25 * 31);
            if (defenders == 0 && !(PAWN_SPANS.frontFile[c][square] & occupied)) {
                const int promotion = c == WHITE ? 56 + square % 8 : square % 8;
                const int steps = 7 - rank - (rank == 1 ? 1 : 0);
                const int tempo = b.getSideToMove() == e ? 1 : 0;
                if (kingDistance(enemyKing, promotion) - tempo > steps)
                    bestUnstoppable = std::max(bestUnstoppable, unstoppablePawnAward - 10 * steps);
            }
        }
        score[c] += bestUnstoppable;
    }
    return score[WHITE] - score[BLACK];
}

int BitBoardEvaluator::advanceTerms() {
    const BitBoard& b = *board;
    const Bits occupied = b.occupied();
    attacks = {0, 0};
    pins = {0, 0};
    for (int c = 0; c < 2; ++c) kingZone[c] = TABLES.rays[0][b.getKingSquare(c)];
    const int kings[2] = {b.getKingSquare(WHITE), b.getKingSquare(BLACK)};

    for (int c = 0; c < 2; ++c) {
        const int enemyKing = kings[1 - c];
        const Bits queens = b.pieces(BitBoard::code(c, QUEEN));
        for (Bits knights = b.pieces(BitBoard::code(c, KNIGHT)); knights; knights &= knights - 1)
            attacks[c] |= TABLES.rays[1][lowest(knights)];
        for (Bits diagonal = b.pieces(BitBoard::code(c, BISHOP)) | queens; diagonal;
             diagonal &= diagonal - 1) {
            const int square = lowest(diagonal);
            attacks[c] |= bishopAttacks(square, occupied);
            pins[c] += pinsTowardsKing<true>(b, square, c, enemyKing, occupied);
        }
        for (Bits straight = b.pieces(BitBoard::code(c, ROOK)) | queens; straight;
             straight &= straight - 1) {
            const int square = lowest(straight);
            attacks[c] |= rookAttacks(square, occupied);
            pins[c] += pinsTowardsKing<false>(b, square, c, enemyKing, occupied);
        }
    }
    std::array<Bits, 2> pawnAttack;
    for (int c = 0; c < 2; ++c) {
        pawnAttack[c] = pawnAttacks(c, b.pieces(BitBoard::code(c, PAWN)));
        attacks[c] |= pawnAttack[c];
    }
    for (int c = 0; c < 2; ++c) {
        const int e = 1 - c;
        defended[c] = attacks[c] & (b.colourPieces(c) & ~b.pieces(BitBoard::code(c, KING)));
        attackedEnemy[c] = attacks[c] & b.colourPieces(e);
        control[c] = attacks[c] | kingZone[c];
        kingZoneCovered[c] = attacks[c] & kingZone[c];
        enemyKingZoneAttacked[c] = attacks[c] & kingZone[e];
    }
    for (int c = 0; c < 2; ++c) hanging[c] = attackedEnemy[c] & ~defended[1 - c];
    weak[WHITE] = (b.pieces(BitBoard::code(WHITE, PAWN)) << 8) & ~pawnAttack[WHITE];
    weak[BLACK] = (b.pieces(BitBoard::code(BLACK, PAWN)) >> 8) & ~pawnAttack[BLACK];

    const Bits centre = CENTRE_MASK;
    const Bits upper = UPPER_HALF_MASK;
    const int centreFriendly =
        count(control[WHITE] & centre & ~upper) - count(control[BLACK] & centre & upper);
    const int centreEnemy =
        count(control[WHITE] & centre & upper) - count(control[BLACK] & centre & ~upper);
    const int nonCentreFriendly =
        count(control[WHITE] & ~centre & ~upper) - count(control[BLACK] & ~centre & upper);
    const int nonCentreEnemy =
        count(control[WHITE] & ~centre & upper) - count(control[BLACK] & ~centre & ~upper);
    const int protecting = count(defended[WHITE]) - count(defended[BLACK]);
    const int attacking = count(attackedEnemy[WHITE]) - count(attackedEnemy[BLACK]);
    int hangingWhite = count(hanging[WHITE]);
    int hangingBlack = count(hanging[BLACK]);
    // The side to move can still save one of its attacked pieces.
    if (b.getSideToMove() == BLACK && hangingWhite > 0) hangingWhite -= 1;
    if (b.getSideToMove() == WHITE && hangingBlack > 0) hangingBlack -= 1;
    const int notProtected = hangingWhite - hangingBlack;
    const int weakFields = count(weak[WHITE]) - count(weak[BLACK]);
    const int kingNeighbours = count(enemyKingZoneAttacked[WHITE] & ~kingZoneCovered[BLACK]) -
                               count(enemyKingZoneAttacked[BLACK] & ~kingZoneCovered[WHITE]);
    const int pinning = pins[WHITE] - pins[BLACK];

    const int tapered = taperedTermsOn ? taperedTerms(pawnAttack) : 0;
    return tapered + attackingCenterFriendlyFieldScore * centreFriendly +
           attackingCenterEnemyFieldScore * centreEnemy +
           attackingNonCenterFriendlyFieldScore * nonCentreFriendly +
           attackingNonCenterEnemyFieldScore * nonCentreEnemy + protectingPieceScore * protecting +
           attackingPieceScore * attacking + attackingNotProtectedPieceScore * notProtected +
           kingNeighbourAttackScore * kingNeighbours + pinningAward * pinning -
           weakFieldPenalty * weakFields;
}

namespace {

// The usual number of squares a knight, bishop, rook and queen reaches: mobility counts from here.
constexpr std::array<int, 4> USUAL_MOBILITY = {4, 6, 7, 13};
// Phase weights of knight, bishop, rook and queen; both sides' full sets make 24, the middlegame.
constexpr std::array<int, 4> PHASE_WEIGHT = {1, 1, 2, 4};
constexpr int FULL_PHASE = 24;

}  // namespace

int BitBoardEvaluator::taperedTerms(const std::array<Bits, 2>& pawnAttack) {
    const BitBoard& b = *board;
    const Bits occupied = b.occupied();
    int phase = 0;
    for (int c = 0; c < 2; ++c)
        for (int t = KNIGHT; t <= QUEEN; ++t)
            phase += PHASE_WEIGHT[static_cast<std::size_t>(t - KNIGHT)] *
                     count(b.pieces(BitBoard::code(c, t)));
    phase = std::min(phase, FULL_PHASE);
    int middle = 0;
    int end = 0;
    for (int c = 0; c < 2; ++c) {
        const int e = 1 - c;
        const int sign = c == WHITE ? 1 : -1;
        const Bits reachable = ~b.colourPieces(c) & ~pawnAttack[static_cast<std::size_t>(e)];
        // The enemy king's neighbourhood and the square itself.
        const int enemyKing = b.getKingSquare(e);
        const Bits zone = TABLES.rays[0][enemyKing] | bit(enemyKing);
        int attackers = 0;
        int danger = 0;
        for (int t = KNIGHT; t <= QUEEN; ++t) {
            const std::size_t k = static_cast<std::size_t>(t - KNIGHT);
            for (Bits set = b.pieces(BitBoard::code(c, t)); set; set &= set - 1) {
                const int square = lowest(set);
                const Bits reach =
                    t == KNIGHT   ? TABLES.rays[1][square]
                    : t == BISHOP ? bishopAttacks(square, occupied)
                    : t == ROOK   ? rookAttacks(square, occupied)
                                  : bishopAttacks(square, occupied) | rookAttacks(square, occupied);
                const int moves = count(reach & reachable) - USUAL_MOBILITY[k];
                middle += sign * moves * mobility[2 * k];
                end += sign * moves * mobility[2 * k + 1];
                const int hits = count(reach & zone);
                if (hits > 0) {
                    ++attackers;
                    danger += hits * kingAttackWeight[k];
                }
            }
        }
        if (attackers >= 2 && kingAttackDivisor > 0)
            middle += sign * std::min(danger * danger / kingAttackDivisor, 500);
        if (count(b.pieces(BitBoard::code(c, BISHOP))) >= 2) {
            middle += sign * bishopPair[0];
            end += sign * bishopPair[1];
        }
        const Bits ownPawns = b.pieces(BitBoard::code(c, PAWN));
        const Bits enemyPawns = b.pieces(BitBoard::code(e, PAWN));
        for (Bits rooks = b.pieces(BitBoard::code(c, ROOK)); rooks; rooks &= rooks - 1) {
            const Bits file = FILE_A << (lowest(rooks) % 8);
            if (file & ownPawns) continue;
            const bool open = !(file & enemyPawns);
            middle += sign * rookFile[open ? 0 : 2];
            end += sign * rookFile[open ? 1 : 3];
        }
        // A piece attacked by a pawn must move or be lost for a pawn: with two attacked, one is
        // lost.
        const int threatened =
            count(pawnAttack[static_cast<std::size_t>(c)] &
                  (b.colourPieces(e) & ~enemyPawns & ~b.pieces(BitBoard::code(e, KING))));
        middle += sign * threatened * pawnThreat[0];
        end += sign * threatened * pawnThreat[1];
        // Files at and next to the own king that no own pawn shields open it to rooks and
        // queens.
        if (kingFiles[0] != 0 || kingFiles[1] != 0) {
            const int kingFile = b.getKingSquare(c) % 8;
            for (int f = std::max(0, kingFile - 1); f <= std::min(7, kingFile + 1); ++f) {
                const Bits file = FILE_A << f;
                if (file & ownPawns) continue;
                middle -= sign * (kingFiles[0] + (file & enemyPawns ? 0 : kingFiles[1]));
            }
        }
    }
    return (middle * phase + end * (FULL_PHASE - phase)) / FULL_PHASE;
}

}  // namespace talvora
