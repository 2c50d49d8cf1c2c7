#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "chess/model/ModelSupport.h"

namespace talvora::test {
namespace {

// Counted from the letters on the board, not from the board's counters: no pawns, and each side
// has at most a minor piece.
bool piecesAreInsufficient(const Board& board) {
    int material[2] = {0, 0};
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            const char letter = board.getPieceLetter(file, rank);
            if (letter == '.') continue;
            const int colour = std::isupper(static_cast<unsigned char>(letter)) ? WHITE : BLACK;
            switch (std::tolower(static_cast<unsigned char>(letter))) {
                case 'p':
                    return false;
                case 'n':
                case 'b':
                    material[colour] += 3;
                    break;
                case 'r':
                    material[colour] += 5;
                    break;
                case 'q':
                    material[colour] += 9;
                    break;
                default:
                    break;
            }
        }
    }
    return material[0] <= 3 && material[1] <= 3;
}

// FEN without the move number, which a copy does not take over (it starts its own count).
std::string withoutMoveNumber(const std::string& fen) {
    return fen.substr(0, fen.rfind(' '));
}

// The starts: the initial position, positions full of promotions (with captures on the corners
// where the castling rooks stand), en-passant chances and castling, and thin endings in which
// captures soon leave too little material.
const char* const STARTS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1",
    "r3k2r/pppp1ppp/8/3Pp3/8/8/PPP2PPP/R3K2R w KQkq e6 0 10",
    "1n2k3/P6P/8/2pP4/8/8/p6p/1N2K3 w - c6 0 30",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/8/3n4/2p5/8/2B3P1/8/4K3 w - - 0 60",
    "8/5k2/8/4p3/4P3/3B4/5K2/2b5 w - - 0 50",
};

// Random walks on every representation. After every move made and taken back the board's counts,
// sums and key agree with its squares, and an insufficient-material draw is flagged exactly when
// a capture or promotion leaves the pieces of such a draw. A copy taken anywhere on the way is
// the same position with the same flags, keeps agreeing through moves of its own, and judges the
// next move of the game as the game board does.
TEST(BoardWalk, RandomWalksKeepCountsFlagsAndCopies) {
    int copies = 0;
    int draws[4] = {0, 0, 0, 0};
    AllBoards game;
    AllBoards copy;
    const auto gamePairs = game.pairs();
    const auto copyPairs = copy.pairs();
    for (std::size_t r = 0; r < gamePairs.size(); ++r) {
        const auto& g = gamePairs[r];
        const auto& c = copyPairs[r];
        SCOPED_TRACE(g.name);
        std::mt19937 random(20261213u + static_cast<unsigned>(r));
        MoveList moves;
        for (const char* start : STARTS) {
            g.board.setBoardFromFen(start);
            for (int ply = 0; ply < 300; ++ply) {
                g.generator.generateMoves(moves, false, false, false);
                if (moves.empty()) break;
                // Captures and promotions first chosen half of the time, so that material runs out.
                Move move = moves[static_cast<int>(random() % moves.size())];
                if (random() % 2 == 0)
                    for (const Move& m : moves)
                        if (m.captured != 0 || m.promotion != 0) move = m;
                const std::string before = g.board.toFen();
                const bool forcing = move.captured != 0 || move.promotion != 0;

                if (random() % 5 == 0) {
                    c.board.copyFrom(g.board);
                    ++copies;
                    ASSERT_EQ(withoutMoveNumber(c.board.toFen()), withoutMoveNumber(before));
                    ASSERT_EQ(c.board.getHashKey(), g.board.getHashKey());
                    ASSERT_EQ(c.board.historySize(), g.board.historySize());
                    ASSERT_EQ(c.board.isDrawDetected(), g.board.isDrawDetected());
                    ASSERT_EQ(c.invariants(), "");
                    // Moves of the copy's own, taken back again.
                    int made = 0;
                    for (; made < 4; ++made) {
                        c.generator.generateMoves(moves, false, false, false);
                        if (moves.empty()) break;
                        c.board.makeMove(moves[static_cast<int>(random() % moves.size())]);
                        ASSERT_EQ(c.invariants(), "") << c.board.toFen();
                    }
                    for (; made > 0; --made) {
                        c.board.unmakeMove();
                        ASSERT_EQ(c.invariants(), "") << c.board.toFen();
                    }
                    ASSERT_EQ(withoutMoveNumber(c.board.toFen()), withoutMoveNumber(before));
                    // The game's next move judged on the copy.
                    const auto same = c.generator.findMove(move.toString());
                    ASSERT_TRUE(same.has_value()) << move.toString() << " in " << before;
                    c.board.makeMove(*same);
                    g.board.makeMove(move);
                    EXPECT_EQ(c.board.isDrawDetected(), g.board.isDrawDetected())
                        << before << " " << move.toString();
                    if (c.board.isDrawDetected() && g.board.isDrawDetected()) {
                        EXPECT_EQ(c.board.getDrawReason(), g.board.getDrawReason())
                            << before << " " << move.toString();
                    }
                } else {
                    g.board.makeMove(move);
                }
                ASSERT_EQ(g.invariants(), "") << before << " " << move.toString();
                if (g.board.isDrawDetected()) ++draws[static_cast<int>(g.board.getDrawReason())];
                const bool insufficient = piecesAreInsufficient(g.board);
                if (g.board.isDrawDetected() &&
                    g.board.getDrawReason() == DrawReason::INSUFFICIENT_MATERIAL) {
                    ASSERT_TRUE(insufficient) << before << " " << move.toString();
                }
                if (forcing && insufficient) {
                    ASSERT_TRUE(g.board.isDrawDetected()) << before << " " << move.toString();
                }
                if (g.board.isDrawDetected()) {
                    // A drawn game goes on elsewhere: take the move back and play another.
                    g.board.unmakeMove();
                    ASSERT_EQ(g.board.toFen(), before);
                    ASSERT_FALSE(g.board.isDrawDetected());
                    continue;
                }
                if (random() % 6 == 0) {
                    // Take a few moves back, checking on the way.
                    const int back = 1 + static_cast<int>(random() % 3);
                    for (int i = 0; i < back && g.board.historySize() > 0; ++i) {
                        g.board.unmakeMove();
                        ASSERT_EQ(g.invariants(), "") << g.board.toFen();
                        ASSERT_FALSE(g.board.isDrawDetected());
                    }
                }
            }
            while (g.board.historySize() > 0) {
                g.board.unmakeMove();
                ASSERT_EQ(g.invariants(), "") << g.board.toFen();
            }
            ASSERT_EQ(g.board.toFen(), std::string(start));
        }
    }
    // The walks took copies and reached drawn material and the fifty-move rule.
    EXPECT_GT(copies, 100);
    EXPECT_GT(draws[static_cast<int>(DrawReason::INSUFFICIENT_MATERIAL)], 0);
    EXPECT_GT(draws[static_cast<int>(DrawReason::FIFTY_MOVES)], 0);
}

}  // namespace
}  // namespace talvora::test
