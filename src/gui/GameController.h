#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chess/model/Move.h"
#include "engine/search/LineAnalysis.h"
#include "engine/search/TimeControl.h"
#include "game/EngineWorker.h"
#include "game/GameReview.h"
#include "game/GameSession.h"
#include "game/LevelSettings.h"
#include "gui/GuiTypes.h"
#include "main/Main.h"

namespace talvora {

class GameLogic;

// A move as the board view sees it: squares in board coordinates and the promotion letter.
using GuiMove = SessionMove;

// The graphical mode's game controller: the window's Qt adapter over the game session (the game,
// its players, clocks and files; game layer, no Qt) and the engine worker (the engine's jobs on a
// thread of their own). It turns the session's news into queued signals for the views, hands the
// engine its jobs with the session's position, and brings their results back to the session on
// the window's thread. It never calls the window or the board view: they listen to its signals
// and send the user's intents through its operations.
//
// Threads: everything here runs on the GUI thread except the jobs, which run on the worker's
// thread and give their results back through the controller's queue (posted under its lock, run
// on the GUI thread). The engines are the worker's while it is busy; the controller reads or
// changes their settings only while the worker is idle, and holds level changes back until then.
class GameController final : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* BUSY_MESSAGE =
        "You can't do any chess action while computer is thinking.";

    // `now` is the clock of the human clocks (the steady clock unless a test brings its own).
    explicit GameController(GameLogic* gameLogic, GameLogic* matchGameLogic = nullptr,
                            MillisecondClock now = steadyMilliseconds);
    ~GameController() override;
    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    // The engine worker's thread: `startThread` starts it (and the match, when there is a second
    // engine), `shutdown` cancels its job and joins it.
    void startThread();
    void shutdown();

    GameLogic& gameLogic() const { return *gameLogic_; }
    GameSession& session() { return *session_; }
    const GameSession& session() const { return *session_; }
    EngineWorker& worker() { return *worker_; }

    // ---- mode and thinking ----
    ControllerMode getMode() const { return session_->mode(); }
    // Cancels the engine's job, then changes the mode.
    void setMode(ControllerMode mode);
    // An engine job is queued or running, or its result has not reached the game yet.
    bool isThinking() const { return current_.has_value() || !worker_->idle(); }
    bool isIdle() const { return !isThinking(); }
    // The engine works on the computer's move (or the match).
    bool isComputerThinking() const;
    // The computer moves now when the game is in play and the position is its turn.
    void startComputerMove();
    void startComputerIfItsTurn();
    // Stops the engine's job and waits until the engine is idle.
    void stopThinking();
    void stopSearch() { stopThinking(); }
    void setExiting() { exiting_ = true; }
    bool isExiting() const { return exiting_; }

    // ---- players ----
    int getSideToMove() const { return session_->sideToMove(); }
    int boardSideToMove() const { return session_->sideToMove(); }
    int getComputerColor() const { return session_->computerColor(); }
    // A search for a move that is no longer the computer's stops.
    void setComputerColor(int colour);
    bool isTwoHumans() const { return session_->twoHumans(); }
    void setTwoHumans(bool on);
    bool hasMatch() const { return matchGameLogic_ != nullptr; }

    // ---- the position shown ----
    char getGuiPiece(int file, int rank) const { return session_->shownLetter(file, rank); }
    std::optional<GuiMove> getLastMove() const { return session_->shown().lastMove; }
    const GameRecord& record() const { return session_->record(); }
    const std::vector<Move>& playedMoves() const { return session_->history(); }
    int historySize() const { return session_->historySize(); }
    int takeBacksUsed() const { return session_->takeBacksUsed(); }
    int hintsUsed() const { return session_->hintsUsed(); }
    int getCastlingRights() const;
    void setCastlingRights(int rights);
    int getEnPassantFile() const;
    void setEnPassantFile(int file);

