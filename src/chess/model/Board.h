#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "chess/model/Move.h"
#include "chess/model/Pieces.h"

namespace talvora {

struct OrderingScores;

// A position that cannot be set up or worked on: bad FEN text, a missing king, a square outside
// the board, taking back a move that was never made. The console reports it and goes on.
class PositionError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A position as a reader has collected it, before a board holds it: the squares, the side to
// move and the rights.
struct PositionSetup {
    PositionSetup() {
        for (auto& rank : letters) rank.fill('.');
    }
    std::array<std::array<char, 8>, 8> letters;  // [rank][file]: FEN piece letters, '.' empty
    int sideToMove = WHITE;
    int castlingRights = 0;
    int enPassantFile = -1;
};

// Why the board declared the game drawn.
enum class DrawReason : int {
    NONE = 0,
    INSUFFICIENT_MATERIAL = 1,
    FIFTY_MOVES = 2,
    REPETITION = 3,
};

// The position shared by all board representations: side to move, castling rights, en-passant
// file, counters, material, history, position key, repetition bookkeeping, draw flags and
// move-ordering tables. Each representation adds its square contents and implements the
// operations that depend on them.
class Board {
  public:
    static constexpr int MAX_SQUARES = 192;         // largest square numbering (extended board)
    static constexpr int MAX_EN_PASSANT_KEYS = 17;  // extended board: board column + 1
    static constexpr std::size_t HISTORY_RESERVE = 4096;
    static constexpr std::size_t MAX_REPETITION_ENTRIES = 16384;
    // The largest half-move clock and move number a FEN record may give: far beyond any game,
    // and small enough that the plies they stand for, and many more, fit in an int.
    static constexpr int MAX_FEN_COUNTER = 500'000'000;

    virtual ~Board() = default;
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // ---- operations of the representation ----
    // Sets the en-passant file (-1 none) with key update; resets the repetition table counting
    // the position, refreshes startFen. A file where no pawn has just made a double step throws
    // PositionError (moves made there could not be taken back exactly).
    virtual void setEnPassantFile(int file) = 0;
    // The text-mode board listing.
    virtual void print() = 0;
    // Makes a move generated for this position.
    virtual void makeMove(const Move& move) = 0;
    virtual int pieceCount(int colour) const = 0;
    virtual int getEnPassantFile() const = 0;
    // Right after makeMove(move): is the king of the side that has just moved attacked? Without
    // fullTest only discovered attacks through the origin are examined (king moves, castling and
    // en passant always get the complete test). Pass true when the mover was in check.
    virtual bool leavesKingAttacked(const Move& move, bool fullTest) = 0;
    // Copies a board of the same representation (throws PositionError otherwise).
    virtual void copyFrom(const Board& source) = 0;
    // Right after makeMove(*move): is the side now to move in check? nullptr: complete test.
    virtual bool isCheckAfter(const Move* move) = 0;
    virtual char getPieceLetter(int file, int rank) const = 0;
    // Is the square attacked by the side not to move?
    virtual bool isSquareAttacked(int square) const = 0;
    // Takes back the last move of the history; PositionError when there is none.
    virtual void unmakeMove() = 0;

    // ---- operations written once ----
    // What keeps the position from being one of a game of chess, in plain English ("the
    // position has no white king", "a pawn on h8, on the first or last rank", "the side not to
    // move is in check", a castling right without its king and rook at home, an en-passant file
    // without the pawn that has just passed it, more pieces than promotions could give); none when
    // it can be played. Every reader of positions from outside asks this before a position is
    // taken.
    std::optional<std::string> positionProblem() const;
    static std::optional<std::string> positionProblem(const PositionSetup& setup);
    // Throws PositionError with the position's problem, if it has one.
    void requirePlayablePosition() const;

    std::string toFen() const;
    // Sets the position from FEN text. Text that cannot describe a position (fewer than eight
    // ranks, more than eight squares in a rank, unknown letters, a side to move other than w or b,
    // castling letters other than KQkq, an en-passant field that is no square of the third or
    // sixth rank, non-numeric counters) or a position with a problem (positionProblem) throws
    // PositionError before the board is touched.
    void setBoardFromFen(const std::string& text);
    void newGame(bool log);
    void clearBoard(bool log);
    // Puts the piece of a FEN letter on a square ("." or any other character empties it); a file
    // or rank outside 0..7 throws PositionError.
    void setField(int file, int rank, char letter, bool log);
    void setSideToMove(int colour);
    void setCastlingRights(int rights);
    void switchSide() {
        hashKey ^= sideKeys[0] ^ sideKeys[1];
        sideToMove = opponent;
        opponent = 1 - sideToMove;
    }
    void setHalfMoveClock(int clock) { halfMoveClock = clock; }

