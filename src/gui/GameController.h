#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "gui/GuiTypes.h"

namespace talvora {

class ChessBoarPanel;
class GameLogic;
class MainWindow;

// A move as the graphical interface sees it: squares in board coordinates (file 0..7 = a..h,
// rank 0..7 = 1..8), the promotion letter (0 when none) and what stood on the two squares.
struct GuiMove {
    int fromFile = 0, fromRank = 0, toFile = 0, toRank = 0;
    char promotion = 0;
    char piece = '.';
    char captured = '.';
    std::string text() const;
};

// The graphical mode's game controller: the GUI's copy of the position (board letters, last move,
// clocks, player flags), the human clocks, the Action/Edit/review operations and game files.
//
// This version keeps its own 8 x 8 position with simple piece movement instead of the engine's
// boards and search, which are connected to it once the chess core is in place; its operations
// already carry their final names and meanings for the window and the board view.
class GameController final {
  public:
    explicit GameController(GameLogic* gameLogic = nullptr, GameLogic* matchGameLogic = nullptr);

    void setBoardPanel(ChessBoarPanel* panel) { boardPanel_ = panel; }
    ChessBoarPanel* boardPanel() const { return boardPanel_; }

    // Mode and thinking.
    ControllerMode getMode() const { return mode_; }
    void setMode(ControllerMode mode);
    bool isThinking() const { return computerThinking_.load(); }
    bool isIdle() const { return !computerThinking_.load(); }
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

    // The main board (read and written by the window's edit menu).
    int historySize() const { return static_cast<int>(history_.size()); }
    int boardSideToMove() const { return boardSide_; }
    int getCastlingRights() const { return castling_; }
    void setCastlingRights(int rights);
    int getEnPassantFile() const { return enPassantFile_; }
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

    // Action menu.
    void takeBack();
    void showHint();
    void showGameInfo();
    void showAvailableMoves();
    bool commentNextMove();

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
    bool clock1Running() const { return clock1Running_; }
    void setClock1(int direction, long long timeMs, bool running);

    // Level settings of the search.
    int levelMode() const { return levelMode_; }
    long long timeLimitMs() const { return timeLimitMs_; }
    int depthLimit() const { return depthLimit_; }
    bool isQuiescence() const { return quiescence_; }
    void applyLevelPreset(int depth, bool quiescence, int mistakesPercent, int randomValue,
                          bool openingBook);
    void applyTimedPreset(int seconds);
    void setSearchLevel(int levelMode, long long timeLimitMs, int depthLimit, bool quiescence);

    // Game files.
    void saveGame(const std::string& path, bool automatic, const int* menuSelections);
    void loadGame(MainWindow* window, const std::string& path);
    void autosaveAndMarkExiting(const int* menuSelections);

    // Every operation the window and the view called, in order (for checks and diagnosis).
    const std::vector<std::string>& callLog() const { return calls_; }
    void clearCallLog() { calls_.clear(); }

  private:
    void record(const std::string& call) { calls_.push_back(call); }
    void unmakeLast();
    void setInitialPosition();
    void repaintView();
    void animate(const GuiMove& move, bool backwards);

    GameLogic* gameLogic_;
    GameLogic* matchGameLogic_;
    ChessBoarPanel* boardPanel_ = nullptr;
    ControllerMode mode_ = ControllerMode::GAME;
    int sideToMove_ = 0;
    int computerColor_ = 1;
    bool twoHumans_ = false;
    std::atomic<bool> computerThinking_{false};
    std::atomic<bool> exiting_{false};

    int clock1Direction_ = -1, clock2Direction_ = -1;
    long long clock1Time_ = 300000, clock2Time_ = 300000;
    long long clock1Initial_ = 300000, clock2Initial_ = 300000;
    bool clock1Running_ = true, clock2Running_ = true;

    // The stand-in main board.
    std::array<std::array<char, 8>, 8> board_{};
    int boardSide_ = 0;
    int castling_ = 15;
    int enPassantFile_ = -1;
    int halfMoveClock_ = 0;
    std::vector<GuiMove> history_;

    std::array<std::array<char, 8>, 8> guiBoard_{};
    std::vector<GuiMove> playedMoves_;
    std::optional<GuiMove> lastMove_;
    std::optional<std::vector<GuiMove>> reviewMoves_;
    int pendingFromFile_ = 0, pendingFromRank_ = 0, pendingToFile_ = 0, pendingToRank_ = 0;
    int whiteMaterial_ = 0, blackMaterial_ = 0;
    int takeBacksUsed_ = 0, hintsUsed_ = 0;

    int levelMode_ = 1;
    long long timeLimitMs_ = 300000;
    int depthLimit_ = 4;
    bool quiescence_ = true;

    std::vector<std::string> calls_;
};

}  // namespace talvora