    // ---- moves ----
    std::vector<GuiMove> legalMoves() const { return session_->legalMoves(); }
    std::optional<GuiMove> findMove(const std::string& text) const {
        return session_->findMove(text);
    }
    // Makes a legal move of the game's position (the engine's job for another position stops).
    void makeMove(const GuiMove& move);
    // The player's move from the board: made when the player may move now, then the computer
    // answers. False when it was not made.
    bool playMove(const std::string& text);
    // A move the player typed, in coordinates or standard notation: made as playMove makes it.
    // None when it was made, else why not, in a sentence (no legal move fits, more than one
    // does, or the player may not move now).
    std::optional<std::string> playTypedMove(const std::string& text);
    // Why the player may not move now, in a sentence; none when the player may.
    std::optional<std::string> whyNoMove() const;
    // 1: the move was made; 0: a pawn reaches the last rank and waits for the piece choice
    // (completePromotion); -1: no legal move goes so.
    int makeHumanMove(int fromFile, int fromRank, int toFile, int toRank);
    void setPendingPromotion(int fromFile, int fromRank, int toFile, int toRank);
    void clearPendingPromotion() { promotionPending_ = false; }
    bool promotionPending() const { return promotionPending_; }
    std::string pendingPromotionText() const;
    bool completePromotion(char letter);
    static std::string moveText(int fromFile, int fromRank, int toFile, int toRank);

    // ---- game and edit operations ----
    void newGame();
    void setStartPosition();
    void clearBoard();
    void setSideToMove(int side);
    void resetHalfMoveClock();
    void putPiece(int file, int rank, char letter);
    void removePiece(int file, int rank);
    void movePieceInEdit(int fromFile, int fromRank, int toFile, int toRank);
    // Leaves the set-up for play; none when it could, else what is wrong with the position.
    std::optional<std::string> finishEditing();

    // ---- Action menu ----
    // Against the computer: while it thinks about its move, the search stops and the player's
    // last move is taken back; otherwise the player's last move and the computer's answer.
    void takeBack();
    void showHint();
    void showGameInfo();
    void showAvailableMoves();
    // The engine's comment on the next move of an analysed game; `then` runs on the GUI thread
    // once the comment has been shown. False when no move is left.
    bool commentNextMove(std::function<void()> then = nullptr);

    // ---- browsing and review ----
    void browseTo(int ply);
    void stopBrowsing() { browseTo(historySize()); }
    bool isBrowsing() const { return session_->browsing(); }
    void startReview();
    void replayNext();
    void replayPrevious();
    void replayToStart();
    void replayToEnd();
    void replayTo(int ply);
    bool reviewMoveLeft() const { return session_->reviewMoveLeft(); }
    void dropReview();

    // ---- game review ----
    // Evaluates every position of the game in play, one after another on the engine worker
    // (the computer's thinking and the analysis stop first; a change of the game cancels it).
    // A game that cannot be reviewed gets a message instead.
    void reviewGame();
    // Stops a running review; the game and an earlier review stay as they were.
    void cancelReview();
    bool reviewRunning() const { return current_ && current_->task == EngineTask::REVIEW; }
    // What a review analyses in each position (one second by default).
    void setReviewLimits(const AnalysisLimits& limits) { reviewLimits_ = limits; }
    // The last finished review while the game still begins with the moves it judged; the
    // moves of the game it covers (the game may have gone on or been taken back since).
    const ReviewResult* review() const { return review_ ? &*review_ : nullptr; }
    int reviewedMoves() const;
    // "??", "?" or "?!" for a reviewed move of the game, "" for none.
    std::string reviewMark(int ply) const;
    // The engine's better move in the position before a marked move of the game.
    std::optional<GuiMove> betterMove(int ply) const;
    // White's advantage in the game's first position and after each reviewed move.
    std::vector<Evaluation> reviewEvaluations() const;

