#include "chess/model/Board.h"

#include <algorithm>
#include <cctype>

#include "chess/model/PositionTables.h"
#include "main/ConfigFile.h"
#include "main/Main.h"
#include "main/Text.h"

namespace talvora {

namespace {

// The 48-bit linear congruential generator of the drand48 family; the position keys are drawn
// from it with a fixed seed so that every board (and every run) has the same keys.
class KeyGenerator final {
  public:
    explicit KeyGenerator(std::uint64_t seed) : state_((seed ^ MULTIPLIER) & MASK) {}

    std::int32_t next32() {
        state_ = (state_ * MULTIPLIER + 11) & MASK;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(state_ >> 16));
    }
    std::uint64_t nextKey() {
        const std::uint64_t high = static_cast<std::uint64_t>(static_cast<std::int64_t>(next32()))
                                   << 32;
        const std::uint64_t low = static_cast<std::uint64_t>(static_cast<std::int64_t>(next32()));
        return high + low;
    }

  private:
    static constexpr std::uint64_t MULTIPLIER = 0x5DEECE66DULL;
    static constexpr std::uint64_t MASK = (1ULL << 48) - 1;
    std::uint64_t state_;
};

constexpr std::uint64_t KEY_SEED = 0x123456789ABCDEF1ULL;

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

int fenNumber(const std::string& field, const char* what, int low, int high) {
    int value = 0;
    if (!ConfigFile::parseInt(field, value) || value < low || value > high)
        throw PositionError(std::string("FEN: the ") + what + " " + quotedText(field) +
                            " is not a number from " + std::to_string(low) + " to " +
                            std::to_string(high));
    return value;
}

}  // namespace

