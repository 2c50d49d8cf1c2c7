/*
 * Converts between moves and standard algebraic notation, and renders SAN as words and as numbered
 * lines. Reading goes through parsePattern, which turns text into a SanPattern, and then through
 * fits, which sanToMove applies to every legal move so that exactly one must match. Writing in
 * moveToSan looks the move up among the legal moves and adds a disambiguation drawn from the other
 * legal moves. It then makes and unmakes the move to add a check or mate sign. Both directions
 * save the board's draw flags before generating moves and restore them afterwards. sanToCoordinate
 * is a separate, looser reader that returns coordinate text and may play the move.
 */
#include "chess/model/San.h"

#include <cctype>
#include <cstdlib>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "chess/model/Pieces.h"

namespace talvora {

namespace {

// What a SAN text asks for; -1 where it says nothing.
struct SanPattern {
    // With no piece letter, the text names a pawn.
    int piece = PAWN;
    int fromFile = -1;
    int fromRank = -1;
    int toFile = -1;
    int toRank = -1;
    // This is compared with the low three bits of a move's promotion field, so a pattern without a
    // letter fits only moves whose promotion bits are zero.
    int promotion = NO_PIECE;
    int castling = 0;  // 1 short, 2 long
};

bool isFile(char c) {
    return c >= 'a' && c <= 'h';
}
bool isRank(char c) {
    return c >= '1' && c <= '8';
}

int pieceOfLetter(char letter) {
    switch (letter) {
        case 'N':
            return KNIGHT;
        case 'B':
            return BISHOP;
        case 'R':
            return ROOK;
        case 'Q':
            return QUEEN;
        case 'K':
            return KING;
        case 'P':
            return PAWN;
        default:
            return NO_PIECE;
    }
}

int promotionOfLetter(char letter) {
    switch (letter) {
        case 'N':
        case 'n':
            return KNIGHT;
        case 'B':
        case 'b':
            return BISHOP;
        case 'R':
        case 'r':
            return ROOK;
        case 'Q':
        case 'q':
            return QUEEN;
        default:
            return NO_PIECE;
    }
}

// Drops what may follow a move without changing it: check and mate signs, annotation marks and
// an en-passant remark.
std::string_view withoutSuffixes(std::string_view text) {
    // The loop repeats because marks and the remark can alternate: "exd6e.p.+" loses "+", then
    // "e.p.", leaving "exd6".
    bool changed = true;
    while (changed && !text.empty()) {
        changed = false;
        while (!text.empty() &&
               std::string_view("+#!?").find(text.back()) != std::string_view::npos) {
            text.remove_suffix(1);
            changed = true;
        }
        if (text.ends_with("e.p.")) {
            text.remove_suffix(4);
            changed = true;
        }
    }
    return text;
}

std::optional<SanPattern> parsePattern(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    text = withoutSuffixes(text);
    SanPattern pattern;

    // Zeros and lower-case o are read as O, so "0-0" and "o-o-o" are castling too. The copy is
    // changed only for this comparison.
    std::string castling(text);
    for (char& c : castling)
        if (c == '0' || c == 'o') c = 'O';
    if (castling == "O-O" || castling == "O-O-O") {
        pattern.piece = KING;
        pattern.castling = castling == "O-O" ? 1 : 2;
        return pattern;
    }

    // Only upper-case letters name a piece, so a leading "b" stays as a pawn's origin file, as in
    // "bxc3". A leading "P" names a pawn.
    if (!text.empty() && pieceOfLetter(text.front()) != NO_PIECE) {
        pattern.piece = pieceOfLetter(text.front());
        text.remove_prefix(1);
    }
    // A promotion letter follows the destination's rank digit, with or without "=".
    if (text.size() >= 2 && promotionOfLetter(text.back()) != NO_PIECE &&
        (text[text.size() - 2] == '=' || isRank(text[text.size() - 2]))) {
        // Either case is read here, so "e8Q", "e8=Q" and "e8q" all give a queen. A promotion
        // letter on a non-pawn makes the text unreadable.
        pattern.promotion = promotionOfLetter(text.back());
        text.remove_suffix(1);
        if (text.back() == '=') text.remove_suffix(1);
        if (pattern.piece != PAWN) return std::nullopt;
    }
    if (text.size() < 2 || !isFile(text[text.size() - 2]) || !isRank(text.back()))
        return std::nullopt;
    // For "Nbd2", after the piece letter is gone, "d2" gives toFile 3 and toRank 1 and leaves "b"
    // for the origin.
    pattern.toFile = text[text.size() - 2] - 'a';
    pattern.toRank = text.back() - '1';
    text.remove_suffix(2);

    // What is left: origin file, origin rank, then a capture or move sign, each optional.
    bool captureSign = false;
    // A "-" separates a long-algebraic origin without meaning a capture: "e2-e4" leaves "e2",
    // giving fromFile 4 and fromRank 1.
    if (!text.empty() && (text.back() == 'x' || text.back() == ':' || text.back() == '-')) {
        captureSign = text.back() != '-';
        text.remove_suffix(1);
    }
    if (!text.empty() && isFile(text.front())) {
        pattern.fromFile = text.front() - 'a';
        text.remove_prefix(1);
    }
    if (!text.empty() && isRank(text.front())) {
        pattern.fromRank = text.front() - '1';
        text.remove_prefix(1);
    }
    // Anything left over, such as a second origin letter, makes the text unreadable.
    if (!text.empty()) return std::nullopt;

    // For example, "e4" gets fromFile 4, so only the e-pawn fits, while "xd5" without a file is
    // rejected.
    if (pattern.piece == PAWN && pattern.fromFile < 0) {
        // A pawn capture names the file it comes from; without it the pawn moves straight on.
        if (captureSign) return std::nullopt;
        pattern.fromFile = pattern.toFile;
    }
    return pattern;
}

// The colour is dropped, because the moves examined come from the legal list, whose moving pieces
// belong to the side to move.
int pieceOn(const Board& board, int file, int rank) {
    int colour = WHITE;
    return typeOfLetter(board.getPieceLetter(file, rank), colour);
}

bool fits(const Board& board, const Move& move, const SanPattern& pattern) {
    if (pieceOn(board, move.fromFile(), move.fromRank()) != pattern.piece) return false;
    // Castling is recognised as a king move from file e along its own rank to file g (short) or c
    // (long). The pattern's destination is never set for castling and is not used.
    if (pattern.castling != 0) {
        return move.fromFile() == 4 && move.toRank() == move.fromRank() &&
               move.toFile() == (pattern.castling == 1 ? 6 : 2);
    }
    if (move.toFile() != pattern.toFile || move.toRank() != pattern.toRank) return false;
    if (pattern.fromFile >= 0 && move.fromFile() != pattern.fromFile) return false;
    if (pattern.fromRank >= 0 && move.fromRank() != pattern.fromRank) return false;
    return (move.promotion & 7) == pattern.promotion;
}

std::string squareName(int file, int rank) {
    return {static_cast<char>('a' + file), static_cast<char>('1' + rank)};
}

// Where the move's piece comes from, told apart from the other pieces of its kind that could go
// to the same square: nothing, the file, the rank, or both.
std::string disambiguation(const Board& board, const MoveList& legal, const Move& move, int piece) {
    // Only moves of the same piece type to the same square from another square count as rivals.
    // With knights on b1 and f1 both reaching d2, the files differ and "b" is returned, giving
    // "Nbd2". With rooks on a1 and a5 both reaching a3, the file is shared and "1" is returned.
    bool others = false;
    bool sameFile = false;
    bool sameRank = false;
    for (const Move& other : legal) {
        if (other.sameAs(move) || other.to != move.to || other.from == move.from) continue;
        if (pieceOn(board, other.fromFile(), other.fromRank()) != piece) continue;
        others = true;
        if (other.fromFile() == move.fromFile()) sameFile = true;
        if (other.fromRank() == move.fromRank()) sameRank = true;
    }
    if (!others) return "";
    if (!sameFile) return std::string(1, static_cast<char>('a' + move.fromFile()));
    if (!sameRank) return std::string(1, static_cast<char>('1' + move.fromRank()));
    // Rivals share both the file and the rank, which takes at least two of them, so only the full
    // square tells the move apart.
    return squareName(move.fromFile(), move.fromRank());
}

}  // namespace

std::string moveToSan(Board& board, MoveGenerator& generator, const Move& move) {
    // The draw flags are saved before generating and restored after it, and again after the move
    // is taken back, so writing SAN leaves them as they were.
    const Board::DrawFlags flags = board.drawFlags();
    MoveList legal;
    generator.generateMoves(legal, false, false, false);
    board.restoreDrawFlags(flags);
    const Move* found = nullptr;
    // The legal move found, not the argument, supplies the captured and promotion fields; the
    // argument only has to be sameAs it.
    for (const Move& candidate : legal)
        if (candidate.sameAs(move)) found = &candidate;
    if (found == nullptr)
        throw SanError(SanError::Kind::ILLEGAL,
                       "The move " + move.toString() + " is not legal in " + board.toFen());

    const int piece = pieceOn(board, found->fromFile(), found->fromRank());
    std::string san;
    // A king moving two files is castling: toward the h-side it gives "O-O", otherwise "O-O-O".
    if (piece == KING && std::abs(found->toFile() - found->fromFile()) == 2) {
        san = found->toFile() > found->fromFile() ? "O-O" : "O-O-O";
    } else {
        // A pawn changing files captures, en passant too.
        const bool capture =
            found->captured != 0 || (piece == PAWN && found->fromFile() != found->toFile());
        // Pieces get their upper-case letter whatever their colour. A capturing pawn is named by
        // its origin file instead, as in "exd5".
        if (piece != PAWN) {
            san += WHITE_LETTERS[static_cast<std::size_t>(piece)];
            san += disambiguation(board, legal, *found, piece);
        } else if (capture) {
            san += static_cast<char>('a' + found->fromFile());
        }
        if (capture) san += 'x';
        san += squareName(found->toFile(), found->toRank());
        // Only the low three bits hold the promoted type, which is written as "=Q" and so on.
        const int promotion = found->promotion & 7;
        if (promotion != NO_PIECE) {
            san += '=';
            san += WHITE_LETTERS[static_cast<std::size_t>(promotion)];
        }
    }

    const Move made = *found;
    // The move is made only to test for check. In check, no legal reply means mate ('#'),
    // otherwise the sign is '+'. The catch takes the move back and restores the flags before
    // rethrowing.
    board.makeMove(made);
    try {
        if (board.isInCheck()) {
            MoveList replies;
            generator.generateMoves(replies, false, false, false);
            san += replies.empty() ? '#' : '+';
        }
    } catch (...) {
        board.unmakeMove();
        board.restoreDrawFlags(flags);
        throw;
    }
    board.unmakeMove();
    board.restoreDrawFlags(flags);
    return san;
}

Move sanToMove(Board& board, MoveGenerator& generator, std::string_view text) {
    const std::optional<SanPattern> pattern = parsePattern(text);
    // UNREADABLE is thrown for text that cannot be parsed at all, before the position is
    // consulted.
    if (!pattern)
        throw SanError(SanError::Kind::UNREADABLE,
                       quotedText(text) + " is not a move in algebraic notation");
    const Board::DrawFlags flags = board.drawFlags();
    MoveList legal;
    generator.generateMoves(legal, false, false, false);
    board.restoreDrawFlags(flags);
    // Every legal move is tried against the pattern, and exactly one must fit. With knights on b1
    // and f1, "Nd2" fits both and throws AMBIGUOUS, listing both coordinate moves joined by " and
    // ", while "Nbd2" fits one.
    const Move* match = nullptr;
    std::string candidates;
    int count = 0;
    for (const Move& move : legal) {
        if (!fits(board, move, *pattern)) continue;
        if (match == nullptr) match = &move;
        candidates += (count == 0 ? "" : " and ") + move.toString();
        ++count;
    }
    if (count == 0)
        throw SanError(SanError::Kind::ILLEGAL, quotedText(text) + " is not a legal move here");
    if (count > 1)
        throw SanError(SanError::Kind::AMBIGUOUS,
                       quotedText(text) + " is ambiguous: it fits " + candidates);
    return *match;
}

std::optional<Move> findSanMove(Board& board, MoveGenerator& generator, std::string_view text) {
    // Only SanError becomes an empty result; other exceptions pass through.
    try {
        return sanToMove(board, generator, text);
    } catch (const SanError&) {
        return std::nullopt;
    }
}

std::optional<std::string> sanToCoordinate(Board& board, MoveGenerator& generator,
                                           const std::string& san, bool play) {
    // Reads a simpler notation directly against the generated moves: one trailing '+' is removed,
    // castling must use the letter O, and a promotion letter must be upper case. The first
    // generated move that fits is returned, and it is played when play is set; matches are not
    // counted.
    std::string text = san;
    if (text.empty()) throw std::invalid_argument("Empty move text");
    if (text.back() == '+') text.pop_back();

    // Castling maps to the king's coordinate move for the side to move, such as "e8c8" for Black's
    // long castling. Legality is looked up only when the move is to be played.
    if (text == "O-O" || text == "O-O-O") {
        const bool black = board.getSideToMove() == BLACK;
        std::string coordinate =
            text == "O-O" ? (black ? "e8g8" : "e1g1") : (black ? "e8c8" : "e1c1");
        if (play) {
            std::optional<Move> move = generator.findMove(coordinate);
            if (!move) throw std::invalid_argument("Castling " + san + " is not legal here");
            board.makeMove(*move);
        }
        return coordinate;
    }

    // A trailing Q, R, N or B is a promotion, and it is lower-cased to compare with the fifth
    // character of a coordinate such as "e7e8q".
    char promotion = 0;
    if (!text.empty()) {
        const char last = text.back();
        if (last == 'Q' || last == 'R' || last == 'N' || last == 'B') {
            promotion = static_cast<char>(std::tolower(static_cast<unsigned char>(last)));
            text.pop_back();
            if (!text.empty() && text.back() == '=') text.pop_back();
        }
    }

    char piece = 'P';
    if (!text.empty()) {
        const char first = text.front();
        if (first == 'Q' || first == 'R' || first == 'N' || first == 'B' || first == 'K') {
            piece = first;
            text.erase(0, 1);
        }
    }

    // The last two characters are the destination, compared as text with characters 2 and 3 of
    // each coordinate; an 'x' just before them is dropped.
    if (text.size() < 2) throw std::invalid_argument("Move text too short: " + san);
    const std::string destination = text.substr(text.size() - 2);
    text.erase(text.size() - 2);
    if (!text.empty() && text.back() == 'x') text.pop_back();

    int fromFile = -1;
    int fromRank = -1;
    // What is left names the origin. One character is a file or a rank. Two or more are read as
    // file then rank from the first two. Anything else gives no result.
    if (text.size() == 1) {
        const char c = text[0];
        if (c >= 'a' && c <= 'h')
            fromFile = c - 'a';
        else if (c >= '1' && c <= '8')
            fromRank = c - '1';
        else
            return std::nullopt;
    } else if (text.size() >= 2) {
        fromFile = text[0] - 'a';
        fromRank = text[1] - '1';
        if (fromFile < 0 || fromFile > 7 || fromRank < 0 || fromRank > 7) return std::nullopt;
    }

    MoveList moves;
    generator.generateMoves(moves, false, false, false);
    for (const Move& move : moves) {
        const std::string coordinate = move.toString();
        // Without a promotion letter, a promoting pawn move fits too, and the first one generated
        // is returned.
        if (coordinate.compare(2, 2, destination) != 0) continue;
        if (promotion != 0 && (coordinate.size() < 5 || coordinate[4] != promotion)) continue;
        // The board's letter is upper-cased so that pieces of either colour compare with the
        // parsed letter, 'P' for pawns.
        const char moving = static_cast<char>(std::toupper(
            static_cast<unsigned char>(board.getPieceLetter(move.fromFile(), move.fromRank()))));
        if (moving != piece) continue;
        if (fromFile >= 0 && move.fromFile() != fromFile) continue;
        if (fromRank >= 0 && move.fromRank() != fromRank) continue;
        if (play) board.makeMove(move);
        return coordinate;
    }
    return std::nullopt;
}

std::string pieceInWords(char letter) {
    // Any letter other than K, Q, R, B or N, in either case, is called a pawn.
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'K':
            return "king";
        case 'Q':
            return "queen";
        case 'R':
            return "rook";
        case 'B':
            return "bishop";
        case 'N':
            return "knight";
        default:
            return "pawn";
    }
}

