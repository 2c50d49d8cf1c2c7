/*
 * Implements the array-board templates for a given Layout. makeMove and unmakeMove update the
 * squares array incrementally, together with material, piece-square sums, pawn counts per file,
 * king squares and an XOR hash key. Each move carries the state of the position before it, and
 * makeMove pushes it onto history so unmakeMove can restore the clocks, rights and key directly.
 * The attack tests, repetition test and invariant check read the same squares.
 * ArrayMoveGenerator::generateMoves sets the list pointer, masks and flags that its add helpers
 * and staticExchange rely on, so those helpers work only inside that call. The generator briefly
 * writes the board's squares and side to score and test moves, and restores them before each
 * helper returns.
 */
#pragma once

// Definitions of the array-board templates; included by the two representations' sources, which
// instantiate them for their layouts.

#include <algorithm>
#include <stdexcept>
#include <string>

#include "chess/boards/classic/ArrayBoard.h"
#include "chess/model/PositionTables.h"
#include "main/Main.h"

namespace talvora {

// ---------------------------------------------------------------------------------------------
// Position
// ---------------------------------------------------------------------------------------------

template <class Layout>
ArrayBoard<Layout>::ArrayBoard(const PositionTables& tables, const OrderingScores& ordering,
                               std::size_t repetitionEntries)
    : Board(ordering, repetitionEntries) {
    // Keys are drawn for all Layout::SQUARES squares and the en-passant slots. The hash treats an
    // empty square as a code of its own, so keyOf(0, s) is XORed in and out like any piece.
    drawKeys(Layout::SQUARES, Layout::EN_PASSANT_KEYS);
    // Copies piece-square values for both colours and for every type from pawn up to, but not
    // including, the king. Kings get no value here, and lowerPieceCounts, raisePieceCounts and
    // checkInvariants also leave kings out of material and positional sums.
    for (int colour = 0; colour < 2; ++colour)
        for (int type = PAWN; type < KING; ++type)
            for (int square = 0; square < Layout::SQUARES; ++square)
                squareValues[colour][type][square] = tables.value(colour, type, square);
}

template <class Layout>
void ArrayBoard<Layout>::setEnPassantFile(int file) {
    // Any negative file means no en-passant file. Eight or more is rejected before the board
    // changes.
    if (file > 7) throw PositionError("en-passant file outside the board");
    // Moves made from a position with a made-up en-passant file could not be taken back exactly.
    if (file >= 0 && !followsDoubleStep(file))
        throw PositionError(std::string("no pawn has just passed the en-passant square on file ") +
                            static_cast<char>('a' + file));
    // The board stores the layout column, not the 0..7 file, so file 2 (c) is kept as 2 +
    // FILE_A_COLUMN. makeMove and the generator compare en-passant files as columns too.
    const int stored = file < 0 ? -1 : file + Layout::FILE_A_COLUMN;
    // Key slot 0 stands for no file, hence the +1 shift. The old slot is XORed out and the new one
    // in, so this works whether or not a file was already set.
    hashKey ^= enPassantKeys[enPassantFile + 1] ^ enPassantKeys[stored + 1];
    enPassantFile = stored;
    // The edited position is taken as a new start: resetRepetitions(true) runs, then startFen is
    // recomputed after the key and file are updated, so the FEN includes the new file.
    resetRepetitions(true);
    startFen = toFen();
}

template <class Layout>
void ArrayBoard<Layout>::print() {
    // Rows run from rank 8 down to rank 1, each starting with its rank digit and holding one
    // getPieceLetter character per square.
    for (int rank = 7; rank >= 0; --rank) {
        std::string line(1, static_cast<char>('1' + rank));
        line += ' ';
        for (int file = 0; file < 8; ++file) {
            line += getPieceLetter(file, rank);
            line += ' ';
        }
        Main::printInline(line + "\n");
    }
    printStatusLines();
}

template <class Layout>
void ArrayBoard<Layout>::makeMove(const Move& move) {
    // The move is pushed before anything changes. It already holds this position's key, rights,
    // clocks and en-passant file, and unmakeMove copies them back verbatim.
    history.push_back(move);
    const int from = move.from;
    const int to = move.to;
    const int c = sideToMove;
    const int o = opponent;
    const int piece = squares[from];
    const int type = arraycode::typeOf(piece);

    // Any earlier en-passant file expires with every move. Clearing it first lets the double-step
    // code below XOR out slot 0.
    if (enPassantFile >= 0) {
        hashKey ^= enPassantKeys[enPassantFile + 1] ^ enPassantKeys[0];
        enPassantFile = -1;
    }
    // Taking the mover off its origin, in both the positional sum and the key, is shared by every
    // branch.
    positional[c] -= pieceSquareValue(c, piece, from);
    // The target's old contents leave the key here (an empty-square key when nothing stood there),
    // so each branch below only XORs in the final contents of from and to.
    hashKey ^= keyOf(piece, from) ^ keyOf(squares[to], to);

    if (move.promotion != 0) {
        const int promoted = move.promotion;
        const int captured = move.captured;
        if (captured != 0) {
            material[o] -= MATERIAL_VALUE[arraycode::typeOf(captured)];
            positional[o] -= pieceSquareValue(o, captured, to);
            // A rook taken on its corner takes its castling right with it.
            const int lost = capturedRookRight(captured, to);
            if (castlingRights & lost) changeCastlingRights(castlingRights & ~lost);
        }
        squares[to] = static_cast<std::uint8_t>(promoted);
        squares[from] = 0;
        // A promotion trades a pawn for the new piece, so the gain is the piece's value minus 1.
        // The en-passant branch also counts a pawn as 1 (material[o] -= 1).
        material[c] += MATERIAL_VALUE[arraycode::typeOf(promoted)] - 1;
        positional[c] += pieceSquareValue(c, promoted, to);
        hashKey ^= keyOf(0, from) ^ keyOf(promoted, to);
        // The pawn leaves its file count. The promoted piece has no file entry.
        --pawnCount[c];
        --pawnsPerFile[c][Layout::columnOf(from)];
        halfMoveClock = 0;
        reversibleCount = 0;
        checkInsufficientMaterial();
        // Promotions are irreversible, so both clocks are 0 and no repetition test is asked for.
        finishMove(false);
        return;
    }

    if (type == PAWN) {
        // Set to -1 so that a pawn push, which falls through to the quiet path and increments both
        // counters, ends at 0: -1 becomes 0, and since 0 < 100 reversibleCount also becomes 0.
        halfMoveClock = -1;
        reversibleCount = -1;
        if (Layout::columnOf(from) == Layout::columnOf(to)) {
            // Double step: the pawn crossed two ranks within one column.
            if (to - from == 2 * UP || from - to == 2 * UP) {
                // Only a pawn standing beside the destination could take en passant.
                const int enemyPawn = arraycode::make(o, PAWN);
                const int file = Layout::fileOf(to);
                // The file checks keep to - 1 and to + 1 on the same rank. Without such an enemy
                // pawn the file stays -1 and the key is untouched, so an unusable en-passant file
                // does not change the hash.
                if ((file > 0 && squares[to - 1] == enemyPawn) ||
                    (file < 7 && squares[to + 1] == enemyPawn)) {
                    // Stored as a column, the same convention setEnPassantFile uses.
                    enPassantFile = Layout::columnOf(to);
                    hashKey ^= enPassantKeys[0] ^ enPassantKeys[enPassantFile + 1];
                }
            }
        } else if (squares[to] == 0) {
            // En passant: the captured pawn stands on the origin's rank in the destination's file.
            const int capturedSquare = from + (Layout::columnOf(to) - Layout::columnOf(from));
            // Example: a white pawn on e5 taking on d6 has a column difference of -1, so the
            // captured pawn stands on d5, one square left of the origin.
            const int captured = move.captured;
            const int toColumn = Layout::columnOf(to);
            material[o] -= 1;
            // The mover's value is added at the target, because the shared step above only removed
            // it at the origin.
            positional[o] -= pieceSquareValue(o, captured, capturedSquare);
            positional[c] += pieceSquareValue(c, piece, to);
            // Three squares change. The captured pawn is XORed out here, and from, to and the now
            // empty captured square are XORed in together further down.
            hashKey ^= keyOf(captured, capturedSquare);
            --pawnCount[o];
            // The opponent loses a pawn on the target column, and the mover's pawn moves from its
            // origin column to the target column.
            --pawnsPerFile[o][toColumn];
            ++pawnsPerFile[c][toColumn];
            --pawnsPerFile[c][Layout::columnOf(from)];
            squares[capturedSquare] = 0;
            squares[to] = static_cast<std::uint8_t>(piece);
            squares[from] = 0;
            hashKey ^= keyOf(0, from) ^ keyOf(piece, to) ^ keyOf(0, capturedSquare);
            halfMoveClock = 0;
            reversibleCount = 0;
            checkInsufficientMaterial();
            // As with promotions, no repetition test follows this irreversible move.
            finishMove(false);
            return;
        }
    } else if (type == KING) {
        // The king square is updated for every king move, castling or not, and both of the mover's
        // castling rights are dropped at once.
        kingSquare[c] = to;
        const int ownRights = c == WHITE ? (WHITE_SHORT | WHITE_LONG) : (BLACK_SHORT | BLACK_LONG);
        changeCastlingRights(castlingRights & ~ownRights);
        if (isCastling(from, to)) {
            if (c == WHITE)
                whiteCastled = true;
            else
                blackCastled = true;
            // Rook squares follow from the king's target. Short castling to g1 moves the rook from
            // h1 (to + 1) to f1 (to - 1). Long castling to c1 moves it from a1 (to - 2) to d1 (to
            // + 1).
            const bool shortSide = to > from;
            const int rookFrom = shortSide ? to + 1 : to - 2;
            const int rookTo = shortSide ? to - 1 : to + 1;
            const int rook = squares[rookFrom];
            // The king's origin value was already removed, so only its target value and the rook's
            // change of square are applied here.
            positional[c] += pieceSquareValue(c, piece, to) - pieceSquareValue(c, rook, rookFrom) +
                             pieceSquareValue(c, rook, rookTo);
            // The rook's origin and the empty rook target leave the key now. The king's squares
            // left it earlier, and the following XOR puts in the final contents of all four
            // squares.
            hashKey ^= keyOf(rook, rookFrom) ^ keyOf(squares[rookTo], rookTo);
            squares[rookFrom] = 0;
            squares[to] = static_cast<std::uint8_t>(piece);
            squares[rookTo] = static_cast<std::uint8_t>(rook);
            squares[from] = 0;
            hashKey ^= keyOf(0, rookFrom) ^ keyOf(piece, to) ^ keyOf(rook, rookTo) ^ keyOf(0, from);
            // Castling advances the fifty-move clock like a quiet move. It also ends the
            // repetition window, because the castling rights just changed, so no repetition test
            // is run.
            if (++halfMoveClock >= 100) {
                declareFiftyMoveDraw();
            }
            reversibleCount = 0;
            finishMove(false);
            return;
        }
    }

    // Every other move.
    if (type == ROOK) {
        // Only a right still held for the origin square is removed. Positions with different
        // rights never count as repeats, so the reversible count restarts, and the quiet path
        // below may then raise it to 1.
        const int right = cornerRight(from);
        if (castlingRights & right) {
            changeCastlingRights(castlingRights & ~right);
            reversibleCount = 0;
        }
    }
    // This path covers plain piece moves, non-castling king moves, pawn pushes and pawn captures.
    positional[c] += pieceSquareValue(c, piece, to);
    const int captured = move.captured;
    if (captured != 0) {
        const int capturedType = arraycode::typeOf(captured);
        material[o] -= MATERIAL_VALUE[capturedType];
        positional[o] -= pieceSquareValue(o, captured, to);
        // A captured pawn leaves the opponent's pawn and file counts. Any other captured piece may
        // be a rook on its corner, whose right goes with it.
        if (capturedType == PAWN) {
            --pawnCount[o];
            --pawnsPerFile[o][Layout::columnOf(to)];
        } else if (const int lost = capturedRookRight(captured, to); castlingRights & lost) {
            // A rook taken on its corner takes its castling right with it.
            changeCastlingRights(castlingRights & ~lost);
        }
        // A capturing pawn changes columns, so the mover's file counts shift.
        if (type == PAWN) {
            --pawnsPerFile[c][Layout::columnOf(from)];
            ++pawnsPerFile[c][Layout::columnOf(to)];
        }
        halfMoveClock = 0;
        reversibleCount = 0;
        squares[to] = static_cast<std::uint8_t>(piece);
        checkInsufficientMaterial();
    } else {
        squares[to] = static_cast<std::uint8_t>(piece);
        // A quiet move advances the clock. Reaching 100 (for example 99 becoming 100) declares the
        // draw and leaves reversibleCount unchanged.
        if (++halfMoveClock < 100) {
            ++reversibleCount;
        } else {
            declareFiftyMoveDraw();
        }
    }
    squares[from] = 0;
    hashKey ^= keyOf(0, from) ^ keyOf(piece, to);
    // Only captureless moves ask for a repetition test. Pawn pushes pass true too, but their
    // reversibleCount is 0 here, so the threshold in finishMove stops them.
    finishMove(captured == 0);
}

template <class Layout>
void ArrayBoard<Layout>::finishMove(bool repetitionTest) {
    switchSide();
    // repetitionCounts holds 8-bit counters indexed by bucketOf of the key, counted after
    // switchSide. unmakeMove lowers the same bucket before restoring the key.
    std::uint8_t& bucket = repetitionCounts[bucketOf(hashKey)];
    ++bucket;
    // The scan runs only for a quiet move with no draw recorded yet, at least 8 reversible
    // half-moves behind it (a third occurrence needs two returns of at least 4 half-moves each),
    // and a bucket hit three or more times. Different keys can share a bucket, so testRepetition
    // confirms on the squares.
    if (repetitionTest && !drawDetected && reversibleCount >= 8 && bucket >= 3) testRepetition();
}

template <class Layout>
void ArrayBoard<Layout>::testRepetition() {
    // Walk the reversible moves back on a scratch copy. Every one of them is a plain piece move,
    // so a square's balance of departures minus arrivals stays within -1..1, and `differing`
    // counts the squares whose occupancy differs from now; only when it is 0 can the squares
    // agree and are they compared in full.
    squareBalance.fill(0);
    // scratchSquares starts as the present position and is rolled back one move per step.
    scratchSquares = squares;
    int differing = 0;
    int side = sideToMove;
    int matches = 0;
    // History can hold fewer moves than reversibleCount, so the walk stops at its first entry.
    const int window = std::min(reversibleCount, static_cast<int>(history.size()));
    for (int i = 1; i <= window; ++i) {
        const Move& move = history[history.size() - i];
        // Undoing a move puts the piece back on from and empties to, so from's balance rises and
        // to's falls. A balance leaving 0 adds a differing square, and one returning to 0 removes
        // it. Walking back Nf3-g1 then Ng1-f3 gives f3 +1 and g1 -1 (differing 2), then both 0
        // (differing 0).
        differing += ++squareBalance[move.from] != 0 ? 1 : -1;
        differing += --squareBalance[move.to] != 0 ? 1 : -1;
        // Leaving to empty is exact, because captures reset reversibleCount and so never fall
        // inside the window.
        scratchSquares[move.from] = scratchSquares[move.to];
        scratchSquares[move.to] = 0;
        // side is the side to move before the undone move, so a match is only possible on every
        // second step.
        side = 1 - side;
        // The en-passant file must equal the one saved with the undone move, which is the file of
        // the position reached. The full array is compared only when every cheaper test agrees.
        if (differing == 0 && side == sideToMove && enPassantFile == move.enPassantFileBefore &&
            scratchSquares == squares) {
            // Two earlier occurrences plus the present one make three.
            if (++matches == 2) {
                declareRepetitionDraw();
                return;
            }
        }
    }
}

template <class Layout>
void ArrayBoard<Layout>::unmakeMove() {
    if (history.empty()) noMoveToTakeBack();
    const Move move = history.back();
    history.pop_back();
    // This lowers the bucket finishMove raised, while hashKey still holds the key after the move.
    --repetitionCounts[bucketOf(hashKey)];
    switchSide();
    // The key, en-passant file, rights and both clocks come straight from the move. Material,
    // positional sums, pawn counts, king squares and squares are undone by the inverse updates
    // below.
    hashKey = move.hashBefore;
    enPassantFile = move.enPassantFileBefore;
    castlingRights = move.castlingBefore;
    halfMoveClock = move.halfMoveClockBefore;
    reversibleCount = move.reversibleCountBefore;
    drawDetected = false;

    // After switchSide, sideToMove is again the side that made the move.
    const int c = sideToMove;
    const int o = opponent;
    const int from = move.from;
    const int to = move.to;
    const int captured = move.captured;

    // The square now holds the promoted piece, so the pawn is rebuilt from the colour rather than
    // read from the board.
    if (move.promotion != 0) {
        const int pawn = arraycode::make(c, PAWN);
        const int promoted = move.promotion;
        positional[c] += pieceSquareValue(c, pawn, from);
        if (captured != 0) {
            squares[to] = static_cast<std::uint8_t>(captured);
            material[o] += MATERIAL_VALUE[arraycode::typeOf(captured)];
            positional[o] += pieceSquareValue(o, captured, to);
        } else {
            squares[to] = 0;
        }
        squares[from] = static_cast<std::uint8_t>(pawn);
        // This reverses the promotion's gain of the piece's value minus 1.
        material[c] -= MATERIAL_VALUE[arraycode::typeOf(promoted)] - 1;
        positional[c] -= pieceSquareValue(c, promoted, to);
        ++pawnCount[c];
        ++pawnsPerFile[c][Layout::columnOf(from)];
        return;
    }

    // Outside promotions, the piece on to is the one that moved. Its value at from is added before
    // branching, and each branch then subtracts its value at to.
    const int piece = squares[to];
    const int type = arraycode::typeOf(piece);
    positional[c] += pieceSquareValue(c, piece, from);

    if (type == KING) {
        kingSquare[c] = from;
        if (isCastling(from, to)) {
            if (c == WHITE)
                whiteCastled = false;
            else
                blackCastled = false;
            // These are the same rook squares makeMove used; the rook now sits on rookTo.
            const bool shortSide = to > from;
            const int rookFrom = shortSide ? to + 1 : to - 2;
            const int rookTo = shortSide ? to - 1 : to + 1;
            const int rook = squares[rookTo];
            // This is the exact inverse of the positional change in makeMove's castling branch.
            positional[c] -= pieceSquareValue(c, piece, to) - pieceSquareValue(c, rook, rookFrom) +
                             pieceSquareValue(c, rook, rookTo);
            squares[rookFrom] = static_cast<std::uint8_t>(rook);
            squares[to] = 0;
            squares[rookTo] = 0;
            squares[from] = static_cast<std::uint8_t>(piece);
            return;
        }
    } else if (isEnPassant(move, piece)) {
        // The captured pawn goes back on the origin's rank in the destination's column, as in
        // makeMove.
        const int capturedSquare = from + (Layout::columnOf(to) - Layout::columnOf(from));
        const int toColumn = Layout::columnOf(to);
        squares[capturedSquare] = static_cast<std::uint8_t>(captured);
        squares[from] = static_cast<std::uint8_t>(piece);
        squares[to] = 0;
        material[o] += 1;
        positional[o] += pieceSquareValue(o, captured, capturedSquare);
        positional[c] -= pieceSquareValue(c, piece, to);
        ++pawnCount[o];
        ++pawnsPerFile[o][toColumn];
        --pawnsPerFile[c][toColumn];
        ++pawnsPerFile[c][Layout::columnOf(from)];
        return;
    }

    squares[from] = static_cast<std::uint8_t>(piece);
    // Writing captured onto to, which is 0 for a quiet move, covers both captures and quiet moves.
    squares[to] = static_cast<std::uint8_t>(captured);
    positional[c] -= pieceSquareValue(c, piece, to);
    if (captured != 0) {
        const int capturedType = arraycode::typeOf(captured);
        material[o] += MATERIAL_VALUE[capturedType];
        positional[o] += pieceSquareValue(o, captured, to);
        if (capturedType == PAWN) {
            ++pawnCount[o];
            ++pawnsPerFile[o][Layout::columnOf(to)];
        }
        // Only a capturing pawn changed columns; a straight push needs no file change.
        if (type == PAWN) {
            --pawnsPerFile[c][Layout::columnOf(to)];
            ++pawnsPerFile[c][Layout::columnOf(from)];
        }
    }
}

template <class Layout>
bool ArrayBoard<Layout>::stepAttacks(int t, int attackerMask, int attackerKing) const {
    // attackerMask + KNIGHT is the attacking colour's knight code. Layout::next returns a negative
    // square when the step leaves the board.
    const int knight = attackerMask + KNIGHT;
    for (const auto step : Layout::KNIGHT_STEPS) {
        const int square = Layout::next(t, step);
        if (square >= 0 && squares[square] == knight) return true;
    }
    const int file = Layout::fileOf(t);
    const int rank = Layout::rankOf(t);
    // White pawns attack t from the rank below (t - UP ± 1) and black pawns from the rank above.
    // The rank and file checks keep these offsets on the board.
    if (attackerMask == arraycode::WHITE_MASK) {
        const int pawn = arraycode::WHITE_MASK + PAWN;
        if (rank > 0) {
            if (file > 0 && squares[t - UP - 1] == pawn) return true;
            if (file < 7 && squares[t - UP + 1] == pawn) return true;
        }
    } else {
        const int pawn = arraycode::BLACK_MASK + PAWN;
        if (rank < 7) {
            if (file > 0 && squares[t + UP - 1] == pawn) return true;
            if (file < 7 && squares[t + UP + 1] == pawn) return true;
        }
    }
    // A negative attackerKing means there is no king to test. Otherwise the king attacks t when it
    // is at most one file and one rank away.
    return attackerKing >= 0 && std::abs(Layout::fileOf(attackerKing) - file) <= 1 &&
           std::abs(Layout::rankOf(attackerKing) - rank) <= 1;
}

template <class Layout>
bool ArrayBoard<Layout>::isSquareAttacked(int t) const {
    // Attackers are always the side not to move. Callers wrap this in switchSide to test against
    // the other colour.
    const int attackerMask = sideToMove == WHITE ? arraycode::BLACK_MASK : arraycode::WHITE_MASK;
    const int rook = attackerMask + ROOK;
    const int bishop = attackerMask + BISHOP;
    const int queen = attackerMask + QUEEN;
    // Each ray stops at its first occupied square: a rook or queen there attacks t, and any other
    // piece blocks the ray.
    for (const auto step : Layout::ROOK_DIRECTIONS) {
        int square = t;
        while ((square = Layout::next(square, step)) >= 0) {
            const int code = squares[square];
            if (code != 0) {
                if (code == rook || code == queen) return true;
                break;
            }
        }
    }
    for (const auto step : Layout::BISHOP_DIRECTIONS) {
        int square = t;
        while ((square = Layout::next(square, step)) >= 0) {
            const int code = squares[square];
            if (code != 0) {
                if (code == bishop || code == queen) return true;
                break;
            }
        }
    }
    // Knights, pawns and the enemy king are left to stepAttacks.
    return stepAttacks(t, attackerMask, kingSquare[opponent]);
}

template <class Layout>
bool ArrayBoard<Layout>::lineFrom(int king, int square, typename Layout::Step& step,
                                  bool& diagonal) {
    // Example: a king on e1 and a square on h4 give differences of 3 and 3, so the step is
    // UP_RIGHT and diagonal is true. An offset such as (1, 2) lies on no line and returns false,
    // as does the king's own square.
    const int fileDiff = Layout::fileOf(square) - Layout::fileOf(king);
    const int rankDiff = Layout::rankOf(square) - Layout::rankOf(king);
    if (fileDiff == 0 && rankDiff == 0) return false;
    if (rankDiff == 0) {
        step = fileDiff < 0 ? Layout::LEFT : Layout::RIGHT;
        diagonal = false;
    } else if (fileDiff == 0) {
        step = rankDiff < 0 ? Layout::DOWN : Layout::UP;
        diagonal = false;
    } else if (fileDiff == rankDiff || fileDiff == -rankDiff) {
        if (fileDiff < 0)
            step = rankDiff < 0 ? Layout::DOWN_LEFT : Layout::UP_LEFT;
        else
            step = rankDiff < 0 ? Layout::DOWN_RIGHT : Layout::UP_RIGHT;
        diagonal = true;
    } else {
        return false;
    }
    return true;
}

template <class Layout>
bool ArrayBoard<Layout>::lineAttack(int king, int square, int attackerMask) const {
    typename Layout::Step step{};
    bool diagonal = false;
    if (!lineFrom(king, square, step, diagonal)) return false;
    // firstPieceOnLine gets the attacker mask, the king and the step. Its result counts as an
    // attack only when it is a queen or the slider matching the line's kind.
    const int type = firstPieceOnLine(attackerMask, king, step);
    return type == QUEEN || type == (diagonal ? BISHOP : ROOK);
}

template <class Layout>
bool ArrayBoard<Layout>::leavesKingAttacked(const Move& move, bool fullTest) {
    // The move has already been made, so the mover is now opponent and its king is the one tested.
    const int king = requireKing(opponent);
    // An en-passant capture empties a second square, which can open a line to the king that does
    // not pass through the origin: it gets the complete test, like king moves.
    if (fullTest || king == move.to || isEnPassant(move, squares[move.to])) {
        // switchSide makes the mover the side to move, so isSquareAttacked looks at attacks on the
        // mover's king by the other side.
        switchSide();
        const bool attacked = isSquareAttacked(king);
        switchSide();
        return attacked;
    }
    // Otherwise only a line opened through the vacated origin can expose the king. This is enough
    // when the king was not attacked before the move; attackers are the side now to move.
    return lineAttack(king, move.from, arraycode::maskOf(sideToMove));
}

template <class Layout>
bool ArrayBoard<Layout>::isCheckAfter(const Move* move) {
    // Answers whether the side to move is in check after move was made; a null move gives the
    // plain full test.
    const int king = requireKing(sideToMove);
    if (move == nullptr) return isSquareAttacked(king);
    const int piece = squares[move->to];
    // A king moving two squares (castling) shifts a rook, and en passant empties a second square,
    // so both take the full test.
    if ((arraycode::typeOf(piece) == KING && std::abs(move->to - move->from) == 2) ||
        isEnPassant(*move, piece))
        return isSquareAttacked(king);
    const int attackerMask = arraycode::maskOf(opponent);
    // Otherwise check comes from a line opened through the origin, from the moved piece on its
    // target, or from a stepping piece, which stepAttacks scans around the king.
    if (lineAttack(king, move->from, attackerMask) || lineAttack(king, move->to, attackerMask))
        return true;
    return stepAttacks(king, attackerMask, kingSquare[opponent]);
}

template <class Layout>
void ArrayBoard<Layout>::lowerPieceCounts(int code, int square) {
    const int colour = arraycode::colourOf(code);
    const int type = arraycode::typeOf(code);
    // Kings stay out of the material and positional sums.
    if (type == KING) return;
    material[colour] -= MATERIAL_VALUE[type];
    positional[colour] -= pieceSquareValue(colour, code, square);
    if (type == PAWN) {
        --pawnCount[colour];
        --pawnsPerFile[colour][Layout::columnOf(square)];
    }
}

template <class Layout>
void ArrayBoard<Layout>::raisePieceCounts(int code, int square) {
    const int colour = arraycode::colourOf(code);
    const int type = arraycode::typeOf(code);
    if (type == KING) return;
    material[colour] += MATERIAL_VALUE[type];
    positional[colour] += pieceSquareValue(colour, code, square);
    if (type == PAWN) {
        ++pawnCount[colour];
        ++pawnsPerFile[colour][Layout::columnOf(square)];
    }
}

template <class Layout>
void ArrayBoard<Layout>::placeLetter(int file, int rank, char letter) {
    const int square = Layout::square(file, rank);
    int colour = WHITE;
    // typeOfLetter sets colour. A NO_PIECE result empties the square.
    const int type = typeOfLetter(letter, colour);
    const int code = type == NO_PIECE ? 0 : arraycode::make(colour, type);
    const int old = squares[square];
    // The old code's key for this square is swapped for the new one; empty counts as a code too.
    hashKey ^= keyOf(old, square) ^ keyOf(code, square);
    if (old != 0) lowerPieceCounts(old, square);
    squares[square] = static_cast<std::uint8_t>(code);
    if (code != 0) raisePieceCounts(code, square);
    // A newly placed king becomes its colour's tracked king, even if another king of that colour
    // stands elsewhere.
    if (type == KING) kingSquare[colour] = square;
    if (arraycode::typeOf(old) == KING && old != code) {
        // The king square follows the kings: another king of that colour, or none.
        const int oldColour = arraycode::colourOf(old);
        if (kingSquare[oldColour] == square) {
            kingSquare[oldColour] = -1;
            // The rescan keeps the last match in a1..h8 order, so with several such kings the one
            // on the highest rank, then file, is tracked.
            for (int r = 0; r < 8; ++r)
                for (int f = 0; f < 8; ++f)
                    if (squares[Layout::square(f, r)] == old)
                        kingSquare[oldColour] = Layout::square(f, r);
        }
    }
}

template <class Layout>
void ArrayBoard<Layout>::clearSquares() {
    // Only squares, pawn file counts and the key are reset here.
    squares.fill(0);
    for (auto& row : pawnsPerFile) row.fill(0);
    // The key is rebuilt for an empty board: side, rights, slot 0 for the en-passant file, and one
    // empty-square key for each layout square.
    std::uint64_t key = sideKeys[sideToMove] ^ castlingKeys[castlingRights] ^ enPassantKeys[0];
    for (int square = 0; square < Layout::SQUARES; ++square) key ^= pieceKeys[0][0][square];
    hashKey = key;
}

template <class Layout>
void ArrayBoard<Layout>::copyFrom(const Board& source) {
    // Only a board of the same Layout is accepted, since the squares arrays must share their
    // indexing.
    const auto* other = dynamic_cast<const ArrayBoard<Layout>*>(&source);
    if (other == nullptr)
        throw PositionError("A board can only be copied from a board of the same structure");
    if (other == this) return;
    // The base state is copied first, then the two arrays this class adds.
    copyBoardState(source);
    squares = other->squares;
    pawnsPerFile = other->pawnsPerFile;
}

template <class Layout>
char ArrayBoard<Layout>::getPieceLetter(int file, int rank) const {
    const int code = squares[Layout::square(file, rank)];
    const int type = arraycode::typeOf(code);
    // Empty and out-of-range codes print as '.'.
    if (type < PAWN || type > KING) return '.';
    // The colour bits are compared exactly, so a code with both colour bits set prints '.'.
    if ((code & arraycode::COLOUR_MASK) == arraycode::WHITE_MASK) return WHITE_LETTERS[type];
    if ((code & arraycode::COLOUR_MASK) == arraycode::BLACK_MASK) return BLACK_LETTERS[type];
    return '.';
}

template <class Layout>
int ArrayBoard<Layout>::pieceCount(int colour) const {
    const int mask = arraycode::maskOf(colour);
    int count = 0;
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            if (squares[Layout::square(file, rank)] & mask) ++count;
    return count;
}

template <class Layout>
std::string ArrayBoard<Layout>::checkInvariants() const {
    // Rebuilds each tracked quantity from the squares array and returns the first disagreement as
    // text, or an empty string when all agree. Kings start at -1, so a missing king must match a
    // kingSquare of -1.
    std::array<int, 2> mat{}, pawns{}, pos{}, kings{-1, -1};
    std::array<std::array<int, Layout::COLUMNS>, 2> files{};
    std::uint64_t key =
        sideKeys[sideToMove] ^ castlingKeys[castlingRights] ^ enPassantKeys[enPassantFile + 1];
    for (int square = 0; square < Layout::SQUARES; ++square) {
        const int code = squares[square];
        // Every layout square, empty or not, contributes to the key, as in clearSquares.
        key ^= keyOf(code, square);
        if (code == 0) continue;
        // Squares outside the 8x8 board must stay empty.
        if (!Layout::onBoard(square)) return "piece on border square " + std::to_string(square);
        const int colour = arraycode::colourOf(code);
        const int type = arraycode::typeOf(code);
        // A code with both colour bits set is invalid.
        if (type < PAWN || type > KING || (code & arraycode::COLOUR_MASK) == arraycode::COLOUR_MASK)
            return "bad code on square " + std::to_string(square);
        if (type == KING) {
            kings[colour] = square;
            continue;
        }
        mat[colour] += MATERIAL_VALUE[type];
        pos[colour] += pieceSquareValue(colour, code, square);
        if (type == PAWN) {
            ++pawns[colour];
            ++files[colour][Layout::columnOf(square)];
        }
    }
    if (kings != kingSquare) return "king squares disagree with the squares";
    if (mat != material) return "material disagrees with the squares";
    if (pawns != pawnCount) return "pawn counts disagree with the squares";
    if (pos != positional) return "positional sums disagree with the squares";
    if (files != pawnsPerFile) return "pawns per file disagree with the squares";
    if (key != hashKey) return "key disagrees with the position";
    if (opponent != 1 - sideToMove) return "opponent is not the other side";
    return {};
}

// ---------------------------------------------------------------------------------------------
// Move generation
// ---------------------------------------------------------------------------------------------

template <class Layout>
void ArrayMoveGenerator<Layout>::generateMoves(MoveList& moves, bool onlyCaptures, bool skipTest,
                                               bool exchangeScores) {
    // Both kings must exist before generation starts.
    moves.clear();
    board.requireKing(WHITE);
    board.requireKing(BLACK);
    // list, the flags and the masks are read by addMove and the other helpers; list is reset to
    // null at the end of this call.
    list = &moves;
    capturesOnly = onlyCaptures;
    skipLegalityTest = skipTest;
    useExchangeScores = exchangeScores;
    ownMask = arraycode::maskOf(board.sideToMove);
    enemyMask = arraycode::maskOf(board.opponent);
    // Squares are visited a1 to h8, which fixes the order of moves in the list before any sorting.
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            const int square = Layout::square(file, rank);
            const int code = board.squares[square];
            if ((code & ownMask) == 0) continue;
            switch (arraycode::typeOf(code)) {
                case KING:
                    addSteps(square, Layout::KING_STEPS);
                    // Castling is never a capture, so it is skipped in captures-only mode.
                    if (!capturesOnly) addCastling(square);
                    break;
                case QUEEN:
                    addLines(square, Layout::QUEEN_DIRECTIONS);
                    break;
                case ROOK:
                    addLines(square, Layout::ROOK_DIRECTIONS);
                    break;
                case BISHOP:
                    addLines(square, Layout::BISHOP_DIRECTIONS);
                    break;
                case KNIGHT:
                    addSteps(square, Layout::KNIGHT_STEPS);
                    break;
                case PAWN:
                    addPawnMoves(square);
                    break;
                default:
                    break;
            }
        }
    }
    list = nullptr;
}