namespace {

std::string squareName(int file, int rank) {
    return {static_cast<char>('a' + file), static_cast<char>('1' + rank)};
}

const char* colourName(int colour) {
    return colour == WHITE ? "white" : "black";
}

// Is the square attacked by a piece of `colour` on the letter grid?
bool attackedOnGrid(const PositionSetup& setup, int file, int rank, int colour) {
    auto pieceAt = [&](int f, int r) -> char {
        if (f < 0 || f > 7 || r < 0 || r > 7) return '\0';
        return setup.letters[static_cast<std::size_t>(r)][static_cast<std::size_t>(f)];
    };
    auto is = [&](int f, int r, int type) { return pieceAt(f, r) == letterOf(colour, type); };
    // A pawn attacks forwards: a white pawn from the rank below, a black one from the rank above.
    const int pawnRank = colour == WHITE ? rank - 1 : rank + 1;
    if (is(file - 1, pawnRank, PAWN) || is(file + 1, pawnRank, PAWN)) return true;
    static constexpr int KNIGHT_STEPS[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                               {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& step : KNIGHT_STEPS)
        if (is(file + step[0], rank + step[1], KNIGHT)) return true;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            if (is(file + df, rank + dr, KING)) return true;
            // Along the line to the first piece: a rook or queen straight, a bishop or queen
            // diagonally.
            const int slider = df == 0 || dr == 0 ? ROOK : BISHOP;
            int f = file + df;
            int r = rank + dr;
            while (pieceAt(f, r) == '.') {
                f += df;
                r += dr;
            }
            if (is(f, r, slider) || is(f, r, QUEEN)) return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> Board::positionProblem(const PositionSetup& setup) {
    std::array<std::array<int, 7>, 2> count{};
    std::array<int, 2> kingFile = {-1, -1};
    std::array<int, 2> kingRank = {-1, -1};
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            int colour = WHITE;
            const int type = typeOfLetter(
                setup.letters[static_cast<std::size_t>(rank)][static_cast<std::size_t>(file)],
                colour);
            if (type == NO_PIECE) continue;
            ++count[static_cast<std::size_t>(colour)][static_cast<std::size_t>(type)];
            // A pawn on its own first rank could never have got there; on the last it would
            // have been promoted.
            if (type == PAWN && (rank == 0 || rank == 7))
                return "the position has a pawn on " + squareName(file, rank) +
                       ", on the first or last rank";
            if (type == KING) {
                kingFile[static_cast<std::size_t>(colour)] = file;
                kingRank[static_cast<std::size_t>(colour)] = rank;
            }
        }
    }
    for (int colour : {WHITE, BLACK}) {
        const auto& pieces = count[static_cast<std::size_t>(colour)];
        const std::string name = colourName(colour);
        // Check, mate and the legality of moves all rest on one king per side.
        if (pieces[KING] == 0) return "the position has no " + name + " king";
        if (pieces[KING] > 1) return "the position has more than one " + name + " king";
        if (pieces[PAWN] > 8) return "the position has more than eight " + name + " pawns";
        // Every piece beyond the starting set was a pawn once.
        const int promoted = std::max(0, pieces[QUEEN] - 1) + std::max(0, pieces[ROOK] - 2) +
                             std::max(0, pieces[BISHOP] - 2) + std::max(0, pieces[KNIGHT] - 2);
        if (pieces[PAWN] + promoted > 8)
            return "the position has more " + name + " pieces than promotions could give";
    }
    // A castling right needs its king and rook where they started.
    struct Right {
        int bit;
        int colour;
        int rookFile;
        char letter;
    };
    static constexpr Right RIGHTS[] = {{WHITE_SHORT, WHITE, 7, 'K'},
                                       {WHITE_LONG, WHITE, 0, 'Q'},
                                       {BLACK_SHORT, BLACK, 7, 'k'},
                                       {BLACK_LONG, BLACK, 0, 'q'}};
    for (const Right& right : RIGHTS) {
        if ((setup.castlingRights & right.bit) == 0) continue;
        const int home = right.colour == WHITE ? 0 : 7;
        const auto& row = setup.letters[static_cast<std::size_t>(home)];
        if (row[4] != letterOf(right.colour, KING) ||
            row[static_cast<std::size_t>(right.rookFile)] != letterOf(right.colour, ROOK))
            return std::string("the castling right ") + right.letter + " needs the " +
                   colourName(right.colour) + " king on " + squareName(4, home) +
                   " and a rook on " + squareName(right.rookFile, home);
    }
    if (setup.enPassantFile >= 0) {
        // The pawn that has just made a double step stands beside the square it passed, which
        // is empty.
        const int file = setup.enPassantFile;
        const bool whiteToMove = setup.sideToMove == WHITE;
        const int passedRank = whiteToMove ? 5 : 2;
        const int pawnRank = whiteToMove ? 4 : 3;
        if (file > 7 ||
            setup.letters[static_cast<std::size_t>(passedRank)][static_cast<std::size_t>(file)] !=
                '.' ||
            setup.letters[static_cast<std::size_t>(pawnRank)][static_cast<std::size_t>(file)] !=
                letterOf(whiteToMove ? BLACK : WHITE, PAWN))
            return "the en-passant square " + squareName(file, passedRank) +
                   " does not follow a double pawn step";
    }
    // The side that has just moved cannot have left its king in check.
    const int moved = 1 - setup.sideToMove;
    if (attackedOnGrid(setup, kingFile[static_cast<std::size_t>(moved)],
                       kingRank[static_cast<std::size_t>(moved)], setup.sideToMove))
        return std::string("the side not to move (") + (moved == WHITE ? "White" : "Black") +
               ") is in check";
    return std::nullopt;
}

std::optional<std::string> Board::positionProblem() const {
    PositionSetup setup;
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            setup.letters[static_cast<std::size_t>(rank)][static_cast<std::size_t>(file)] =
                getPieceLetter(file, rank);
    setup.sideToMove = sideToMove;
    setup.castlingRights = castlingRights;
    setup.enPassantFile = getEnPassantFile();
    return positionProblem(setup);
}

void Board::requirePlayablePosition() const {
    if (std::optional<std::string> problem = positionProblem()) {
        problem->front() =
            static_cast<char>(std::toupper(static_cast<unsigned char>(problem->front())));
        throw PositionError(*problem);
    }
}

Board::Board(const OrderingScores& ordering, std::size_t repetitionEntries)
    : captureOrder(ordering.captureOrder), promotionOrder(ordering.promotionOrder) {
    history.reserve(HISTORY_RESERVE);
    // The table only filters positions for the exact repetition test, so its size changes no
    // result; it is capped so that it stays in the first-level cache while moves are made
    // (a table as large as the transposition table costs a cache miss on every move).
    const std::size_t entries =
        std::max<std::size_t>(1, std::min(repetitionEntries, std::size_t{MAX_REPETITION_ENTRIES}));
    repetitionCounts.assign(entries, 0);
    repetitionMask = entries - 1;
    Main::showMessage("", false);
}

void Board::drawKeys(int squareCount, int enPassantCount) {
    KeyGenerator generator(KEY_SEED);
    for (int colour = 0; colour < 2; ++colour)
        for (int type = 0; type < 7; ++type)
            for (int square = 0; square < squareCount; ++square)
                pieceKeys[colour][type][square] = generator.nextKey();
    pieceKeys[1][0] = pieceKeys[0][0];
    for (int i = 0; i < 2; ++i) sideKeys[i] = generator.nextKey();
    for (int i = 0; i < 16; ++i) castlingKeys[i] = generator.nextKey();
    for (int i = 0; i < enPassantCount; ++i) enPassantKeys[i] = generator.nextKey();
}

void Board::noKing(int colour) {
    throw PositionError(colour == WHITE ? "The position has no white king"
                                        : "The position has no black king");
}

void Board::noMoveToTakeBack() {
    throw PositionError("There is no move to take back");
}

void Board::resetRepetitions(bool countCurrent) {
    std::fill(repetitionCounts.begin(), repetitionCounts.end(), 0);
    if (countCurrent) repetitionCounts[bucketOf(hashKey)] = 1;
    gameTags = GameTags{};
}

std::string Board::declaredResult() const {
    const std::vector<Move>& moves = gameTags.resultMoves;
    if (gameTags.result.empty() || moves.size() != history.size()) return {};
    for (std::size_t i = 0; i < moves.size(); ++i)
        if (!moves[i].sameAs(history[i])) return {};
    return gameTags.result;
}

std::vector<Board::MoveNote> Board::currentNotes() const {
    std::vector<MoveNote> notes(history.size() + 1);
    const std::vector<MoveNote>& written = gameTags.notes;
    const std::vector<Move>& moves = gameTags.notedMoves;
    for (std::size_t i = 0; i < notes.size() && i < written.size(); ++i) {
        if (i > 0 && (i > moves.size() || !moves[i - 1].sameAs(history[i - 1]))) break;
        notes[i] = written[i];
    }
    return notes;
}

std::string Board::toFen() const {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char letter = getPieceLetter(file, rank);
            if (letter == '.') {
                ++empty;
            } else {
                if (empty > 0) fen += std::to_string(empty);
                empty = 0;
                fen += letter;
            }
        }
        if (empty > 0) fen += std::to_string(empty);
        if (rank > 0) fen += '/';
    }
    fen += sideToMove == WHITE ? " w " : " b ";
    if (castlingRights & WHITE_SHORT) fen += 'K';
    if (castlingRights & WHITE_LONG) fen += 'Q';
    if (castlingRights & BLACK_SHORT) fen += 'k';
    if (castlingRights & BLACK_LONG) fen += 'q';
    if ((castlingRights & 15) == 0) fen += '-';
    const int file = getEnPassantFile();
    if (file < 0) {
        fen += " -";
    } else {
        fen += ' ';
        fen += static_cast<char>('a' + file);
        fen += sideToMove == BLACK ? '3' : '6';
    }
    fen += ' ' + std::to_string(halfMoveClock);
    fen += ' ' + std::to_string((historySize() + plyOffset) / 2 + 1);
    return fen;
}