    // The null move of the search: the side to move passes. The reply cannot capture en passant
    // and the draw counters start afresh; the key follows both changes. Nothing enters the
    // history or the repetition table.
    struct NullMoveState {
        int enPassantFile;
        int halfMoveClock;
        int reversibleCount;
    };
    NullMoveState makeNullMove() {
        const NullMoveState saved{enPassantFile, halfMoveClock, reversibleCount};
        if (enPassantFile >= 0) {
            hashKey ^=
                enPassantKeys[static_cast<std::size_t>(enPassantFile + 1)] ^ enPassantKeys[0];
            enPassantFile = -1;
        }
        halfMoveClock = 0;
        reversibleCount = 0;
        switchSide();
        return saved;
    }
    void unmakeNullMove(const NullMoveState& saved) {
        switchSide();
        if (saved.enPassantFile >= 0)
            hashKey ^=
                enPassantKeys[0] ^ enPassantKeys[static_cast<std::size_t>(saved.enPassantFile + 1)];
        enPassantFile = saved.enPassantFile;
        halfMoveClock = saved.halfMoveClock;
        reversibleCount = saved.reversibleCount;
    }
    bool isInCheck() const { return isSquareAttacked(requireKing(sideToMove)); }
    bool moveLeavesKingInCheck(const Move& move);
    // No pawns and at most a minor piece a side: a draw in practice (mate needs the loser's help).
    bool hasDrawnMaterial() const {
        return pawnCount[0] == 0 && pawnCount[1] == 0 && material[0] <= 3 && material[1] <= 3;
    }
    void checkInsufficientMaterial() {
        if (hasDrawnMaterial()) {
            drawReason = DrawReason::INSUFFICIENT_MATERIAL;
            drawDetected = true;
        }
    }
    // No series of legal moves can end in mate, whatever either side plays, judged by the pieces
    // on the board: no pawn, rook or queen, and a bare king against at most one minor piece, or
    // bishops only, all on squares of one colour. The draw flag of checkInsufficientMaterial
    // covers more (king and minor piece against king and minor piece, which the search scores as
    // the draw it practically is); a game ends by insufficient material only where this holds.
    bool mateImpossible() const;
    bool isDrawDetected() const { return drawDetected; }
    DrawReason getDrawReason() const { return drawReason; }
    void clearDrawFlag() { drawDetected = false; }
    // Taking a move back clears the draw flag; code that makes and takes back moves only to look
    // at positions (notation, game export) puts the flags back afterwards.
    struct DrawFlags {
        bool detected;
        DrawReason reason;
    };
    DrawFlags drawFlags() const { return {drawDetected, drawReason}; }
    void restoreDrawFlags(const DrawFlags& flags) {
        drawDetected = flags.detected;
        drawReason = flags.reason;
    }

    // A comment and the annotation glyphs of a game, after one of its moves or before the first.
    struct MoveNote {
        std::string comment;      // the comments' text without braces; "" for none
        std::vector<int> glyphs;  // numeric annotation glyphs ($4 is 4), in their order
        bool empty() const { return comment.empty() && glyphs.empty(); }
        bool operator==(const MoveNote&) const = default;
    };

    // What a game carries besides its position and moves: the tag pairs it was read with (names
    // and values in the order read), a result declared for it (read with it, or a resignation),
    // and the notes on its moves (read with it, or written by a review). Setting up a position or
    // starting a new game forgets them.
    struct GameTags {
        std::vector<std::pair<std::string, std::string>> tags;
        std::string result;             // "1-0", "0-1" or "1/2-1/2"; empty: none declared
        std::vector<Move> resultMoves;  // the moves of the game the result was declared for
        // notes[0] before the first move, notes[i] after move i of notedMoves.
        std::vector<MoveNote> notes;
        std::vector<Move> notedMoves;
    };
    const GameTags& getGameTags() const { return gameTags; }
    void setTags(std::vector<std::pair<std::string, std::string>> tags) {
        gameTags.tags = std::move(tags);
    }
    // Declares the result of the game as it stands; it holds until a move is made or taken back.
    void declareResult(const std::string& result) {
        gameTags.result = result;
        gameTags.resultMoves = history;
    }
    // The declared result while the game is still the one it was declared for; empty otherwise.
    std::string declaredResult() const;
    // Notes for the game as it stands: notes[0] before the first move, notes[i] after move i.
    void setNotes(std::vector<MoveNote> notes) {
        gameTags.notes = std::move(notes);
        gameTags.notedMoves = history;
    }
    // The notes of the game as it stands, one before the first move and one after each move
    // (empty where there is none): a note holds while the game still begins with the moves up to
    // its own, so taking moves back and playing others drops the notes of the moves replaced.
    std::vector<MoveNote> currentNotes() const;