template <class Layout>
void ArrayMoveGenerator<Layout>::addSteps(int square, const typename Layout::Step (&steps)[8]) {
    for (const auto step : steps) {
        const int target = Layout::next(square, step);
        if (target < 0) continue;
        const int code = board.squares[target];
        // Empty and enemy targets are passed on; addMove drops the non-captures in captures-only
        // mode.
        if ((code & ownMask) == 0) addMove(square, target, code, 0);
    }
}

template <class Layout>
template <int N>
void ArrayMoveGenerator<Layout>::addLines(int square,
                                          const typename Layout::Step (&directions)[N]) {
    for (const auto step : directions) {
        int target = square;
        while ((target = Layout::next(target, step)) >= 0) {
            const int code = board.squares[target];
            // A quiet target is added only outside captures-only mode. The ray ends at the first
            // piece, which is added only if it belongs to the enemy.
            if (code == 0) {
                if (!capturesOnly) addMove(square, target, 0, 0);
            } else {
                if (code & enemyMask) addMove(square, target, code, 0);
                break;
            }
        }
    }
}

template <class Layout>
bool ArrayMoveGenerator<Layout>::kingAttacked(int kingSquare) {
    // The cached result lasts until addCastling clears it, so both castling sides share one attack
    // test of the king's square.
    if (!kingAttackValid) {
        kingAttackValue = board.isSquareAttacked(kingSquare);
        kingAttackValid = true;
    }
    return kingAttackValue;
}

