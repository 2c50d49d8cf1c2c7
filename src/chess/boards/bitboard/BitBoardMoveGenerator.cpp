#include "chess/boards/bitboard/BitBoardMoveGenerator.h"

#include <algorithm>

namespace talvora {

using namespace bitboard;

namespace {

constexpr Bits RANK_1 = 0xFFULL;
constexpr Bits FILE_A = 0x0101010101010101ULL;
constexpr Bits FILE_H = FILE_A << 7;
constexpr Bits RANKS_3_TO_7 = 0x00FFFFFFFFFF0000ULL;
constexpr Bits RANKS_2_TO_6 = 0x0000FFFFFFFFFF00ULL;
// [colour]: one-step pushes that do not promote, and captures towards file - 1 and file + 1.
constexpr Bits SINGLE_STEP[2] = {RANKS_3_TO_7, RANKS_2_TO_6};
constexpr Bits LEFT_CAPTURE[2] = {RANKS_3_TO_7 & ~FILE_H, RANKS_2_TO_6 & ~FILE_H};
constexpr Bits RIGHT_CAPTURE[2] = {RANKS_3_TO_7 & ~FILE_A, RANKS_2_TO_6 & ~FILE_A};
static_assert(RANK_1 == 0xFF);

constexpr int PROMOTION_ORDER[4] = {QUEEN, KNIGHT, ROOK, BISHOP};

}  // namespace

bool BitBoardMoveGenerator::kingAttackedCached() {
    if (!kingAttackValid_) {
        kingAttackValue_ = board_.isSquareAttacked(board_.kingSquare[board_.sideToMove]);
        kingAttackValid_ = true;
    }
    return kingAttackValue_;
}

void BitBoardMoveGenerator::generateMoves(MoveList& moves, bool capturesOnly, bool skipLegalityTest,
                                          bool useExchangeScores) {
    moves.clear();
    board_.requireKing(WHITE);
    board_.requireKing(BLACK);
    capturesOnly_ = capturesOnly;
    skipLegalityTest_ = skipLegalityTest;
    useExchangeScores_ = useExchangeScores;
    BitBoard& b = board_;
    const int us = b.sideToMove;
    const int them = 1 - us;
    const int base = 8 * us;
    const Bits own = b.pieceSets[base | 7];
    const Bits enemy = b.pieceSets[8 * them | 7];
    const Bits occupied = b.pieceSets[0];
    const Bits targets = capturesOnly ? enemy : ~own;

    for (Bits walk = own; walk; walk &= walk - 1) {
        const int from = lowest(walk);
        const int type = b.squares[from] & 7;
        switch (type) {
            case KING: {
                addTargets(moves, from, TABLES.rays[0][from] & targets, KING);
                if (capturesOnly) break;
                kingAttackValid_ = false;
                const int rights = b.castlingRights;
                const int home = us == WHITE ? 4 : 60;
                if (from != home) break;  // castling only from e1 / e8
                const int rook = base + ROOK;
                if ((rights & (us == WHITE ? WHITE_SHORT : BLACK_SHORT)) &&
                    !(occupied & (bit(home + 1) | bit(home + 2))) && b.squares[home + 3] == rook &&
                    !kingAttackedCached() && !b.isSquareAttacked(home + 1))
                    add(moves, home, home + 2, 0, 0, KING);
                if ((rights & (us == WHITE ? WHITE_LONG : BLACK_LONG)) &&
                    !(occupied & (bit(home - 1) | bit(home - 2) | bit(home - 3))) &&
                    b.squares[home - 4] == rook && !kingAttackedCached() &&
                    !b.isSquareAttacked(home - 1))
                    add(moves, home, home - 2, 0, 0, KING);
                break;
            }
            case QUEEN:
                addTargets(moves, from,
                           (rookAttacks(from, occupied) | bishopAttacks(from, occupied)) & targets,
                           QUEEN);
                break;
            case ROOK:
                addTargets(moves, from, rookAttacks(from, occupied) & targets, ROOK);
                break;
            case BISHOP:
                addTargets(moves, from, bishopAttacks(from, occupied) & targets, BISHOP);
                break;
            case KNIGHT:
                addTargets(moves, from, TABLES.rays[1][from] & targets, KNIGHT);
                break;
            case PAWN: {
                const int rank = from >> 3;
                const int file = from & 7;
                const int forward = us == WHITE ? 8 : -8;
                const int startRank = us == WHITE ? 1 : 6;
                const int passantRank = us == WHITE ? 4 : 3;
                const int lastRank = us == WHITE ? 6 : 1;
                if (rank == startRank && !capturesOnly && !(occupied & bit(from + forward)) &&
                    !(occupied & bit(from + 2 * forward)))
                    add(moves, from, from + 2 * forward, 0, 0, PAWN);
                const int ep = b.enPassantFile;
                if (rank == passantRank && ep >= 0) {
                    const int enemyPawn = 8 * them + PAWN;
                    // Only a pawn that has just passed the square can be taken there.
                    if (file == ep + 1 && b.squares[from - 1] == enemyPawn &&
                        b.squares[from + forward - 1] == 0)
                        add(moves, from, from + forward - 1, enemyPawn, 0, PAWN);
                    if (file == ep - 1 && b.squares[from + 1] == enemyPawn &&
                        b.squares[from + forward + 1] == 0)
                        add(moves, from, from + forward + 1, enemyPawn, 0, PAWN);
                }
                if (rank == lastRank) {
                    const int to = from + forward;
                    if (b.squares[to] == 0) addPromotions(moves, from, to, 0);
                    if (file > 0 && (enemy & bit(to - 1)))
                        addPromotions(moves, from, to - 1, b.squares[to - 1]);
                    if (file < 7 && (enemy & bit(to + 1)))
                        addPromotions(moves, from, to + 1, b.squares[to + 1]);
                }
                break;
            }
            default:
                break;
        }
    }

    const Bits pawns = b.pieceSets[base + PAWN];
    if (us == WHITE) {
        if (!capturesOnly)
            for (Bits to = (pawns << 8) & SINGLE_STEP[0] & ~occupied; to; to &= to - 1)
                add(moves, lowest(to) - 8, lowest(to), 0, 0, PAWN);
        for (Bits to = (pawns << 7) & LEFT_CAPTURE[0] & enemy; to; to &= to - 1)
            add(moves, lowest(to) - 7, lowest(to), b.squares[lowest(to)], 0, PAWN);
        for (Bits to = (pawns << 9) & RIGHT_CAPTURE[0] & enemy; to; to &= to - 1)
            add(moves, lowest(to) - 9, lowest(to), b.squares[lowest(to)], 0, PAWN);
    } else {
        if (!capturesOnly)
            for (Bits to = (pawns >> 8) & SINGLE_STEP[1] & ~occupied; to; to &= to - 1)
                add(moves, lowest(to) + 8, lowest(to), 0, 0, PAWN);
        for (Bits to = (pawns >> 9) & LEFT_CAPTURE[1] & enemy; to; to &= to - 1)
            add(moves, lowest(to) + 9, lowest(to), b.squares[lowest(to)], 0, PAWN);
        for (Bits to = (pawns >> 7) & RIGHT_CAPTURE[1] & enemy; to; to &= to - 1)
            add(moves, lowest(to) + 7, lowest(to), b.squares[lowest(to)], 0, PAWN);
    }
}

void BitBoardMoveGenerator::addTargets(MoveList& moves, int from, Bits targets, int movingType) {
    for (; targets; targets &= targets - 1) {
        const int to = lowest(targets);
        add(moves, from, to, board_.squares[to], 0, movingType);
    }
}

void BitBoardMoveGenerator::addPromotions(MoveList& moves, int from, int to, int captured) {
    const int colourBase = 8 * board_.sideToMove;
    for (int type : PROMOTION_ORDER) add(moves, from, to, captured, colourBase + type, PAWN);
}

void BitBoardMoveGenerator::add(MoveList& moves, int from, int to, int captured, int promotion,
                                int movingType) {
    BitBoard& b = board_;
    int score = 0;
    if (useExchangeScores_) {
        if (captured != 0 || promotion != 0) score = exchangeScore(from, to, captured, promotion);
    } else {
        if (captured != 0) score = b.captureOrder[movingType][captured & 7];
        if (promotion != 0) score += b.promotionOrder[promotion & 7];
    }
    Move move;
    move.set(from, to, captured, promotion, b.enPassantFile, b.castlingRights, b.halfMoveClock,
             b.reversibleCount, b.hashKey, score);
    if (!skipLegalityTest_) {
        b.makeMove(move);
        b.switchSide();
        const bool attacked = b.isSquareAttacked(b.kingSquare[b.sideToMove]);
        b.switchSide();
        b.unmakeMove();
        if (attacked) return;
    }
    moves.add(move);
}

int BitBoardMoveGenerator::exchangeScore(int from, int to, int captured, int promotion) {
    BitBoard& b = board_;
    const int moving = b.squares[from];
    const int onTarget = b.squares[to];
    const Bits origin = bit(from);
    b.squares[to] = static_cast<std::uint8_t>(moving);
    b.squares[from] = 0;
    b.pieceSets[moving] &= ~origin;
    b.pieceSets[0] &= ~origin;
    b.pieceSets[(moving & 8) | 7] &= ~origin;
    b.switchSide();
    int score = 0;
    if (captured != 0) score += EXCHANGE_VALUE[captured & 7];
    if (promotion != 0) score += EXCHANGE_VALUE[promotion & 7] - 1;
    score -= staticExchange(to);
    b.switchSide();
    b.pieceSets[moving] |= origin;
    b.pieceSets[0] |= origin;
    b.pieceSets[(moving & 8) | 7] |= origin;
    b.squares[from] = static_cast<std::uint8_t>(moving);
    b.squares[to] = static_cast<std::uint8_t>(onTarget);
    return score;
}

int BitBoardMoveGenerator::staticExchange(int t) {
    BitBoard& b = board_;
    const int side = b.sideToMove;
    const int base = 8 * side;
    const int rank = t >> 3;
    const int file = t & 7;
    int attacker = -1;
    // Least valuable attacker first: pawn, knight, bishop, rook, queen; never the king.
    if (side == BLACK) {
        if (rank < 6) {
            if (file != 0 && b.squares[t + 7] == base + PAWN)
                attacker = t + 7;
            else if (file != 7 && b.squares[t + 9] == base + PAWN)
                attacker = t + 9;
        }
    } else if (rank > 1) {
        if (file != 0 && b.squares[t - 9] == base + PAWN)
            attacker = t - 9;
        else if (file != 7 && b.squares[t - 7] == base + PAWN)
            attacker = t - 7;
    }
    if (attacker < 0) {
        const Bits knights = TABLES.rays[1][t] & b.pieceSets[base + KNIGHT];
        if (knights) attacker = lowest(knights);
    }
    if (attacker < 0) {
        int queen = -1;
        for (int direction : BISHOP_DIRECTIONS) {
            const int first = firstOccupied(direction, t, b.pieceSets[0]);
            if (first < 0) continue;
            if (b.squares[first] == base + BISHOP) {
                attacker = first;
                break;
            }
            if (b.squares[first] == base + QUEEN) queen = first;
        }
        if (attacker < 0) {
            for (int direction : ROOK_DIRECTIONS) {
                const int first = firstOccupied(direction, t, b.pieceSets[0]);
                if (first < 0) continue;
                if (b.squares[first] == base + ROOK) {
                    attacker = first;
                    break;
                }
                if (b.squares[first] == base + QUEEN) queen = first;
            }
        }
        if (attacker < 0) attacker = queen;
    }
    if (attacker < 0) return 0;

    const int code = b.squares[attacker];
    const int victim = b.squares[t];
    const Bits origin = bit(attacker);
    b.squares[t] = static_cast<std::uint8_t>(code);
    b.squares[attacker] = 0;
    b.pieceSets[code] &= ~origin;
    b.pieceSets[0] &= ~origin;
    b.pieceSets[(code & 8) | 7] &= ~origin;
    b.switchSide();
    const int value = std::max(EXCHANGE_VALUE[victim & 7] - staticExchange(t), 0);
    b.switchSide();
    b.pieceSets[code] |= origin;
    b.pieceSets[0] |= origin;
    b.pieceSets[(code & 8) | 7] |= origin;
    b.squares[attacker] = static_cast<std::uint8_t>(code);
    b.squares[t] = static_cast<std::uint8_t>(victim);
    return value;
}

}  // namespace talvora
