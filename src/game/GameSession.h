#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chess/model/Board.h"
#include "chess/model/Move.h"
#include "chess/model/Pgn.h"
#include "engine/search/TimeControl.h"
#include "game/GameClocks.h"
#include "game/GameLogic.h"
#include "game/SessionFile.h"
#include "game/SessionTypes.h"

namespace talvora {

class Evaluator;
class MoveGenerator;

// A game in the window: the record of its moves on a board of its own, the players, the moves of
// the human and the computer, take-backs, the set-up of positions, replays of a saved game and
// browsing of the game's earlier positions, the human clocks as rules over an injected clock, and
// the game files (the program's own, with its settings lines, and standard PGN). It never touches
// an engine: a search is given the session's position (`snapshot`) and its move comes back
// through `makeMove`. It belongs to one thread (the window's); it tells its listeners what
// changed, on that thread, after each change.
class GameSession final {
  public:
    using Listener = std::function<void(const SessionNews&)>;

    // The board is built like the engine's (same representation), so that moves and positions
    // pass between the two. `now` is the clock the human clocks run on.
    explicit GameSession(GameLogic& engine, MillisecondClock now = steadyMilliseconds);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    int addListener(Listener listener);
    void removeListener(int id);

    // ---- mode, players, thinking ----
    ControllerMode mode() const { return mode_; }
    void setMode(ControllerMode mode);
    int computerColor() const { return computerColor_; }
    void setComputerColor(int colour);
    bool twoHumans() const { return twoHumans_; }
    void setTwoHumans(bool on);
    // The engine works on a task for the game (the window's engine worker says when).
    void thinkingStarted(EngineTask task);
    void thinkingEnded(EngineTask task);
    std::optional<EngineTask> thinking() const { return thinking_; }
    // Counts every change of the game's position (moves, take-backs, set-up, loading, replay
    // steps; not browsing): an engine result is for the position of the count it was asked at.
    std::uint64_t positionVersion() const { return version_; }
    bool computerThinking() const { return thinking_ == EngineTask::MOVE; }
    // A game in play, not over, with the computer to move and not yet thinking.
    bool computerShouldMove() const;
    // The player at the board may move now: a position to play with both kings, not browsing,
    // the game not over, not the computer's turn.
    bool humanMayMove() const;

    // ---- the game ----
    Board& board() { return *board_; }
    const Board& board() const { return *board_; }
    MoveGenerator& generator() { return *generator_; }
    // The game's moves (the board's history).
    const std::vector<Move>& history() const { return board_->getHistory(); }
    int historySize() const { return board_->historySize(); }
    int sideToMove() const { return board_->getSideToMove(); }
    // Everything an engine needs to search the game's position.
    Board::GameSnapshot snapshot() const { return board_->takeSnapshot(); }
    const GameRecord& record() const { return record_; }
    const ShownPosition& shown() const { return shown_; }
    char shownLetter(int file, int rank) const { return shown_.letters[file][rank]; }
    std::optional<GameOutcome> outcome() const { return outcome_; }
    bool gameOver() const { return outcome_.has_value(); }
    int takeBacksUsed() const { return takeBacksUsed_; }
    int hintsUsed() const { return hintsUsed_; }
    void countHint() { ++hintsUsed_; }
    int whiteMaterial() const { return board_->getMaterial(0); }
    int blackMaterial() const { return board_->getMaterial(1); }

    // The legal moves of the game's position (none without both kings).
    std::vector<SessionMove> legalMoves() const;
    std::optional<SessionMove> findMove(const std::string& text) const;
    // Makes a legal move of the game's position (any other text changes nothing and gives
    // false). A computer's move counts on its clock, a human's gets the increment.
    bool makeMove(const std::string& text, MoveSource source);
    // The player's move, if the player may move now.
    bool playHumanMove(const std::string& text);
    // The coordinate text (e2e4, e7e8q) of the legal move a player typed, in coordinates or in
    // standard algebraic notation ("Nf3", "exd5", "O-O", "e8=Q"). Text that names no legal move
    // of the game's position, or more than one, throws SanError with a sentence that says so.
    std::string typedMove(const std::string& text) const;
    // A pawn that reaches the last rank waits for the player's choice of piece.
    static bool isPromotion(char piece, int toRank) {
        return (piece == 'P' && toRank == 7) || (piece == 'p' && toRank == 0);
    }
    // Takes back `plies` moves (fewer when fewer were played); true when any was.
    bool takeBack(int plies, bool counted);
    // The computer gave up: the game ends with the other side's win.
    void computerResigns();

    // ---- new game and set-up ----
    // The initial position; a counting-down clock starts again from its initial time, any other
    // from zero; the counters start again.
    void newGame();
    // A new game from a position in FEN (a text that describes no position throws PositionError
    // and changes nothing).
    void setPosition(const std::string& fen);
    // What keeps a FEN text from being set up (unreadable, or a position that cannot be played);
    // none when setPosition would take it. The game is not changed.
    std::optional<std::string> fenProblem(const std::string& fen);
    // The game's position in FEN.
    std::string fen() const { return board_->toFen(); }
    void setStartPosition();
    void clearBoard();
    void setSideToMove(int side);
    void setCastlingRights(int rights);
    void setEnPassantFile(int file);
    void resetHalfMoveClock();
    void putPiece(int file, int rank, char letter);
    void removePiece(int file, int rank);
    void movePieceInEdit(int fromFile, int fromRank, int toFile, int toRank);
    // Leaves the set-up for play. None when the position can be played, else what is wrong with
    // it (the session then stays in the set-up).
    std::optional<std::string> finishEditing();