template <class Layout>
void ArrayMoveGenerator<Layout>::addCastling(int king) {
    using B = ArrayBoard<Layout>;
    const int rights = board.castlingRights;
    const auto& sq = board.squares;
    kingAttackValid = false;
    // Castling only for a king on its home square (e1 or e8).
    if (board.sideToMove == WHITE) {
        // Castling needs a remaining white right and the king on e1.
        if ((rights & (WHITE_SHORT | WHITE_LONG)) == 0 || king != B::E1) return;
        const int rook = arraycode::WHITE_MASK + ROOK;
        if ((rights & WHITE_SHORT) && sq[B::F1] == 0 && sq[B::G1] == 0 && sq[B::H1] == rook &&
            !kingAttacked(B::E1) && !board.isSquareAttacked(B::F1))
            addMove(B::E1, B::G1, 0, 0);
        // Long castling also needs b1 (C1 - 1) empty, though the king never crosses it. The king
        // must not be in check or pass over an attacked d1 or f1. An attacked c1 or g1 is caught
        // only by addMove's legality test, which runs only when skipLegalityTest is false.
        if ((rights & WHITE_LONG) && sq[B::D1] == 0 && sq[B::C1] == 0 && sq[B::C1 - 1] == 0 &&
            sq[B::A1] == rook && !kingAttacked(B::E1) && !board.isSquareAttacked(B::D1))
            addMove(B::E1, B::C1, 0, 0);
    } else {
        if ((rights & (BLACK_SHORT | BLACK_LONG)) == 0 || king != B::E8) return;
        const int rook = arraycode::BLACK_MASK + ROOK;
        if ((rights & BLACK_SHORT) && sq[B::F8] == 0 && sq[B::G8] == 0 && sq[B::H8] == rook &&
            !kingAttacked(B::E8) && !board.isSquareAttacked(B::F8))
            addMove(B::E8, B::G8, 0, 0);
        if ((rights & BLACK_LONG) && sq[B::D8] == 0 && sq[B::C8] == 0 && sq[B::C8 - 1] == 0 &&
            sq[B::A8] == rook && !kingAttacked(B::E8) && !board.isSquareAttacked(B::D8))
            addMove(B::E8, B::C8, 0, 0);
    }
}

