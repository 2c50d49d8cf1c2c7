#include <gtest/gtest.h>

#include <map>
#include <random>

#include "chess/ChessFixture.h"
#include "chess/boards/classic/ArrayBoardSupport.h"

namespace talvora::test {
namespace {

// The three representations driven in lockstep through random games. At every position they must
// offer the same moves (legal, pseudo-legal, captures only), the same scores, the same check and
// draw flags and the same FEN; ClassicBoard and BitBoard the same key; and every make and take
// back must keep each board's incremental state equal to a recount from its squares.
class Lockstep {
  public:
    explicit Lockstep(const ConfigFile& config)
        : bit(config),
          classic(makeClassicBoardSet(config, false)),
          extended(makeExtendedBoardSet(config, false)) {}

    void setFen(const std::string& fen) {
        bit.board->setBoardFromFen(fen);
        classic.board->setBoardFromFen(fen);
        extended.board->setBoardFromFen(fen);
    }

    // Compares everything observable about the current position; returns the legal moves.
    MoveList compare(bool compareEvaluation) {
        const std::string fen = bit.board->toFen();
        SCOPED_TRACE(fen);
        EXPECT_EQ(classic.board->toFen(), fen);
        EXPECT_EQ(extended.board->toFen(), fen);
        EXPECT_EQ(classic.board->getHashKey(), bit.board->getHashKey());
        EXPECT_EQ(bit.board->checkInvariants(), "");
        EXPECT_EQ(classic.board->checkInvariants(), "");
        EXPECT_EQ(extended.board->checkInvariants(), "");
        const bool draw = bit.board->isDrawDetected();
        if (draw) ++draws[static_cast<int>(bit.board->getDrawReason())];
        EXPECT_EQ(classic.board->isDrawDetected(), draw);
        EXPECT_EQ(extended.board->isDrawDetected(), draw);
        if (draw) {
            EXPECT_EQ(classic.board->getDrawReason(), bit.board->getDrawReason());
            EXPECT_EQ(extended.board->getDrawReason(), bit.board->getDrawReason());
        }
        EXPECT_EQ(classic.board->getReversibleCount(), bit.board->getReversibleCount());
        EXPECT_EQ(extended.board->getReversibleCount(), bit.board->getReversibleCount());
        EXPECT_EQ(classic.board->getEnPassantFile(), bit.board->getEnPassantFile());
        EXPECT_EQ(extended.board->getEnPassantFile(), bit.board->getEnPassantFile());
        for (int colour = 0; colour < 2; ++colour) {
            EXPECT_EQ(classic.board->getPositional(colour), bit.board->getPositional(colour));
            EXPECT_EQ(extended.board->getPositional(colour), bit.board->getPositional(colour));
            EXPECT_EQ(classic.board->pieceCount(colour), bit.board->pieceCount(colour));
            EXPECT_EQ(extended.board->pieceCount(colour), bit.board->pieceCount(colour));
        }
        const auto last = bit.board->getLastMove();
        if (last) {
            const bool check = bit.board->isCheckAfter(&*last);
            const Move classicLast = *classic.board->getLastMove();
            const Move extendedLast = *extended.board->getLastMove();
            EXPECT_EQ(classic.board->isCheckAfter(&classicLast), check);
            EXPECT_EQ(extended.board->isCheckAfter(&extendedLast), check);
        }
        const bool inCheck = bit.board->isInCheck();
        EXPECT_EQ(classic.board->isInCheck(), inCheck);
        EXPECT_EQ(extended.board->isInCheck(), inCheck);
        if (compareEvaluation) {
            const int value = bit.evaluator->evaluateFull();
            EXPECT_EQ(classic.evaluator->evaluateFull(), value);
            EXPECT_EQ(extended.evaluator->evaluateFull(), value);
        } else {
            EXPECT_EQ(classic.evaluator->evaluateFull(), extended.evaluator->evaluateFull());
        }

        // Move sets for every combination of the flags; the scores of the same move agree once
        // reduced to the 8 bits the array boards keep.
        for (int flags = 0; flags < 8; ++flags) {
            const bool capturesOnly = flags & 1;
            const bool skipTest = flags & 2;
            const bool exchange = flags & 4;
            bit.generator->generateMoves(bitMoves, capturesOnly, skipTest, exchange);
            classic.generator->generateMoves(classicMoves, capturesOnly, skipTest, exchange);
            extended.generator->generateMoves(extendedMoves, capturesOnly, skipTest, exchange);
            SCOPED_TRACE("flags " + std::to_string(flags));
            EXPECT_EQ(sortedTexts(classicMoves), sortedTexts(bitMoves));
            EXPECT_EQ(sortedTexts(extendedMoves), sortedTexts(bitMoves));
            std::map<std::string, int> scores;
            for (const Move& m : bitMoves) scores[m.toString()] = static_cast<std::int8_t>(m.score);
            for (const Move& m : classicMoves)
                EXPECT_EQ(m.score, scores[m.toString()]) << m.toString();
            for (const Move& m : extendedMoves)
                EXPECT_EQ(m.score, scores[m.toString()]) << m.toString();
            // The generation orders of the two array boards are the same.
            EXPECT_EQ(moveTexts(classicMoves), moveTexts(extendedMoves));
        }

        // Every pseudo-legal move: the partial legality test after making it.
        bit.generator->generateMoves(bitMoves, false, true, false);
        for (const Move& move : bitMoves) {
            const Move c = find(classic, move.toString(), true);
            const Move e = find(extended, move.toString(), true);
            bit.board->makeMove(move);
            classic.board->makeMove(c);
            extended.board->makeMove(e);
            const bool attacked = bit.board->leavesKingAttacked(move, inCheck);
            EXPECT_EQ(classic.board->leavesKingAttacked(c, inCheck), attacked) << move.toString();
            EXPECT_EQ(extended.board->leavesKingAttacked(e, inCheck), attacked) << move.toString();
            EXPECT_EQ(classic.board->getHashKey(), bit.board->getHashKey()) << move.toString();
            bit.board->unmakeMove();
            classic.board->unmakeMove();
            extended.board->unmakeMove();
        }
        EXPECT_EQ(classic.board->toFen(), fen);
        EXPECT_EQ(extended.board->toFen(), fen);

        bit.generator->generateMoves(bitMoves, false, false, false);
        return bitMoves;
    }

