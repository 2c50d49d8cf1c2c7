// Standard PGN: writing the game of a board, reading games written by this program and by others,
// and keeping the game on the board whole when a read fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "chess/model/ModelSupport.h"
#include "chess/model/Pgn.h"
#include "support/Process.h"

namespace talvora::test {
namespace {

// The standard initial position, used as the start of several result cases.
constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Castling both ways, en passant, an under-promotion with capture, checks, and a movetext longer
// than one line.
constexpr const char* SPECIAL_MOVES =
    "e2e4 d7d5 e4e5 f7f5 e5f6 b8c6 f6g7 d8d6 g7h8n c8g4 g1f3 e8c8 f1e2 d5d4 e1g1 d4d3 c2d3 "
    "d6d3 e2d3 g4f3 d1f3 e7e5 f3f7 e5e4 d3e4 g8f6 f7e6 c8b8 d2d4 c6b4 b1c3 f6d5 c3d5 b4d5 "
    "e6d5 d8d5 e4d5 c7c5 d4c5 b7b5 c5c6 a7a5 c6c7 b8c7 h8g6 a5a4 c1e3 b5b4 a2a3 b4a3 b2a3 "
    "c7d6";
// The position after SPECIAL_MOVES: 26 moves each, so White is at move 27, with one half-move
// since Black's king move.
constexpr const char* SPECIAL_MOVES_FEN = "5b2/7p/3k2N1/3B4/p7/P3B3/5PPP/R4RK1 w - - 1 27";
// The movetext that writePgn must produce for SPECIAL_MOVES. A move number can end a line, with
// its move on the next line ("14." then "Qe6+"), and the text ends with the result and an empty
// line.
constexpr const char* SPECIAL_MOVES_PGN =
    "1. e4 d5 2. e5 f5 3. exf6 Nc6 4. fxg7 Qd6 5. gxh8=N Bg4 6. Nf3 O-O-O 7. Be2 d4\n"
    "8. O-O d3 9. cxd3 Qxd3 10. Bxd3 Bxf3 11. Qxf3 e5 12. Qf7 e4 13. Bxe4 Nf6 14.\n"
    "Qe6+ Kb8 15. d4 Nb4 16. Nc3 Nfd5 17. Nxd5 Nxd5 18. Qxd5 Rxd5 19. Bxd5 c5 20.\n"
    "dxc5 b5 21. c6 a5 22. c7+ Kxc7 23. Ng6 a4 24. Be3 b4 25. a3 bxa3 26. bxa3 Kd6 *\n\n";

// From a position with Black to move: promotions of both sides, checks.
constexpr const char* PROMOTIONS_START = "8/1P4k1/8/8/8/8/5p2/2K5 b - - 0 50";
// Black promotes to a rook with check, White to a queen, and the last move Kxf5 takes the rook.
constexpr const char* PROMOTIONS = "f2f1r c1c2 f1f7 b7b8q f7f2 c2c3 f2f3 c3d4 f3f4 d4e5 f4f5 e5f5";

// Castling of both sides from a position with Black to move.
constexpr const char* CASTLING_START = "r3k2r/1pp2ppp/p1n5/3pP3/8/2P2N2/P4PPP/R3KB1R b KQkq - 0 14";
// Black castles long, then White, then a knight exchange, a rook move and a knight capture with
// check on f7.
constexpr const char* CASTLING = "e8c8 e1c1 c6e5 f3e5 h8e8 e5f7";

// Test data lives in the source tree, under tests/data/pgn, not in the build folder.
std::string dataFile(const std::string& name) {
    return (sourceDir() / "tests" / "data" / "pgn" / name).string();
}

// Only the date is fixed, so that expected texts do not depend on today; every other field keeps
// its default.
PgnHeader fixedHeader() {
    PgnHeader header;
    header.date = "2024.01.02";
    return header;
}

// The seven standard tags come first and always in this order. Unset fields are written as "?",
// except Round, which the defaults write as "-".
TEST(PgnWriter, GameFromTheInitialPosition) {
    BitBoardSet set;
    set.play("e2e4 e7e5 g1f3");
    EXPECT_EQ(writePgn(*set.board, *set.generator, fixedHeader()),
              "[Event \"?\"]\n[Site \"?\"]\n[Date \"2024.01.02\"]\n[Round \"-\"]\n"
              "[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 *\n\n");
}

TEST(PgnWriter, GameFromAPositionWithBlackToMove) {
    BitBoardSet set;
    set.board->setBoardFromFen(PROMOTIONS_START);
    set.play(PROMOTIONS);
    PgnHeader header = fixedHeader();
    header.event = "Club \"Rapid\" \\ 3";
    header.white = "Human";
    header.black = "Talvora";
    // A game not from the standard start gets SetUp and FEN tags. Its first move is numbered
    // "50..." because the FEN has Black to move at move 50.
    EXPECT_EQ(writePgn(*set.board, *set.generator, header),
              "[Event \"Club \\\"Rapid\\\" \\\\ 3\"]\n[Site \"?\"]\n[Date \"2024.01.02\"]\n"
              "[Round \"-\"]\n[White \"Human\"]\n[Black \"Talvora\"]\n[Result \"*\"]\n"
              "[SetUp \"1\"]\n[FEN \"" +
                  std::string(PROMOTIONS_START) +
                  "\"]\n\n"
                  "50... f1=R+ 51. Kc2 Rf7 52. b8=Q Rf2+ 53. Kc3 Rf3+ 54. Kd4 Rf4+ 55. Ke5 "
                  "Rf5+\n56. Kxf5 *\n\n");
}

// Runs on every board representation; each plays the same game from a new game, so the text and
// final position must agree.
TEST(PgnWriter, LongGameIsWrappedAndTheBoardIsLeftAsItWas) {
    AllBoards all;
    for (auto& [name, board, generator, invariants] : all.pairs()) {
        SCOPED_TRACE(name);
        board.newGame(false);
        playMoves(board, generator, SPECIAL_MOVES);
        const std::string text = writePgn(board, generator, fixedHeader());
        // Compares only what follows the first empty line, that is the movetext after the tag
        // section.
        EXPECT_EQ(text.substr(text.find("\n\n") + 2), SPECIAL_MOVES_PGN);
        EXPECT_EQ(text.find("[FEN"), std::string::npos);
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) EXPECT_LE(line.size(), 79u) << line;
        // Writing has to walk the game's moves, yet must leave the position, history, start flag
        // and invariants as they were.
        EXPECT_EQ(board.toFen(), SPECIAL_MOVES_FEN);
        EXPECT_EQ(historyText(board), SPECIAL_MOVES);
        EXPECT_TRUE(board.isStandardStart());
        EXPECT_EQ(invariants(), "");
    }
}

// With no date in the header, the writer puts in today's date in the same form as pgnDate: ten
// characters with a dot after the four-digit year.
TEST(PgnWriter, TodaysDateWhenNoneIsGiven) {
    BitBoardSet set;
    const std::string text = writePgn(*set.board, *set.generator, PgnHeader{});
    const std::string today = pgnDate(std::time(nullptr));
    EXPECT_NE(text.find("[Date \"" + today + "\"]"), std::string::npos) << text;
    EXPECT_EQ(pgnDate(0).size(), 10u);
    EXPECT_EQ(pgnDate(0)[4], '.');
}

struct ResultCase {
    const char* fen;
    const char* moves;
    const char* result;
};

// Each case sets a position, plays moves and checks the result pgnResult derives from the rules;
// writePgn must then carry it both in the Result tag and at the end of the movetext.
TEST(PgnWriter, ResultFollowsTheGameRules) {
    const ResultCase cases[] = {
        {START, "f2f3 e7e5 g2g4 d8h4", "0-1"},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7", "1-0"},
        {"7k/8/4Q1K1/8/8/8/8/8 w - - 0 1", "e6f7", "1/2-1/2"},  // stalemate
        {"7k/8/6K1/8/8/8/1b6/R7 w - - 0 1", "a1a8", "1-0"},
        {"k7/8/8/8/8/8/1n6/B5K1 w - - 0 1", "a1b2", "1/2-1/2"},  // bishop against king
        {"k7/8/8/3n4/8/8/1p6/B5K1 w - - 0 1", "a1b2", "*"},      // against a knight: mate possible
        {START, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", "1/2-1/2"},  // the third time
        {START, "e2e4", "*"},
    };
    BitBoardSet set;
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.moves);
        set.board->setBoardFromFen(c.fen);
        set.play(c.moves);
        EXPECT_EQ(pgnResult(*set.board, *set.generator), c.result);
        const std::string text = writePgn(*set.board, *set.generator, fixedHeader());
        EXPECT_NE(text.find(std::string("[Result \"") + c.result + "\"]"), std::string::npos);
        EXPECT_TRUE(text.ends_with(std::string(" ") + c.result + "\n\n")) << text;
    }
    // A repetition that the console has forgotten (after a move of the user) does not end it.
    set.board->clearDrawFlag();
    EXPECT_EQ(pgnResult(*set.board, *set.generator), "*");
    // A board without kings has no result yet.
    set.board->clearBoard(false);
    EXPECT_EQ(pgnResult(*set.board, *set.generator), "*");
    // A result given by the caller is written as given.
    set.board->newGame(false);
    PgnHeader header = fixedHeader();
    header.result = "0-1";
    // The new game has no moves, so the movetext is only the given result, right after the tag
    // section.
    EXPECT_NE(writePgn(*set.board, *set.generator, header).find("\n\n0-1\n"), std::string::npos);
}