void Board::setBoardFromFen(const std::string& text) {
    Main::appendLog("setBoardFromFen " + text);
    Main::appendLog("");

    // Check everything first, so that text which cannot describe a position leaves the board as
    // it was.
    const std::vector<std::string> fields = splitAtSpaces(text);
    if (fields.empty()) throw PositionError("FEN: empty text");
    const std::vector<std::string> ranks = splitAt(fields[0], '/');
    if (ranks.size() < 8)
        throw PositionError("FEN: " + quotedText(fields[0]) + " describes fewer than eight ranks");
    PositionSetup setup;
    for (int i = 0; i < 8; ++i) {
        const int rank = 7 - i;
        int file = 0;
        for (char c : ranks[static_cast<std::size_t>(i)]) {
            if (c >= '0' && c <= '9') {
                file += c - '0';
            } else {
                int colour = 0;
                if (typeOfLetter(c, colour) == NO_PIECE)
                    throw PositionError("FEN: unknown piece letter " +
                                        quotedText(std::string(1, c)) + " in rank " +
                                        std::to_string(rank + 1));
                if (file < 8)
                    setup.letters[static_cast<std::size_t>(rank)][static_cast<std::size_t>(file)] =
                        c;
                ++file;
            }
            if (file > 8)
                throw PositionError("FEN: rank " + std::to_string(rank + 1) + " " +
                                    quotedText(ranks[static_cast<std::size_t>(i)]) +
                                    " describes more than eight squares");
        }
    }
    // The side is w or b; an upper-case letter reads as White, as it always has.
    if (fields.size() > 1) {
        const std::string& side = fields[1];
        if (side != "w" && side != "b" && side != "W" && side != "B")
            throw PositionError("FEN: the side to move " + quotedText(side) +
                                " is neither w nor b");
        if (side == "b") setup.sideToMove = BLACK;
    }
    if (fields.size() > 2 && fields[2] != "-") {
        for (char c : fields[2]) {
            // Repeated letters add up as they always did; the key table has sixteen entries.
            if (c == 'K')
                setup.castlingRights += WHITE_SHORT;
            else if (c == 'Q')
                setup.castlingRights += WHITE_LONG;
            else if (c == 'k')
                setup.castlingRights += BLACK_SHORT;
            else if (c == 'q')
                setup.castlingRights += BLACK_LONG;
            else
                throw PositionError("FEN: the castling rights " + quotedText(fields[2]) +
                                    " are not made of K, Q, k and q");
        }
        setup.castlingRights &= 15;
    }
    if (fields.size() > 3 && fields[3] != "-") {
        const std::string& square = fields[3];
        // The square the pawn passed: on the sixth rank when White is to move, else the third.
        const char passedRank = setup.sideToMove == WHITE ? '6' : '3';
        if (square.size() != 2 || square[0] < 'a' || square[0] > 'h' || square[1] != passedRank)
            throw PositionError("FEN: the en-passant square " + quotedText(square) +
                                " does not follow a double pawn step");
        setup.enPassantFile = square[0] - 'a';
    }
    int clock = 0;
    int fullMove = 0;
    if (fields.size() > 4) clock = fenNumber(fields[4], "half-move clock", 0, MAX_FEN_COUNTER);
    if (fields.size() > 5) fullMove = fenNumber(fields[5], "move number", 1, MAX_FEN_COUNTER);
    if (const std::optional<std::string> problem = positionProblem(setup))
        throw PositionError("FEN: " + *problem);

    clearBoard(false);
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const char letter =
                setup.letters[static_cast<std::size_t>(rank)][static_cast<std::size_t>(file)];
            if (letter != '.') placeLetter(file, rank, letter);
        }
    finishSetup();
    if (fields.size() > 1) setSideToMove(setup.sideToMove);
    if (fields.size() > 2) setCastlingRights(setup.castlingRights);
    if (setup.enPassantFile >= 0) setEnPassantFile(setup.enPassantFile);
    if (fields.size() > 4) {
        halfMoveClock = clock;
        // Without a move number the start of the game is the position as read, clock included.
        if (fields.size() == 5) startFen = toFen();
    }
    if (fields.size() > 5) {
        plyOffset = 2 * fullMove - 2 + (sideToMove == BLACK ? 1 : 0);
        startFen = text;
    }
}