template <class Layout>
void ArrayMoveGenerator<Layout>::addPromotions(int from, int to, int captured, int colour) {
    // Queen, knight, rook, bishop.
    addMove(from, to, captured, arraycode::make(colour, QUEEN));
    // Promotions are added in this fixed order for every promoting push or capture.
    addMove(from, to, captured, arraycode::make(colour, KNIGHT));
    addMove(from, to, captured, arraycode::make(colour, ROOK));
    addMove(from, to, captured, arraycode::make(colour, BISHOP));
}

template <class Layout>
void ArrayMoveGenerator<Layout>::addPawnMoves(int t) {
    const auto& sq = board.squares;
    const int rank = Layout::rankOf(t);
    const int file = Layout::fileOf(t);
    const int colour = board.sideToMove;
    // Forward step, and the rank figures seen from the mover: start rank, en-passant rank, the
    // rank before promotion.
    const int ahead = colour == WHITE ? Layout::RANK_STEP : -Layout::RANK_STEP;
    // relative is the rank from the mover's side: 1 is the start rank, 4 the rank from which en
    // passant is possible, and 6 the rank before promotion. A pawn on relative rank 7 gets no
    // moves.
    const int relative = colour == WHITE ? rank : 7 - rank;
    if (relative >= 7) return;
    // These are the diagonal capture targets one rank ahead; the file checks below keep them on
    // the board.
    const int left = t + ahead - 1;
    const int right = t + ahead + 1;
    if (relative <= 5) {
        if (!capturesOnly && sq[t + ahead] == 0) {
            addMove(t, t + ahead, 0, 0);
            // The double step is offered only when the square passed over is also empty.
            if (relative == 1 && sq[t + 2 * ahead] == 0) addMove(t, t + 2 * ahead, 0, 0);
        }
        if (file > 0 && (sq[left] & enemyMask)) addMove(t, left, sq[left], 0);
        if (file < 7 && (sq[right] & enemyMask)) addMove(t, right, sq[right], 0);
        const int passed = board.enPassantFile;
        // passed is a column. A pawn beside it on relative rank 4 captures onto the empty square
        // behind the enemy pawn, and that pawn (at t - 1 or t + 1) is passed as the captured
        // piece.
        if (relative == 4 && passed >= 0) {
            const int column = Layout::columnOf(t);
            if (column - 1 == passed) addMove(t, left, sq[t - 1], 0);
            if (column + 1 == passed) addMove(t, right, sq[t + 1], 0);
        }
    } else {
        // Pushes to the last rank are generated even in captures-only mode, because addMove keeps
        // promotions.
        if (sq[t + ahead] == 0) addPromotions(t, t + ahead, 0, colour);
        if (file > 0 && (sq[left] & enemyMask)) addPromotions(t, left, sq[left], colour);
        if (file < 7 && (sq[right] & enemyMask)) addPromotions(t, right, sq[right], colour);
    }
}