struct RoundTrip {
    // A null start plays the moves from newGame instead of from a FEN.
    const char* start;  // nullptr: the initial position
    const char* moves;
};

// Every representation writes each game and every representation reads it back. The reader first
// holds a different game (d2d4) that the read must replace completely, start position included.
TEST(PgnRoundTrip, ExportedGamesReadBackToTheSamePositionAndHistory) {
    const RoundTrip games[] = {
        {nullptr, SPECIAL_MOVES},
        {PROMOTIONS_START, PROMOTIONS},
        {CASTLING_START, CASTLING},
        {CASTLING_START, ""},
        {nullptr, ""},
    };
    AllBoards writers;
    AllBoards readers;
    for (const RoundTrip& game : games) {
        for (auto& writer : writers.pairs()) {
            if (game.start != nullptr)
                writer.board.setBoardFromFen(game.start);
            else
                writer.board.newGame(false);
            playMoves(writer.board, writer.generator, game.moves);
            const std::string text = writePgn(writer.board, writer.generator, fixedHeader());
            for (auto& reader : readers.pairs()) {
                SCOPED_TRACE(std::string(writer.name) + " to " + reader.name + ": " + text);
                reader.board.newGame(false);
                reader.board.makeMove(*reader.generator.findMove("d2d4"));
                // moveCount counts plies, so it must equal the writer's history size; none of
                // these games ends, so the result is "*".
                const PgnGameInfo info = readPgnText(reader.board, reader.generator, text);
                EXPECT_EQ(reader.board.toFen(), writer.board.toFen());
                EXPECT_EQ(historyText(reader.board), historyText(writer.board));
                EXPECT_EQ(reader.board.isStandardStart(), game.start == nullptr);
                EXPECT_EQ(info.moveCount, writer.board.historySize());
                EXPECT_EQ(info.result, "*");
                EXPECT_EQ(reader.invariants(), "");
            }
        }
    }
}

