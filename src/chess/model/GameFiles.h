#pragma once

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

// Replays a game file on the board; returns its comments (those read before a failure). A file
// that cannot be read, or that was cut off before its end, leaves the board as it was.
std::vector<std::string> loadGame(Board& board, MoveGenerator& generator,
                                  const std::string& fileName);

// Sets up block `block` (from 0) of a position file: White to move, no en-passant file.
void loadBoard(Board& board, const std::string& fileName, int block);

}  // namespace talvora
