// Standard algebraic notation of moves and back, on all three board representations.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chess/PerftSuite.h"
#include "chess/model/ModelSupport.h"
#include "chess/model/San.h"

namespace talvora::test {
namespace {

// The standard starting position, from which the pawn and knight moves, the illegal moves and the
// unreadable texts below are tried.
constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// White rooks on a1 and e1 share the first rank and both reach d1, so the file letter tells them
// apart (Rad1, Red1).
constexpr const char* ROOKS_ON_RANK = "4k3/8/8/8/8/8/4K3/R3R3 w - - 0 1";
// White rooks on a5 and a1 share the a-file and both reach a3, so the rank digit tells them apart
// (R5a3, R1a3).
constexpr const char* ROOKS_ON_FILE = "4k3/8/8/R7/8/8/4K3/R7 w - - 0 1";
// Queens on a1, c1 and a3 all reach b2. a1 shares its file with a3 and its rank with c1, so it
// needs the full square (Qa1b2). c1 is alone on its file (Qcb2). a3 is alone on its rank (Q3b2).
constexpr const char* THREE_QUEENS = "7K/8/8/7k/8/Q7/8/Q1Q5 w - - 0 1";
// Knights on g5 and d2 both reach e4, but the bishop on b4 pins d2 to the king on e1, so only g5
// is legal and the text carries no disambiguation.
constexpr const char* PINNED_KNIGHT = "4k3/8/8/6N1/1b6/8/3N4/4K3 w - - 0 1";
// Black has just played f7f5, so the pawn on e5 may take en passant on f6.
constexpr const char* EN_PASSANT = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
// The pawn on e7 can promote on e8 or take the rook on d8. A queen there checks the king on g8
// along the eighth rank; a knight on e8 does not.
constexpr const char* PROMOTION = "3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1";
constexpr const char* CASTLING = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr const char* CASTLING_BLACK = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
constexpr const char* SCHOLAR =
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
// The black pawn on b2 can take the rook on a1, and a rook landing there checks the king on e1
// along the first rank.
constexpr const char* BLACK_PROMOTES = "4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1";

// A position, a move written as from-square and to-square with an optional promotion letter, and
// the standard text expected for it.
struct SanCase {
    const char* fen;
    const char* coordinates;
    const char* san;
};

// Expected texts as chess.js writes them for the same moves.
const SanCase SAN_CASES[] = {
    {START, "e2e4", "e4"},
    {START, "g1f3", "Nf3"},
    {ROOKS_ON_RANK, "a1d1", "Rad1"},
    {ROOKS_ON_RANK, "e1d1", "Red1"},
    {ROOKS_ON_FILE, "a1a3", "R1a3"},
    {ROOKS_ON_FILE, "a5a3", "R5a3"},
    {THREE_QUEENS, "a1b2", "Qa1b2"},
    {THREE_QUEENS, "c1b2", "Qcb2"},
    {THREE_QUEENS, "a3b2", "Q3b2"},
    {PINNED_KNIGHT, "g5e4", "Ne4"},  // the pinned knight on d2 cannot go there
    {EN_PASSANT, "e5f6", "exf6"},
    {PROMOTION, "e7d8q", "exd8=Q+"},
    {PROMOTION, "e7e8n", "e8=N"},
    {PROMOTION, "e7e8q", "e8=Q+"},
    {CASTLING, "e1g1", "O-O"},
    {CASTLING, "e1c1", "O-O-O"},
    {CASTLING_BLACK, "e8c8", "O-O-O"},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
    {SCHOLAR, "h5f7", "Qxf7#"},
    {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "a1a8", "Ra8+"},
    {BLACK_PROMOTES, "b2a1r", "bxa1=R+"},
    {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", "f7g7", "Qg7#"},
};

// Runs every case on each board representation that AllBoards provides, so all of them must write
// the same text.
TEST(San, MovesAreWrittenInStandardNotation) {
    AllBoards all;
    for (auto& [name, board, generator, invariants] : all.pairs()) {
        for (const SanCase& c : SAN_CASES) {
            SCOPED_TRACE(std::string(name) + " " + c.fen + " " + c.coordinates);
            board.setBoardFromFen(c.fen);
            // An ASSERT failure returns from the whole test function, so the cases after it are
            // not run.
            const std::optional<Move> move = generator.findMove(c.coordinates);
            ASSERT_TRUE(move.has_value());
            // The expected text carries everything derived from the position: disambiguation,
            // capture sign, promotion piece and the check or mate suffix.
            EXPECT_EQ(moveToSan(board, generator, *move), c.san);
            // Written and read back, the text names the same move.
            EXPECT_TRUE(sanToMove(board, generator, c.san).sameAs(*move));
            // Writing and reading may probe the position, but they must leave it as set: the same
            // FEN and no moves left in the history.
            EXPECT_EQ(board.toFen(), c.fen);
            EXPECT_EQ(board.historySize(), 0);
        }
    }
}

struct ReadCase {
    const char* fen;
    const char* text;
    const char* coordinates;
};

// Texts as other programs write them are accepted: annotation marks, long and hyphenated forms,
// zeros or lowercase in castling, promotion without "=" or in lowercase, a wrong or missing check
// mark, a missing capture sign, and a redundant pawn letter.
TEST(San, ReadsWhatGameFilesContain) {
    const ReadCase cases[] = {
        {START, "e4", "e2e4"},
        {START, "e4!", "e2e4"},
        {START, "e4!?", "e2e4"},
        {START, "e4??", "e2e4"},
        {START, "Nf3+", "g1f3"},  // a check mark that is wrong changes nothing
        {START, "Ng1f3", "g1f3"},
        {START, "Ng1-f3", "g1f3"},
        {START, "e2-e4", "e2e4"},
        {START, "e2e4", "e2e4"},
        {START, "Pe4", "e2e4"},
        {CASTLING, "O-O", "e1g1"},
        {CASTLING, "0-0", "e1g1"},
        {CASTLING, "O-O-O+", "e1c1"},
        {CASTLING, "0-0-0", "e1c1"},
        {CASTLING_BLACK, "O-O!", "e8g8"},
        {CASTLING_BLACK, "o-o-o", "e8c8"},
        {EN_PASSANT, "exf6", "e5f6"},
        {EN_PASSANT, "exf6e.p.", "e5f6"},
        {EN_PASSANT, "ef6", "e5f6"},
        {EN_PASSANT, "e5xf6", "e5f6"},
        {PROMOTION, "e8=Q", "e7e8q"},
        {PROMOTION, "e8Q+", "e7e8q"},
        {PROMOTION, "e8q", "e7e8q"},
        {PROMOTION, "e8=n", "e7e8n"},
        {PROMOTION, "exd8=R", "e7d8r"},
        {PROMOTION, "ed8B", "e7d8b"},
        {PROMOTION, "exd8Q#", "e7d8q"},
        {BLACK_PROMOTES, "bxa1=Q+", "b2a1q"},
        {BLACK_PROMOTES, "b1=N", "b2b1n"},
        {SCHOLAR, "Qxf7#", "h5f7"},
        {SCHOLAR, "Qxf7", "h5f7"},
        {SCHOLAR, "Qf7", "h5f7"},  // a missing capture sign is forgiven
        {THREE_QUEENS, "Qa1b2", "a1b2"},
        {THREE_QUEENS, "Qcb2", "c1b2"},
        {THREE_QUEENS, "Q3b2", "a3b2"},
        {ROOKS_ON_FILE, "R1a3", "a1a3"},
        {PINNED_KNIGHT, "Ne4", "g5e4"},
        {PINNED_KNIGHT, "Nge4", "g5e4"},
    };
    AllBoards all;
    for (auto& [name, board, generator, invariants] : all.pairs()) {
        for (const ReadCase& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.fen + " " + c.text);
            board.setBoardFromFen(c.fen);
            EXPECT_EQ(sanToMove(board, generator, c.text).toString(), c.coordinates);
            // The optional-returning reader must find the same move as the throwing one.
            EXPECT_EQ(findSanMove(board, generator, c.text)->toString(), c.coordinates);
            EXPECT_EQ(board.historySize(), 0);
        }
    }
}

// Expected failure of a text: its kind and a fragment that must appear in the error message.
struct FailureCase {
    const char* fen;
    const char* text;
    SanError::Kind kind;
    const char* message;  // a part of the message
};

TEST(San, AmbiguousIllegalAndUnreadableTextsFail) {
    using Kind = SanError::Kind;
    // Nde4 is illegal rather than ambiguous because the knight it names is pinned. A bare e8 is
    // illegal because a promotion must name its piece, while e8=K is unreadable because a king is
    // not a promotion piece. The ambiguity message lists every fitting move in coordinates.
    const FailureCase cases[] = {
        {ROOKS_ON_RANK, "Rd1", Kind::AMBIGUOUS, "\"Rd1\" is ambiguous: it fits a1d1 and e1d1"},
        {ROOKS_ON_FILE, "Ra3", Kind::AMBIGUOUS, "ambiguous"},
        {THREE_QUEENS, "Qb2", Kind::AMBIGUOUS, "a1b2"},
        {THREE_QUEENS, "Qab2", Kind::AMBIGUOUS, "ambiguous"},
        {THREE_QUEENS, "Q1b2", Kind::AMBIGUOUS, "ambiguous"},
        {START, "e5", Kind::ILLEGAL, "\"e5\" is not a legal move here"},
        {START, "Nf4", Kind::ILLEGAL, "not a legal move"},
        {START, "O-O", Kind::ILLEGAL, "not a legal move"},
        {START, "exd3", Kind::ILLEGAL, "not a legal move"},
        {START, "Qxf7#", Kind::ILLEGAL, "not a legal move"},
        {PINNED_KNIGHT, "Nde4", Kind::ILLEGAL, "not a legal move"},
        {PROMOTION, "e8", Kind::ILLEGAL, "not a legal move"},  // the piece must be named
        {PROMOTION, "e8=K", Kind::UNREADABLE, "not a move"},
        {EN_PASSANT, "f6", Kind::ILLEGAL, "not a legal move"},
        {START, "", Kind::UNREADABLE, "\"\" is not a move in algebraic notation"},
        {START, "+", Kind::UNREADABLE, "not a move"},
        {START, "Z9", Kind::UNREADABLE, "not a move"},
        {START, "e9", Kind::UNREADABLE, "not a move"},
        {START, "Nxx3", Kind::UNREADABLE, "not a move"},
        {START, "xd5", Kind::UNREADABLE, "not a move"},
        {START, "Nf3=Q", Kind::UNREADABLE, "not a move"},
        {START, "e4e5e6", Kind::UNREADABLE, "not a move"},
        {START, "--", Kind::UNREADABLE, "not a move"},
        {START, "e4\x01\x02", Kind::UNREADABLE, "\"e4\\x01\\x02\""},
    };
    AllBoards all;
    for (auto& [name, board, generator, invariants] : all.pairs()) {
        for (const FailureCase& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.fen + " " + c.text);
            board.setBoardFromFen(c.fen);
            // If sanToMove returns, ADD_FAILURE records it. An exception of another type escapes
            // the catch and fails the test.
            try {
                sanToMove(board, generator, c.text);
                ADD_FAILURE() << "no failure";
            } catch (const SanError& failure) {
                EXPECT_EQ(failure.kind(), c.kind);
                EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos)
                    << failure.what();
            }
            // The optional-returning reader reports the same failures as an empty result instead
            // of throwing.
            EXPECT_FALSE(findSanMove(board, generator, c.text).has_value());
            EXPECT_EQ(board.toFen(), c.fen);
        }
    }
    // A very long text is cut in the message.
    BitBoardSet set;
    // 5000 letters must produce a message under 100 characters, so the quoted text is cut.
    try {
        sanToMove(*set.board, *set.generator, std::string(5000, 'Q'));
        ADD_FAILURE() << "no failure";
    } catch (const SanError& failure) {
        EXPECT_LT(std::string(failure.what()).size(), 100u);
    }
}