// Tags come back as name and value pairs in the written order, so White is at index 4 and Black at
// 5. Values are unescaped again.
TEST(PgnRoundTrip, TagValuesReadBackUnescaped) {
    BitBoardSet set;
    PgnHeader header = fixedHeader();
    header.white = "O'Hara \"The Rook\" \\ Jr.";
    header.black = "Talvora";
    const std::string text = writePgn(*set.board, *set.generator, header);
    const PgnGameInfo info = readPgnText(*set.board, *set.generator, text);
    ASSERT_GE(info.tags.size(), 7u);
    EXPECT_EQ(info.tags[0], (std::pair<std::string, std::string>("Event", "?")));
    EXPECT_EQ(info.tags[4].second, header.white);
    EXPECT_EQ(info.tags[5].second, "Talvora");
}

TEST(PgnReader, SkipsCommentsVariationsAnnotationsAndEscapeLines) {
    // Holds a % escape line and two tag pairs on one line. A braced comment spans lines and holds
    // brackets, quotes and a move number. A semicolon comment hides "2. h4". There are NAGs, move
    // marks, "e.p.", nested variations, "4.d4" with no space, and "10." split from its move. A
    // second game follows.
    const std::string text =
        "% an escape line: 1. h4 h5\n"
        "[Event \"Reader \\\"features\\\"\"]\n"
        "[Site \"?\"] [Date \"2024.02.03\"]\n"
        "[Round \"1\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n"
        "[Annotator \"someone\"]\n"
        "\n"
        "{A comment before the moves\n"
        "that spans lines; (and holds) \"signs\" 1. d4}\n"
        "1. e4 $1 d5 ; a rest-of-line comment 2. h4\n"
        "2. e5! f5 3. exf6 e.p. (3. d4 {a variation} e6 (3... c5 4. c3) 4. c4) 3... Nxf6\n"
        "4.d4 Nc6 5. Nf3 Bg4 6. Be2 e6 7. O-O Qd6 8. c4 O-O-O 9. Nc3?! $6 Kb8 10.\n"
        "c5 Qe7 11. Bb5 Nd7?? 12. Bxc6 bxc6 13. Qa4 Bxf3 14. gxf3 Qg5+ 15. Kh1 Qh5\n"
        "16. Qxc6 Nb6 17. cxb6 axb6 $4 18. Qa8+ Kxa8 *\n"
        "\n"
        "[Event \"A second game, not read\"]\n\n1. d4 *\n";
    AllBoards all;
    for (auto& [name, board, generator, invariants] : all.pairs()) {
        SCOPED_TRACE(name);
        // Only the first game is read; the variations' moves must not be played.
        const PgnGameInfo info = readPgnText(board, generator, text);
        // As chess.js reads the same game.
        EXPECT_EQ(board.toFen(), "k2r1b1r/2p3pp/1p2p3/3p3q/3P4/2N2P2/PP3P1P/R1B2R1K w - - 0 19");
        // Eighteen moves by each side, ending 18. Qa8+ Kxa8, are 36 plies, leaving White to move
        // at move 19.
        EXPECT_EQ(info.moveCount, 36);
        EXPECT_EQ(info.result, "*");
        // Eight tags: the seven standard ones and Annotator. Date, read from the line it shares
        // with Site, stays at index 2.
        ASSERT_EQ(info.tags.size(), 8u);
        EXPECT_EQ(info.tags[0].second, "Reader \"features\"");
        EXPECT_EQ(info.tags[2].first, "Date");
        EXPECT_EQ(invariants(), "");
    }
}

TEST(PgnReader, ResultTokensAndGamesOneAfterAnother) {
    // One game per readPgn call, each continuing where the last stopped. A game may have no tags,
    // may be followed directly by the next tags without an empty line, or may lack a result, which
    // is then "*".
    std::istringstream in(
        "[Result \"1-0\"]\n\n1. e4 1-0\n\n"
        "[Result \"0-1\"]\n\n1. d4 0-1\n"
        "[Result \"1/2-1/2\"]\n1. c4 1/2-1/2\n"
        "1. Nf3 *\n"
        "[Event \"no result, then the next game\"]\n1. b3\n"
        "[Event \"last\"]\n1. g3 *\n");
    BitBoardSet set;
    const char* expected[][2] = {{"1-0", "e2e4"}, {"0-1", "d2d4"}, {"1/2-1/2", "c2c4"},
                                 {"*", "g1f3"},   {"*", "b2b3"},   {"*", "g2g3"}};
    for (const auto& [result, move] : expected) {
        // Each read replaces the board's game, so the history holds just that game's single move.
        const PgnGameInfo info = readPgn(*set.board, *set.generator, in);
        EXPECT_EQ(info.result, result);
        EXPECT_EQ(historyText(*set.board), move);
    }
    // Once the stream holds no more games, the read throws and the last game stays on the board.
    EXPECT_THROW(readPgn(*set.board, *set.generator, in), PgnError);
    EXPECT_EQ(historyText(*set.board), "g2g3");
}