    // ---- live analysis ----
    // The engine's best lines for the position shown, renewed with each completed iteration
    // while on; any change of the position shown starts it again there. It waits while another
    // job (the computer's move, a hint, a review) has the engine.
    void setAnalysis(bool on);
    bool analysisOn() const { return analysisOn_; }
    // An analysis search is under way on the worker.
    bool analysisRunning() const { return analysisJob_ != 0 && !worker_->idle(); }
    // The analysis's limits (none: until stopped); it always asks for three lines.
    void setAnalysisLimits(const AnalysisLimits& limits) { analysisLimits_ = limits; }
    // The lines shown: "0.35 · depth 12 · 1. e4 e5 2. Nf3".
    const QStringList& analysisText() const { return analysisText_; }
    static constexpr int ANALYSIS_LINES = 3;

    // ---- clocks ----
    void setHumanClock(int clock, int ms, int direction);
    // Charges `elapsedMs` of play to the running human clock.
    void tickClocks(long long elapsedMs) { session_->advanceClocks(elapsedMs); }
    // Charges the time passed on the clock since the last update.
    void updateClocks() { session_->updateClocks(); }
    std::string clockText(int side) const { return session_->clockText(side); }
    static std::string formatClock(long long ms, bool countingDown) {
        return GameSession::formatClock(ms, countingDown);
    }
    int clock1Direction() const { return session_->humanClock(0).direction; }
    int clock2Direction() const { return session_->humanClock(1).direction; }
    long long clock1Time() const { return session_->humanClock(0).timeMs; }
    long long clock2Time() const { return session_->humanClock(1).timeMs; }
    long long clock1Initial() const { return session_->humanClock(0).initialMs; }
    bool clock1Running() const { return session_->humanClock(0).running; }
    void setClock1(int direction, long long timeMs, bool running) {
        session_->setClock1(direction, timeMs, running);
    }
    void setClockIncrement(long long ms) { session_->setClockIncrement(ms); }
    void pauseClocks() { session_->pauseClocks(); }
    void resumeClocks() { session_->resumeClocks(); }

    // ---- levels ----
    // The settings as the engine has them (as they were when the running job started, while
    // one runs). Changes made while a job runs are applied once the engine is idle, so a search
    // never sees its settings change under it.
    LevelSettings levelSettings();
    void changeLevel(std::function<void(GameLogic&)> change);

    // ---- game files ----
    void saveGame(const std::string& path, bool automatic, const int* menuSelections);
    // Reads a game file of either format; a file that cannot be read is reported and the game
    // in progress stays. True when the game was read.
    bool loadGame(const std::string& path);
    void autosaveAndMarkExiting(const int* menuSelections);
    // The game as standard PGN. Throws std::runtime_error (with the busy message while the
    // computer thinks) and PgnError.
    void exportPgn(const std::string& path);
    // Replaces the game with the first game of a PGN file; on failure (thrown) the game in
    // progress stays as it was.
    void importPgn(const std::string& path);
    // The same through the clipboard's text: the game as PGN, the position as FEN, and a game
    // or a position read from text (a failure throws and leaves the game as it was).
    std::string pgnText() const { return session_->pgnText(Main::title()); }
    std::string fen() const { return session_->fen(); }
    std::optional<std::string> fenProblem(const std::string& fen) {
        return session_->fenProblem(fen);
    }
    void importPgnText(const std::string& text);
    void setPosition(const std::string& fen);

  signals:
    // The session's news, delivered to the views queued (after the operation that made them).
    void positionChanged();
    void moveMade(talvora::SessionMove move, int source);
    void moveTakenBack(talvora::SessionMove move);
    void statusChanged();
    void clocksChanged();
    void thinkingStarted(int task);
    void thinkingEnded(int task);
    void gameOver(QString result, QString text);
    void modeChanged(int mode);
    // The engine's best move for the position shown (a hint), for the board's arrow.
    void hintMove(talvora::SessionMove move, quint64 positionVersion);
    // A loaded game brought the menu choices it was saved with.
    void menuSelectionsLoaded(QList<int> selections);
    // A review has evaluated `done` positions of `total`.
    void reviewProgress(int done, int total);
    // A review finished, or the review shown no longer fits the game.
    void reviewChanged();
    // A review finished: the summary per side, one line each.
    void reviewFinished(QString summary);
    // The analysis's lines changed (empty when it has none to show).
    void analysisChanged(QStringList lines);
    // The worker has posted results to the controller's queue (the controller's own hand-over
    // from the worker's thread to the window's; it carries no data).
    void resultsPosted();