    void make(const std::string& text) {
        bit.board->makeMove(find(bit, text, false));
        classic.board->makeMove(find(classic, text, false));
        extended.board->makeMove(find(extended, text, false));
    }

    void unmake() {
        bit.board->unmakeMove();
        classic.board->unmakeMove();
        extended.board->unmakeMove();
    }

    BitBoardSet bit;
    int draws[4] = {0, 0, 0, 0};
    ClassicBoardSet classic;
    ExtendedBoardSet extended;

  private:
    template <class Set>
    Move find(Set& set, const std::string& text, bool pseudoLegal) {
        set.generator->generateMoves(scratch, false, pseudoLegal, false);
        for (const Move& m : scratch)
            if (m.toString() == text) return m;
        ADD_FAILURE() << "no move " << text << " in " << set.board->toFen();
        return Move();
    }

    MoveList bitMoves, classicMoves, extendedMoves, scratch;
};

// Random games from every suite position and from the initial position. Half of the moves are
// chosen to go back where the side's last move came from, so that positions repeat and the
// repetition test runs; some starts carry a high fifty-move counter.
void randomGames(Lockstep& boards, bool compareEvaluation, int plies, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> starts;
    for (const PerftCase& c : readPerftSuite()) starts.push_back(c.fen);
    starts.push_back("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    starts.push_back("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 90 60");
    starts.push_back("4k3/8/3n4/8/8/2B5/8/4K3 w - - 85 70");
    for (const std::string& start : starts) {
        boards.setFen(start);
        std::vector<std::string> played;
        for (int ply = 0; ply < plies; ++ply) {
            const MoveList moves = boards.compare(compareEvaluation);
            if (::testing::Test::HasFailure()) return;
            if (moves.empty()) break;
            std::string choice = moves[static_cast<int>(random() % moves.size())].toString();
            if (played.size() >= 2 && random() % 2 == 0) {
                // Back to where this side's last move came from, when that is legal.
                const std::string& previous = played[played.size() - 2];
                const std::string back = previous.substr(2, 2) + previous.substr(0, 2);
                for (const Move& m : moves)
                    if (m.toString() == back) choice = back;
            }
            boards.make(choice);
            played.push_back(choice);
        }
        // Take everything back, comparing on the way.
        while (!played.empty()) {
            boards.unmake();
            played.pop_back();
            EXPECT_EQ(boards.classic.board->toFen(), boards.bit.board->toFen());
            EXPECT_EQ(boards.extended.board->toFen(), boards.bit.board->toFen());
            EXPECT_EQ(boards.classic.board->getHashKey(), boards.bit.board->getHashKey());
            EXPECT_EQ(boards.classic.board->checkInvariants(), "");
            EXPECT_EQ(boards.extended.board->checkInvariants(), "");
        }
    }
}

TEST(ArrayAgreement, RandomGamesAgreeWithBitBoardWithoutAdvanceTerms) {
    Lockstep boards(
        configWith("Evaluator.BitBoard.UseAdvanceStrategyAnalyse = false\n"
                   "Evaluator.MaxRandomValue = 0"));
    randomGames(boards, true, 40, 20261212u);
    // The walks reach every kind of draw.
    EXPECT_GT(boards.draws[1], 0);
    EXPECT_GT(boards.draws[2], 0);
    EXPECT_GT(boards.draws[3], 0);
}

// With the shipped weights (advance terms on, move-ordering scores beyond 8 bits) the boards
// still agree on everything but the bitboard's extra evaluation terms; the array evaluators agree
// with each other.
TEST(ArrayAgreement, RandomGamesAgreeWithShippedConfiguration) {
    Lockstep boards(configWith("Evaluator.MaxRandomValue = 0"));
    randomGames(boards, false, 25, 7u);
}

// A random legal-looking position: both kings apart, up to twelve other pieces (pawns never on
// the first or last rank), castling rights where king and rook stand at home, and the side not to
// move not in check.
std::string randomPosition(std::mt19937& random, Board& probe) {
    const char pieces[] = "PPPPNNBBRRQpppppnnbbrrq";
    while (true) {
        char grid[8][8];
        for (auto& rank : grid)
            for (char& square : rank) square = '.';
        const int whiteKing = static_cast<int>(random() % 64);
        const int blackKing = static_cast<int>(random() % 64);
        if (std::abs(whiteKing % 8 - blackKing % 8) <= 1 &&
            std::abs(whiteKing / 8 - blackKing / 8) <= 1)
            continue;
        grid[whiteKing / 8][whiteKing % 8] = 'K';
        grid[blackKing / 8][blackKing % 8] = 'k';
        const int count = static_cast<int>(random() % 13);
        for (int i = 0; i < count; ++i) {
            const int square = static_cast<int>(random() % 64);
            const char piece = pieces[random() % (sizeof(pieces) - 1)];
            if (grid[square / 8][square % 8] != '.') continue;
            if ((piece == 'P' || piece == 'p') && (square < 8 || square >= 56)) continue;
            grid[square / 8][square % 8] = piece;
        }
        std::string placement;
        for (int rank = 7; rank >= 0; --rank) {
            int empty = 0;
            for (int file = 0; file < 8; ++file) {
                if (grid[rank][file] == '.') {
                    ++empty;
                    continue;
                }
                if (empty > 0) placement += static_cast<char>('0' + empty);
                empty = 0;
                placement += grid[rank][file];
            }
            if (empty > 0) placement += static_cast<char>('0' + empty);
            if (rank > 0) placement += '/';
        }
        std::string rights;
        if (grid[0][4] == 'K' && grid[0][7] == 'R' && random() % 2) rights += 'K';
        if (grid[0][4] == 'K' && grid[0][0] == 'R' && random() % 2) rights += 'Q';
        if (grid[7][4] == 'k' && grid[7][7] == 'r' && random() % 2) rights += 'k';
        if (grid[7][4] == 'k' && grid[7][0] == 'r' && random() % 2) rights += 'q';
        if (rights.empty()) rights = "-";
        const bool whiteToMove = random() % 2 == 0;
        const std::string fen = placement + (whiteToMove ? " w " : " b ") + rights + " - 0 1";
        // Only positions of a game: the side that has just moved is not in check, among others.
        try {
            probe.setBoardFromFen(fen);
        } catch (const PositionError&) {
            continue;
        }
        return fen;
    }
}

TEST(ArrayAgreement, RandomPositionsAgreeWithBitBoard) {
    Lockstep boards(
        configWith("Evaluator.BitBoard.UseAdvanceStrategyAnalyse = false\n"
                   "Evaluator.MaxRandomValue = 0"));
    std::mt19937 random(1234u);
    for (int i = 0; i < 400; ++i) {
        const std::string fen = randomPosition(random, *boards.bit.board);
        boards.setFen(fen);
        int plies = 0;
        for (; plies < 6; ++plies) {
            const MoveList moves = boards.compare(true);
            if (::testing::Test::HasFailure()) return;
            if (moves.empty()) break;
            boards.make(moves[static_cast<int>(random() % moves.size())].toString());
        }
        for (; plies > 0; --plies) boards.unmake();
        EXPECT_EQ(boards.classic.board->toFen(), fen);
        EXPECT_EQ(boards.extended.board->toFen(), fen);
    }
}

// Three-fold repetition by shuffling knights, and the fifty-move rule, flagged alike right after
// the move that reaches them (taking back, as the legality filter does, clears the flag).
TEST(ArrayAgreement, DrawFlagsAgree) {
    Lockstep boards(configWith("Evaluator.MaxRandomValue = 0"));
    auto expectDraw = [&](bool drawn, int reason) {
        for (const Board* board : {static_cast<const Board*>(boards.bit.board.get()),
                                   static_cast<const Board*>(boards.classic.board.get()),
                                   static_cast<const Board*>(boards.extended.board.get())}) {
            EXPECT_EQ(board->isDrawDetected(), drawn) << board->toFen();
            if (drawn) {
                EXPECT_EQ(static_cast<int>(board->getDrawReason()), reason) << board->toFen();
            }
        }
    };
    boards.setFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 8; ++i) {
        boards.make(shuffle[i]);
        expectDraw(i == 7, 3);
        boards.compare(false);
    }

    boards.setFen("4k3/8/8/8/8/8/8/R3K3 w - - 98 80");
    boards.make("a1a2");
    expectDraw(false, 0);
    boards.make("e8d8");
    expectDraw(true, 2);
}

// A game played on past the fifty-move rule for 65,540 plies (more than 16 bits count): every
// board keeps its counters exactly, as the moves are made and as they are taken back, and its FEN
// reads back.
TEST(ArrayAgreement, CountersOfALongGameDoNotWrap) {
    Lockstep boards(configWith("Evaluator.MaxRandomValue = 0"));
    boards.setFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    constexpr int PLIES = 65'540;
    auto boardsSay = [&](int clock) {
        for (const Board* board : {static_cast<const Board*>(boards.bit.board.get()),
                                   static_cast<const Board*>(boards.classic.board.get()),
                                   static_cast<const Board*>(boards.extended.board.get())}) {
            if (board->getHalfMoveClock() != clock || board->historySize() != clock) return false;
            // The repetition window stays within the fifty moves, whatever the clock.
            if (board->getReversibleCount() > 99) return false;
        }
        return true;
    };
    for (int ply = 0; ply < PLIES; ++ply) {
        boards.make(shuffle[ply % 4]);
        ASSERT_TRUE(boardsSay(ply + 1)) << "after ply " << ply + 1;
    }
    const std::string fen = boards.bit.board->toFen();
    EXPECT_EQ(fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 65540 32771");
    EXPECT_EQ(boards.classic.board->toFen(), fen);
    EXPECT_EQ(boards.extended.board->toFen(), fen);
    for (int ply = PLIES; ply > 0; --ply) {
        boards.unmake();
        ASSERT_TRUE(boardsSay(ply - 1)) << "after taking back ply " << ply;
    }
    // The long game's position, read from its FEN, goes on counting from there.
    boards.setFen(fen);
    boards.make("g1f3");
    EXPECT_EQ(boards.bit.board->toFen(),
              "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 65541 32771");
    boards.compare(false);
}

}  // namespace
}  // namespace talvora::test