// Each game of a file against the final position and length that chess.js finds for it
// (tests/data/pgn/*.fens, made by tests/support/chessjs_pgn.js).
void checkCollection(Board& board, MoveGenerator& generator, const std::string& name) {
    SCOPED_TRACE(name);
    std::ifstream in(dataFile(name + ".pgn"), std::ios::binary);
    std::ifstream expected(dataFile(name + ".fens"));
    ASSERT_TRUE(in && expected);
    std::string line;
    int games = 0;
    while (std::getline(expected, line)) {
        // The FEN itself contains spaces, so the ply count is whatever follows the last space.
        const std::size_t space = line.rfind(' ');
        try {
            readPgn(board, generator, in);
        } catch (const PgnError& failure) {
            // After a failure the stream position is unknown, so no later game can be matched
            // against its line.
            ADD_FAILURE() << "game " << games + 1 << ": " << failure.what();
            return;
        }
        ++games;
        EXPECT_EQ(board.toFen(), line.substr(0, space)) << "game " << games;
        EXPECT_EQ(std::to_string(board.historySize()), line.substr(space + 1)) << "game " << games;
    }
    EXPECT_GT(games, 0);
    // One more read past the expected games must find nothing, so the file holds no game the .fens
    // file lacks.
    EXPECT_THROW(readPgn(board, generator, in), PgnError) << "more games than expected";
}

// The same board object reads all five collections in a row, so each game's read must replace the
// previous game entirely.
TEST(PgnReader, ReadsGamesWrittenByOtherPrograms) {
    AllBoards all;
    for (auto& [name, board, generator, invariants] : all.pairs()) {
        SCOPED_TRACE(name);
        checkCollection(board, generator, "xboard_fairymax_game");
        checkCollection(board, generator, "xboard_fairymax_from_position");
        checkCollection(board, generator, "pychess_rook_endgames");
        checkCollection(board, generator, "pychess_charles_xii_at_bender");
        checkCollection(board, generator, "pgn-extract_eco_sample");
        EXPECT_EQ(invariants(), "");
    }
}

// From a file only the first game is read; its 95 plies are on the board afterwards, and the
// result derived from the board agrees with the file's 1-0.
TEST(PgnReader, FileImportReadsTheFirstGame) {
    BitBoardSet set;
    const PgnGameInfo info =
        readPgnFile(*set.board, *set.generator, dataFile("xboard_fairymax_game.pgn"));
    EXPECT_EQ(info.result, "1-0");
    EXPECT_EQ(set.board->historySize(), 95);
    EXPECT_EQ(pgnResult(*set.board, *set.generator), "1-0");
    // Written again by this program and read back: the same game.
    const std::string text = writePgn(*set.board, *set.generator, fixedHeader());
    const std::string moves = historyText(*set.board);
    set.board->newGame(false);
    readPgnText(*set.board, *set.generator, text);
    EXPECT_EQ(historyText(*set.board), moves);
}

struct BadText {
    const char* text;
    // Only a part of the error text, found with find, so the rest of the message is free.
    const char* message;  // a part of the message
};

// The game on the board before a failed read: set up from a position, moves made, the last a
// double step that leaves an en-passant file, and a draw flag set.
struct GameInProgress {
    std::string fen;
    std::string history;
    int plyOffset;
    std::optional<std::string> startFen;
    bool standardStart;
    Board::DrawFlags draw;
    int repetitions;
    int halfMoveClock;
    int reversibleCount;
    std::uint64_t key;

    // Captures the state at one moment; repetitions is counted for the current key only.
    static GameInProgress of(const Board& board) {
        return {board.toFen(),
                historyText(board),
                board.getPlyOffset(),
                board.getStartFen(),
                board.isStandardStart(),
                board.drawFlags(),
                board.repetitionCount(board.getHashKey()),
                board.getHalfMoveClock(),
                board.getReversibleCount(),
                board.getHashKey()};
    }
    void expectOn(const Board& board) const {
        EXPECT_EQ(board.toFen(), fen);
        EXPECT_EQ(historyText(board), history);
        EXPECT_EQ(board.getPlyOffset(), plyOffset);
        EXPECT_EQ(board.getStartFen(), startFen);
        EXPECT_EQ(board.isStandardStart(), standardStart);
        EXPECT_EQ(board.drawFlags().detected, draw.detected);
        EXPECT_EQ(board.drawFlags().reason, draw.reason);
        EXPECT_EQ(board.repetitionCount(board.getHashKey()), repetitions);
        EXPECT_EQ(board.getHalfMoveClock(), halfMoveClock);
        EXPECT_EQ(board.getReversibleCount(), reversibleCount);
        EXPECT_EQ(board.getHashKey(), key);
    }
};

// Starts from a FEN at move 12, castles on both sides and ends with e2e4 next to Black's f4 pawn,
// so the en passant capture f4e3 is open; a draw flag is forced on as well.
void setUpGameInProgress(Board& board, MoveGenerator& generator) {
    board.setBoardFromFen("r3k2r/pppq1ppp/2n5/3p4/3P4/2NQ4/PPP1PPPP/R3K2R w KQkq - 4 12");
    playMoves(board, generator, "e1c1 e8g8 a2a3 f7f5 g2g4 f5f4 e2e4");
    board.restoreDrawFlags({true, DrawReason::FIFTY_MOVES});
}