// sanInWords works on the text alone, without a board. Pieces are named, "x" is read as "takes",
// "=" as "promotes to", and a check or mate suffix follows a comma. Annotation marks are dropped,
// and a text it does not recognise comes back unchanged.
TEST(San, MovesInWordsAsAScreenReaderSaysThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"e4", "e4"},
        {"Nf6", "knight f6"},
        {"exd5+", "e takes d5, check"},
        {"Qxf7#", "queen takes f7, checkmate"},
        {"Nbd2", "knight b d2"},
        {"R1e1", "rook 1 e1"},
        {"Qh4xe1", "queen h4 takes e1"},
        {"e8=Q", "e8 promotes to queen"},
        {"dxc1=N+", "d takes c1 promotes to knight, check"},
        {"O-O", "castles kingside"},
        {"O-O-O+", "castles queenside, check"},
        {"Kxe2!?", "king takes e2"},
        {"", ""},
        {"--", "--"},
    };
    for (const auto& [san, words] : cases) EXPECT_EQ(sanInWords(san), words) << san;
}

// A castling move generated in one position is handed to moveToSan in the start position, where it
// is not legal. It must throw without touching the board.
TEST(San, MoveNotLegalHereIsRefused) {
    BitBoardSet set;
    set.board->setBoardFromFen(CASTLING);
    const Move castling = *set.generator->findMove("e1g1");
    set.board->setBoardFromFen(START);
    EXPECT_THROW(moveToSan(*set.board, *set.generator, castling), SanError);
    EXPECT_EQ(set.board->toFen(), START);
}

