#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace talvora {

class Move;

// How the window works with the game: playing it, setting up a position, or watching or
// analysing a saved game move by move.
enum class ControllerMode : int { GAME, EDIT_BOARD, REPLAY, ANALYSE };

// Who made a move: the player at the board, the computer, or a replay stepping through a game.
enum class MoveSource : int { HUMAN, COMPUTER, REPLAY };

// What the engine works on for the game (REVIEW: every position of the game, one after another).
enum class EngineTask : int { MOVE, HINT, GAME_INFO, COMMENT, ANALYSIS, MATCH, REVIEW };

// A move as the views show it: squares in board coordinates (file 0..7 = a..h, rank 0..7 =
// 1..8), the promotion letter, and, for a move of the game, the pieces and its notation.
struct SessionMove {
    int fromFile = 0, fromRank = 0, toFile = 0, toRank = 0;
    char promotion = 0;   // 'q', 'r', 'n' or 'b'; 0 for none
    char piece = '.';     // the letter of the moving piece
    char captured = '.';  // the letter on the target square before the move
    std::string san;      // standard algebraic notation
    int ply = 0;          // the move's index in the game's list (0 for its first move)

    // Coordinate text: e2e4, e7e8q.
    std::string text() const;
    // The squares and promotion of a move (no pieces, no notation).
    static SessionMove of(const Move& move);
};

// How a game ended: by the position (mate, stalemate, the draw rules), by a clock, by the
// computer giving up, or as the game record read from a file says.
struct GameOutcome {
    enum class Reason {
        MATE,
        STALEMATE,
        INSUFFICIENT_MATERIAL,
        FIFTY_MOVES,
        REPETITION,
        TIME,
        RESIGNATION,
        RECORDED
    };
    Reason reason = Reason::MATE;
    std::string result;   // "1-0", "0-1" or "1/2-1/2"
    std::string text;     // the sentence a player reads: "Checkmate. White wins."
    std::string summary;  // the same, short, for a status line: "Checkmate · White wins"
    // As the log and the game rules write it: "1-0 {White mates}".
    std::string recordText() const;
};

// What the window lists beside the board: the moves in standard algebraic notation (during a
// review the whole reviewed game, otherwise the moves played), where the list starts, and the
// state of the game.
struct GameRecord {
    std::vector<std::string> san;
    int played = 0;      // moves of `san` on the board; the last of them is the current move
    int plyOffset = 0;   // half moves before the first move (a game from a set-up position)
    int firstSide = 0;   // the side that made the first move of `san`
    int sideToMove = 0;  // of the game's position
    bool kings = true;   // both kings are on the board (else nothing below is known)
    bool inCheck = false;
    bool noLegalMove = false;
    int drawReason = 0;  // a draw the board has detected: 1 material, 2 fifty moves, 3 repetition
    std::string over;    // the short text of a game ended other than by the position, or ""
    int browsePly = -1;  // the earlier position shown (moves of `san` before it), -1 for none
};

// The position the board view draws: the pieces, the move that led to it, and a king in check.
struct ShownPosition {
    std::array<std::array<char, 8>, 8> letters{};  // [file][rank], '.' for empty
    std::optional<SessionMove> lastMove;
    int checkFile = -1, checkRank = -1;  // the king in check, -1 for none
    int sideToMove = 0;
};

// A human clock: counting down from a time, up from zero, or off.
struct HumanClock {
    int direction = -1;  // -1 counts down, 0 off, +1 counts up
    long long timeMs = 300000;
    long long initialMs = 300000;  // where a counting-down clock starts a new game
    bool running = true;           // as a saved game says; a finished game stops every clock anyway
};

// A change of the session, told to its listeners right after the session has made it.
struct SessionNews {
    enum class Kind {
        POSITION,          // the position shown was replaced (new game, set-up, load, browsing)
        MOVE_MADE,         // `move` was made by `source`
        MOVE_TAKEN_BACK,   // `move` was taken back (by a take-back, or a replay stepping back)
        STATUS,            // whose turn, players, mode, thinking or the list changed
        CLOCKS,            // a clock shows another time, or another clock runs
        THINKING_STARTED,  // the engine started `task`
        THINKING_ENDED,    // the engine ended `task`
        GAME_OVER,         // the game has ended: `outcome`
        MODE,              // the mode changed
    };
    Kind kind = Kind::STATUS;
    SessionMove move;
    MoveSource source = MoveSource::HUMAN;
    EngineTask task = EngineTask::MOVE;
    GameOutcome outcome;
};

}  // namespace talvora
