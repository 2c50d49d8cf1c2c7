/*
 * Generates moves and exchange scores for a BitBoard position. generateMoves checks both kings and
 * picks one of eight generate instantiations from its three flags. generate walks the mover's
 * pieces: king and knight steps come from tables, sliders from occupancy-cut rays, and pawn double
 * steps, en passant and promotions go square by square; plain pawn pushes and captures are then
 * added for all pawns at once by shifting the pawn set. Each move starts as a copy of prototype_,
 * is scored by the board's ordering tables or by exchangeScore, and unless Skip is made and unmade
 * to drop moves that leave the king attacked. exchangeOn plays out a capture sequence by removing
 * pieces from a `present` set, never from the board.
 */
#include "chess/boards/bitboard/BitBoardMoveGenerator.h"

#include <algorithm>
#include <stdexcept>

namespace talvora {

using namespace bitboard;

namespace {

constexpr Bits RANK_1 = 0xFFULL;
constexpr Bits FILE_A = 0x0101010101010101ULL;
constexpr Bits FILE_H = FILE_A << 7;
// Pawn target squares without the last rank: white single steps land on ranks 3 to 7 (bits 16 to
// 55), black ones on ranks 2 to 6, so promotions never enter the shifted sets and are added only
// square by square.
constexpr Bits RANKS_3_TO_7 = 0x00FFFFFFFFFF0000ULL;
constexpr Bits RANKS_2_TO_6 = 0x0000FFFFFFFFFF00ULL;
// [colour]: one-step pushes that do not promote, and captures towards file - 1 and file + 1.
constexpr Bits SINGLE_STEP[2] = {RANKS_3_TO_7, RANKS_2_TO_6};
// Shifting by 7 (white) or 9 (black) moves a pawn one file left, and a pawn on file a wraps to
// file h: white a2 (8) + 7 gives h2 (15). Masking out file H drops these wraps.
constexpr Bits LEFT_CAPTURE[2] = {RANKS_3_TO_7 & ~FILE_H, RANKS_2_TO_6 & ~FILE_H};
// The right captures wrap the other way, from file h onto file a, so file A is masked out.
constexpr Bits RIGHT_CAPTURE[2] = {RANKS_3_TO_7 & ~FILE_A, RANKS_2_TO_6 & ~FILE_A};
static_assert(RANK_1 == 0xFF);

// Promotion moves are appended in this order for every promoting pawn move.
constexpr int PROMOTION_ORDER[4] = {QUEEN, KNIGHT, ROOK, BISHOP};

}  // namespace

// One attack test serves both castling sides; generate clears kingAttackValid_ before the castling
// checks so a result from an earlier position is never reused.
bool BitBoardMoveGenerator::kingAttackedCached() {
    if (!kingAttackValid_) {
        kingAttackValue_ = board_.isSquareAttacked(board_.kingSquare[board_.sideToMove]);
        kingAttackValid_ = true;
    }
    return kingAttackValue_;
}

template <bool Skip, bool Exchange>
inline void BitBoardMoveGenerator::add(Move*& out, int from, int to, int captured, int promotion,
                                       int movingType) {
    BitBoard& b = board_;
    int score = 0;
    if constexpr (Exchange) {
        // With exchange scores, quiet moves keep score 0; captures and promotions get the static
        // exchange result.
        if (captured != 0 || promotion != 0) score = exchangeScore(from, to, captured, promotion);
    } else {
        // Ordering-table score: captureOrder by mover type and victim type, plus promotionOrder
        // for the promoted type.
        if (captured != 0) score = b.captureOrder[movingType][captured & 7];
        if (promotion != 0) score += b.promotionOrder[promotion & 7];
    }
    // The saved position state is the same for every move of the list: copy it, then fill in
    // what differs.
    Move& move = *out;
    move = prototype_;
    move.from = static_cast<std::int16_t>(from);
    move.to = static_cast<std::int16_t>(to);
    move.captured = static_cast<std::int8_t>(captured);
    move.promotion = static_cast<std::int8_t>(promotion);
    move.score = static_cast<std::int16_t>(score);
    // Legality test on the board itself: the move is made, the side is switched so
    // kingSquare[sideToMove] names the mover's king, and the board is restored.
    if constexpr (!Skip) {
        b.makeMove(move);
        b.switchSide();
        const bool attacked = b.isSquareAttacked(b.kingSquare[b.sideToMove]);
        b.switchSide();
        b.unmakeMove();
        // A rejected move is already written to *out, but out is not advanced, so the next move
        // overwrites that slot.
        if (attacked) return;
    }
    ++out;
}

template <bool Skip, bool Exchange>
inline void BitBoardMoveGenerator::addTargets(Move*& out, int from, Bits targets, int movingType) {
    // Clearing the lowest bit each pass visits every target once; squares[to] is 0 on an empty
    // square, so quiet moves carry no capture.
    for (; targets; targets &= targets - 1) {
        const int to = lowest(targets);
        add<Skip, Exchange>(out, from, to, board_.squares[to], 0, movingType);
    }
}

template <bool Skip, bool Exchange>
void BitBoardMoveGenerator::addPromotions(Move*& out, int from, int to, int captured) {
    // Promotion codes are colour * 8 + type, the same layout as pieceSets: a black queen is 8 +
    // QUEEN.
    const int colourBase = 8 * board_.sideToMove;
    for (int type : PROMOTION_ORDER)
        add<Skip, Exchange>(out, from, to, captured, colourBase + type, PAWN);
}

template <bool CapturesOnly, bool Skip, bool Exchange>
void BitBoardMoveGenerator::generate(MoveList& moves) {
    Move* const first = moves.data();
    Move* out = first;
    // Room for the moves of one more piece (a queen has 27, a pawn 12 promotions).
    auto ensureRoom = [&] {
        // Checked once per piece and before the pawn block. 32 spare slots cover the most one step
        // can add: 27 queen moves, 12 pawn promotions, 8 king steps plus 2 castlings, or 22 bulk
        // pawn moves.
        if (out - first > MoveList::CAPACITY - 32) [[unlikely]]
            throw std::length_error("MoveList: more moves than a position can have");
    };
    BitBoard& b = board_;
    // Reset and then filled with the position state every move of this list shares: en-passant
    // file, castling rights, clocks and hash key.
    prototype_ = BitBoardMove();
    prototype_.set(0, 0, 0, 0, b.enPassantFile, b.castlingRights, b.halfMoveClock,
                   b.reversibleCount, b.hashKey, 0);
    const int us = b.sideToMove;
    const int them = 1 - us;
    const int base = 8 * us;
    const Bits own = b.pieceSets[base | 7];
    const Bits enemy = b.pieceSets[8 * them | 7];
    const Bits occupied = b.pieceSets[0];
    // Captures only: enemy squares; otherwise every square not held by the mover.
    const Bits targets = CapturesOnly ? enemy : ~own;

    for (Bits walk = own; walk; walk &= walk - 1) {
        ensureRoom();
        const int from = lowest(walk);
        const int type = b.squares[from] & 7;
        switch (type) {
            case KING: {
                addTargets<Skip, Exchange>(out, from, TABLES.rays[0][from] & targets, KING);
                if constexpr (CapturesOnly) break;
                // The cache belongs to this position only, so it is cleared before any castling
                // test reads it.
                kingAttackValid_ = false;
                const int rights = b.castlingRights;
                const int home = us == WHITE ? 4 : 60;
                if (from != home || rights == 0) break;  // castling only from e1 / e8
                const int rook = base + ROOK;
                // Short castling needs the next two squares empty, the rook in the corner, and the
                // king and the square it crosses unattacked. An attack on the destination is left
                // to the legality test in add.
                if ((rights & (us == WHITE ? WHITE_SHORT : BLACK_SHORT)) &&
                    !(occupied & (bit(home + 1) | bit(home + 2))) && b.squares[home + 3] == rook &&
                    !kingAttackedCached() && !b.isSquareAttacked(home + 1))
                    add<Skip, Exchange>(out, home, home + 2, 0, 0, KING);
                // Long castling needs three empty squares towards the a-file rook; only the king's
                // square and the square next to it are tested for attacks.
                if ((rights & (us == WHITE ? WHITE_LONG : BLACK_LONG)) &&
                    !(occupied & (bit(home - 1) | bit(home - 2) | bit(home - 3))) &&
                    b.squares[home - 4] == rook && !kingAttackedCached() &&
                    !b.isSquareAttacked(home - 1))
                    add<Skip, Exchange>(out, home, home - 2, 0, 0, KING);
                break;
            }
            case QUEEN:
                addTargets<Skip, Exchange>(
                    out, from,
                    (rookAttacks(from, occupied) | bishopAttacks(from, occupied)) & targets, QUEEN);
                break;
            case ROOK:
                addTargets<Skip, Exchange>(out, from, rookAttacks(from, occupied) & targets, ROOK);
                break;
            case BISHOP:
                addTargets<Skip, Exchange>(out, from, bishopAttacks(from, occupied) & targets,
                                           BISHOP);
                break;
            case KNIGHT:
                addTargets<Skip, Exchange>(out, from, TABLES.rays[1][from] & targets, KNIGHT);
                break;
            case PAWN: {
                // Only double steps, en passant and promotions are handled here; single pushes and
                // non-promoting captures come from the shifted sets after the loop, so nothing is
                // added twice.
                const int rank = from >> 3;
                const int file = from & 7;
                const int forward = us == WHITE ? 8 : -8;
                const int startRank = us == WHITE ? 1 : 6;
                const int passantRank = us == WHITE ? 4 : 3;
                const int lastRank = us == WHITE ? 6 : 1;
                // Both squares ahead must be empty: white e2 (12) needs 20 and 28 free and moves
                // to 28.
                if (!CapturesOnly && rank == startRank && !(occupied & bit(from + forward)) &&
                    !(occupied & bit(from + 2 * forward)))
                    add<Skip, Exchange>(out, from, from + 2 * forward, 0, 0, PAWN);
                const int ep = b.enPassantFile;
                // White pawn on e5 (36) with en-passant file d (3): file 4 == 3 + 1, the black
                // pawn stands on 35, and the empty target 43 (d6) gets captured = enemyPawn even
                // though nothing stands there.
                if (rank == passantRank && ep >= 0) {
                    const int enemyPawn = 8 * them + PAWN;
                    // Only a pawn that has just passed the square can be taken there.
                    if (file == ep + 1 && b.squares[from - 1] == enemyPawn &&
                        b.squares[from + forward - 1] == 0)
                        add<Skip, Exchange>(out, from, from + forward - 1, enemyPawn, 0, PAWN);
                    if (file == ep - 1 && b.squares[from + 1] == enemyPawn &&
                        b.squares[from + forward + 1] == 0)
                        add<Skip, Exchange>(out, from, from + forward + 1, enemyPawn, 0, PAWN);
                }
                // A pawn on its last rank before promotion pushes if the square ahead is empty and
                // captures diagonally; the file checks keep 8-step offsets from wrapping across
                // the board edge.
                if (rank == lastRank) {
                    const int to = from + forward;
                    if (b.squares[to] == 0) addPromotions<Skip, Exchange>(out, from, to, 0);
                    if (file > 0 && (enemy & bit(to - 1)))
                        addPromotions<Skip, Exchange>(out, from, to - 1, b.squares[to - 1]);
                    if (file < 7 && (enemy & bit(to + 1)))
                        addPromotions<Skip, Exchange>(out, from, to + 1, b.squares[to + 1]);
                }
                break;
            }
            default:
                break;
        }
    }

    // Checked once more because the bulk pawn moves below can add 22 moves.
    ensureRoom();
    const Bits pawns = b.pieceSets[base + PAWN];
    if (us == WHITE) {
        if constexpr (!CapturesOnly)
            for (Bits to = (pawns << 8) & SINGLE_STEP[0] & ~occupied; to; to &= to - 1)
                add<Skip, Exchange>(out, lowest(to) - 8, lowest(to), 0, 0, PAWN);
        for (Bits to = (pawns << 7) & LEFT_CAPTURE[0] & enemy; to; to &= to - 1)
            add<Skip, Exchange>(out, lowest(to) - 7, lowest(to), b.squares[lowest(to)], 0, PAWN);
        for (Bits to = (pawns << 9) & RIGHT_CAPTURE[0] & enemy; to; to &= to - 1)
            add<Skip, Exchange>(out, lowest(to) - 9, lowest(to), b.squares[lowest(to)], 0, PAWN);
    } else {
        if constexpr (!CapturesOnly)
            for (Bits to = (pawns >> 8) & SINGLE_STEP[1] & ~occupied; to; to &= to - 1)
                add<Skip, Exchange>(out, lowest(to) + 8, lowest(to), 0, 0, PAWN);
        for (Bits to = (pawns >> 9) & LEFT_CAPTURE[1] & enemy; to; to &= to - 1)
            add<Skip, Exchange>(out, lowest(to) + 9, lowest(to), b.squares[lowest(to)], 0, PAWN);
        for (Bits to = (pawns >> 7) & RIGHT_CAPTURE[1] & enemy; to; to &= to - 1)
            add<Skip, Exchange>(out, lowest(to) + 7, lowest(to), b.squares[lowest(to)], 0, PAWN);
    }
    moves.setSize(static_cast<int>(out - first));
}

void BitBoardMoveGenerator::generateMoves(MoveList& moves, bool capturesOnly, bool skipLegalityTest,
                                          bool useExchangeScores) {
    board_.requireKing(WHITE);
    board_.requireKing(BLACK);
    // The flags pack into three bits, captures 4, skip 2, exchange 1: captures only with exchange
    // scores is 5; default takes 7.
    switch ((capturesOnly ? 4 : 0) | (skipLegalityTest ? 2 : 0) | (useExchangeScores ? 1 : 0)) {
        case 0:
            generate<false, false, false>(moves);
            break;
        case 1:
            generate<false, false, true>(moves);
            break;
        case 2:
            generate<false, true, false>(moves);
            break;
        case 3:
            generate<false, true, true>(moves);
            break;
        case 4:
            generate<true, false, false>(moves);
            break;
        case 5:
            generate<true, false, true>(moves);
            break;
        case 6:
            generate<true, true, false>(moves);
            break;
        default:
            generate<true, true, true>(moves);
            break;
    }
}

// With captured value C and a moved piece worth M, a capture that the opponent can win back by
// taking M for free scores C - M. If the opponent does better to stop, it scores C.
int BitBoardMoveGenerator::exchangeScore(int from, int to, int captured, int promotion) {
    // The capture is made in thought: the mover stands on the target and its origin is empty;
    // then the other side exchanges there.
    const BitBoard& b = board_;
    int score = 0;
    if (captured != 0) score += EXCHANGE_VALUE[captured & 7];
    if (promotion != 0) score += EXCHANGE_VALUE[promotion & 7] - 1;
    // The origin is cleared from the occupancy so a slider behind the mover can join the exchange;
    // the mover's type becomes the first victim.
    return score - exchangeOn(to, b.opponent, b.pieceSets[0] & ~bit(from), b.squares[from] & 7);
}

int BitBoardMoveGenerator::staticExchange(int square) {
    const BitBoard& b = board_;
    // On an empty square the victim type is 0, so the first capture wins EXCHANGE_VALUE[0].
    return exchangeOn(square, b.sideToMove, b.pieceSets[0], b.squares[square] & 7);
}

namespace {

// Which of several sliders attacking a square is taken first: the bishops in the order of their
// lines down-left, up-left, down-right, up-right, then the rooks left, right, down, up. Of the
// queens the last one on that list is taken.
constexpr std::array<int, 10> attackerOrder() {
    std::array<int, 10> order{};
    order[DOWN_LEFT] = 0;
    order[UP_LEFT] = 1;
    order[DOWN_RIGHT] = 2;
    order[UP_RIGHT] = 3;
    order[LEFT] = 4;
    order[RIGHT] = 5;
    order[DOWN] = 6;
    order[UP] = 7;
    return order;
}
constexpr std::array<int, 10> ATTACKER_ORDER = attackerOrder();

// Of the sliders on the set, the one first (or last) in attacker order as seen from the square.
template <bool Last>
int pickSlider(int square, Bits sliders) {
    // Sentinels outside 0..7 make the first candidate win; a slider attack set holds at most one
    // piece per direction, so candidates never share an order value.
    int chosen = -1;
    int rank = Last ? -1 : 8;
    for (; sliders; sliders &= sliders - 1) {
        const int candidate = lowest(sliders);
        // lineDirection[square][candidate] is the direction from the target towards the attacker.
        const int r = ATTACKER_ORDER[TABLES.lineDirection[square][candidate]];
        if (Last ? r > rank : r < rank) {
            rank = r;
            chosen = candidate;
        }
    }
    return chosen;
}

}  // namespace

int BitBoardMoveGenerator::leastValuableAttacker(int t, int side, Bits present) const {
    const BitBoard& b = board_;
    const int base = 8 * side;
    const int rank = t >> 3;
    const int file = t & 7;
    // Pawn, knight, bishop, rook, queen; never the king.
    const Bits pawns = b.pieceSets[base + PAWN] & present;
    if (side == BLACK) {
        // A black pawn attacks downwards, so it stands on t + 7 (one file left) or t + 9 (one file
        // right); rank < 6 keeps those squares inside the board.
        if (rank < 6) {
            if (file != 0 && (pawns & bit(t + 7))) return t + 7;
            if (file != 7 && (pawns & bit(t + 9))) return t + 9;
        }
    } else if (rank > 1) {
        // A white pawn attacking t stands on t - 9 or t - 7; rank > 1 keeps those squares off rank
        // 1.
        if (file != 0 && (pawns & bit(t - 9))) return t - 9;
        if (file != 7 && (pawns & bit(t - 7))) return t - 7;
    }
    const Bits knights = TABLES.rays[1][t] & b.pieceSets[base + KNIGHT] & present;
    if (knights) return lowest(knights);
    const Bits queens = b.pieceSets[base + QUEEN] & present;
    // Using `present` as the occupancy lets a slider behind a piece already removed from the
    // exchange attack through it.
    const Bits diagonal = bishopAttacks(t, present);
    const Bits bishops = diagonal & b.pieceSets[base + BISHOP] & present;
    if (bishops) return pickSlider<false>(t, bishops);
    const Bits straight = rookAttacks(t, present);
    const Bits rooks = straight & b.pieceSets[base + ROOK] & present;
    if (rooks) return pickSlider<false>(t, rooks);
    const Bits queenAttackers = (diagonal | straight) & queens;
    // Queens come after rooks, and among several queens the last in attacker order is chosen.
    if (queenAttackers) return pickSlider<true>(t, queenAttackers);
    return -1;
}

// Example: the side captures a knight with a pawn and a pawn recaptures. won = {N, P}; going
// backwards gives max(P - 0, 0) = P, then max(N - P, 0).
int BitBoardMoveGenerator::exchangeOn(int t, int side, Bits present, int victimType) const {
    // The sides take turns capturing on the square with their least valuable attacker; each
    // capture wins the piece standing there. Every side may stop instead of capturing, so the
    // exchange is worth, from its end backwards, the larger of 0 and the piece won minus what the
    // other side then wins.
    std::array<int, 40> won;
    int captures = 0;
    int victim = victimType;
    while (true) {
        const int attacker = leastValuableAttacker(t, side, present);
        if (attacker < 0) break;
        won[static_cast<std::size_t>(captures++)] = EXCHANGE_VALUE[victim];
        // The attacker now stands on t, so its type is what the next capture wins.
        victim = board_.squares[attacker] & 7;
        // Removing the attacker from `present` ends its part in the exchange and uncovers any
        // slider lined up behind it.
        present &= ~bit(attacker);
        side ^= 1;
    }
    int value = 0;
    while (captures > 0) value = std::max(won[static_cast<std::size_t>(--captures)] - value, 0);
    return value;
}

}  // namespace talvora