template <class Layout>
void ArrayMoveGenerator<Layout>::addMove(int from, int to, int captured, int promotion) {
    // Captures-only filtering happens here, and promotions always pass it.
    if (capturesOnly && captured == 0 && promotion == 0) return;
    auto& sq = board.squares;
    int score = 0;
    if (useExchangeScores) {
        if (captured != 0 || promotion != 0) {
            // The move is played on the squares alone and the side switched, so staticExchange
            // gives the opponent's best gain from recapturing on to. For example, a rook taking a
            // pawn-defended knight scores the knight's value minus what the opponent wins by
            // taking the rook.
            const std::uint8_t moving = sq[from];
            const std::uint8_t target = sq[to];
            sq[to] = moving;
            sq[from] = 0;
            board.switchSide();
            score = -staticExchange(to);
            board.switchSide();
            sq[from] = moving;
            sq[to] = target;
            if (captured != 0) score += EXCHANGE_VALUE[arraycode::typeOf(captured)];
            // A promotion's gain is the new piece's value minus 1 for the pawn.
            if (promotion != 0) score += EXCHANGE_VALUE[arraycode::typeOf(promotion)] - 1;
        }
    } else {
        // Without exchange scores, captures are ranked by the board's attacker/victim table and
        // promotions by its promotion table.
        if (captured != 0)
            score = board.captureOrder[arraycode::typeOf(sq[from])][arraycode::typeOf(captured)];
        if (promotion != 0) score += board.promotionOrder[arraycode::typeOf(promotion)];
    }
    // The move is written straight into its slot of the list: assembling it elsewhere and
    // copying it would read back the narrow field stores just made.
    MoveList& moves = *list;
    const int index = moves.size();
    if (index == MoveList::CAPACITY) [[unlikely]]
        throw std::length_error("MoveList: more moves than a position can have");
    Move& move = moves.data()[index];
    move.layout = Layout::MOVE_LAYOUT;
    // Scores are kept in signed 8 bits: the sum is reduced modulo 256 into -128..127.
    move.set(from, to, captured, promotion, board.enPassantFile, board.castlingRights,
             board.halfMoveClock, board.reversibleCount, board.hashKey,
             static_cast<std::int8_t>(static_cast<std::uint8_t>(score & 0xFF)));
    // The move is made and the sides switched, so the attack test looks at the mover's king, and
    // then everything is taken back. A rejected move's slot is simply overwritten by the next one,
    // since the size was not advanced.
    if (!skipLegalityTest) {
        board.makeMove(move);
        board.switchSide();
        const bool attacked = board.isSquareAttacked(board.kingSquare[board.sideToMove]);
        board.switchSide();
        board.unmakeMove();
        if (attacked) return;
    }
    // Only moves that passed the test, or were not tested, become part of the list.
    moves.setSize(index + 1);
}

