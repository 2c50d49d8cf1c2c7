#pragma once

#include <QObject>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chess/model/Move.h"
#include "game/LevelSettings.h"
#include "gui/GuiTypes.h"

namespace talvora {

class ChessBoarPanel;
class GameLogic;
class MainWindow;

// A move as the board view sees it: squares in board coordinates (file 0..7 = a..h, rank 0..7 =
// 1..8) and the promotion letter (0 when none).
struct GuiMove {
    int fromFile = 0, fromRank = 0, toFile = 0, toRank = 0;
    char promotion = 0;
    std::string text() const;
    static GuiMove of(const Move& move);
};

// What the window shows of the game beside the board: the moves in standard algebraic notation
// (during a review the whole reviewed game, otherwise the moves played), where the list starts,
// and the state of the position shown.
struct GameRecord {
    std::vector<std::string> san;
    int played = 0;      // moves of `san` on the board; the last of them is the current move
    int plyOffset = 0;   // half moves before the first move (a game from a set-up position)
    int firstSide = 0;   // the side that made the first move of `san`
    int sideToMove = 0;  // of the position shown
    bool kings = true;   // both kings are on the board (else nothing below is known)
    bool inCheck = false;
    bool noLegalMove = false;
    int drawReason = 0;  // a draw the board has detected: 1 material, 2 fifty moves, 3 repetition
};

// The controller thread's signal to the GUI thread that results wait in the controller's queue.
// It carries no data: what crosses the threads is handed over under the controller's lock.
class ControllerSignals final : public QObject {
    Q_OBJECT

  signals:
    void resultsPosted();
};

// The graphical mode's game controller: the GUI's copy of the game (board letters, played moves,
// last move, material, counters), the computer player on a thread of its own, the two human
// clocks, the Action, Edit and review operations and the game files with the GUI's own lines.
//
// Threads: everything but `run` belongs to the GUI thread. The controller thread only works on
// the engine, and only while the GUI thread has handed it a job (a computer move, an analysis or
// the engine match); what it has to show reaches the GUI thread as queued calls. While a job runs
// (`isThinking`), the GUI thread leaves the engine alone: operations that need it refuse with the
// busy message, or raise the stop flags and wait while still serving paint events.
class GameController final {
  public:
    static constexpr const char* BUSY_MESSAGE =
        "You can't do any chess action while computer is thinking.";

    explicit GameController(GameLogic* gameLogic, GameLogic* matchGameLogic = nullptr);
    ~GameController();
    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    // The computer-player loop; `startThread` runs it on a thread of its own, `shutdown` ends and
    // joins it (the toolkit owns the program's main thread).
    void run();
    void startThread();
    void shutdown();

    GameLogic& gameLogic() const { return *gameLogic_; }
    void setBoardPanel(ChessBoarPanel* panel) { boardPanel_ = panel; }
    // Called on the GUI thread (soon, once per burst) after anything the window shows beside the
    // board has changed: the game, the turn, the mode, thinking.
    void setChangeListener(std::function<void()> listener) {
        changeListener_ = std::move(listener);
    }

    // Mode and thinking.
    ControllerMode getMode() const { return mode_; }
    void setMode(ControllerMode mode);
    // A computer move, an analysis or the match is running on the controller thread.
    bool isThinking() const { return busy_.load(); }
    bool isIdle() const { return !busy_.load(); }
    // The running job is the computer's move (or the match).
    bool isComputerThinking() const { return computerThinking_.load(); }
    void startComputerMove();
    // Starts the computer when the position shown is its turn (a game in play, not two humans).
    void startComputerIfItsTurn();
    void stopThinking();
    void stopSearch();
    void setExiting() { exiting_ = true; }
    bool isExiting() const { return exiting_.load(); }