std::string sanInWords(std::string_view san) {
    // For example, "Nbxd2+" becomes "knight b takes d2, check", and "exd8=Q#" becomes "e takes d8
    // promotes to queen, checkmate".
    std::string_view s = san;
    std::string ending;
    // Check and mate marks (and any annotation after them) become words at the end.
    while (!s.empty() && std::string_view("+#!?").find(s.back()) != std::string_view::npos) {
        // Checkmate wins over check in whatever order the marks come, since '+' sets the ending
        // only while it is empty.
        if (s.back() == '#')
            ending = ", checkmate";
        else if (s.back() == '+' && ending.empty())
            ending = ", check";
        s.remove_suffix(1);
    }
    if (s == "O-O-O" || s == "0-0-0") return "castles queenside" + ending;
    if (s == "O-O" || s == "0-0") return "castles kingside" + ending;
    std::string promotion;
    if (const std::size_t equals = s.find('='); equals != std::string_view::npos) {
        if (equals + 1 < s.size()) promotion = " promotes to " + pieceInWords(s[equals + 1]);
        s = s.substr(0, equals);
    }
    std::string words;
    if (!s.empty() && std::string_view("KQRBN").find(s.front()) != std::string_view::npos) {
        words = pieceInWords(s.front());
        s.remove_prefix(1);
    }
    // Text without a destination square at its end is returned unchanged.
    if (s.size() < 2 || !isFile(s[s.size() - 2]) || !isRank(s.back())) return std::string(san);
    const std::string_view target = s.substr(s.size() - 2);
    std::string_view origin = s.substr(0, s.size() - 2);
    const bool capture = !origin.empty() && (origin.back() == 'x' || origin.back() == ':');
    if (capture) origin.remove_suffix(1);
    auto add = [&words](std::string_view word) {
        if (!words.empty()) words += ' ';
        words += word;
    };
    // The origin a notation names to tell two pieces apart: a file, a rank or a square.
    if (!origin.empty()) add(origin);
    if (capture) add("takes");
    add(target);
    return words + promotion + ending;
}

std::string sanLine(Board& board, MoveGenerator& generator, const std::vector<Move>& moves) {
    // Each move is written as SAN in the position before it, then made through walk.
    LineWalk walk(board);
    // The full-move number comes from the plies played. With a ply offset of 0 and 3 moves in
    // history, 3 / 2 + 1 = 2, and since Black is then to move, the line opens with "2... ".
    int fullMove = (board.getPlyOffset() + board.historySize()) / 2 + 1;
    std::string text;
    for (std::size_t made = 0; made < moves.size(); ++made) {
        const int side = board.getSideToMove();
        if (!text.empty()) text += ' ';
        if (side == WHITE)
            text += std::to_string(fullMove) + ". ";
        else if (made == 0)
            text += std::to_string(fullMove) + "... ";
        text += moveToSan(board, generator, moves[made]);
        walk.make(moves[made]);
        // The number advances after Black's move, so the next White move gets the following
        // number.
        if (side == BLACK) ++fullMove;
    }
    return text;
}

}  // namespace talvora