void Board::newGame(bool log) {
    if (log) {
        Main::appendLog("newgame");
        Main::appendLog("");
    }
    clearBoard(false);
    setCastlingRights(15);
    static const char BACK_RANK[] = "RNBQKBNR";
    for (int file = 0; file < 8; ++file) {
        placeLetter(file, 0, BACK_RANK[file]);
        placeLetter(file, 1, 'P');
        placeLetter(file, 6, 'p');
        placeLetter(file, 7, static_cast<char>(BACK_RANK[file] - 'A' + 'a'));
    }
    finishSetup();
    standardStart = true;
}

void Board::clearBoard(bool log) {
    if (log) {
        Main::appendLog("clearboard");
        Main::appendLog("");
    }
    if (sideToMove != WHITE) switchSide();
    resetRepetitions(true);
    castlingRights = 0;
    enPassantFile = -1;
    kingSquare = {-1, -1};
    material = {0, 0};
    pawnCount = {0, 0};
    positional = {0, 0};
    history.clear();
    plyOffset = 0;
    startFen.reset();
    halfMoveClock = 0;
    reversibleCount = 0;
    drawDetected = false;
    standardStart = false;
    whiteCastled = false;
    blackCastled = false;
    resetRepetitions(false);
    clearSquares();
}

void Board::printStatusLines() {
    // Below the squares: file letters; side, en-passant file + 1, castling rights, material;
    // the fifty-move and repetition counters and the history length; the key; a draw mark.
    Main::showMessage("  a b c d e f g h", false);
    Main::showMessage(std::string("p") + (sideToMove == WHITE ? "W" : "B") + " e" +
                          std::to_string(getEnPassantFile() + 1) + " cf" +
                          std::to_string(castlingRights) + " w" + std::to_string(material[0]) +
                          " b" + std::to_string(material[1]),
                      false);
    Main::showMessage("50m" + std::to_string(halfMoveClock) + " 3r" +
                          std::to_string(reversibleCount) + " h" + std::to_string(historySize()),
                      false);
    Main::showMessage("hashCode " + std::to_string(static_cast<std::int64_t>(hashKey)), false);
    if (drawDetected) Main::showMessage("DRAW", false);
}

