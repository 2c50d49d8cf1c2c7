/*
 * Checks the bitboard board and its move generator through the BitBoardSet fixture. Each test sets
 * a position from a FEN or plays moves through set.play. It then compares the generated move lists
 * with expected texts, or checks counters, castling rights, hash keys and check flags after making
 * and taking back moves. generateMoves takes the flags capturesOnly, skipTest and exchange, in
 * that order, and with skipTest set the legality filter is skipped, so pseudo-legal moves remain.
 * After each change, checkInvariants returning an empty string confirms that the incremental state
 * matches a recount from the squares.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chess/ChessFixture.h"
#include "chess/model/Perft.h"
#include "main/Main.h"
#include "support/CapturedOutput.h"

namespace talvora::test {
namespace {

// Keeps generation order, so comparing against an expected vector checks the order as well as the
// set of moves.
std::vector<std::string> texts(const MoveList& moves) {
    std::vector<std::string> result;
    for (const Move& move : moves) result.push_back(move.toString());
    return result;
}

// Linear scan by text; returns false for an empty list.
bool contains(const MoveList& moves, const std::string& text) {
    for (const Move& move : moves)
        if (move.toString() == text) return true;
    return false;
}

// Counts from a reference engine for positions that exercise the mended faults.
TEST(BitBoardFaults, PerftOfFaultPositions) {
    // counts[d - 1] is the expected number of leaves at depth d.
    struct Case {
        const char* fen;
        std::vector<std::uint64_t> counts;
    };
    const Case cases[] = {
        // En passant that uncovers a diagonal to the own king (b3 king, f7 bishop).
        {"4k3/5b2/8/2Pp4/8/1K6/8/8 w - d6 0 1", {8, 71, 496, 5714}},
        // En passant that uncovers a rank (a5 king, h5 queen).
        {"8/8/8/K2pP2q/8/8/8/7k w - d6 0 1", {6, 120, 776, 18011}},
        // A rook taken on its corner by a promotion loses its castling right.
        {"r3k2r/8/8/8/8/8/6p1/R3K2R b KQkq - 0 1", {34, 618, 18252, 364372}},
        {"r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1", {34, 639, 18892, 386841}},
        // A rook taken on h1; another rook then reaches h1 and must not castle.
        {"b3k3/8/8/8/8/7R/8/4K2R b K - 0 1", {12, 252, 3269, 79440}},
    };
    BitBoardSet set;
    // One Perft serves every case; each case only resets the position on the same board.
    Perft perft(*set.board, *set.generator);
    for (const Case& c : cases) {
        set.board->setBoardFromFen(c.fen);
        // Runs each case to the depth its list covers; for the first case, depth 2 expects 71
        // leaves.
        for (std::size_t depth = 1; depth <= c.counts.size(); ++depth)
            EXPECT_EQ(perft.leaves(static_cast<int>(depth)), c.counts[depth - 1])
                << c.fen << " depth " << depth;
    }
}

// Capturing d5 en passant empties d5, opening the diagonal f7-e6-d5-c4-b3 onto the white king,
// although the captured pawn never stood on the destination square.
TEST(BitBoardFaults, EnPassantGetsTheCompleteAttackTest) {
    BitBoardSet set;
    set.board->setBoardFromFen("4k3/5b2/8/2Pp4/8/1K6/8/8 w - d6 0 1");
    MoveList pseudo;
    // skipTest set: the pseudo-legal list must still offer the capture, so the rejection below
    // comes from the legality test.
    set.generator->generateMoves(pseudo, false, true, false);
    ASSERT_TRUE(contains(pseudo, "c5d6"));
    for (const Move& move : pseudo) {
        if (move.toString() != "c5d6") continue;
        set.board->makeMove(move);
        // The second argument tells whether the mover was in check before the move; white is not
        // in check here.
        EXPECT_TRUE(set.board->leavesKingAttacked(move, false));
        set.board->unmakeMove();
    }
    MoveList legal;
    // With the filter on, neither the list nor findMove may offer the move.
    set.generator->generateMoves(legal, false, false, false);
    EXPECT_FALSE(contains(legal, "c5d6"));
    EXPECT_FALSE(set.generator->findMove("c5d6").has_value());
}

TEST(BitBoardFaults, RookTakenOnItsCornerLosesItsRight) {
    BitBoardSet set;
    set.board->setBoardFromFen("r3k2r/8/8/8/8/8/6p1/R3K2R b KQkq - 0 1");
    // The promotion captures the rook on h1, which must drop only the white short right.
    set.play("g2h1q");
    EXPECT_EQ(set.board->getCastlingRights(), WHITE_LONG | BLACK_SHORT | BLACK_LONG);
    EXPECT_EQ(set.board->toFen(), "r3k2r/8/8/8/8/8/8/R3K2q w Qkq - 0 2");
    EXPECT_EQ(set.board->checkInvariants(), "");
    set.board->unmakeMove();
    // Taking back restores all four rights (15).
    EXPECT_EQ(set.board->getCastlingRights(), 15);

    // The bishop takes the rook on h1 and the other rook recaptures onto h1; the right must stay
    // lost even though a rook is on the corner again.
    set.board->setBoardFromFen("b3k3/8/8/8/8/7R/8/4K2R b K - 0 1");
    set.play("a8h1 h3h1 e8d7");
    EXPECT_EQ(set.board->getCastlingRights(), 0);
    EXPECT_FALSE(set.generator->findMove("e1g1").has_value());
    // A rook of the other colour on the corner takes no right away.
    set.board->setBoardFromFen("4k2r/8/8/8/8/8/8/R3K1Nr w Qk - 0 1");
    // Long castling passes e1-d1-c1, and the knight on g1 shields e1 from the black rook on h1, so
    // the move must still be found.
    EXPECT_TRUE(set.generator->findMove("e1c1").has_value());
}

// A king on d1 with castling rights must never get a two-square step; 24 = 5 king moves + 9 for
// the a1 rook + 10 for the h1 rook, with no castling among them.
TEST(BitBoardFaults, CastlingOnlyFromTheKingsHomeSquare) {
    BitBoardSet set;
    // The readers refuse these rights; the board editors can set them.
    setUncheckedPosition(*set.board, "4k3/8/8/8/8/8/8/R2K3R w KQ - 0 1");
    MoveList moves;
    set.generator->generateMoves(moves, false, true, false);
    EXPECT_EQ(moves.size(), 24);
    for (const Move& move : moves) {
        const int distance = move.to - move.from;
        // Square 3 is d1 when a1 is 0.
        if (move.from == 3) {
            EXPECT_TRUE(distance != 2 && distance != -2);
        }
    }
}

// The initial order is knight moves, then double pushes from a to h, then single pushes.
TEST(BitBoard, GenerationOrderOfTheInitialPosition) {
    BitBoardSet set;
    MoveList moves;
    set.generator->generateMoves(moves, false, false, false);
    const std::vector<std::string> expected = {
        "b1a3", "b1c3", "g1f3", "g1h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4",
        "g2g4", "h2h4", "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3"};
    EXPECT_EQ(texts(moves), expected);
    // Reusing the list shows that generateMoves replaces its contents; the initial position has no
    // captures.
    set.generator->generateMoves(moves, true, false, false);
    EXPECT_TRUE(moves.empty());
}

TEST(BitBoard, PromotionsComeQueenKnightRookBishopEvenForCapturesOnly) {
    BitBoardSet set;
    set.board->setBoardFromFen("3rk3/4P3/8/8/8/8/8/K7 w - - 0 1");
    MoveList moves;
    // capturesOnly is set, yet promotions are kept, in the order queen, knight, rook, bishop.
    set.generator->generateMoves(moves, true, true, false);
    const std::vector<std::string> expected = {"e7d8q", "e7d8n", "e7d8r", "e7d8b"};
    EXPECT_EQ(texts(moves), expected);
    set.board->setBoardFromFen("k7/4P3/8/8/8/8/8/K7 w - - 0 1");
    // A non-capturing promotion also belongs to the captures-only list.
    set.generator->generateMoves(moves, true, true, false);
    const std::vector<std::string> push = {"e7e8q", "e7e8n", "e7e8r", "e7e8b"};
    EXPECT_EQ(texts(moves), push);
    // Table scores: promotion order added, captures by row of the mover.
    set.generator->generateMoves(moves, true, true, false);
    // With exchange off, a non-capturing queen promotion scores exactly its promotion order.
    EXPECT_EQ(moves[0].score, set.board->getPromotionOrder(QUEEN));
}

// Whether the short (e1g1) and long (e1c1) castlings are expected in the filtered list.
TEST(BitBoard, CastlingConditions) {
    struct Case {
        const char* fen;
        bool shortCastle;
        bool longCastle;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", false, false},     // no rights
        {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQ - 0 1", false, false},  // in check
        {"r3k2r/8/8/8/5r2/8/8/R3K2R w KQ - 0 1", false, true},   // f1 attacked
        {"r3k2r/8/8/8/3r4/8/8/R3K2R w KQ - 0 1", true, false},   // d1 attacked
        {"r3k2r/8/8/8/8/8/8/4K2R w KQ - 0 1", true, false},      // rook missing from a1
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQ - 0 1", true, false},    // b1 occupied
        {"r3k2r/8/8/8/8/8/8/R3K1NR w KQ - 0 1", false, true},    // g1 occupied
    };
    BitBoardSet set;
    MoveList moves;
    for (const Case& c : cases) {
        // "Rook missing" is a position only the board editors can make.
        setUncheckedPosition(*set.board, c.fen);
        set.generator->generateMoves(moves, false, false, false);
        EXPECT_EQ(contains(moves, "e1g1"), c.shortCastle) << c.fen;
        EXPECT_EQ(contains(moves, "e1c1"), c.longCastle) << c.fen;
    }
    // Castling into an attacked destination only without the legality filter.
    set.board->setBoardFromFen("r3k2r/8/8/8/6r1/8/8/R3K2R w KQ - 0 1");
    set.generator->generateMoves(moves, false, false, false);
    EXPECT_FALSE(contains(moves, "e1g1"));
    set.generator->generateMoves(moves, false, true, false);
    EXPECT_TRUE(contains(moves, "e1g1"));
}

TEST(BitBoard, EnPassantFileAndCapture) {
    BitBoardSet set;
    // No black pawn can take on e3, so no en passant file is recorded.
    set.play("e2e4");
    EXPECT_EQ(set.board->getEnPassantFile(), -1);
    set.play("a7a6 e4e5 d7d5");
    // The d-pawn lands next to the e5 pawn, so file 3 (d) is recorded and appears as d6 in the
    // FEN.
    EXPECT_EQ(set.board->getEnPassantFile(), 3);
    EXPECT_NE(set.board->toFen().find(" d6 "), std::string::npos);
    const std::uint64_t key = set.board->getHashKey();
    set.play("e5d6");
    // (3, 4) is file d, rank 5: the captured pawn leaves d5, not d6.
    EXPECT_EQ(set.board->getPieceLetter(3, 4), '.');
    EXPECT_EQ(set.board->pawnsOnFile(WHITE, 4), 0);
    // White now has the d2 and d6 pawns on the d-file.
    EXPECT_EQ(set.board->pawnsOnFile(WHITE, 3), 2);
    EXPECT_EQ(set.board->pawnsOnFile(BLACK, 3), 0);
    EXPECT_EQ(set.board->getMaterial(BLACK), 38);
    EXPECT_EQ(set.board->checkInvariants(), "");
    set.board->unmakeMove();
    // The key saved before the capture comes back exactly.
    EXPECT_EQ(set.board->getHashKey(), key);
    EXPECT_EQ(set.board->checkInvariants(), "");
    EXPECT_EQ(set.board->pawnsOnFile(BLACK, 3), 1);
}

TEST(BitBoard, CastlingAndRookMovesUpdateRightsAndCounters) {
    BitBoardSet set;
    set.board->setBoardFromFen("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 3 10");
    set.play("e1g1");
    // Short castling brings the rook from h1 to f1.
    EXPECT_EQ(set.board->getPieceLetter(5, 0), 'R');
    EXPECT_EQ(set.board->getPieceLetter(7, 0), '.');
    EXPECT_TRUE(set.board->isWhiteCastled());
    EXPECT_EQ(set.board->getCastlingRights(), BLACK_SHORT | BLACK_LONG);
    // Castling resets the reversible count from 3 to 0.
    EXPECT_EQ(set.board->getReversibleCount(), 0);
    set.board->unmakeMove();
    EXPECT_FALSE(set.board->isWhiteCastled());
    // The pawn moves reset the count, so the king step leaves it at 1.
    set.play("e2e3 e7e6 e1e2");  // a king step clears both rights, reversible plies go on
    EXPECT_EQ(set.board->getCastlingRights(), BLACK_SHORT | BLACK_LONG);
    EXPECT_EQ(set.board->getReversibleCount(), 1);

    BitBoardSet other;
    // Moving the a1 rook clears only WHITE_LONG.
    other.play("a2a4 a7a5 a1a2");
    EXPECT_EQ(other.board->getCastlingRights(), WHITE_SHORT | BLACK_SHORT | BLACK_LONG);
    EXPECT_EQ(other.board->getReversibleCount(), 1);
}

TEST(BitBoard, PromotionCaptureAndTakeBack) {
    BitBoardSet set;
    // The black rook on a8 backs the only right, q.
    set.board->setBoardFromFen("r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1");
    const int whiteMaterial = set.board->getMaterial(WHITE);
    const int blackPositional = set.board->getPositional(BLACK);
    const std::uint64_t key = set.board->getHashKey();
    // Capturing on a8 removes black's last non-king piece and, with the rook, the q right.
    set.play("b7a8q");
    EXPECT_EQ(set.board->getMaterial(WHITE), whiteMaterial + 8);
    EXPECT_EQ(set.board->getMaterial(BLACK), 0);
    EXPECT_EQ(set.board->getPawnCount(WHITE), 0);
    EXPECT_EQ(set.board->getCastlingRights(), 0);
    EXPECT_EQ(set.board->checkInvariants(), "");
    set.board->unmakeMove();
    EXPECT_EQ(set.board->getHashKey(), key);
    // The positional score of the side that lost a piece is restored by the take-back.
    EXPECT_EQ(set.board->getPositional(BLACK), blackPositional);
    EXPECT_EQ(set.board->getPieceLetter(0, 7), 'r');
    EXPECT_EQ(set.board->checkInvariants(), "");
}

TEST(BitBoard, CheckDetectionAfterMoves) {
    // Whether the side to move is in check after the move is played.
    struct Case {
        const char* fen;
        const char* move;
        bool check;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", true},     // direct, rank
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "e2c3", true},  // discovered, file
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},    // castling
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},     // castling rook checks
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3", false},
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1h3", false},
        {"8/8/4k3/8/8/8/8/4K1N1 w - - 0 1", "g1f4", true},  // knight
        {"k7/3P4/8/8/8/8/8/4K3 w - - 0 1", "d7d8q", true},  // promotion on the rank
        {"4k3/8/8/8/8/8/5p2/3K4 b - - 0 1", "f2f1n", false},
        {"8/8/8/2k5/3pP3/8/8/4K2Q b - e3 0 1", "d4e3", false},  // en passant
        {"8/8/8/8/k2pP2Q/8/8/4K3 b - e3 0 1", "d4e3", false},   // (illegal, not played)
        {"4k3/8/8/8/r2pP2K/8/8/8 b - e3 0 1", "d4e3", true},    // en passant opens the rank
        {"8/8/8/8/3pP3/8/8/4K1kB w - - 0 1", "e1d1", false},
    };
    BitBoardSet set;
    for (const Case& c : cases) {
        set.board->setBoardFromFen(c.fen);
        const auto move = set.generator->findMove(c.move);
        // findMove gives nothing when the move is illegal, e.g. the en passant that leaves the
        // black king on a4 open to the queen along the rank.
        if (!move) continue;  // the position forbids it; nothing to check
        set.board->makeMove(*move);
        // The fast test using the move, the one without it, and the full check test must all
        // agree.
        EXPECT_EQ(set.board->isCheckAfter(&*move), c.check) << c.fen << " " << c.move;
        EXPECT_EQ(set.board->isCheckAfter(nullptr), c.check) << c.fen << " " << c.move;
        EXPECT_EQ(set.board->isInCheck(), c.check) << c.fen << " " << c.move;
    }
}

TEST(BitBoard, StaticExchangeScores) {
    BitBoardSet set;
    MoveList moves;
    // Generates the filtered list with the given exchange flag and returns the named move's score;
    // a missing move fails the test and yields 0.
    auto scoreOf = [&](const char* text, bool exchange) {
        set.generator->generateMoves(moves, false, false, exchange);
        for (const Move& move : moves)
            if (move.toString() == text) return static_cast<int>(move.score);
        ADD_FAILURE() << "no move " << text;
        return 0;
    };
    set.board->setBoardFromFen("4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1");
    // Queen takes a pawn and the e6 pawn recaptures: +1 then -9.
    EXPECT_EQ(scoreOf("d1d5", true), 1 - 9);
    // Without exchange scoring, the table score for this capture is used.
    EXPECT_EQ(scoreOf("d1d5", false), set.board->getCaptureOrder(QUEEN, PAWN));
    // A pawn defended only by its king counts as undefended.
    set.board->setBoardFromFen("8/8/4k3/3p4/8/8/8/3QK3 w - - 0 1");
    EXPECT_EQ(scoreOf("d1d5", true), 1);
    // En passant: one pawn won, then the recapture on d6.
    set.board->setBoardFromFen("4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1");
    // Win the pawn, then lose the capturing pawn to c7xd6: 1 - 1.
    EXPECT_EQ(scoreOf("e5d6", true), 1 - 1);
    // A rook behind the first attacker comes into view.
    set.board->setBoardFromFen("3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1");
    // Rxd5, Rxd5, Rxd5 nets 1 - 5 + 5 = 1 once the d1 rook is seen through d2.
    EXPECT_EQ(scoreOf("d2d5", true), 1);
    // 35 is d5 (rank index 4 times 8, plus file 3).
    EXPECT_EQ(set.generator->staticExchange(35), 1);
    EXPECT_EQ(scoreOf("e1e2", true), 0);  // quiet moves score 0
}

TEST(BitBoard, PinnedPieceMovesOnlyWithoutTheFilter) {
    BitBoardSet set;
    // The bishop on b4 pins the d2 knight (square 11) to the king on e1.
    set.board->setBoardFromFen("4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1");
    MoveList moves;
    set.generator->generateMoves(moves, false, false, false);
    for (const Move& move : moves) EXPECT_NE(move.from, 11) << move.toString();
    set.generator->generateMoves(moves, false, true, false);
    EXPECT_TRUE(contains(moves, "d2f3"));
}

// Random games: after every make and take-back, the incrementally kept key, sets and counters
// agree with a recomputation from the squares.
TEST(BitBoard, RandomMakeUnmakeKeepsInvariants) {
    BitBoardSet set;
    // The fixed seed keeps the games reproducible: 4 starts, 25 games each, at most 120 plies.
    std::mt19937 random(12345);
    MoveList moves;
    MoveList pseudo;
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    };
    for (const char* start : starts) {
        for (int game = 0; game < 25; ++game) {
            set.board->setBoardFromFen(start);
            std::vector<std::string> fens = {set.board->toFen()};
            std::vector<std::uint64_t> keys = {set.board->getHashKey()};
            int plies = 0;
            for (; plies < 120; ++plies) {
                // The exchange flag is drawn at random each ply so that both scorings meet the
                // invariants.
                set.generator->generateMoves(moves, false, false, random() % 2 == 0);
                if (moves.empty()) break;
                // The partial tests agree with the complete ones for every pseudo-legal move.
                const bool inCheck = set.board->isInCheck();
                set.generator->generateMoves(pseudo, false, true, false);
                for (const Move& candidate : pseudo) {
                    // Told before the move is made, for quiet moves (castling always counts).
                    const bool quiet = candidate.captured == 0 && candidate.promotion == 0;
                    const bool castling =
                        (set.board->pieceAt(candidate.from) & 7) == KING &&
                        (candidate.to - candidate.from == 2 || candidate.from - candidate.to == 2);
                    const bool toldCheck = quiet && set.board->quietMoveGivesCheck(candidate);
                    set.board->makeMove(candidate);
                    // After the move it is the opponent's turn; switching sides lets isInCheck
                    // judge the mover's own king, and the switch back restores the turn before the
                    // other tests.
                    set.board->switchSide();
                    const bool attacked = set.board->isInCheck();
                    set.board->switchSide();
                    ASSERT_EQ(set.board->leavesKingAttacked(candidate, inCheck), attacked)
                        << set.board->toFen() << " " << candidate.toString();
                    // Check-giving is compared only for legal candidates, with isInCheck of the
                    // side now to move as the reference.
                    if (!attacked) {
                        ASSERT_EQ(set.board->isCheckAfter(&candidate), set.board->isInCheck())
                            << set.board->toFen() << " " << candidate.toString();
                        if (castling) {
                            ASSERT_TRUE(toldCheck);
                        } else if (quiet) {
                            ASSERT_EQ(toldCheck, set.board->isInCheck())
                                << set.board->toFen() << " " << candidate.toString();
                        }
                    }
                    set.board->unmakeMove();
                }
                // The game continues with a random legal move; candidates were all taken back
                // first.
                const Move move = moves[static_cast<int>(random() % moves.size())];
                set.board->makeMove(move);
                ASSERT_EQ(set.board->checkInvariants(), "")
                    << start << " after " << move.toString();
                fens.push_back(set.board->toFen());
                keys.push_back(set.board->getHashKey());
            }
            // Walks back through every ply, comparing each take-back with the key and FEN stored
            // on the way forward.
            for (; plies > 0; --plies) {
                set.board->unmakeMove();
                fens.pop_back();
                keys.pop_back();
                ASSERT_EQ(set.board->checkInvariants(), "");
                ASSERT_EQ(set.board->getHashKey(), keys.back());
                // Compares the FENs only up to their last space, leaving out the last field.
                ASSERT_EQ(set.board->toFen().substr(0, fens.back().rfind(' ')),
                          fens.back().substr(0, fens.back().rfind(' ')));
            }
        }
    }
}

TEST(BitBoard, ConsistentPositionPrintsNoInternalError) {
    BitBoardSet set;
    // A pawn capture on d5 gives a position whose printout can be checked.
    set.play("e2e4 d7d5 e4d5");
    test::OutputCapture capture;
    set.board->print();
    const std::string out = capture.text();
    // print must report no inconsistency in a position reached by legal moves.
    EXPECT_EQ(out.find("Internal Error"), std::string::npos);
    // The rank-5 line shows the capturing pawn on d5.
    EXPECT_NE(out.find("5 . . . P . . . . \n"), std::string::npos);
    EXPECT_NE(out.find("50m0 3r0 h3\n"), std::string::npos);
}

}  // namespace
}  // namespace talvora::test