TEST(PgnReader, FailedReadKeepsTheGameExactly) {
    // Each text must fail with a PgnError naming the kind of fault and its line. Black's moves are
    // shown as "3...", White's as "6.". The second O-O fails because White has already castled.
    // Texts ending without a result or newline count as cut off.
    const BadText cases[] = {
        {"[Event \"x\"]\n\n1. e4 e5\n2. Nf3 Nc6\n3. Bb5 Nf4 *\n",
         "Illegal move 3... \"Nf4\" on line 5"},
        {"1. e4 e5 2. Nf3 Zz9 *", "Unreadable move 2... \"Zz9\" on line 1"},
        {"[FEN \"4k3/8/8/8/8/8/4K3/R3R3 w - - 0 40\"]\n\n40. Rd1 *",
         "Ambiguous move 40. \"Rd1\" on line 3: it fits a1d1 and e1d1"},
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. O-O *",
         "Illegal move 6. \"O-O\" on line 1"},
        {"1. e4 e5 2. Nf3", "the text is cut off in line 1"},
        {"[Event \"x\"]\n\n1. e4 e5\n2. Nf3 N", "the text is cut off in line 4"},
        {"[Event \"x\"]\n[Site \"y\"]\n", "before its moves: the text is cut off after line 2"},
        {"1. e4 e5 ] *\n", "Line 1: \"]\" closes no tag pair"},
        {"[Event \"x\"]\n\n1. e4 e5\n2. Nf3 } Nc6 *\n", "Line 4: \"}\" closes no comment"},
        {"1. e4 {a comment that\ngoes on and on", "The comment opened on line 1 is not closed"},
        {"[Event \"cut off", "Line 1: the value of the tag Event is not closed"},
        {"[Event \"x\"\n1. e4 *", "Line 1: the tag pair Event is not closed"},
        {"[Event x]\n1. e4 *", "Line 1: the tag Event has no value in double quotes"},
        {"1. e4 (1. d4 d5 (1... Nf6", "The variation opened on line 1 is not closed"},
        {"1. e4 ) e5 *", "Line 1: \")\" closes no variation"},
        {"", "The text holds no game"},
        {"\n  \n{just a comment}\n; and another\n", "The text holds no game"},
        {"[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n*", "describes no position"},
        {"[Variant \"chess960\"]\n\n1. e4 *", "variant \"chess960\""},
        {"1. e4 e5 2. -- Nc6 *", "Unreadable move 2. \"--\""},
        {"1. e4 e5 2. Ke2 Ke7 3. Ke1 Ke8 4. Ke2 Ke7 5. Ke1 Ke8 6. Ke2 Ke7 7. Kf3 Kf6\n"
         "8. Kg3 Kg6 9. Kh3 Kh6 10. Kg4 Kg6 11. Kf3 Kf6 12. Ke2 Ke8 *",
         "Illegal move 12... \"Ke8\" on line 2"},
    };
    // Every bad text is tried against the same game in progress, so each failed read must restore
    // that game fully before the next case runs.
    AllBoards all;
    for (auto& [name, board, generator, invariants] : all.pairs()) {
        setUpGameInProgress(board, generator);
        // Guards the en passant part of the check: the set-up position must really have an en
        // passant file.
        ASSERT_GE(board.getEnPassantFile(), 0);
        const GameInProgress before = GameInProgress::of(board);
        for (const BadText& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.text);
            try {
                readPgnText(board, generator, c.text);
                // Reached only if the read succeeded, which no case in the list may do.
                ADD_FAILURE() << "no failure";
            } catch (const PgnError& failure) {
                EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos)
                    << failure.what();
            }
            before.expectOn(board);
            EXPECT_EQ(invariants(), "");
        }
        // The restored game goes on: en passant is there, and every move can be taken back.
        EXPECT_TRUE(generator.findMove("f4e3").has_value());
        while (board.historySize() > 0) board.unmakeMove();
        EXPECT_EQ(board.toFen(), "r3k2r/pppq1ppp/2n5/3p4/3P4/2NQ4/PPP1PPPP/R3K2R w KQkq - 4 12");
        EXPECT_EQ(invariants(), "");
    }
}

TEST(PgnFiles, MissingFilesAndFailedWrites) {
    TempDir dir;
    BitBoardSet set;
    set.play("e2e4 e7e5");
    const GameInProgress before = GameInProgress::of(*set.board);
    try {
        // A missing file fails with a PgnError rather than giving an empty game.
        readPgnFile(*set.board, *set.generator, (dir / "missing.pgn").string());
        ADD_FAILURE() << "no failure";
    } catch (const PgnError& failure) {
        EXPECT_NE(std::string(failure.what()).find("Can't read the PGN file"), std::string::npos);
    }
    // A folder given as the file name fails too.
    EXPECT_THROW(readPgnFile(*set.board, *set.generator, dir.path().string()), PgnError);
    dir.write("bad.pgn", "[Event \"x\"]\n\n1. e4 e5 2. Nf9 *\n");
    try {
        readPgnFile(*set.board, *set.generator, (dir / "bad.pgn").string());
        ADD_FAILURE() << "no failure";
    } catch (const PgnError& failure) {
        const std::string what = failure.what();
        // Errors from a file are prefixed with the file name, followed by the same message and
        // line as for text.
        EXPECT_NE(what.find("bad.pgn: Unreadable move 2. \"Nf9\" on line 3"), std::string::npos)
            << what;
    }
    // None of the three failed reads changed the game on the board.
    before.expectOn(*set.board);

    // Written whole, replaced whole, and no temporary file stays behind.
    const std::string file = (dir / "game.pgn").string();
    writePgnFile(*set.board, *set.generator, fixedHeader(), file);
    // The file holds exactly the text that writePgn returns.
    EXPECT_EQ(readFile(file), writePgn(*set.board, *set.generator, fixedHeader()));
    set.play("g1f3");
    writePgnFile(*set.board, *set.generator, fixedHeader(), file);
    EXPECT_NE(readFile(file).find("1. e4 e5 2. Nf3 *"), std::string::npos);
    std::filesystem::create_directory(dir / "taken");
    // Writing onto an existing folder throws and must not remove or replace the folder.
    EXPECT_THROW(writePgnFile(*set.board, *set.generator, fixedHeader(), (dir / "taken").string()),
                 PgnError);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken"));
    EXPECT_THROW(writePgnFile(*set.board, *set.generator, fixedHeader(),
                              (dir / "no" / "such" / "dir.pgn").string()),
                 PgnError);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    // Exactly three entries remain in the folder, so the writes leave no extra file behind.
    EXPECT_EQ(files, 3);  // bad.pgn, game.pgn, taken
}

