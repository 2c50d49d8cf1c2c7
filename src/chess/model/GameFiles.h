#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace talvora {

class Board;
class MoveGenerator;

// Game files (tag lines, comment lines in braces, numbered pairs of coordinate moves) and
// position files (blocks of eight rank lines and a castling line), read and written for any board
// representation. Each operation reports its own failures through Main::reportException and
// stops where it was.

// Writes the board's game: tag lines for the side the program played, a FEN tag when the game did
// not start from the initial position, the comments, then the moves. The file is replaced whole
// or not at all; false when it could not be written (the failure is reported).
bool saveGame(const Board& board, const std::string& fileName, bool programPlaysWhite,
              bool programPlaysBlack, const std::vector<std::string>* comments);

// A game file that cannot be read: a broken tag, comment or move line, a move that is not legal
// where it stands, or a file cut off before its end.
class GameFileError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Replays a game file on the board; returns its comments (those read before a failure). A file
// that cannot be read, or that was cut off before its end, leaves the board as it was.
std::vector<std::string> loadGame(Board& board, MoveGenerator& generator,
                                  const std::string& fileName);

// Replays the text of a game file (`name` says where it came from in messages) on the board and
// collects its comments. Throws GameFileError (or the board's PositionError for a bad FEN tag)
// where the text cannot be read, with the board and `comments` as far as the reading got; a text
// cut off before its end is refused before the board is touched.
void readGameText(Board& board, MoveGenerator& generator, std::istream& in, const std::string& name,
                  std::vector<std::string>& comments);

// Sets up block `block` (from 0) of a position file: White to move, no en-passant file.
void loadBoard(Board& board, const std::string& fileName, int block);

}  // namespace talvora
