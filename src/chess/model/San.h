#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "chess/model/Move.h"
#include "main/Text.h"  // quotedText, for the failure texts of the notation readers

namespace talvora {

class Board;
class MoveGenerator;

// Text that names no legal move of the position in standard algebraic notation: unreadable
// text, a move that is not legal, or one that fits more than one legal move.
class SanError final : public std::runtime_error {
  public:
    enum class Kind { UNREADABLE, ILLEGAL, AMBIGUOUS };
    SanError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// Standard algebraic notation (SAN) of a legal move of the board's position: piece letter, the
// origin file, rank or both where another piece of the same kind could go to the same square,
// "x" for captures (en passant too), "=Q" for promotions, "O-O" / "O-O-O", and "+" or "#" when
// the move gives check or mate. The board is left exactly as it was (the move is made and taken
// back to see check and mate). A move that is not legal there throws SanError.
std::string moveToSan(Board& board, MoveGenerator& generator, const Move& move);

// A line of moves from the board's position in standard algebraic notation with move numbers,
// as players read it: "12. Nf3 Nc6 13. Bb5" from a position with White to move, "12... Nc6 13.
// Bb5" with Black to move. The moves must be legal in turn (SanError otherwise); the board is left
// exactly as it was.
std::string sanLine(Board& board, MoveGenerator& generator, const std::vector<Move>& moves);

// The legal move of the board's position that a SAN text names. Accepts what game files written
// by people and programs contain: check, mate and annotation marks ("+", "#", "!", "?", "!!",
// "?!", ...), "e.p.", castling with zeros ("0-0"), a promotion with or without "=" and with a
// lower-case letter, pawn captures without "x" ("ed5"), and more origin detail than needed
// ("Ng1f3", "e2-e4"). Throws SanError when the text is no move, fits no legal move or fits more
// than one. The board is not changed.
Move sanToMove(Board& board, MoveGenerator& generator, std::string_view text);

// The same, none instead of the failure.
std::optional<Move> findSanMove(Board& board, MoveGenerator& generator, std::string_view text);

// The coordinate text (e2e4, e7e8q) of a move in the short notation of test suites and opening
// tables, read leniently: a trailing "+" is dropped, castling is taken by its squares, the first
// legal move that fits wins; none when no legal move fits. With play the move is also made. Text
// too short to name a destination, and an illegal castling with play, throw
// std::invalid_argument.
std::optional<std::string> sanToCoordinate(Board& board, MoveGenerator& generator,
                                           const std::string& san, bool play);

// The name of the piece of a letter, either colour: 'N' and 'n' -> "knight"; any other letter
// names a pawn.
std::string pieceInWords(char letter);

// A SAN text in words, as a screen reader says it: "Nf6" -> "knight f6", "exd5+" -> "e takes d5,
// check", "Qxf7#" -> "queen takes f7, checkmate", "e8=Q" -> "e8 promotes to queen", "O-O" ->
// "castles kingside". Text that is no move comes back as it was.
std::string sanInWords(std::string_view san);

}  // namespace talvora