// A game file cut off anywhere: refused as cut off (or as a comment, variation or tag left open),
// the board keeping its game; or, when it stops at the end of a line or right after a result,
// read as the game it then holds, unfinished unless its result is there.
TEST(PgnReader, ATextCutOffAnywhereIsRefusedOrIsTheShorterGame) {
    // A game with a comment, a variation, a NAG and a result, cut at every length from zero to the
    // whole text.
    const std::string whole =
        "[Event \"Cut\"]\n[Site \"?\"]\n[Result \"1-0\"]\n\n"
        "1. e4 {open} e5 2. Nf3 (2. f4 exf4) Nc6\n3. Bb5 a6 $1 4. Ba4 1-0\n";
    const std::string allMoves = "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4";
    BitBoardSet set;
    Board& board = *set.board;
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        const std::string cut = whole.substr(0, length);
        SCOPED_TRACE(cut);
        board.newGame(false);
        playMoves(board, *set.generator, "d2d4 d7d5");
        try {
            // The empty prefix is expected to fail with "holds no game", so the success branch
            // sees only non-empty text.
            const PgnGameInfo info = readPgnText(board, *set.generator, cut);
            const bool lineWhole = cut.back() == '\n';
            // A successful read needs the cut to end at a line end or right after the result. Its
            // moves are then a prefix of the main line, with the variation's moves left out.
            EXPECT_TRUE(lineWhole || cut.ends_with("1-0")) << "read though cut off in a line";
            EXPECT_EQ(info.result, cut.ends_with("1-0") || cut.ends_with("1-0\n") ? "1-0" : "*");
            EXPECT_TRUE(allMoves.starts_with(historyText(board))) << historyText(board);
            // Only a result token actually read sets the board's declared result; otherwise it
            // stays empty.
            EXPECT_EQ(board.declaredResult(), info.result == "1-0" ? "1-0" : "");
        } catch (const PgnError& failure) {
            const std::string what = failure.what();
            EXPECT_TRUE(what.find("cut off") != std::string::npos ||
                        what.find("is not closed") != std::string::npos ||
                        what.find("holds no game") != std::string::npos)
                << what;
            // Whatever the message, the failed read leaves the earlier two-move game in place.
            EXPECT_EQ(historyText(board), "d2d4 d7d5");
        }
    }
}

TEST(PgnReader, AGameWithoutResultIsUnfinished) {
    BitBoardSet set;
    const PgnGameInfo info =
        readPgnText(*set.board, *set.generator, "[Event \"x\"]\n\n1. f3 e5 2. g4 Qh4#\n");
    // Without a token the read result is "*" and nothing is declared, yet the writer derives 0-1
    // from the mate.
    EXPECT_EQ(info.result, "*");
    EXPECT_EQ(set.board->declaredResult(), "");
    // The game is written with the result the rules see on the board.
    EXPECT_NE(writePgn(*set.board, *set.generator, fixedHeader()).find("2. g4 Qh4# 0-1\n"),
              std::string::npos);
}