  private:
    struct PendingJob {
        std::uint64_t id = 0;
        EngineTask task = EngineTask::MOVE;
        std::uint64_t version = 0;   // the session's position the job works on
        std::function<void()> then;  // runs once the job's result was shown, or it was cancelled
    };

    // The window waits for a job's result (operations that need the engine refuse meanwhile).
    bool busy() const { return current_.has_value(); }
    void onSessionNews(const SessionNews& news);
    // Hands a job to the worker; its result comes back through `post`.
    void submit(EngineTask task, std::function<void(EngineWorker::Job&)> work,
                std::function<void()> then = nullptr);
    // Cancels the job the window waits for (the worker stops it) and tells the session.
    void cancelJob();
    // The worker finished a job: a result for the current job counts, others are dropped.
    bool isCurrent(std::uint64_t id) const { return current_ && current_->id == id; }
    // The result of the current job has arrived: the window no longer waits for it.
    void endCurrent();
    void finishJob(std::uint64_t id);
    // Runs on the GUI thread once the worker is idle: held-back level changes, the engine clock.
    void whenIdle();
    void refreshEngineClock();
    void post(std::function<void()> action);
    void runPosted();
    void computerMoveJob(EngineWorker::Job& job, const Board::GameSnapshot& position);
    void matchJob(EngineWorker::Job& job);
    void showBusy();
    // Replaces the game with one that `read` reads; the engine waits meanwhile.
    void replaceGame(const std::function<void()>& read);
    void loadLevelLine(const std::vector<std::string>& values);
    void reviewJob(EngineWorker::Job& job, const Board::GameSnapshot& position,
                   const AnalysisLimits& limits);
    void reviewDone(const ReviewResult& result);
    // A new game, position or mode: an earlier review no longer describes it.
    void forgetReview();
    // The analysis follows the position shown: started, moved or stopped once events settle.
    void scheduleAnalysis();
    void refreshAnalysis();
    // Cancels the analysis's job (and waits for its search to end when asked).
    void stopAnalysis(bool wait);
    void showAnalysis(const QStringList& lines);

    GameLogic* gameLogic_;
    GameLogic* matchGameLogic_;
    std::unique_ptr<GameSession> session_;
    std::unique_ptr<EngineWorker> worker_;
    int sessionListener_ = -1;
    bool exiting_ = false;

    std::optional<PendingJob> current_;
    std::vector<std::function<void(GameLogic&)>> pendingLevelChanges_;
    LevelSettings settingsCache_;

    AnalysisLimits reviewLimits_;
    std::optional<ReviewResult> review_;
    std::vector<Move> reviewedLine_;  // the game's moves the review judged

    // The analysis: its job on the worker (0 for none) and the position it works on.
    struct AnalysedPosition {
        std::uint64_t version = 0;
        int ply = -1;
        ControllerMode mode = ControllerMode::GAME;
        bool operator==(const AnalysedPosition&) const = default;
    };
    bool analysisOn_ = false;
    bool analysisScheduled_ = false;
    std::uint64_t analysisJob_ = 0;
    AnalysedPosition analysed_;
    AnalysisLimits analysisLimits_;
    QStringList analysisText_;

    bool promotionPending_ = false;
    int pendingFromFile_ = 0, pendingFromRank_ = 0, pendingToFile_ = 0, pendingToRank_ = 0;

    // Results of the worker's jobs wait here for the GUI thread.
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace talvora

Q_DECLARE_METATYPE(talvora::SessionMove)