void Board::setField(int file, int rank, char letter, bool log) {
    if (file < 0 || file > 7 || rank < 0 || rank > 7)
        throw PositionError("setfield: square outside the board");
    if (letter == 'K' || letter == 'k') {
        // One king per side: putting a king down moves that side's king rather than adding a
        // second one, which check, mate and the legality test could not cope with.
        for (int f = 0; f < 8; ++f)
            for (int r = 0; r < 8; ++r)
                if ((f != file || r != rank) && getPieceLetter(f, r) == letter)
                    placeLetter(f, r, '.');
    }
    placeLetter(file, rank, letter);
    finishSetup();
    if (log) {
        Main::appendLog(std::string("setfield ") + static_cast<char>('a' + file) + " " +
                        static_cast<char>('1' + rank) + " " + letter);
        Main::appendLog("");
    }
}

bool Board::followsDoubleStep(int file) const {
    const char pawn = sideToMove == WHITE ? 'p' : 'P';
    const int passedRank = sideToMove == WHITE ? 5 : 2;
    const int pawnRank = sideToMove == WHITE ? 4 : 3;
    return getPieceLetter(file, passedRank) == '.' && getPieceLetter(file, pawnRank) == pawn;
}

void Board::dropStaleEnPassantFile() {
    // An en-passant file only makes sense right after a double step; a setup that disturbs
    // the passed square or the pawn, or changes the side to move, drops it.
    const int file = getEnPassantFile();
    if (file >= 0 && !followsDoubleStep(file)) setEnPassantFile(-1);
}

void Board::finishSetup() {
    dropStaleEnPassantFile();
    plyOffset += historySize();
    history.clear();
    standardStart = false;
    startFen = toFen();
    resetRepetitions(true);
}

void Board::setSideToMove(int colour) {
    if (colour != sideToMove) switchSide();
    // Before the first move, the plies played so far are even exactly when White is to move: the
    // move number stays, and the numbers of the moves to come, in FEN and PGN alike, are right.
    if (history.empty()) plyOffset = plyOffset / 2 * 2 + (colour == BLACK ? 1 : 0);
    finishSetupKeepingHistory();
}

void Board::setCastlingRights(int rights) {
    hashKey ^= castlingKeys[castlingRights] ^ castlingKeys[rights & 15];
    castlingRights = rights & 15;
    finishSetupKeepingHistory();
}

void Board::finishSetupKeepingHistory() {
    dropStaleEnPassantFile();
    resetRepetitions(true);
    startFen = toFen();
}