    // ---- browsing the game (in play) and replaying a saved game ----
    // Shows the position after `ply` moves of the game without changing the game; the game's
    // own position ends browsing. Only in play.
    void browseTo(int ply);
    void stopBrowsing() { browseTo(historySize()); }
    bool browsing() const { return browsePly_ >= 0; }
    int browsePly() const { return browsePly_; }
    // The review keeps the game's moves and shows the position before them.
    void startReview();
    bool reviewMoveLeft() const;
    std::optional<Move> nextReviewMove() const;
    bool replayNext();
    bool replayPrevious();
    void replayToStart();
    void replayToEnd();
    // The position after `ply` moves of the reviewed game.
    void replayTo(int ply);
    // The moves not yet replayed are forgotten: the game goes on from the position shown.
    void dropReview();

    // ---- human clocks ----
    const HumanClock& humanClock(int clock) const { return clocks_.human(clock); }
    void setHumanClock(int clock, long long ms, int direction);
    void setClock1(int direction, long long timeMs, bool running);
    long long clockIncrement() const { return clocks_.increment(); }
    void setClockIncrement(long long ms) { clocks_.setIncrement(ms); }
    // Modal questions stop the clocks until they are answered (they nest).
    void pauseClocks();
    void resumeClocks();
    bool clocksPaused() const { return clocks_.paused(); }
    // Charges the time passed on the injected clock since the last update to the running clock
    // (and ends the game when a counting-down clock reaches zero).
    void updateClocks();
    // Charges `elapsedMs` of play to the running clock.
    void advanceClocks(long long elapsedMs);
    // The human clock that runs now: 0 or 1, -1 for none.
    int runningClock() const;
    // The engine's clock as the window shows it: levels with a time limit show it, counting
    // from `availableMs` while the engine searches.
    void setEngineClock(int engine, bool shown, long long availableMs, bool searching);
    // A side's clock as text ("--:--" for a clock that is off): two humans each have a human
    // clock; against the computer, its side shows the engine's clock.
    std::string clockText(int side) const;
    // Minutes and seconds; tenths in the last ten seconds of a counting-down clock.
    static std::string formatClock(long long ms, bool countingDown) {
        return GameClocks::format(ms, countingDown);
    }

    // ---- game files ----
    // The program's game file with the settings lines: players and clocks, the menu choices
    // (none when not given), the engine's level line, the counters, the increment.
    void saveGame(const std::string& path, const std::array<int, 4>* menuSelections,
                  const std::string& levelLine);
    // Reads a game file, the program's own or standard PGN (told apart by their content). A
    // file that cannot be read throws and leaves the session as it was; once the game is read,
    // the settings lines are applied in their order, and a bad value stops them there: what is
    // wrong with it is returned, with the game loaded.
    std::optional<std::string> loadGame(const std::string& path, const GameFileHooks& hooks);
    // The game as standard PGN, and the first game of a PGN file (a failure throws and leaves
    // the game as it was). `programName` names the computer's side.
    void exportPgn(const std::string& path, const std::string& programName) const;
    void importPgn(const std::string& path);
    // The same with the text of a game instead of a file.
    std::string pgnText(const std::string& programName) const;
    void importPgnText(const std::string& text);

  private:
    void tell(SessionNews news);
    void tell(SessionNews::Kind kind);
    // After any change of the board: the record, the position shown, the ending.
    void refresh();
    void refreshShown();
    void refreshRecord();
    // Checks for an ending by the position after a move; tells GAME_OVER when one appears.
    void checkOutcome();
    std::optional<GameOutcome> positionOutcome();
    // The board was set up anew: the game's list starts again from its position.
    void positionReplaced();
    void setOutcome(const std::optional<GameOutcome>& outcome);
    // A declared result applies while the game is the one the file held.
    void declareResult(const std::string& result);
    // The notation of `line` from the board's position before its first move; the board is
    // left as it was.
    std::vector<std::string> notationOf(const std::vector<Move>& line);
    std::optional<Move> legalMove(const std::string& text) const;
    void flagFell(int clock);
    // The time left on the clock of the side that makes a move by `source` now; none where no
    // clock runs for it (a clock that is off or counts up, a replay).
    std::optional<long long> moverClockLeft(MoveSource source) const;
    // Notes the time left after the last move in its comment, as PGN's "%clk" command.
    void noteClock(long long leftMs);
    PgnHeader pgnHeader(const std::string& programName) const;
    // A game was read from PGN into the board: it is the game now.
    void pgnImported(const PgnGameInfo& info);
    // The settings the program's game files keep, and taking them back from a file.
    SessionSettings settings() const;
    void adopt(const SessionSettings& settings);
    // What makes a set-up position unplayable, or none.
    std::optional<std::string> playablePositionProblem() const;

    std::unique_ptr<Evaluator> evaluator_;
    std::unique_ptr<Board> board_;
    std::unique_ptr<MoveGenerator> generator_;

    std::map<int, Listener> listeners_;
    int nextListener_ = 0;

    ControllerMode mode_ = ControllerMode::GAME;
    int computerColor_ = 1;
    bool twoHumans_ = false;
    std::optional<EngineTask> thinking_;
    std::uint64_t version_ = 0;

    // The listed game: the board's history, and during a review the whole reviewed game.
    std::vector<Move> line_;
    std::vector<std::string> lineSan_;
    bool reviewing_ = false;
    int browsePly_ = -1;

    std::optional<GameOutcome> outcome_;
    // A result read with a game: it holds while the game's moves are exactly these.
    std::optional<std::pair<std::vector<Move>, std::string>> declared_;
    std::optional<GameOutcome> timeOrResignation_;

    GameRecord record_;
    ShownPosition shown_;
    int takeBacksUsed_ = 0, hintsUsed_ = 0;

    GameClocks clocks_;
};

}  // namespace talvora