    // Players. The turn is the board's side to move: every change of the board copy takes it.
    int getSideToMove() const { return sideToMove_; }
    void toggleSideToMove() { sideToMove_ = sideToMove_ == 0 ? 1 : 0; }
    int getComputerColor() const { return computerColor_; }
    void setComputerColor(int colour) {
        computerColor_ = colour;
        notifyChanged();
    }
    bool isTwoHumans() const { return twoHumans_; }
    void setTwoHumans(bool on) {
        twoHumans_ = on;
        notifyChanged();
    }
    bool hasMatch() const { return matchGameLogic_ != nullptr; }

    // The position as drawn.
    char getGuiPiece(int file, int rank) const { return guiBoard_[file][rank]; }
    std::optional<GuiMove> getLastMove() const { return lastMove_; }
    void refreshBoardCopy();
    const std::vector<Move>& playedMoves() const { return playedMoves_; }
    const GameRecord& record() const { return record_; }
    int takeBacksUsed() const { return takeBacksUsed_; }
    int hintsUsed() const { return hintsUsed_; }

    // The main board as the window reads and writes it (only while no job runs).
    int historySize() const { return static_cast<int>(playedMoves_.size()); }
    int boardSideToMove() const;
    int getCastlingRights() const;
    void setCastlingRights(int rights);
    int getEnPassantFile() const;
    void setEnPassantFile(int file);

    // Moves.
    std::vector<GuiMove> legalMoves() const;
    std::optional<GuiMove> findMove(const std::string& text) const;
    void makeMove(const GuiMove& move);
    // 1: the move was made; 0: a pawn reaches the last rank and waits for the piece choice
    // (completePromotion); -1: no legal move goes so.
    int makeHumanMove(int fromFile, int fromRank, int toFile, int toRank);
    void setPendingPromotion(int fromFile, int fromRank, int toFile, int toRank);
    std::string pendingPromotionText() const;
    bool completePromotion(char letter);
    static std::string moveText(int fromFile, int fromRank, int toFile, int toRank);

    // Game and edit operations.
    void newGame();
    void setStartPosition();
    void clearBoard();
    void setSideToMove(int side);
    void resetHalfMoveClock();
    void putPiece(int file, int rank, char letter);
    void removePiece(int file, int rank);
    void movePieceInEdit(int fromFile, int fromRank, int toFile, int toRank);

    // Action menu. Hints, game info and comments are worked out on the controller thread and
    // shown from there; `then` runs on the GUI thread once the box is closed.
    void takeBack();
    void showHint();
    void showGameInfo();
    void showAvailableMoves();
    bool commentNextMove(std::function<void()> then = nullptr);

    // Review.
    void startReview();
    void replayNext();
    void replayPrevious();
    void replayToStart();
    void replayToEnd();
    bool reviewMoveLeft() const;
    void dropReview();

    // Clocks.
    void setHumanClock(int clock, int ms, int direction);
    void tickClocks(long long elapsedMs);
    std::string clockText(int side) const;
    static std::string formatClock(long long ms, bool showMillis);
    int clock1Direction() const { return clock1Direction_; }
    int clock2Direction() const { return clock2Direction_; }
    long long clock1Time() const { return clock1Time_; }
    long long clock2Time() const { return clock2Time_; }
    long long clock1Initial() const { return clock1Initial_; }
    bool clock1Running() const { return clock1Running_; }
    void setClock1(int direction, long long timeMs, bool running);

    // Level settings. Changes made while a job runs are applied right after it, so a search
    // never sees its settings change under it.
    LevelSettings levelSettings() const;
    void changeLevel(std::function<void(GameLogic&)> change);

    // Game files: the program's own format with the GUI's settings lines, and standard PGN.
    void saveGame(const std::string& path, bool automatic, const int* menuSelections);
    void loadGame(MainWindow* window, const std::string& path);
    void autosaveAndMarkExiting(const int* menuSelections);
    // The game as standard PGN (the computer named as the player of its colour). Throws
    // std::runtime_error (with the busy message while the computer thinks) and PgnError.
    void exportPgn(const std::string& path);
    // Replaces the game with the first game of a PGN file; on failure (thrown) the game in
    // progress stays as it was.
    void importPgn(const std::string& path);