    // Everything that makes up the board's game: the position, its counters and flags, the
    // history with where it starts, and the repetition counts. Taken before an operation that
    // replaces the game and may fail halfway (reading a game file), and put back when it does.
    struct GameSnapshot {
        std::array<char, 64> letters{};  // [rank * 8 + file]
        int sideToMove = 0;
        int castlingRights = 0;
        int enPassantFile = -1;
        int halfMoveClock = 0;
        int reversibleCount = 0;
        bool whiteCastled = false;
        bool blackCastled = false;
        std::vector<Move> history;
        int plyOffset = 0;
        std::optional<std::string> startFen;
        bool standardStart = false;
        DrawFlags draw{false, DrawReason::NONE};
        std::vector<std::uint8_t> repetitionCounts;
        GameTags gameTags;
    };
    GameSnapshot takeSnapshot() const;
    // Makes the board hold the snapshot's game again, exactly as it was taken.
    void restoreSnapshot(const GameSnapshot& snapshot);

    int getSideToMove() const { return sideToMove; }
    int getOpponent() const { return opponent; }
    int getCastlingRights() const { return castlingRights; }
    int getMaterial(int colour) const { return material[colour]; }
    int getPawnCount(int colour) const { return pawnCount[colour]; }
    int getPositional(int colour) const { return positional[colour]; }
    int getKingSquare(int colour) const { return kingSquare[colour]; }
    int getPlyOffset() const { return plyOffset; }
    int getHalfMoveClock() const { return halfMoveClock; }
    int getReversibleCount() const { return reversibleCount; }
    bool isWhiteCastled() const { return whiteCastled; }
    bool isBlackCastled() const { return blackCastled; }
    bool isStandardStart() const { return standardStart; }
    std::uint64_t getHashKey() const { return hashKey; }
    const std::optional<std::string>& getStartFen() const { return startFen; }
    int historySize() const { return static_cast<int>(history.size()); }
    std::optional<Move> getLastMove() const {
        if (history.empty()) return std::nullopt;
        return history.back();
    }
    const std::vector<Move>& getHistory() const { return history; }
    std::vector<Move> copyHistory() const { return history; }
    int getCaptureOrder(int attackerType, int capturedType) const {
        return captureOrder[attackerType][capturedType];
    }
    int getPromotionOrder(int type) const { return promotionOrder[type]; }
    int repetitionCount(std::uint64_t key) const { return repetitionCounts[bucketOf(key)]; }
    // The current position stood on the board before, with the same side to move, at or after
    // history index `since` and with no capture, pawn move or null move in between. Compares
    // position keys, so it costs little; the search asks it after each move (the game's rule of
    // three repetitions is the board's own, exact test).
    bool repeatsSince(int since) const {
        if (repetitionCounts[bucketOf(hashKey)] < 2) return false;
        const int size = static_cast<int>(history.size());
        const int window = std::min(reversibleCount, size - since);
        // A position recurs at the earliest four plies later: each side moves away and back.
        for (int back = 4; back <= window; back += 2)
            if (history[static_cast<std::size_t>(size - back)].hashBefore == hashKey) return true;
        return false;
    }

    // Throws PositionError when the colour has no king; returns its square otherwise.
    int requireKing(int colour) const {
        if (kingSquare[colour] < 0) [[unlikely]]
            noKing(colour);
        return kingSquare[colour];
    }