// Every legal move of the suite's positions gets a text of its own that reads back as that move,
// and the three representations write the same texts.
TEST(San, EveryLegalMoveRoundTripsOnEveryRepresentation) {
    AllBoards all;
    int positions = 0;
    for (const PerftCase& suite : readPerftSuite()) {
        // One set of texts per representation, compared below as indices 0, 1 and 2.
        std::vector<std::set<std::string>> texts;
        for (auto& [name, board, generator, invariants] : all.pairs()) {
            SCOPED_TRACE(std::string(name) + " " + suite.fen);
            board.setBoardFromFen(suite.fen);
            // Compares against the board's own FEN text, not the suite's, so any difference in how
            // the suite writes FEN does not count.
            const std::string fen = board.toFen();
            MoveList moves;
            generator.generateMoves(moves, false, false, false);
            std::set<std::string> seen;
            for (const Move& move : moves) {
                const std::string san = moveToSan(board, generator, move);
                // insert reports false for a text already seen, which would mean two legal moves
                // are written alike.
                EXPECT_TRUE(seen.insert(san).second) << "two moves written " << san;
                EXPECT_TRUE(sanToMove(board, generator, san).sameAs(move)) << san;
            }
            EXPECT_EQ(board.toFen(), fen);
            texts.push_back(seen);
        }
        EXPECT_EQ(texts[0], texts[1]) << suite.fen;
        EXPECT_EQ(texts[0], texts[2]) << suite.fen;
        ++positions;
    }
    // Guards against a short or empty suite letting the loop pass without testing anything.
    EXPECT_GT(positions, 100);
}