// A game read and written again keeps what it was read with: the seven tags, the others, and
// a result that the board alone could not tell (a resignation, a draw agreed).
TEST(PgnRoundTrip, ImportedTagsAndResultAreKept) {
    // A historical game with the seven tags, two extra ones and a result that the position alone
    // cannot show.
    const std::string text =
        "[Event \"London\"]\n[Site \"London ENG\"]\n[Date \"1851.06.21\"]\n"
        "[Round \"?\"]\n[White \"Anderssen, Adolf\"]\n[Black \"Kieseritzky, Lionel\"]\n"
        "[Result \"1-0\"]\n[ECO \"C33\"]\n[Annotator \"Someone \\\"quoted\\\"\"]\n\n"
        "1. e4 e5 2. f4 exf4 3. Bc4 1-0\n";
    AllBoards all;
    for (auto& [name, board, generator, invariants] : all.pairs()) {
        SCOPED_TRACE(name);
        readPgnText(board, generator, text);
        EXPECT_EQ(board.declaredResult(), "1-0");
        PgnHeader own = fixedHeader();
        own.white = "Talvora";
        own.black = "Human";
        // While the imported game is on the board, its tags win over the caller's header: White
        // stays Anderssen, not Talvora, and ECO and Annotator are written too.
        const std::string written = writePgn(board, generator, own);
        EXPECT_EQ(written,
                  "[Event \"London\"]\n[Site \"London ENG\"]\n[Date \"1851.06.21\"]\n"
                  "[Round \"?\"]\n[White \"Anderssen, Adolf\"]\n"
                  "[Black \"Kieseritzky, Lionel\"]\n[Result \"1-0\"]\n[ECO \"C33\"]\n"
                  "[Annotator \"Someone \\\"quoted\\\"\"]\n\n1. e4 e5 2. f4 exf4 3. Bc4 1-0\n\n");
        // Read once more, the same text again.
        board.newGame(false);
        readPgnText(board, generator, written);
        // Reading the written text and writing again gives the same bytes, so the import is
        // stable.
        EXPECT_EQ(writePgn(board, generator, own), written);

        // Once the game goes on, the result is the board's again; the tags stay with the game.
        board.unmakeMove();
        EXPECT_EQ(board.declaredResult(), "");
        const std::string shorter = writePgn(board, generator, own);
        EXPECT_NE(shorter.find("[Result \"*\"]"), std::string::npos) << shorter;
        EXPECT_NE(shorter.find("[White \"Anderssen, Adolf\"]"), std::string::npos);
        // A new game is the program's own.
        board.newGame(false);
        const std::string fresh = writePgn(board, generator, own);
        EXPECT_NE(fresh.find("[Event \"?\"]"), std::string::npos) << fresh;
        EXPECT_NE(fresh.find("[White \"Talvora\"]"), std::string::npos);
        EXPECT_EQ(fresh.find("ECO"), std::string::npos);
        EXPECT_EQ(invariants(), "");
    }
}

// A FEN without a move number starts at move 1, also with Black to move: after Black's move and
// White's, Black moves at move 2 and White at move 3, and so the game reads back.
TEST(PgnRoundTrip, AGameFromAFenWithoutMoveNumberKeepsItsMoveNumbers) {
    AllBoards all;
    for (auto& [name, board, generator, invariants] : all.pairs()) {
        SCOPED_TRACE(name);
        // The FEN has no half-move clock or move number, so both are taken as 0 and 1.
        board.setBoardFromFen("8/1P4k1/8/8/8/8/5p2/2K5 b - -");
        playMoves(board, generator, "f2f1r c1c2 f1f7");
        // The promotion resets the clock and the next two moves raise it to 2. Black's move 1 and
        // White's move 2 leave White to move at move 3.
        EXPECT_EQ(board.toFen(), "8/1P3rk1/8/8/8/8/2K5/8 w - - 2 3");
        const std::string written = writePgn(board, generator, fixedHeader());
        // So the first move is written as "1...", and Black's second move follows 2. Kc2
        // unnumbered.
        EXPECT_NE(written.find("1... f1=R+ 2. Kc2 Rf7 *"), std::string::npos) << written;
        board.newGame(false);
        readPgnText(board, generator, written);
        EXPECT_EQ(board.toFen(), "8/1P3rk1/8/8/8/8/2K5/8 w - - 2 3");
        EXPECT_EQ(invariants(), "");
    }
}

// The tags a game did not have stay unknown on export: the program did not play it, nor today.
TEST(PgnRoundTrip, AGameFromAPositionKeepsItsTagsWithItsOwnFen) {
    const std::string text =
        "[Event \"Study\"]\n[Result \"1/2-1/2\"]\n[SetUp \"1\"]\n"
        "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n[Source \"book\"]\n\n1. Kd2 1/2-1/2\n";
    BitBoardSet set;
    readPgnText(*set.board, *set.generator, text);
    const std::string written = writePgn(*set.board, *set.generator, fixedHeader());
    EXPECT_EQ(written,
              "[Event \"Study\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
              "[White \"?\"]\n[Black \"?\"]\n[Result \"1/2-1/2\"]\n[SetUp \"1\"]\n"
              "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n[Source \"book\"]\n\n"
              "1. Kd2 1/2-1/2\n\n");
}

TEST(PgnReader, AFailedReadKeepsTheTagsAndResultOfTheGameBefore) {
    BitBoardSet set;
    // The first read declares 0-1 and brings White "A".
    readPgnText(*set.board, *set.generator, "[White \"A\"]\n\n1. e4 0-1\n");
    // 1. e5 is no legal first move for White, so this read fails.
    EXPECT_THROW(readPgnText(*set.board, *set.generator, "[White \"B\"]\n\n1. e5 *\n"), PgnError);
    // The failed read leaves both the earlier declared result and the earlier tags.
    EXPECT_EQ(set.board->declaredResult(), "0-1");
    EXPECT_NE(writePgn(*set.board, *set.generator, fixedHeader()).find("[White \"A\"]"),
              std::string::npos);
}

TEST(BoardSnapshot, RestoresTheGameExactly) {
    AllBoards all;
    for (auto& [name, board, generator, invariants] : all.pairs()) {
        SCOPED_TRACE(name);
        setUpGameInProgress(board, generator);
        const GameInProgress before = GameInProgress::of(board);
        // The snapshot is taken from the game in progress, so restoring it after a new game must
        // bring back everything GameInProgress records.
        const Board::GameSnapshot snapshot = board.takeSnapshot();
        board.newGame(false);
        playMoves(board, generator, "d2d4 d7d5 c1f4");
        board.restoreSnapshot(snapshot);
        before.expectOn(board);
        EXPECT_EQ(invariants(), "");
        // A board with no kings at all is restored as well.
        board.clearBoard(false);
        const Board::GameSnapshot empty = board.takeSnapshot();
        board.restoreSnapshot(snapshot);
        board.restoreSnapshot(empty);
        EXPECT_EQ(board.toFen(), "8/8/8/8/8/8/8/8 w - - 0 1");
        EXPECT_EQ(invariants(), "");
    }
}