    // Key tables (identical for all boards of one representation).
    std::uint64_t pieceKey(int colour, int type, int square) const {
        return pieceKeys[colour][type][square];
    }
    std::uint64_t sideKey(int colour) const { return sideKeys[colour]; }
    std::uint64_t castlingKey(int rights) const { return castlingKeys[rights]; }
    std::uint64_t enPassantKey(int index) const { return enPassantKeys[index]; }

  protected:
    // The capture and promotion scores of the move generator; the repetition table gets as many
    // entries as the transposition table, up to MAX_REPETITION_ENTRIES.
    Board(const OrderingScores& ordering, std::size_t repetitionEntries);

    // Fills the key tables from the fixed 48-bit generator for the given numbers of squares and
    // en-passant entries.
    void drawKeys(int squareCount, int enPassantCount);
    // The fifty-move rule ends the game at the hundredth reversible ply.
    void declareFiftyMoveDraw() {
        drawReason = DrawReason::FIFTY_MOVES;
        drawDetected = true;
    }
    void declareRepetitionDraw() {
        drawReason = DrawReason::REPETITION;
        drawDetected = true;
    }

    // Puts the piece of a letter on a square of the representation, keeping counts, sets and key
    // right; kingSquare follows the kings (-1 when a colour has none left).
    virtual void placeLetter(int file, int rank, char letter) = 0;
    // Empties all squares and recomputes hashKey from scratch.
    virtual void clearSquares() = 0;

    // The shared part of copyFrom.
    void copyBoardState(const Board& source);
    // The listing's lines below the squares, the same for every representation.
    void printStatusLines();
    // Steps shared by every position setup through setField.
    void finishSetup();
    // Is there a pawn of the side not to move that has just passed the square of this file (the
    // square behind it empty)? Only then may an en-passant file be set.
    bool followsDoubleStep(int file) const;
    void dropStaleEnPassantFile();
    // Setters of side and rights: repetition table reset with the position counted, startFen.
    void finishSetupKeepingHistory();
    // Empties the repetition table, then counts the current position once. Every setup of a
    // position does this (and no move does): the game that follows is a new one, so the tags and
    // result of the one before are forgotten too.
    void resetRepetitions(bool countCurrent);

    std::size_t bucketOf(std::uint64_t key) const {
        return static_cast<std::uint32_t>(key) & repetitionMask;
    }

    [[noreturn]] static void noKing(int colour);
    [[noreturn]] static void noMoveToTakeBack();

    int sideToMove = 0;
    int opponent = 1;
    std::uint64_t hashKey = 0;
    int castlingRights = 15;
    int enPassantFile = -1;
    std::array<int, 2> kingSquare = {-1, -1};
    std::array<std::array<int, 8>, 8> captureOrder{};
    std::array<int, 8> promotionOrder{};
    std::array<int, 2> material = {0, 0};
    std::array<int, 2> pawnCount = {0, 0};
    std::array<int, 2> positional = {0, 0};
    std::vector<Move> history;
    int plyOffset = 0;
    std::optional<std::string> startFen;
    int halfMoveClock = 0;
    int reversibleCount = 0;
    DrawReason drawReason = DrawReason::NONE;
    bool drawDetected = false;
    bool standardStart = true;
    bool whiteCastled = false;
    bool blackCastled = false;

    std::array<std::array<std::array<std::uint64_t, MAX_SQUARES>, 7>, 2> pieceKeys{};
    std::array<std::uint64_t, 2> sideKeys{};
    std::array<std::uint64_t, 16> castlingKeys{};
    std::array<std::uint64_t, MAX_EN_PASSANT_KEYS> enPassantKeys{};

    std::vector<std::uint8_t> repetitionCounts;
    std::size_t repetitionMask = 0;

    // Not copied by copyFrom: the search's boards have no use for it.
    GameTags gameTags;
};

// Moves made along a line to look at the positions on it: when it goes, however the walk ends,
// the moves are taken back and the draw flags are as they were.
class LineWalk final {
  public:
    explicit LineWalk(Board& board) : board_(board), flags_(board.drawFlags()) {}
    ~LineWalk() {
        for (; made_ > 0; --made_) board_.unmakeMove();
        board_.restoreDrawFlags(flags_);
    }
    LineWalk(const LineWalk&) = delete;
    LineWalk& operator=(const LineWalk&) = delete;

    void make(const Move& move) {
        board_.makeMove(move);
        ++made_;
    }

  private:
    Board& board_;
    const Board::DrawFlags flags_;
    int made_ = 0;
};

}  // namespace talvora
