#pragma once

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
#include "gui/GuiTypes.h"

class QTimer;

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

// The level settings of a game's search and evaluators, as the level dialog and saved games see
// them.
struct LevelSettings {
    int levelMode = 1;
    int timeLimitMs = 300000;  // period of the search's clock
    int availableTimeMs = 300000;
    int depthLimit = 4;
    bool quiescence = true;
    bool pawnsAnalyse = true;
    bool bitBoardEvaluator = false;
    bool advanceAnalyse = false;
    bool openingBook = true;
    bool nullMove = true;
    bool lateMoveReduction = true;
    bool seePruning = true;
    bool lazyEval = true;
    int mistakesPercent = 0;
    int maxRandomValue = 0;
    int threadCount = 1;
};

// The graphical mode's game controller: the GUI's copy of the game (board letters, played moves,
// last move, material, counters), the computer player on a thread of its own, the two human
// clocks, the Action, Edit and review operations and the game files with the GUI's own lines.
//
// Threads: everything but `run` belongs to the GUI thread. The controller thread only works on
// the engine, and only while the GUI thread has handed it a job (a computer move or an analysis);
// what it wants shown is posted back to the GUI thread. While a job runs (`isThinking`), the GUI
// thread leaves the engine alone: operations that need it refuse with the busy message, or raise
// the stop flags and wait while still serving paint events.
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
    ChessBoarPanel* boardPanel() const { return boardPanel_; }

    // Mode and thinking.
    ControllerMode getMode() const { return mode_; }
    void setMode(ControllerMode mode);
    // A computer move or an analysis is running on the controller thread.
    bool isThinking() const { return busy_.load(); }
    bool isIdle() const { return !busy_.load(); }
    bool isComputerThinking() const { return computerThinking_.load(); }
    void startComputerMove();
    void stopThinking();
    void stopSearch();
    void setExiting() { exiting_ = true; }
    bool isExiting() const { return exiting_.load(); }

    // Players.
    int getSideToMove() const { return sideToMove_; }
    void toggleSideToMove() { sideToMove_ = sideToMove_ == 0 ? 1 : 0; }
    int getComputerColor() const { return computerColor_; }
    void setComputerColor(int colour) { computerColor_ = colour; }
    bool isTwoHumans() const { return twoHumans_; }
    void setTwoHumans(bool on) { twoHumans_ = on; }

    // The position as drawn.
    char getGuiPiece(int file, int rank) const { return guiBoard_[file][rank]; }
    std::optional<GuiMove> getLastMove() const { return lastMove_; }
    void refreshBoardCopy();
    int whiteMaterial() const { return whiteMaterial_; }
    int blackMaterial() const { return blackMaterial_; }
    const std::vector<Move>& playedMoves() const { return playedMoves_; }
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
    void dropReview() { reviewMoves_.reset(); }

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
    long long clock2Initial() const { return clock2Initial_; }
    bool clock1Running() const { return clock1Running_; }
    bool clock2Running() const { return clock2Running_; }
    void setClock1(int direction, long long timeMs, bool running);

    // Level settings. Changes made while a job runs are applied right after it, so a search
    // never sees its settings change under it.
    LevelSettings levelSettings() const;
    void changeLevel(std::function<void(GameLogic&)> change);
    int levelMode() const { return levelSettings().levelMode; }
    long long timeLimitMs() const { return levelSettings().timeLimitMs; }
    int depthLimit() const { return levelSettings().depthLimit; }
    bool isQuiescence() const { return levelSettings().quiescence; }
    static LevelSettings readLevelSettings(GameLogic& logic);

    // Game files.
    void saveGame(const std::string& path, bool automatic, const int* menuSelections);
    void loadGame(MainWindow* window, const std::string& path);
    void autosaveAndMarkExiting(const int* menuSelections);

    // Every operation the window and the view called, in order (for checks and diagnosis).
    const std::vector<std::string>& callLog() const { return calls_; }
    void clearCallLog() { calls_.clear(); }

  private:
    struct BoardCopy {
        std::array<std::array<char, 8>, 8> letters{};
        std::vector<Move> history;
        int whiteMaterial = 0, blackMaterial = 0;
    };
    static BoardCopy copyOf(GameLogic& logic);
    void applyCopy(const BoardCopy& copy);

    void record(const std::string& call) { calls_.push_back(call); }
    // Hands a job to the controller thread (GUI thread, only while idle).
    void submit(std::function<void()> job, bool computerMove);
    // Runs on the GUI thread when a job has ended: settings queued meanwhile are applied.
    void finishJob();
    // Hands an action to the GUI thread (from any thread); runPosted carries them out there.
    void post(std::function<void()> action);
    void runPosted();
    void waitUntilIdle();
    void raiseStopFlags();
    void computerMoveJob();
    void runMatch();
    void refreshSearchClock();
    void repaintView();
    void animate(const GuiMove& move, bool backwards);
    void showBusy();

    GameLogic* gameLogic_;
    GameLogic* matchGameLogic_;
    ChessBoarPanel* boardPanel_ = nullptr;
    std::unique_ptr<QTimer> postTimer_;  // collects what was posted, on the GUI thread
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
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
    int pendingFromFile_ = 0, pendingFromRank_ = 0, pendingToFile_ = 0, pendingToRank_ = 0;
    int whiteMaterial_ = 0, blackMaterial_ = 0;
    int takeBacksUsed_ = 0, hintsUsed_ = 0;

    std::vector<std::string> calls_;
};

}  // namespace talvora