template <class Layout>
int ArrayMoveGenerator<Layout>::staticExchange(int t) {
    auto& sq = board.squares;
    const int side = board.sideToMove;
    const int mask = arraycode::maskOf(side);
    const int file = Layout::fileOf(t);
    const int rank = Layout::rankOf(t);
    // Returns what the side to move gains, never less than 0, by capturing on t with its least
    // valuable attacker and letting the other side reply the same way.
    int attacker = -1;
    // Least valuable attacker first: pawn, knight, bishop, rook, then a queen seen on a line.
    const int pawn = mask + PAWN;
    // Black pawns capture downwards, so they attack t from the rank above, and white pawns from
    // the rank below. The rank limits keep the attacking pawn on ranks 2 to 7.
    if (side == BLACK) {
        if (rank <= 5) {
            if (file > 0 && sq[t + Layout::RANK_STEP - 1] == pawn)
                attacker = t + Layout::RANK_STEP - 1;
            else if (file < 7 && sq[t + Layout::RANK_STEP + 1] == pawn)
                attacker = t + Layout::RANK_STEP + 1;
        }
    } else if (rank >= 2) {
        if (file > 0 && sq[t - Layout::RANK_STEP - 1] == pawn)
            attacker = t - Layout::RANK_STEP - 1;
        else if (file < 7 && sq[t - Layout::RANK_STEP + 1] == pawn)
            attacker = t - Layout::RANK_STEP + 1;
    }
    if (attacker < 0) {
        const int knight = mask + KNIGHT;
        for (const auto step : Layout::KNIGHT_STEPS) {
            const int square = Layout::next(t, step);
            if (square >= 0 && sq[square] == knight) {
                attacker = square;
                break;
            }
        }
    }
    // A queen met first on a diagonal or file is remembered but used only when no pawn, knight,
    // bishop or rook attacks. Kings are never used as attackers.
    int queen = -1;
    if (attacker < 0) {
        const int bishop = mask + BISHOP;
        for (const auto step : Layout::BISHOP_DIRECTIONS) {
            int square = t;
            while ((square = Layout::next(square, step)) >= 0) {
                const int code = sq[square];
                // Empty squares extend the ray; the first piece ends it, whatever it is.
                if (code == 0) continue;
                if (code == bishop) attacker = square;
                if (code == mask + QUEEN) queen = square;
                break;
            }
            if (attacker >= 0) break;
        }
    }
    if (attacker < 0) {
        const int rook = mask + ROOK;
        for (const auto step : Layout::ROOK_DIRECTIONS) {
            int square = t;
            while ((square = Layout::next(square, step)) >= 0) {
                const int code = sq[square];
                if (code == 0) continue;
                if (code == rook) attacker = square;
                if (code == mask + QUEEN) queen = square;
                break;
            }
            if (attacker >= 0) break;
        }
    }
    if (attacker < 0) attacker = queen;
    // With no attacker, the side gains nothing.
    if (attacker < 0) return 0;

    const std::uint8_t victim = sq[t];
    // The capture is played on the squares alone. The recursive call lets the other side answer,
    // and the max with 0 lets either side stop capturing when going on would lose.
    sq[t] = sq[attacker];
    sq[attacker] = 0;
    board.switchSide();
    const int value = std::max(EXCHANGE_VALUE[arraycode::typeOf(victim)] - staticExchange(t), 0);
    board.switchSide();
    // The attacker goes back before the victim is restored, leaving both squares exactly as they
    // were.
    sq[attacker] = sq[t];
    sq[t] = victim;
    return value;
}

}  // namespace talvora