bool Board::mateImpossible() const {
    int knights[2] = {0, 0};
    int bishops[2] = {0, 0};
    int bishopSquareColours = 0;  // bit 0: a bishop on a dark square, bit 1: on a light one
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            int colour = WHITE;
            const int type = typeOfLetter(getPieceLetter(file, rank), colour);
            if (type == PAWN || type == ROOK || type == QUEEN) return false;
            if (type == KNIGHT) knights[colour] += 1;
            if (type == BISHOP) {
                bishops[colour] += 1;
                bishopSquareColours |= (file + rank) % 2 == 0 ? 1 : 2;
            }
        }
    }
    const int minors[2] = {knights[0] + bishops[0], knights[1] + bishops[1]};
    if (minors[0] == 0 && minors[1] <= 1) return true;
    if (minors[1] == 0 && minors[0] <= 1) return true;
    // Bishops that all run on squares of one colour never attack a king on the other colour's
    // squares, and no other piece could help them.
    return knights[0] + knights[1] == 0 && bishopSquareColours != 3;
}

bool Board::moveLeavesKingInCheck(const Move& move) {
    makeMove(move);
    switchSide();
    bool attacked = false;
    try {
        attacked = isSquareAttacked(requireKing(sideToMove));
    } catch (...) {
        switchSide();
        unmakeMove();
        throw;
    }
    switchSide();
    unmakeMove();
    return attacked;
}

Board::GameSnapshot Board::takeSnapshot() const {
    GameSnapshot snapshot;
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            snapshot.letters[static_cast<std::size_t>(rank * 8 + file)] =
                getPieceLetter(file, rank);
    snapshot.sideToMove = sideToMove;
    snapshot.castlingRights = castlingRights;
    snapshot.enPassantFile = getEnPassantFile();
    snapshot.halfMoveClock = halfMoveClock;
    snapshot.reversibleCount = reversibleCount;
    snapshot.whiteCastled = whiteCastled;
    snapshot.blackCastled = blackCastled;
    snapshot.history = history;
    snapshot.plyOffset = plyOffset;
    snapshot.startFen = startFen;
    snapshot.standardStart = standardStart;
    snapshot.draw = drawFlags();
    snapshot.repetitionCounts = repetitionCounts;
    snapshot.gameTags = gameTags;
    return snapshot;
}

void Board::restoreSnapshot(const GameSnapshot& snapshot) {
    clearBoard(false);
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const char letter = snapshot.letters[static_cast<std::size_t>(rank * 8 + file)];
            if (letter != '.') placeLetter(file, rank, letter);
        }
    if (snapshot.sideToMove != sideToMove) switchSide();
    hashKey ^= castlingKeys[castlingRights] ^ castlingKeys[snapshot.castlingRights & 15];
    castlingRights = snapshot.castlingRights & 15;
    // The file was valid when the snapshot was taken, so the representation accepts it again.
    if (snapshot.enPassantFile >= 0) setEnPassantFile(snapshot.enPassantFile);
    halfMoveClock = snapshot.halfMoveClock;
    reversibleCount = snapshot.reversibleCount;
    whiteCastled = snapshot.whiteCastled;
    blackCastled = snapshot.blackCastled;
    history = snapshot.history;
    plyOffset = snapshot.plyOffset;
    startFen = snapshot.startFen;
    standardStart = snapshot.standardStart;
    restoreDrawFlags(snapshot.draw);
    if (snapshot.repetitionCounts.size() == repetitionCounts.size())
        repetitionCounts = snapshot.repetitionCounts;
    else
        resetRepetitions(true);
    gameTags = snapshot.gameTags;
}

void Board::copyBoardState(const Board& source) {
    sideToMove = source.sideToMove;
    opponent = source.opponent;
    enPassantFile = source.enPassantFile;
    castlingRights = source.castlingRights;
    whiteCastled = source.whiteCastled;
    blackCastled = source.blackCastled;
    halfMoveClock = source.halfMoveClock;
    reversibleCount = source.reversibleCount;
    drawDetected = source.drawDetected;
    material = source.material;
    pawnCount = source.pawnCount;
    positional = source.positional;
    kingSquare = source.kingSquare;
    hashKey = source.hashKey;
    standardStart = source.standardStart;
    history.assign(source.history.begin(), source.history.end());
    // The copy must see the game's earlier positions too, or a search on it would miss
    // repetitions of positions reached before the copy was made.
    repetitionCounts.assign(source.repetitionCounts.begin(), source.repetitionCounts.end());
    repetitionMask = source.repetitionMask;
    drawReason = source.drawReason;
}

}  // namespace talvora