// A game annotated elsewhere: comments before the moves and after them (in braces and to the end
// of the line), clock and evaluation commands, glyphs written as "$n" and as marks on the move,
// and a variation with its own comment, which goes with it.
TEST(PgnRoundTrip, CommentsGlyphsAndCommandsOfAnotherProgramSurvive) {
    // An annotated game with a multi-line comment before the moves, clock and eval commands, a
    // NAG, a "!?" mark, a variation with its own comment, a semicolon comment and two NAGs.
    const std::string text =
        "[Event \"Annotated\"]\n[Result \"*\"]\n\n"
        "{Opening\n   notes} 1. e4 {[%clk 0:04:59] [%eval 0.30] best by test} e5 $1\n"
        "2. Nf3!? {[%clk 0:04:50]} Nc6 (2... d6 {Philidor} 3. d4) 3. Bb5 ; the Spanish\n"
        "a6 $2 $18 {[%unknown x y] kept as written} *\n";
    // One note for the start and one after each of the six plies. Line breaks and extra spaces in
    // a comment become single spaces, "!?" becomes glyph 5 and the semicolon comment becomes plain
    // text.
    const std::vector<Board::MoveNote> expected = {
        {"Opening notes", {}},
        {"[%clk 0:04:59] [%eval 0.30] best by test", {}},
        {"", {1}},
        {"[%clk 0:04:50]", {5}},
        {"", {}},
        {"the Spanish", {}},
        {"[%unknown x y] kept as written", {2, 18}},
    };
    AllBoards all;
    for (auto& [name, board, generator, invariants] : all.pairs()) {
        SCOPED_TRACE(name);
        readPgnText(board, generator, text);
        EXPECT_EQ(board.currentNotes(), expected);
        const std::string written = writePgn(board, generator, fixedHeader());
        // On writing, each comment is in braces, glyphs follow their move as $n, and a move after
        // a comment repeats its number ("1... e5").
        EXPECT_NE(written.find("\n\n{Opening notes} 1. e4 {[%clk 0:04:59] [%eval 0.30] best by "
                               "test} 1... e5 $1 2.\nNf3 $5 {[%clk 0:04:50]} 2... Nc6 3. Bb5 {the "
                               "Spanish} 3... a6 $2 $18\n{[%unknown x y] kept as written} *\n"),
                  std::string::npos)
            << written;
        // The variation is dropped on reading, and its comment goes with it.
        EXPECT_EQ(written.find("Philidor"), std::string::npos);
        // Read back: the same notes, the same text.
        board.newGame(false);
        readPgnText(board, generator, written);
        EXPECT_EQ(board.currentNotes(), expected);
        EXPECT_EQ(writePgn(board, generator, fixedHeader()), written);
        // Another last move has no note; the notes of the moves before it stay.
        board.unmakeMove();
        playMoves(board, generator, "b7b6");
        // Replacing the last move clears only that move's note; the notes before it are unchanged.
        std::vector<Board::MoveNote> after = expected;
        after.back() = Board::MoveNote{};
        EXPECT_EQ(board.currentNotes(), after);
        EXPECT_EQ(writePgn(board, generator, fixedHeader()).find("kept as written"),
                  std::string::npos);
        // A new game has none.
        board.newGame(false);
        // A new game has no moves, so it holds only the single empty note for the start.
        EXPECT_EQ(board.currentNotes(), std::vector<Board::MoveNote>(1));
        EXPECT_EQ(invariants(), "");
    }
}

// Setting a command keeps the rest of the comment; reading one finds it among others.
TEST(PgnComments, CommandsAreSetInPlaceAndRead) {
    // With no command there, the new one fills the empty comment.
    EXPECT_EQ(withCommentCommand("", "eval", "0.35"), "[%eval 0.35]");
    // A command not yet present is put in front of the rest of the comment, with one space
    // between.
    EXPECT_EQ(withCommentCommand("[%clk 0:04:32] fine", "eval", "#-3"),
              "[%eval #-3] [%clk 0:04:32] fine");
    // A command already there has its value replaced in place, with the text around it kept.
    EXPECT_EQ(withCommentCommand("a [%eval 1.00] b", "eval", "-0.50"), "a [%eval -0.50] b");
    // A command whose name only begins the same is another command.
    EXPECT_EQ(withCommentCommand("[%evaluation 3]", "eval", "0.10"),
              "[%eval 0.10] [%evaluation 3]");
    EXPECT_EQ(commentCommand("[%clk 0:04:32] [%eval #-3]", "eval"), "#-3");
    EXPECT_EQ(commentCommand("[%clk 0:04:32] [%eval #-3]", "clk"), "0:04:32");
    // Reading needs the whole name, so "evaluation" does not match "eval". A command with no
    // closing bracket gives no value.
    EXPECT_EQ(commentCommand("[%evaluation 3]", "eval"), std::nullopt);
    EXPECT_EQ(commentCommand("[%eval 0.3", "eval"), std::nullopt);
}

}  // namespace
}  // namespace talvora::test
