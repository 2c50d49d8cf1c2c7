#pragma once

#include <ctime>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvora {

class Board;
class MoveGenerator;

// A PGN text or file that cannot be read or written. The message says what and where (line of
// the file, move number and move for a move that does not fit the position).
class PgnError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The tag values of an exported game. Unknown values are "?" as the PGN standard has it.
struct PgnHeader {
    std::string event = "?";
    std::string site = "?";
    std::string date;  // "YYYY.MM.DD"; empty: today's local date
    std::string round = "-";
    std::string white = "?";
    std::string black = "?";
    // "1-0", "0-1", "1/2-1/2" or "*"; empty: the result declared for the game (read with it, a
    // resignation), else the one the board shows (pgnResult).
    std::string result;
};

// What an import found besides the moves, for callers that show it.
struct PgnGameInfo {
    std::vector<std::pair<std::string, std::string>> tags;  // in file order
    std::string result;                                     // the game's termination marker
    int moveCount = 0;                                      // plies read and made
};

// The result token of the board's game as the game rules see it: a mate gives "1-0" or "0-1";
// stalemate and a draw the board has detected (insufficient material, fifty moves, repetition)
// "1/2-1/2"; otherwise the game goes on: "*".
std::string pgnResult(Board& board, MoveGenerator& generator);

// A date in the PGN form "YYYY.MM.DD" (local time).
std::string pgnDate(std::time_t when);

// The board's game as standard PGN: the seven tag roster, SetUp and FEN when the game did not
// start from the initial position, the other tags the game was read with, then the moves in
// standard algebraic notation with move numbers, each followed by the glyphs ("$4") and the
// comment ("{...}") of its note (Board::currentNotes), in lines of at most 79 characters, ending
// with the result. Tags the game was read with take the place of the header's values. The board
// is left as it was (the moves are taken back and made again to write them).
std::string writePgn(Board& board, MoveGenerator& generator, const PgnHeader& header);

// The same into a file: written under a temporary name beside it and renamed, so that a failed
// write leaves any earlier file of that name whole. Throws PgnError.
void writePgnFile(Board& board, MoveGenerator& generator, const PgnHeader& header,
                  const std::string& fileName);

// Replaces the board's game with the first game of a PGN text: its tags (FEN and SetUp for a
// game that starts elsewhere), and its moves in standard algebraic notation, skipping move
// numbers and variations. The board keeps the game's tags, its result when it has one other than
// "*" (the game is then over until it changes), and its notes: the comments after each move (and
// before the first) joined into one with their white space made single spaces, and the numeric
// annotation glyphs with the marks that stand for them ("?!" is $6, also written on the move as
// in "Nf3?!"); comments and glyphs inside variations go with them. A game
// written without a result is unfinished ("*"); a text that stops inside a line, a comment, a
// variation or a tag pair, or before the moves, was cut off. Throws PgnError when the text holds
// no complete game or a move that cannot be read or played; the board then keeps the game it
// had, exactly.
PgnGameInfo readPgn(Board& board, MoveGenerator& generator, std::istream& in);
PgnGameInfo readPgnText(Board& board, MoveGenerator& generator, std::string_view text);
// The same from a file (a regular file of at most 64 MB); messages begin with the file name.
PgnGameInfo readPgnFile(Board& board, MoveGenerator& generator, const std::string& fileName);

// The value of a bracketed command in a comment: "[%eval 0.35]" holds "0.35" for "eval"; none
// when the comment has no such command.
std::optional<std::string> commentCommand(std::string_view comment, std::string_view name);
// The comment with the command set to the value: a command of that name gets the new value in
// its place, otherwise the command comes first. The rest of the comment, other commands such as
// "[%clk 0:04:32]" included, stays as it was.
std::string withCommentCommand(std::string_view comment, std::string_view name,
                               std::string_view value);

}  // namespace talvora
