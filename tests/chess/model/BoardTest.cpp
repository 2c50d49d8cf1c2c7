#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>

#include "chess/ChessFixture.h"
#include "chess/model/ModelSupport.h"
#include "chess/model/MoveList.h"
#include "main/Main.h"
#include "support/CapturedOutput.h"

namespace talvora::test {
namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Runs the body with the text interface mode and returns what it printed.
template <class Body>
std::string printedInTextMode(Body body) {
    test::OutputCapture capture;
    body();
    return capture.text();
}

TEST(Board, KeysComeFromTheFixedGenerator) {
    BitBoardSet set;
    // Values of the 48-bit generator (seed 0x123456789ABCDEF1), computed independently.
    EXPECT_EQ(static_cast<std::int64_t>(set.board->pieceKey(0, 0, 0)), 346109580577580491LL);
    EXPECT_EQ(set.board->pieceKey(1, 0, 17), set.board->pieceKey(0, 0, 17));
    EXPECT_EQ(static_cast<std::int64_t>(set.board->getHashKey()), 365325625124742997LL);
    set.board->clearBoard(false);
    EXPECT_EQ(static_cast<std::int64_t>(set.board->getHashKey()), 899753363695595126LL);

    BitBoardSet other;
    for (int colour = 0; colour < 2; ++colour)
        for (int type = 0; type < 7; ++type)
            for (int square = 0; square < 64; ++square)
                ASSERT_EQ(set.board->pieceKey(colour, type, square),
                          other.board->pieceKey(colour, type, square));
}

TEST(Board, FenOfGamesInProgress) {
    BitBoardSet set;
    EXPECT_EQ(set.board->toFen(), START);
    set.play("e2e4");
    EXPECT_EQ(set.board->toFen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    set.play("e7e5");
    EXPECT_EQ(set.board->toFen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
}

TEST(Board, FenRoundTrips) {
    BitBoardSet set;
    const char* texts[] = {
        "8/8/8/8/8/8/8/K6k b - - 12 40",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
        "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1",
    };
    for (const char* text : texts) {
        set.board->setBoardFromFen(text);
        EXPECT_EQ(set.board->toFen(), text);
        EXPECT_EQ(set.board->checkInvariants(), "");
    }
    set.board->setBoardFromFen("8/8/8/8/8/8/8/K6k b - - 12 40");
    EXPECT_EQ(set.board->getSideToMove(), BLACK);
    EXPECT_EQ(set.board->getCastlingRights(), 0);
    EXPECT_EQ(set.board->getHalfMoveClock(), 12);
    EXPECT_EQ(set.board->getPlyOffset(), 79);
    EXPECT_EQ(set.board->getStartFen(), "8/8/8/8/8/8/8/K6k b - - 12 40");
}

TEST(Board, FenWithFewFieldsAndOddFields) {
    BitBoardSet set;
    set.board->setBoardFromFen("4k3/8/8/8/8/8/8/4K3 b -");
    EXPECT_EQ(set.board->toFen(), "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    set.board->setBoardFromFen("4k3/8/8/8/8/8/8/4K3");
    EXPECT_EQ(set.board->getSideToMove(), WHITE);
    set.board->setBoardFromFen("r3k2r/8/8/8/8/8/8/R3K2R B KK - 0 1");
    EXPECT_EQ(set.board->getSideToMove(), WHITE);  // only "b" means Black
    EXPECT_EQ(set.board->getCastlingRights(), 2);
    // "0" places nothing; the rest of the rank is empty.
    set.board->setBoardFromFen("4k3/8/8/8/8/8/8/04K3 w - - 0 1");
    EXPECT_EQ(set.board->getPieceLetter(4, 0), 'K');
}

TEST(Board, RefusesFenThatCannotDescribeAPosition) {
    BitBoardSet set;
    set.play("e2e4 e7e5");
    const std::string before = set.board->toFen();
    const char* texts[] = {
        "",
        "4k3/8/8/8/8/8/4K3 w - - 0 1",            // seven ranks
        "4k3/8/8/8/8/8/8/4K4 w - - 0 1",          // nine squares in rank 1
        "4k3/8/8/8/8/8/9/4K3 w - - 0 1",          // a digit running past the edge
        "4k3/8/8/8/8/8/PPPPPPPPP/4K3 w - - 0 1",  // nine pawns in a rank
        "4k3/8/8/8/8/8/8/4KX2 w - - 0 1",         // unknown letter
        "8/8/8/8/8/8/8/4K3 w - - 0 1",            // no black king
        "4k3/8/8/8/8/8/8/8 w - - 0 1",            // no white king
        "4k3/8/8/8/8/8/8/4K3 w - - x 1",          // non-numeric clock
        "4k3/8/8/8/8/8/8/4K3 w - - 0 y",          // non-numeric move number
        "4k3/8/8/8/8/8/8/4K3 w - e6 0 1",         // no pawn has passed e6
    };
    for (const char* text : texts) {
        EXPECT_THROW(set.board->setBoardFromFen(text), PositionError) << text;
        EXPECT_EQ(set.board->toFen(), before) << text;
    }
}

// The one check of every position reader: what cannot arise in a game of chess is named, what
// can is taken, whatever its oddity.
TEST(Board, PositionProblemNamesWhatNoGameCanReach) {
    struct Case {
        const char* fen;
        const char* problem;  // "" when the position can be played
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "the position has no white king"},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "the position has more than one white king"},
        {"4k3/8/8/8/8/8/8/4K2p w - - 0 1",
         "the position has a pawn on h1, on the first or last rank"},
        {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1",
         "the position has a pawn on h8, on the first or last rank"},
        {"4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", ""},    // the side to move in check: a game's position
        {"4k3/8/8/8/4P3/8/8/4R1K1 w - - 0 1", ""},  // the pawn shields e8 from the rook
        {"4k3/8/8/8/8/3n4/8/4K3 b - - 0 1", "the side not to move (White) is in check"},
        {"4k3/3P4/8/8/8/8/8/4K3 w - - 0 1", "the side not to move (Black) is in check"},
        {"4k3/8/8/8/B7/8/8/4K3 w - - 0 1", "the side not to move (Black) is in check"},
        {"8/8/8/8/8/8/8/kK6 w - - 0 1", "the side not to move (Black) is in check"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", ""},
        {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1",
         "the castling right K needs the white king on e1 and a rook on h1"},
        {"r3k2r/8/8/8/8/8/8/4K3 w kq - 0 1", ""},
        {"r3k2r/8/8/8/8/8/8/4K3 w Kq - 0 1",
         "the castling right K needs the white king on e1 and a rook on h1"},
        {"r3k2b/8/8/8/8/8/8/4K3 w k - 0 1",
         "the castling right k needs the black king on e8 and a rook on h8"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", ""},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - c6 0 1",
         "the en-passant square c6 does not follow a double pawn step"},
        {"4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1", ""},
        {"4k3/8/8/8/8/PPPPPPPP/P7/4K3 w - - 0 1", "the position has more than eight white pawns"},
        // Nine queens and no pawns: a position with 218 moves, every promotion made.
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", ""},
        {"4k3/8/8/8/8/8/PPPPPPP1/QQQK4 w - - 0 1",
         "the position has more white pieces than promotions could give"},
        {"4k3/8/8/8/8/8/PPPPPPP1/QQ1K4 w - - 0 1", ""},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        // FEN reading refuses exactly those positions, saying why, and leaves the board alone.
        BitBoardSet reader;
        const std::string before = reader.board->toFen();
        if (*c.problem == '\0') {
            EXPECT_NO_THROW(reader.board->setBoardFromFen(c.fen));
            EXPECT_NO_THROW(reader.board->requirePlayablePosition());
        } else {
            try {
                reader.board->setBoardFromFen(c.fen);
                ADD_FAILURE() << "accepted";
            } catch (const PositionError& failure) {
                EXPECT_EQ(failure.what(), "FEN: " + std::string(c.problem));
            }
            EXPECT_EQ(reader.board->toFen(), before);
        }
        // A board the editors have set up square by square gets the same answer (they cannot
        // put down a second king, nor an en-passant file without its pawn).
        if (std::string(c.fen).find("KK") != std::string::npos) continue;
        BitBoardSet edited;
        try {
            setUncheckedPosition(*edited.board, c.fen);
        } catch (const PositionError&) {
            continue;
        }
        EXPECT_EQ(edited.board->positionProblem().value_or(""), c.problem);
    }
}

// No move of a game leads to a position the readers would refuse: the engine may always work on
// the positions its games reach. Random games, captures of rooks at home and castling included.
TEST(Board, GamesNeverReachAnImpossiblePosition) {
    BitBoardSet set;
    std::mt19937 random(20240611u);
    for (int game = 0; game < 200; ++game) {
        set.board->newGame(false);
        for (int ply = 0; ply < 300; ++ply) {
            MoveList moves;
            set.generator->generateMoves(moves, false, false, false);
            if (moves.empty()) break;
            set.board->makeMove(moves[static_cast<int>(random() % moves.size())]);
            const std::optional<std::string> problem = set.board->positionProblem();
            ASSERT_FALSE(problem.has_value()) << *problem << " in " << set.board->toFen();
        }
    }
}

TEST(Board, NewGameAndClearBoardListings) {
    BitBoardSet set;
    const std::string start = printedInTextMode([&] { set.board->print(); });
    EXPECT_EQ(start,
              "8 r n b q k b n r \n7 p p p p p p p p \n6 . . . . . . . . \n"
              "5 . . . . . . . . \n4 . . . . . . . . \n3 . . . . . . . . \n"
              "2 P P P P P P P P \n1 R N B Q K B N R \n  a b c d e f g h\n"
              "pW e0 cf15 w39 b39\n50m0 3r0 h0\nhashCode 365325625124742997\n");
    set.board->clearBoard(false);
    const std::string empty = printedInTextMode([&] { set.board->print(); });
    EXPECT_NE(empty.find("1 . . . . . . . . \n"), std::string::npos);
    EXPECT_NE(empty.find("pW e0 cf0 w0 b0\n"), std::string::npos);
    EXPECT_EQ(empty.find("Internal Error"), std::string::npos);
}

TEST(Board, PositionsWithoutAKingAreRefusedNotRead) {
    BitBoardSet set;
    set.board->setField(4, 0, '.', false);  // the white king leaves the board
    EXPECT_EQ(set.board->getKingSquare(WHITE), -1);
    MoveList moves;
    EXPECT_THROW(set.generator->generateMoves(moves, false, false, false), PositionError);
    EXPECT_THROW(set.generator->findMove("e2e4"), PositionError);
    EXPECT_THROW(set.board->isInCheck(), PositionError);
    EXPECT_THROW(set.evaluator->evaluateFull(), PositionError);
    set.board->setField(3, 0, 'K', false);
    EXPECT_EQ(set.board->getKingSquare(WHITE), 3);
    set.generator->generateMoves(moves, false, false, false);
    EXPECT_GT(moves.size(), 0);
}

TEST(Board, SetFieldOutsideTheBoardAndEmptyHistoryAreRefused) {
    BitBoardSet set;
    EXPECT_THROW(set.board->setField(8, 0, 'Q', false), PositionError);
    EXPECT_THROW(set.board->setField(0, -1, 'Q', false), PositionError);
    EXPECT_THROW(set.board->unmakeMove(), PositionError);
    set.play("e2e4");
    set.board->unmakeMove();
    EXPECT_THROW(set.board->unmakeMove(), PositionError);
    EXPECT_EQ(set.board->toFen(), START);
}

TEST(Board, SetFieldKeepsCountsAndStartsANewHistory) {
    BitBoardSet set;
    set.play("e2e4 e7e5");
    set.board->setField(3, 3, 'q', false);
    EXPECT_EQ(set.board->historySize(), 0);
    EXPECT_EQ(set.board->getPlyOffset(), 2);
    EXPECT_FALSE(set.board->isStandardStart());
    EXPECT_EQ(set.board->getMaterial(BLACK), 48);
    EXPECT_EQ(set.board->checkInvariants(), "");
    EXPECT_EQ(set.board->getStartFen(), set.board->toFen());
    set.board->setField(3, 3, 'P', false);  // replaces the queen
    EXPECT_EQ(set.board->getMaterial(BLACK), 39);
    EXPECT_EQ(set.board->getPawnCount(WHITE), 9);
    EXPECT_EQ(set.board->pieceCount(WHITE), 17);
    EXPECT_EQ(set.board->checkInvariants(), "");
}

TEST(Board, PuttingDownAKingMovesThatSidesKing) {
    BitBoardSet set;
    set.board->setField(4, 2, 'K', false);  // onto an empty square: the king on e1 leaves
    set.board->setField(4, 7, 'k', false);  // onto its own square: nothing else changes
    set.board->setField(3, 4, 'k', false);  // the black king to d5
    const std::string fen = set.board->toFen();
    EXPECT_EQ(fen.substr(0, fen.find(' ')), "rnbq1bnr/pppppppp/8/3k4/8/4K3/PPPPPPPP/RNBQ1BNR");
    EXPECT_EQ(set.board->getKingSquare(WHITE), 20);
    EXPECT_EQ(set.board->getKingSquare(BLACK), 35);
    EXPECT_EQ(set.board->pieceCount(WHITE), 16);
    EXPECT_EQ(set.board->pieceCount(BLACK), 16);
    EXPECT_EQ(set.board->checkInvariants(), "");
}

TEST(Board, SetupKeepsAnEnPassantFileOnlyAfterADoubleStep) {
    BitBoardSet set;
    set.board->setBoardFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(set.board->getEnPassantFile(), 3);
    set.board->setField(3, 5, 'n', false);  // something lands on the passed square
    EXPECT_EQ(set.board->getEnPassantFile(), -1);
    EXPECT_EQ(set.board->checkInvariants(), "");
}

TEST(Board, InsufficientMaterial) {
    BitBoardSet set;
    struct Case {
        const char* fen;
        const char* move;
        bool draw;
    };
    const Case cases[] = {
        {"4k3/8/8/3n4/8/8/6B1/K7 w - - 0 1", "g2h3", false},   // quiet move, nothing checked
        {"4k3/8/8/3n4/8/8/6B1/K6r w - - 0 1", "g2h1", true},   // K+B against K+N
        {"4k3/8/8/8/8/8/6R1/K5r1 w - - 0 1", "g2g1", false},   // K+R against K
        {"4k3/8/8/8/8/5r2/8/K2NN3 w - - 0 1", "e1f3", false},  // K+N+N against K
        {"4k3/8/8/8/8/8/1p6/K7 w - - 0 1", "a1b2", true},      // bare kings
        {"4k3/8/8/8/8/8/1p6/2N4K b - - 0 1", "b2c1n", true},   // promotion taking the knight
    };
    for (const Case& c : cases) {
        set.board->setBoardFromFen(c.fen);
        EXPECT_FALSE(set.board->isDrawDetected()) << c.fen;  // set-ups are not flagged
        set.play(c.move);
        EXPECT_EQ(set.board->isDrawDetected(), c.draw) << c.fen << " " << c.move;
        if (c.draw) {
            EXPECT_EQ(set.board->getDrawReason(), DrawReason::INSUFFICIENT_MATERIAL);
        }
    }
}

// Drawn material (each side at most a minor piece, no pawns) and the positions among it in which
// no mate is possible at all, on every representation.
TEST(Board, MateImpossibleOnlyWithoutMatingMaterial) {
    struct Case {
        const char* fen;
        bool impossible;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},       // bare kings
        {"4k3/8/8/8/8/8/6B1/4K3 w - - 0 1", true},     // bishop against king
        {"4k3/8/3n4/8/8/8/8/4K3 w - - 0 1", true},     // knight against king
        {"4k3/6b1/8/8/5B2/8/8/4K3 w - - 0 1", true},   // bishops on dark squares only
        {"4k3/7b/8/8/5B2/8/8/4K3 w - - 0 1", false},   // one dark, one light
        {"4k3/8/3n4/8/8/8/6B1/4K3 w - - 0 1", false},  // knight against bishop
        {"4k3/8/3n4/8/8/8/6N1/4K3 w - - 0 1", false},  // knight against knight
        {"4k3/8/8/8/8/8/8/2NNK3 w - - 0 1", false},    // two knights
        {"4k3/8/8/8/8/8/6P1/4K3 w - - 0 1", false},    // a pawn
        {"4k3/8/8/8/8/8/6R1/4K3 w - - 0 1", false},    // a rook
    };
    AllBoards all;
    for (const auto& pair : all.pairs()) {
        for (const Case& c : cases) {
            pair.board.setBoardFromFen(c.fen);
            EXPECT_EQ(pair.board.mateImpossible(), c.impossible) << pair.name << " " << c.fen;
        }
    }
}

TEST(Board, FiftyMoveRule) {
    BitBoardSet set;
    set.board->setBoardFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 98 80");
    set.play("a1a2");
    EXPECT_FALSE(set.board->isDrawDetected());
    set.play("e8d8");
    EXPECT_TRUE(set.board->isDrawDetected());
    EXPECT_EQ(set.board->getDrawReason(), DrawReason::FIFTY_MOVES);
    set.board->unmakeMove();
    EXPECT_FALSE(set.board->isDrawDetected());
    EXPECT_EQ(set.board->getHalfMoveClock(), 99);
}

TEST(Board, ThreefoldRepetition) {
    BitBoardSet set;
    set.play("g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1");
    EXPECT_FALSE(set.board->isDrawDetected());
    set.play("f6g8");
    EXPECT_TRUE(set.board->isDrawDetected());
    EXPECT_EQ(set.board->getDrawReason(), DrawReason::REPETITION);
    // A setup forgets earlier positions.
    set.board->setSideToMove(WHITE);
    set.play("g1f3 g8f6 f3g1 f6g8");
    EXPECT_FALSE(set.board->isDrawDetected());
}

TEST(Board, LegalityTestLeavesTheBoardAsBefore) {
    BitBoardSet set;
    set.board->setBoardFromFen("4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1");
    const auto pinned =
        Move(BitBoardMove().set(11, 19, 0, 0, -1, 0, 0, 0, set.board->getHashKey(), 0));
    const std::uint64_t key = set.board->getHashKey();
    EXPECT_TRUE(set.board->moveLeavesKingInCheck(pinned));
    EXPECT_EQ(set.board->getHashKey(), key);
    EXPECT_EQ(set.board->repetitionCount(key), 1);
    EXPECT_EQ(set.board->historySize(), 0);
}

TEST(Board, CopyFromTakesPositionAndHistory) {
    BitBoardSet game;
    BitBoardSet worker;
    game.play("e2e4 e7e5 g1f3");
    worker.board->copyFrom(*game.board);
    EXPECT_EQ(worker.board->toFen(), game.board->toFen());
    EXPECT_EQ(worker.board->getHashKey(), game.board->getHashKey());
    EXPECT_EQ(worker.board->historySize(), 3);
    EXPECT_EQ(worker.board->checkInvariants(), "");
    worker.board->unmakeMove();
    EXPECT_EQ(worker.board->checkInvariants(), "");
}

}  // namespace
}  // namespace talvora::test

namespace talvora::test {
namespace {

TEST(Board, EnPassantFileOnlyWherePawnHasJustPassed) {
    BitBoardSet set;
    set.board->setBoardFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
    EXPECT_THROW(set.board->setEnPassantFile(4), PositionError);
    EXPECT_THROW(set.board->setEnPassantFile(8), PositionError);
    set.board->setEnPassantFile(3);
    EXPECT_EQ(set.board->toFen(), "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    set.board->setSideToMove(BLACK);  // the double step can no longer have been the last move
    EXPECT_EQ(set.board->getEnPassantFile(), -1);
    EXPECT_EQ(set.board->checkInvariants(), "");
}

}  // namespace
}  // namespace talvora::test