  private:
    struct BoardCopy {
        std::array<std::array<char, 8>, 8> letters{};
        std::vector<Move> history;
        int whiteMaterial = 0, blackMaterial = 0;
        GameRecord record;
    };
    // Read by the thread that owns the engine at the time. `line` is the game the record lists
    // (its first moves are the board's history).
    BoardCopy copyOf(GameLogic& logic, const std::vector<Move>& line);
    void applyCopy(const BoardCopy& copy);
    // The board was set up anew (edit operations, new game, loading): the notation of the
    // moves kept so far no longer applies.
    void positionChanged();

    // Hands a job to the controller thread (GUI thread, only while idle).
    void submit(std::function<void()> job, bool computerMove, bool busyCursor);
    // Runs on the GUI thread when a job has ended: settings queued meanwhile are applied.
    void finishJob();
    // Hands an action to the GUI thread (from any thread): it is queued under postedMutex_ and
    // the queued signal makes the GUI thread run it (runPosted).
    void post(std::function<void()> action);
    void runPosted();
    void notifyChanged();
    void waitUntilIdle();
    void raiseStopFlags();
    void computerMoveJob();
    void matchJob();
    void refreshSearchClock();
    void repaintView();
    void animate(const GuiMove& move, bool backwards);
    void showBusy();

    GameLogic* gameLogic_;
    GameLogic* matchGameLogic_;
    ChessBoarPanel* boardPanel_ = nullptr;
    // Lives on the GUI thread; its signal, connected queued, brings the posted results there.
    std::unique_ptr<ControllerSignals> signals_;
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
    std::function<void()> changeListener_;
    bool changePending_ = false;
    ControllerMode mode_ = ControllerMode::GAME;
    int sideToMove_ = 0;
    int computerColor_ = 1;
    bool twoHumans_ = false;

    // The hand-over between the GUI thread and the controller thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::thread thread_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> computerThinking_{false};
    std::atomic<bool> exiting_{false};
    std::atomic<bool> stopLoop_{false};
    bool computerMoveDeferred_ = false;
    bool busyCursor_ = false;
    std::vector<std::function<void(GameLogic&)>> pendingLevelChanges_;
    LevelSettings jobSettings_;  // the settings as the running job found them

    // The search clocks as the board view shows them: per logic (0 main, 1 match) the level
    // mode, the time available before the running search and when it started.
    std::array<std::atomic<int>, 2> searchLevelMode_{};
    std::array<std::atomic<int>, 2> searchAvailable_{};
    std::array<std::atomic<long long>, 2> searchStarted_{};
    std::array<std::atomic<bool>, 2> searchRunning_{};

    int clock1Direction_ = -1, clock2Direction_ = -1;
    long long clock1Time_ = 300000, clock2Time_ = 300000;
    long long clock1Initial_ = 300000, clock2Initial_ = 300000;
    bool clock1Running_ = true, clock2Running_ = true;

    std::array<std::array<char, 8>, 8> guiBoard_{};
    std::vector<Move> playedMoves_;
    std::optional<GuiMove> lastMove_;
    std::optional<std::vector<Move>> reviewMoves_;
    GameRecord record_;
    int pendingFromFile_ = 0, pendingFromRank_ = 0, pendingToFile_ = 0, pendingToRank_ = 0;
    int whiteMaterial_ = 0, blackMaterial_ = 0;
    int takeBacksUsed_ = 0, hintsUsed_ = 0;

    // Engine side (owned by whichever thread owns the engine): the notation of `sanLine_`'s
    // moves, kept so that each refresh only writes the moves that are new.
    std::vector<Move> sanLine_;
    std::vector<std::string> san_;
};

}  // namespace talvora
