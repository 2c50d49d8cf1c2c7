/*
 * Keeps a chess position as sixteen 64-bit square sets beside an array of 64 piece codes, and
 * updates both incrementally, together with the key, material, piece-square sums, pawn counts and
 * draw counters. makeMove handles ordinary moves and captures inline and sends promotions, en
 * passant and castling to out-of-line helpers. unmakeMove restores the key, en-passant file,
 * castling rights and clocks from the Move on top of the history stack and reverses the piece
 * changes, so moves must be taken back in reverse order. Attack tests, check tests and the
 * pin-based leaf counter read the same sets without making moves, and checkInvariants rebuilds
 * every derived value from the squares to compare.
 */
#include "chess/boards/bitboard/BitBoard.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "chess/model/PositionTables.h"
#include "main/Main.h"

namespace talvora {

using namespace bitboard;

namespace {

// Squares are numbered rank * 8 + file, so a1 is 0, h1 is 7 and a8 is 56.
constexpr int A1 = 0, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7;
constexpr int A8 = 56, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62, H8 = 63;

// Castling right lost when a rook leaves or is captured on a corner (0 elsewhere).
constexpr std::array<int, 64> cornerRights() {
    std::array<int, 64> rights{};
    rights[A1] = WHITE_LONG;
    rights[H1] = WHITE_SHORT;
    rights[A8] = BLACK_LONG;
    rights[H8] = BLACK_SHORT;
    return rights;
}
constexpr std::array<int, 64> CORNER_RIGHTS = cornerRights();

// The right of the captured side that goes with a rook taken on its own corner.
constexpr int capturedRookRights(int captured, int square) {
    // A code's low three bits are the type and bit 8 is the colour. A black rook taken on h8
    // yields BLACK_SHORT, while a white rook taken on h8 yields 0, because the corner's right is
    // masked to the captured side's own rights.
    if ((captured & 7) != ROOK) return 0;
    return CORNER_RIGHTS[square] &
           ((captured & 8) ? (BLACK_SHORT | BLACK_LONG) : (WHITE_SHORT | WHITE_LONG));
}

}  // namespace

BitBoard::BitBoard(const PositionTables& tables, const OrderingScores& ordering,
                   std::size_t repetitionEntries, bool log)
    : Board(ordering, repetitionEntries) {
    drawKeys(64, 9);
    for (int code = 0; code < 16; ++code) {
        const int type = code & 7;
        const int colour = (code & 8) >> 3;
        for (int square = 0; square < 64; ++square) {
            // Besides these, every empty code-0 entry still gets a key, so the empty square has
            // its own key per square.
            if (type == 7 || (code != 0 && type == 0)) continue;  // codes 7, 8, 15 are sets only
            codeKeys[code][square] = pieceKeys[colour][type][square];
            // keyChange is codeKeys[code] ^ codeKeys[0]. XOR-ing it once swaps an empty square's
            // key for the piece's, and XOR-ing it again swaps it back.
            keyChange[code][square] =
                code == 0 ? 0 : codeKeys[code][square] ^ pieceKeys[0][0][square];
            squareValues[code][square] =
                (type == NO_PIECE || type == KING) ? 0 : tables.value(colour, type, square);
        }
    }
    newGame(log);
}

// ---------------------------------------------------------------------------------------------
// Making and taking back moves

void BitBoard::makeMove(const Move& move) {
    history.push_back(move);
    const int from = move.from;
    const int to = move.to;
    const int c = sideToMove;
    const int o = opponent;
    const int p = squares[from];
    const int type = p & 7;
    const int captured = move.captured;
    // XOR-ing both side keys swaps whichever side key is present for the other.
    std::uint64_t key = hashKey ^ sideKeys[0] ^ sideKeys[1];
    if (enPassantFile >= 0) {
        // Index 0 of enPassantKeys stands for "no file", and file f uses index f + 1.
        key ^= enPassantKeys[enPassantFile + 1] ^ enPassantKeys[0];
        enPassantFile = -1;
    }
    // Each rare kind updates `key` but returns before the shared tail below. They all set
    // reversibleCount to 0, so they never need the repetition test.
    if (move.promotion != 0) [[unlikely]] {
        makePromotion(move, key);
    } else if (type == PAWN && captured != 0 && squares[to] == 0) [[unlikely]] {
        makeEnPassant(move, key);
    } else if (type == KING && (to - from == 2 || from - to == 2)) [[unlikely]] {
        makeCastling(move, key);
    } else {
        // Ordinary move or capture.
        if (type == KING) {
            kingSquare[c] = to;
            // Any king move, including the ones handled here, gives up both of its side's castling
            // rights.
            const int own = c == WHITE ? (WHITE_SHORT | WHITE_LONG) : (BLACK_SHORT | BLACK_LONG);
            if (castlingRights & own) removeRights(own, key);
        }
        // A rook leaving its corner, or taken there, takes its castling right with it.
        const int lost =
            (type == ROOK ? CORNER_RIGHTS[from] : 0) | capturedRookRights(captured, to);
        if (lost & castlingRights) [[unlikely]] {
            removeRights(lost, key);
            reversibleCount = 0;
        }
        // An ordinary pawn move stays on its file, so pawnsPerFile changes only for captures
        // below.
        positional[c] += squareValues[p][to] - squareValues[p][from];
        const Bits fromBit = bit(from);
        const Bits toBit = bit(to);
        const Bits both = fromBit | toBit;
        // Index (p & 8) | 7 is the colour set: 7 for white, 15 for black.
        pieceSets[p] ^= both;
        pieceSets[(p & 8) | 7] ^= both;
        squares[from] = 0;
        squares[to] = p;
        key ^= keyChange[p][from] ^ keyChange[p][to];
        if (captured != 0) {
            // The destination stays occupied by the capturer, so the all-pieces set loses only the
            // origin bit.
            pieceSets[captured] ^= toBit;
            pieceSets[(captured & 8) | 7] ^= toBit;
            pieceSets[0] ^= fromBit;
            key ^= keyChange[captured][to];
            material[o] -= MATERIAL_VALUE[captured & 7];
            positional[o] -= squareValues[captured][to];
            if ((captured & 7) == PAWN) {
                pawnCount[o] -= 1;
                pawnsPerFile[o][to & 7] -= 1;
            }
            if (type == PAWN) {
                pawnsPerFile[c][from & 7] -= 1;
                pawnsPerFile[c][to & 7] += 1;
            }
            halfMoveClock = 0;
            reversibleCount = 0;
            checkInsufficientMaterial();
        } else {
            // A quiet move toggles both squares in the all-pieces set, because the destination was
            // empty.
            pieceSets[0] ^= both;
            if (type == PAWN) {
                halfMoveClock = 0;
                reversibleCount = 0;
                if (to - from == 16 || from - to == 16) {
                    // The file is offered only when an enemy pawn stands beside the destination.
                    const int enemyPawn = PAWN + 8 * o;
                    const int file = to & 7;
                    // The file guards keep to - 1 and to + 1 from wrapping onto the neighbouring
                    // rank at the a- and h-files.
                    if ((file != 0 && squares[to - 1] == enemyPawn) ||
                        (file != 7 && squares[to + 1] == enemyPawn)) {
                        enPassantFile = file;
                        key ^= enPassantKeys[0] ^ enPassantKeys[file + 1];
                    }
                }
            } else {
                halfMoveClock += 1;
                // At 100 the counter is not advanced further and the fifty-move draw is declared
                // instead.
                if (halfMoveClock < 100) {
                    reversibleCount += 1;
                } else {
                    declareFiftyMoveDraw();
                }
            }
        }
        hashKey = key;
        sideToMove = o;
        opponent = c;
        // The bucket count is only a filter, since different keys can share a bucket. A third
        // occurrence needs at least 8 reversible plies (two cycles of 4), so the full replay runs
        // only when both thresholds are met.
        const int count = ++repetitionCounts[bucketOf(key)];
        if (captured == 0 && reversibleCount >= 8 && count >= 3 && !drawDetected) [[unlikely]]
            detectRepetition();
        // The tail below is reached only by promotions, en passant and castling.
        return;
    }
    hashKey = key;
    sideToMove = o;
    opponent = c;
    ++repetitionCounts[bucketOf(key)];
}

// Runs with `key` already carrying the side swap and the cleared en-passant file. The caller
// stores the final key and swaps the sides.
void BitBoard::makePromotion(const Move& move, std::uint64_t& key) {
    const int from = move.from;
    const int to = move.to;
    const int c = sideToMove;
    const int o = opponent;
    const int p = squares[from];
    const int q = move.promotion;
    const int captured = move.captured;
    positional[c] -= squareValues[p][from];
    // This takes the pawn off its origin and puts the promoted piece on the destination. With a
    // capture, the extra keyChange for the captured piece turns the destination key from
    // captured-piece to promoted-piece.
    key ^= keyChange[p][from] ^ keyChange[q][to];
    if (captured != 0) {
        key ^= keyChange[captured][to];
        material[o] -= MATERIAL_VALUE[captured & 7];
        positional[o] -= squareValues[captured][to];
        const int lost = capturedRookRights(captured, to);
        if (lost & castlingRights) removeRights(lost, key);
        // replacePiece keeps the occupied bit of the destination, which the captured piece already
        // set.
        replacePiece(to, q);
    } else {
        placePiece(to, q);
    }
    removePiece(from);
    // The -1 removes the promoted pawn, which this file counts as 1 unit of material, as
    // makeEnPassant does.
    material[c] += MATERIAL_VALUE[q & 7] - 1;
    positional[c] += squareValues[q][to];
    pawnCount[c] -= 1;
    pawnsPerFile[c][from & 7] -= 1;
    halfMoveClock = 0;
    reversibleCount = 0;
    checkInsufficientMaterial();
}

void BitBoard::makeEnPassant(const Move& move, std::uint64_t& key) {
    const int from = move.from;
    const int to = move.to;
    const int c = sideToMove;
    const int o = opponent;
    const int p = squares[from];
    // The passed pawn stands on the destination file, origin rank.
    const int capturedSquare = (from & ~7) | (to & 7);
    const int capturedCode = squares[capturedSquare];
    // The passed pawn is worth 1 unit of material here.
    material[o] -= 1;
    positional[o] -= squareValues[capturedCode][capturedSquare];
    positional[c] += squareValues[p][to] - squareValues[p][from];
    key ^= keyChange[capturedCode][capturedSquare] ^ keyChange[p][from] ^ keyChange[p][to];
    pawnCount[o] -= 1;
    pawnsPerFile[o][to & 7] -= 1;
    pawnsPerFile[c][to & 7] += 1;
    pawnsPerFile[c][from & 7] -= 1;
    removePiece(capturedSquare);
    placePiece(to, p);
    removePiece(from);
    halfMoveClock = 0;
    reversibleCount = 0;
    checkInsufficientMaterial();
}

void BitBoard::makeCastling(const Move& move, std::uint64_t& key) {
    const int from = move.from;
    const int to = move.to;
    const int c = sideToMove;
    const int p = squares[from];
    kingSquare[c] = to;
    const int own = c == WHITE ? (WHITE_SHORT | WHITE_LONG) : (BLACK_SHORT | BLACK_LONG);
    if (castlingRights & own) removeRights(own, key);
    if (c == WHITE)
        whiteCastled = true;
    else
        blackCastled = true;
    // Short castling, e1 (4) to g1 (6), moves the rook h1 (7) to f1 (5). Long castling, e1 to c1
    // (2), moves the rook a1 (0) to d1 (3). Black's squares are the same plus 56.
    const int rookFrom = to > from ? from + 3 : from - 4;
    const int rookTo = to > from ? from + 1 : from - 1;
    const int rook = ROOK + 8 * c;
    positional[c] += squareValues[p][to] - squareValues[p][from] - squareValues[rook][rookFrom] +
                     squareValues[rook][rookTo];
    key ^=
        keyChange[rook][rookFrom] ^ keyChange[p][to] ^ keyChange[rook][rookTo] ^ keyChange[p][from];
    removePiece(rookFrom);
    placePiece(to, p);
    placePiece(rookTo, rook);
    removePiece(from);
    // Castling advances the fifty-move clock, since no pawn moved and nothing was taken. Zeroing
    // reversibleCount keeps detectRepetition's replay, which only undoes single-piece moves, from
    // ever reaching back across it.
    halfMoveClock += 1;
    if (halfMoveClock >= 100) {
        declareFiftyMoveDraw();
    }
    reversibleCount = 0;
}

// Replays the last reversibleCount moves backwards on a copy of the squares. Each undo puts the
// piece back on its origin and empties the destination, which is valid because that window holds
// no capture, promotion or castling. Two earlier positions equal to the current one make this its
// third occurrence.
void BitBoard::detectRepetition() {
    scratchSquares = squares;
    Bits occupiedNow = pieceSets[0];
    int side = sideToMove;
    int matches = 0;
    // The window is bounded by the history, so the indexing below stays inside it.
    const int window = std::min<int>(reversibleCount, static_cast<int>(history.size()));
    for (int i = 0; i < window; ++i) {
        const Move& m = history[history.size() - 1 - i];
        occupiedNow ^= bit(m.to) | bit(m.from);
        scratchSquares[m.from] = scratchSquares[m.to];
        scratchSquares[m.to] = 0;
        side = 1 - side;
        // The occupancy comparison is a cheap filter before the full 64-square comparison. The
        // en-passant file recorded before move m is the one of the position reached by undoing m.
        if (occupiedNow == pieceSets[0] && side == sideToMove &&
            enPassantFile == m.enPassantFileBefore && scratchSquares == squares) {
            if (++matches == 2) {
                declareRepetitionDraw();
                return;
            }
        }
    }
}

void BitBoard::unmakeMove() {
    if (history.empty()) [[unlikely]]
        noMoveToTakeBack();
    const Move& move = history.back();
    // This must come before the key is restored, because the bucket that was counted belongs to
    // the key after the move.
    --repetitionCounts[bucketOf(hashKey)];
    opponent = sideToMove;
    sideToMove = 1 - opponent;
    hashKey = move.hashBefore;
    enPassantFile = move.enPassantFileBefore;
    castlingRights = move.castlingBefore;
    halfMoveClock = move.halfMoveClockBefore;
    reversibleCount = move.reversibleCountBefore;
    drawDetected = false;
    const int from = move.from;
    const int to = move.to;
    const int c = sideToMove;
    const int o = opponent;
    const int captured = move.captured;
    // This is the piece now on the destination, which is the promoted piece for a promotion.
    const int p = squares[to];
    const int type = p & 7;

    // Castling and promotion are told apart here before en passant. The destination is occupied
    // now, so en passant cannot be recognised by an empty destination as in makeMove.
    if (move.promotion != 0) [[unlikely]] {
        const int pawn = PAWN + 8 * c;
        const int q = move.promotion;
        positional[c] += squareValues[pawn][from] - squareValues[q][to];
        if (captured != 0) {
            replacePiece(to, captured);
            material[o] += MATERIAL_VALUE[captured & 7];
            positional[o] += squareValues[captured][to];
        } else {
            removePiece(to);
        }
        placePiece(from, pawn);
        // This is the inverse of the material change at promotion, including the pawn's 1.
        material[c] -= MATERIAL_VALUE[q & 7] - 1;
        pawnCount[c] += 1;
        pawnsPerFile[c][from & 7] += 1;
    } else if (type == KING && (to - from == 2 || from - to == 2)) [[unlikely]] {
        kingSquare[c] = from;
        if (c == WHITE)
            whiteCastled = false;
        else
            blackCastled = false;
        const int rookFrom = to > from ? from + 3 : from - 4;
        const int rookTo = to > from ? from + 1 : from - 1;
        const int rook = ROOK + 8 * c;
        positional[c] += squareValues[p][from] - squareValues[p][to] +
                         squareValues[rook][rookFrom] - squareValues[rook][rookTo];
        placePiece(rookFrom, rook);
        removePiece(to);
        removePiece(rookTo);
        placePiece(from, p);
    } else if (type == PAWN && captured != 0 && isEnPassant(move, p)) [[unlikely]] {
        const int capturedSquare = (from & ~7) | (to & 7);
        placePiece(capturedSquare, captured);
        placePiece(from, p);
        removePiece(to);
        material[o] += 1;
        positional[o] += squareValues[captured][capturedSquare];
        positional[c] += squareValues[p][from] - squareValues[p][to];
        pawnCount[o] += 1;
        pawnsPerFile[o][to & 7] += 1;
        pawnsPerFile[c][to & 7] -= 1;
        pawnsPerFile[c][from & 7] += 1;
    } else {
        if (type == KING) kingSquare[c] = from;
        positional[c] += squareValues[p][from] - squareValues[p][to];
        const Bits fromBit = bit(from);
        const Bits toBit = bit(to);
        const Bits both = fromBit | toBit;
        pieceSets[p] ^= both;
        pieceSets[(p & 8) | 7] ^= both;
        squares[from] = p;
        // Writing `captured` here also empties the destination when it is 0.
        squares[to] = captured;
        if (captured != 0) {
            pieceSets[captured] ^= toBit;
            pieceSets[(captured & 8) | 7] ^= toBit;
            // The captured piece stays on the destination, so only the origin regains its occupied
            // bit.
            pieceSets[0] ^= fromBit;
            material[o] += MATERIAL_VALUE[captured & 7];
            positional[o] += squareValues[captured][to];
            if ((captured & 7) == PAWN) {
                pawnCount[o] += 1;
                pawnsPerFile[o][to & 7] += 1;
            }
            if (type == PAWN) {
                pawnsPerFile[c][from & 7] += 1;
                pawnsPerFile[c][to & 7] -= 1;
            }
        } else {
            pieceSets[0] ^= both;
        }
    }
    history.pop_back();
}

// ---------------------------------------------------------------------------------------------
// Attack tests

bool BitBoard::attackedBy(int square, int attacker, Bits occupiedSet) const {
    const int base = 8 * attacker;
    // The code uses rays[1] as the knight's reach and rays[0] as the king's.
    if (TABLES.rays[1][square] & pieceSets[base + KNIGHT]) return true;
    // A pawn of `attacker` hits this square exactly from the squares that a pawn of the other
    // colour on this square would attack.
    if (TABLES.pawnAttacks[1 - attacker][square] & pieceSets[base + PAWN]) return true;
    if (TABLES.rays[0][square] & pieceSets[base + KING]) return true;
    const Bits queens = pieceSets[base + QUEEN];
    const Bits straight = pieceSets[base + ROOK] | queens;
    // The line masks are a cheap test for a slider on a shared line before the sliding lookup is
    // done.
    if ((TABLES.rookLines[square] & straight) && (rookAttacks(square, occupiedSet) & straight))
        return true;
    const Bits diagonal = pieceSets[base + BISHOP] | queens;
    if ((TABLES.bishopLines[square] & diagonal) && (bishopAttacks(square, occupiedSet) & diagonal))
        return true;
    return false;
}

bool BitBoard::isSquareAttacked(int square) const {
    return attackedBy(square, opponent, pieceSets[0]);
}

// Runs after the move is made: the piece now stands on move->to, and the side to move is the one
// whose king is tested. A null move asks for a full test of the current position.
bool BitBoard::isCheckAfter(const Move* move) {
    const int king = kingSquare[sideToMove];
    if (move == nullptr) return isSquareAttacked(requireKing(sideToMove));
    const int moved = squares[move->to];
    // Castling moves a rook too, and en passant clears a third square, so both get the full attack
    // test.
    if (((moved & 7) == KING && (move->to - move->from == 2 || move->from - move->to == 2)) ||
        isEnPassant(*move, moved))
        return isSquareAttacked(king);
    const int attacker = opponent;
    const int base = 8 * attacker;
    const Bits queens = pieceSets[base + QUEEN];
    // Apart from those two kinds, only the line from the king through the vacated origin, or
    // through the square where the moved piece now stands, can newly carry a sliding check.
    const int fromDirection = TABLES.lineDirection[king][move->from];
    const int toDirection = TABLES.lineDirection[king][move->to];
    for (int direction : {fromDirection, toDirection}) {
        if (direction == NO_LINE) continue;
        const int first = firstOccupied(direction, king, pieceSets[0]);
        if (first < 0) continue;
        // Directions up to DOWN are used with rooks here and the others with bishops. If the first
        // piece along the line is anything else, no check comes from that line.
        const Bits sliders =
            (direction <= DOWN ? pieceSets[base + ROOK] : pieceSets[base + BISHOP]) | queens;
        if (sliders & bit(first)) return true;
    }
    // The non-sliding attackers are cheap to test in full, and this covers a knight or pawn that
    // moved and now checks directly.
    if (TABLES.rays[1][king] & pieceSets[base + KNIGHT]) return true;
    if (TABLES.pawnAttacks[1 - attacker][king] & pieceSets[base + PAWN]) return true;
    if (TABLES.rays[0][king] & pieceSets[base + KING]) return true;
    return false;
}

// Runs before the move: the side to move is the mover and the king tested is the opponent's.
bool BitBoard::quietMoveGivesCheck(const Move& move) const {
    const int type = squares[move.from] & 7;
    if (type == KING && (move.to - move.from == 2 || move.from - move.to == 2)) return true;
    const int king = kingSquare[opponent];
    const int base = 8 * sideToMove;
    const Bits from = bit(move.from);
    const Bits to = bit(move.to);
    // The destination is empty for a quiet move, so the occupancy after it is the origin cleared
    // and the destination set.
    const Bits occupiedAfter = (pieceSets[0] & ~from) | to;
    Bits diagonal = pieceSets[base + BISHOP] | pieceSets[base + QUEEN];
    Bits straight = pieceSets[base + ROOK] | pieceSets[base + QUEEN];
    // A moving bishop, rook or queen is moved within its own line set, so its new square is tested
    // as an attacker.
    if (diagonal & from) diagonal = (diagonal & ~from) | to;
    if (straight & from) straight = (straight & ~from) | to;
    // The moved slider itself, or one behind the square it leaves.
    if ((bishopAttacks(king, occupiedAfter) & diagonal) ||
        (rookAttacks(king, occupiedAfter) & straight))
        return true;
    if (type == KNIGHT) return (TABLES.rays[1][move.to] & bit(king)) != 0;
    if (type == PAWN) return (TABLES.pawnAttacks[sideToMove][move.to] & bit(king)) != 0;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Counting the leaves of the move tree

BitBoard::Bits BitBoard::pinnedPieces() const {
    const int king = kingSquare[sideToMove];
    const int base = 8 * opponent;
    const Bits own = pieceSets[sideToMove == WHITE ? 7 : 15];
    const Bits queens = pieceSets[base + QUEEN];
    // Enemy sliders on a free line to the king once the own pieces are lifted off it.
    const Bits through = pieceSets[0] & ~own;
    const Bits pinners = (rookAttacks(king, through) & (pieceSets[base + ROOK] | queens)) |
                         (bishopAttacks(king, through) & (pieceSets[base + BISHOP] | queens));
    Bits pinned = 0;
    for (Bits walk = pinners; walk; walk &= walk - 1) {
        const int pinner = lowest(walk);
        const int d = TABLES.lineDirection[king][pinner];
        // These are the squares strictly between king and pinner: the king's ray minus everything
        // from the pinner onward.
        const Bits between = TABLES.rays[d][king] & ~TABLES.rays[d][pinner] & ~bit(pinner);
        const Bits blockers = between & pieceSets[0];
        // All blockers here are own pieces. Exactly one means it is pinned. None leaves nothing to
        // add, and two or more mean no pin.
        if ((blockers & (blockers - 1)) == 0) pinned |= blockers & own;
    }
    return pinned;
}

// The test is passed only with no pawn left on either side and at most 3 units of material per
// side after the capture or promotion.
bool BitBoard::drawsByMaterial(const Move& move) const {
    const int c = sideToMove;
    const int o = opponent;
    int pawns[2] = {pawnCount[0], pawnCount[1]};
    int mat[2] = {material[0], material[1]};
    if (move.captured != 0) {
        const int type = move.captured & 7;
        mat[o] -= MATERIAL_VALUE[type];
        if (type == PAWN) pawns[o] -= 1;
    }
    if (move.promotion != 0) {
        mat[c] += MATERIAL_VALUE[move.promotion & 7] - 1;
        pawns[c] -= 1;
    }
    return pawns[0] == 0 && pawns[1] == 0 && mat[0] <= 3 && mat[1] <= 3;
}

int BitBoard::countLeafMoves(const MoveList& moves, bool inCheck) {
    int count = 0;
    // In check, with a draw already flagged, or where a quiet move could reach the fifty-move
    // rule or a repetition, every move is made and looked at.
    const bool exact = inCheck || drawDetected || halfMoveClock >= 99 || reversibleCount >= 7;
    const int king = kingSquare[sideToMove];
    const Bits pinned = exact ? 0 : pinnedPieces();
    for (const Move& move : moves) {
        const int moved = squares[move.from];
        // King moves need their destination tested, and en passant removes two pieces from one
        // rank, so neither is covered by the pin test and both are made.
        if (exact || move.from == king || isEnPassant(move, moved)) {
            makeMove(move);
            // In check, leavesKingAttacked gets the full test, since the move must also answer the
            // check.
            if (!leavesKingAttacked(move, inCheck) && !drawDetected) ++count;
            unmakeMove();
            continue;
        }
        // A pinned piece may only move along the line through its king.
        if ((pinned & bit(move.from)) &&
            TABLES.lineDirection[king][move.to] != TABLES.lineDirection[king][move.from])
            continue;
        // Outside the exact case, a capture or promotion can only be discounted for insufficient
        // material. Quiet moves cannot reach the fifty-move or repetition thresholds.
        if ((move.captured != 0 || move.promotion != 0) && drawsByMaterial(move)) continue;
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Setup and inspection

void BitBoard::setEnPassantFile(int file) {
    // -1 means no en-passant file, and 0 to 7 are the files a to h.
    if (file < -1 || file > 7) throw PositionError("en-passant file outside the board");
    if (file >= 0 && !followsDoubleStep(file))
        throw PositionError(std::string("no pawn has just passed the en-passant square on file ") +
                            static_cast<char>('a' + file));
    // The key swaps the old file's entry for the new one, both at index file + 1.
    hashKey ^= enPassantKeys[enPassantFile + 1] ^ enPassantKeys[file + 1];
    enPassantFile = file;
    resetRepetitions(true);
    startFen = toFen();
}

void BitBoard::adjustKingSquareAfterRemoval(int colour) {
    const Bits kings = pieceSets[KING + 8 * colour];
    // This picks the lowest remaining king of that colour, or -1 when none is left.
    kingSquare[colour] = kings ? lowest(kings) : -1;
}

void BitBoard::placeLetter(int file, int rank, char letter) {
    const int square = rank * 8 + file;
    int colour = 0;
    // typeOfLetter also sets `colour` through its reference.
    const int type = typeOfLetter(letter, colour);
    const int newCode = type == NO_PIECE ? 0 : type + 8 * colour;
    const int oldCode = squares[square];
    if ((oldCode & 7) == PAWN) pawnsPerFile[(oldCode & 8) >> 3][file] -= 1;
    if (type == PAWN) pawnsPerFile[colour][file] += 1;
    // codeKeys[0] is the empty square's key, so this single XOR pair is correct whether either
    // code is empty.
    hashKey ^= codeKeys[oldCode][square] ^ codeKeys[newCode][square];
    if (oldCode != 0 && (oldCode & 7) != KING) {
        const int oldColour = (oldCode & 8) >> 3;
        material[oldColour] -= MATERIAL_VALUE[oldCode & 7];
        positional[oldColour] -= squareValues[oldCode][square];
        if ((oldCode & 7) == PAWN) pawnCount[oldColour] -= 1;
    }
    if (newCode != 0) {
        if (oldCode != 0)
            replacePiece(square, newCode);
        else
            placePiece(square, newCode);
        material[colour] += MATERIAL_VALUE[type];
        positional[colour] += squareValues[newCode][square];
        if (type == PAWN) pawnCount[colour] += 1;
    } else if (oldCode != 0) {
        removePiece(square);
    }
    // Follow the kings, so that a side without a king is known (and refused) rather than read
    // through a stale square.
    if (type == KING) kingSquare[colour] = square;
    // When a king is overwritten or removed, the king square moves to another king of that colour
    // if one is left, or to -1.
    if ((oldCode & 7) == KING && newCode != oldCode)
        adjustKingSquareAfterRemoval((oldCode & 8) >> 3);
}

void BitBoard::clearSquares() {
    squares.fill(0);
    pieceSets.fill(0);
    for (auto& files : pawnsPerFile) files.fill(0);
    // With every square empty, the key reduces to the empty-square keys plus the side, castling
    // and en-passant keys.
    hashKey = computeKey();
}

std::uint64_t BitBoard::computeKey() const {
    std::uint64_t key = 0;
    // Empty squares contribute codeKeys[0] too, matching the incremental key.
    for (int square = 0; square < 64; ++square) key ^= codeKeys[squares[square]][square];
    key ^= sideKeys[sideToMove] ^ castlingKeys[castlingRights] ^ enPassantKeys[enPassantFile + 1];
    return key;
}

void BitBoard::copyFrom(const Board& source) {
    const auto* other = dynamic_cast<const BitBoard*>(&source);
    if (other == nullptr)
        throw PositionError("copyFrom: the boards have different representations");
    // Only the fields this class adds are copied below. scratchSquares is not copied because
    // detectRepetition overwrites it before each use.
    copyBoardState(source);
    squares = other->squares;
    pieceSets = other->pieceSets;
    pawnsPerFile = other->pawnsPerFile;
}

char BitBoard::getPieceLetter(int file, int rank) const {
    const int code = squares[rank * 8 + file];
    const int type = code & 7;
    // Empty squares and codes without a piece type are shown as '.'.
    if (code == 0 || type == 7 || type == 0) return '.';
    return letterOf((code & 8) >> 3, type);
}

int BitBoard::pieceCount(int colour) const {
    // The colour set includes the king.
    return std::popcount(pieceSets[colour == WHITE ? 7 : 15]);
}

void BitBoard::print() {
    for (int rank = 7; rank >= 0; --rank) {
        std::string line = std::to_string(rank + 1) + " ";
        for (int file = 0; file < 8; ++file) {
            const int square = rank * 8 + file;
            const int code = squares[square];
            const Bits b = bit(square);
            const char* problem = nullptr;
            // A square whose array entry disagrees with the sets is logged and left out of the
            // rank line.
            if (((pieceSets[0] & b) != 0) != (code != 0)) {
                problem = "Internal Error Occupied vs Board";
            } else if (code != 0) {
                const bool black = (code & 8) != 0;
                if (black != ((pieceSets[15] & b) != 0))
                    problem = "Internal Error Blacks vs Board";
                else if (!black != ((pieceSets[7] & b) != 0))
                    problem = "Internal Error Whites vs Board";
            }
            if (problem != nullptr) {
                Main::log(problem, true, true);
                Main::log("", true, false);
                continue;
            }
            line += getPieceLetter(file, rank);
            line += ' ';
        }
        Main::printInline(line);
        Main::printInline("\n");
    }
    printStatusLines();
}

std::string BitBoard::checkInvariants() const {
    std::array<Bits, 16> sets{};
    std::array<int, 2> mat{}, pawns{}, pos{};
    std::array<std::array<int, 8>, 2> files{};
    for (int square = 0; square < 64; ++square) {
        const int code = squares[square];
        if (code == 0) continue;
        const int colour = (code & 8) >> 3;
        const int type = code & 7;
        if (type == 0 || type == 7) return "bad code on square " + std::to_string(square);
        sets[code] |= bit(square);
        sets[0] |= bit(square);
        sets[(code & 8) | 7] |= bit(square);
        mat[colour] += MATERIAL_VALUE[type];
        pos[colour] += squareValues[code][square];
        if (type == PAWN) {
            pawns[colour] += 1;
            files[colour][square & 7] += 1;
        }
        // The king square is checked only when that colour has exactly one king. With several
        // kings, any one may be recorded.
        if (type == KING && kingSquare[colour] != square && std::popcount(pieceSets[code]) == 1)
            return "kingSquare disagrees with the squares";
    }
    // The rebuilt sets use the same index layout, with all pieces at 0, white at 7 and black at
    // 15, so unused slots must stay zero in both.
    if (sets != pieceSets) return "square sets disagree with the squares";
    if (mat != material) return "material disagrees with the squares";
    if (pawns != pawnCount) return "pawn counts disagree with the squares";
    if (pos != positional) return "positional sums disagree with the squares";
    if (files != pawnsPerFile) return "pawns per file disagree with the squares";
    if (computeKey() != hashKey) return "key disagrees with the position";
    if (opponent != 1 - sideToMove) return "opponent is not the other side";
    return {};
}

}  // namespace talvora