TEST(San, WritingLeavesDrawFlagsAndRepetitionCountsAlone) {
    BitBoardSet set;
    // Knights out and back twice: the start position is on the board for the third time.
    set.play("g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");
    ASSERT_TRUE(set.board->isDrawDetected());
    ASSERT_EQ(set.board->getDrawReason(), DrawReason::REPETITION);
    // The key and its count are taken before writing, so any lasting make or unmake would show as
    // a changed count.
    const std::uint64_t key = set.board->getHashKey();
    const int count = set.board->repetitionCount(key);
    MoveList moves;
    set.generator->generateMoves(moves, false, false, false);
    // The flags are set again right before the writes, so the checks below test only what
    // moveToSan and sanToMove do to them.
    set.board->restoreDrawFlags({true, DrawReason::REPETITION});
    for (const Move& move : moves) moveToSan(*set.board, *set.generator, move);
    sanToMove(*set.board, *set.generator, "Nf3");
    EXPECT_TRUE(set.board->isDrawDetected());
    EXPECT_EQ(set.board->getDrawReason(), DrawReason::REPETITION);
    EXPECT_EQ(set.board->repetitionCount(key), count);
    // Only the eight plies played remain in the history.
    EXPECT_EQ(set.board->historySize(), 8);
    // checkInvariants returns an empty string when the board's internal state is consistent.
    EXPECT_EQ(set.board->checkInvariants(), "");
}

}  // namespace
}  // namespace talvora::test
