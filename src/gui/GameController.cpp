/*
 * Connects the window to a GameSession and to a single EngineWorker thread that runs one engine
 * job at a time. Each job goes through submit, which records it as current_ together with the
 * session's position version. The job then runs on the worker and sends its results back through
 * post. post fills a mutex-guarded queue, and a queued signal makes runPosted drain that queue on
 * the controller's thread. Session news is turned into Qt signals, and any non-match job whose
 * position has since changed is cancelled. Level changes wait in pendingLevelChanges_ until
 * whenIdle finds the worker idle. Live analysis is a separate job, tracked only by analysisJob_,
 * and it gives way to every submitted job.
 */
#include "gui/GameController.h"

#include <QMetaObject>
#include <QString>
#include <sstream>
#include <stdexcept>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/San.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/EngineMatch.h"
#include "game/Evaluation.h"
#include "game/GameLogic.h"
#include "main/Main.h"

namespace talvora {

namespace {

// The hint's text names the best moves after this heading, the first of them first.
std::optional<std::string> firstBestMove(const std::string& hint) {
    // Takes the text after the heading up to the first comma, space or newline. For example,
    // "...Best move(s) are:\ne2e4, d2d4" gives "e2e4". A heading followed directly by a newline
    // gives an empty move, which becomes nullopt.
    const std::string heading = "Best move(s) are:\n";
    const std::size_t at = hint.find(heading);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + heading.size();
    const std::size_t end = hint.find_first_of(", \n", start);
    // With no delimiter after the move, npos is passed as the length, so substr takes the rest of
    // the text.
    std::string move = hint.substr(start, end == std::string::npos ? end : end - start);
    if (move.empty()) return std::nullopt;
    return move;
}

// Every level mode other than DEPTH counts as timed. The result tells the session whether to show
// that engine's clock as a time budget.
bool timedLevel(GameLogic& logic) {
    return logic.search().getLevelMode() != LevelMode::DEPTH;
}

}  // namespace

// A null game throws before anything is built. The match game is optional. When it is given, the
// worker serves both engines, and the controller plays engine against engine instead of answering
// a human.
GameController::GameController(GameLogic* gameLogic, GameLogic* matchGameLogic,
                               MillisecondClock now)
    : gameLogic_(gameLogic), matchGameLogic_(matchGameLogic) {
    if (gameLogic_ == nullptr) throw std::invalid_argument("The controller needs a game");
    // Registering the type lets SessionMove values travel through queued signal connections.
    qRegisterMetaType<talvora::SessionMove>("talvora::SessionMove");
    session_ = std::make_unique<GameSession>(*gameLogic_, std::move(now));
    // Index 0 is the main engine and index 1 the match engine, the same numbering the engine
    // clocks use.
    std::vector<GameLogic*> engines{gameLogic_};
    if (matchGameLogic_ != nullptr) engines.push_back(matchGameLogic_);
    worker_ = std::make_unique<EngineWorker>(engines);
    // The job id is ignored. The text is logged on the window's thread because the handler may be
    // called on the worker.
    worker_->setFailureHandler([this](std::uint64_t, const std::string& text) {
        // Shown on the window's thread; the job's end follows as for any job.
        post([text] { Main::log(text, true, true); });
    });
    // The handle is kept so the destructor can detach this listener from the session.
    sessionListener_ =
        session_->addListener([this](const SessionNews& news) { onSessionNews(news); });
    // Made once, here on the window's thread: a post from the worker only emits the signal.
    connect(this, &GameController::resultsPosted, this, &GameController::runPosted,
            Qt::QueuedConnection);
    // Filled now so that levelSettings has values to return even if a job is already running when
    // it is first asked.
    settingsCache_ = LevelSettings::read(*gameLogic_);
    refreshEngineClock();
    // A second a position: a game of forty moves takes a minute and a half.
    reviewLimits_.timeMs = 1000;
}

// shutdown runs while the listener is still attached, so the session news from ending the current
// job is still handled before the listener goes.
GameController::~GameController() {
    shutdown();
    session_->removeListener(sessionListener_);
}

// ---------------------------------------------------------------------------------------------
// The worker and its results

void GameController::startThread() {
    // A second call does nothing, so the match job is never submitted twice.
    if (worker_->started()) return;
    worker_->start();
    // The match occupies the engines from the start; the window only watches.
    if (matchGameLogic_ != nullptr)
        submit(EngineTask::MATCH, [this](EngineWorker::Job& job) { matchJob(job); });
}

// exiting_ is set first. startComputerMove, refreshAnalysis and the game-over box all check it, so
// none of them starts anything while the program closes.
void GameController::shutdown() {
    exiting_ = true;
    worker_->shutdown();
    if (current_) endCurrent();
}

// Called from the worker's thread. Because the signal is connected with a queued connection,
// runPosted later runs on the controller's own thread.
void GameController::post(std::function<void()> action) {
    // Queued under the lock that runPosted takes on the GUI thread: the hand-over is ordered by
    // this program's own lock, not only by the toolkit's (which a race detector cannot see).
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(action));
    emit resultsPosted();
}

// One call empties the whole queue, so several posts may be handled by one signal, and later
// signals find the queue empty and return at once. The lock is released before each action runs,
// so an action may call post itself without locking the non-recursive mutex twice.
void GameController::runPosted() {
    while (true) {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(postedMutex_);
            if (posted_.empty()) return;
            action = std::move(posted_.front());
            posted_.pop_front();
        }
        action();
    }
}

// Before startThread, the job is dropped and current_ is left untouched.
void GameController::submit(EngineTask task, std::function<void(EngineWorker::Job&)> work,
                            std::function<void()> then) {
    if (!worker_->started()) return;  // no worker thread: nothing would ever do the job
    // The analysis gives the engine up to the job and comes back when it has ended.
    stopAnalysis(false);
    if (worker_->idle()) whenIdle();  // held-back changes first: the job finds them
    // The worker's id is kept in current_, and the results that jobs post check it with isCurrent.
    const std::uint64_t id =
        worker_->submit([this, work = std::move(work)](EngineWorker::Job& job) {
            // However the job ends, the window hears of it after the job's own results.
            struct Finish {
                GameController* controller;
                std::uint64_t id;
                ~Finish() {
                    GameController* c = controller;
                    const std::uint64_t finished = id;
                    c->post([c, finished] { c->finishJob(finished); });
                }
            } finish{this, job.id()};
            work(job);
        });
    // The version lets onSessionNews cancel the job once the game has left the position it was
    // started for.
    current_ = PendingJob{id, task, session_->positionVersion(), std::move(then)};
    session_->thinkingStarted(task);
}

// current_ is cleared before the session is told, so any news raised by thinkingEnded already sees
// no current job. isCurrent is then false for the ended id, and the version check in onSessionNews
// skips it.
void GameController::endCurrent() {
    if (!current_) return;
    PendingJob ended = std::move(*current_);
    current_.reset();
    session_->thinkingEnded(ended.task);
    // The continuation runs after the operation that ended the job, never inside it.
    if (ended.then) QMetaObject::invokeMethod(this, ended.then, Qt::QueuedConnection);
    scheduleAnalysis();
}

// The cancel does not wait. The job's later finishJob post then finds its id no longer current and
// only retries whenIdle.
void GameController::cancelJob() {
    worker_->cancel();
    analysisJob_ = 0;  // cancelled with everything else; it comes back once events settle
    endCurrent();
    if (worker_->idle()) whenIdle();
}

// For a job that was cancelled or replaced, only the idle check matters here.
void GameController::finishJob(std::uint64_t id) {
    if (isCurrent(id)) endCurrent();
    if (worker_->idle()) whenIdle();
}

// The list is swapped out first, so the member is empty before the changes run. Each change is
// applied in the order it was asked for. The cache and clocks are then read again, because a
// change may alter the level mode or the time budget.
void GameController::whenIdle() {
    std::vector<std::function<void(GameLogic&)>> changes;
    changes.swap(pendingLevelChanges_);
    for (auto& change : changes) change(*gameLogic_);
    settingsCache_ = LevelSettings::read(*gameLogic_);
    refreshEngineClock();
}

// The fourth argument says whether the engine is searching now, as computerMoveJob and matchJob
// show by passing true and false around a search. Here both engines are shown as not searching.
void GameController::refreshEngineClock() {
    session_->setEngineClock(0, timedLevel(*gameLogic_), gameLogic_->search().getAvailableTime(),
                             false);
    if (matchGameLogic_ != nullptr)
        session_->setEngineClock(1, timedLevel(*matchGameLogic_),
                                 matchGameLogic_->search().getAvailableTime(), false);
}

// After each kind of news has been forwarded as a signal, the checks below run for every kind.
void GameController::onSessionNews(const SessionNews& news) {
    switch (news.kind) {
        case SessionNews::Kind::POSITION:
            emit positionChanged();
            break;
        case SessionNews::Kind::MOVE_MADE:
            emit moveMade(news.move, static_cast<int>(news.source));
            break;
        case SessionNews::Kind::MOVE_TAKEN_BACK:
            emit moveTakenBack(news.move);
            break;
        case SessionNews::Kind::STATUS:
            emit statusChanged();
            break;
        case SessionNews::Kind::CLOCKS:
            emit clocksChanged();
            break;
        case SessionNews::Kind::THINKING_STARTED:
            emit thinkingStarted(static_cast<int>(news.task));
            break;
        case SessionNews::Kind::THINKING_ENDED:
            emit thinkingEnded(static_cast<int>(news.task));
            break;
        case SessionNews::Kind::GAME_OVER: {
            const QString text = QString::fromStdString(news.outcome.text);
            emit gameOver(QString::fromStdString(news.outcome.result), text);
            // The engines' match ends its games itself and goes on with the next.
            const bool match = current_ && current_->task == EngineTask::MATCH;
            // The box is queued so it opens after the session's notification has returned. No box
            // is shown while the program is closing.
            if (!match && !exiting_)
                QMetaObject::invokeMethod(
                    this, [text] { Main::showMessage(text.toStdString(), true); },
                    Qt::QueuedConnection);
            break;
        }
        case SessionNews::Kind::MODE:
            emit modeChanged(static_cast<int>(session_->mode()));
            break;
    }
    // A job for a position the game has left is of no use: it stops at once.
    if (current_ && current_->task != EngineTask::MATCH &&
        current_->version != session_->positionVersion())
        cancelJob();
    // The analysis follows the game: each piece of news asks for a refresh, and requests are
    // merged until the queued one runs.
    scheduleAnalysis();
}

// ---------------------------------------------------------------------------------------------
// Mode and thinking

bool GameController::isComputerThinking() const {
    // Only the computer's own move and the match count as thinking. Hints, comments, game info and
    // reviews do not.
    return current_ && (current_->task == EngineTask::MOVE || current_->task == EngineTask::MATCH);
}

// Unlike cancelJob, this waits for the worker, so whenIdle can apply held-back level changes
// straight away. The refresh is queued before endCurrent, so the scheduleAnalysis call inside
// endCurrent finds it already scheduled.
void GameController::stopThinking() {
    worker_->cancelAndWait();
    analysisJob_ = 0;
    scheduleAnalysis();
    endCurrent();
    whenIdle();
}

// A review judges the game as it stood, so it is dropped on any change of mode.
void GameController::setMode(ControllerMode mode) {
    stopThinking();
    forgetReview();
    session_->setMode(mode);
}

// A search still running for the side that is no longer the computer's is stopped at once.
void GameController::setComputerColor(int colour) {
    session_->setComputerColor(colour);
    if (session_->computerThinking() && session_->sideToMove() != session_->computerColor())
        cancelJob();
}

void GameController::setTwoHumans(bool on) {
    session_->setTwoHumans(on);
    if (on && session_->computerThinking()) cancelJob();
}

// The match plays both sides itself, so the computer never answers a human then. The position is
// copied here on the window's thread, and the job restores that copy on the engine's board.
void GameController::startComputerMove() {
    if (exiting_ || matchGameLogic_ != nullptr) return;
    if (!session_->computerShouldMove()) return;
    const Board::GameSnapshot position = session_->snapshot();
    submit(EngineTask::MOVE,
           [this, position](EngineWorker::Job& job) { computerMoveJob(job, position); });
}

void GameController::startComputerIfItsTurn() {
    startComputerMove();
}

// Runs on the worker. The clock is shown running with the budget from before the search, then
// shown stopped with the budget left after it.
void GameController::computerMoveJob(EngineWorker::Job& job, const Board::GameSnapshot& position) {
    GameLogic& logic = *gameLogic_;
    SearchAlgorithm& search = logic.search();
    logic.mainBoard().restoreSnapshot(position);
    const std::uint64_t id = job.id();
    const bool timed = timedLevel(logic);
    const int before = search.getAvailableTime();
    post([this, id, timed, before] {
        if (isCurrent(id)) session_->setEngineClock(0, timed, before, true);
    });
    // No move from the search is taken as the computer resigning.
    const std::optional<Move> move = search.think();
    const int after = search.getAvailableTime();
    const std::string text = move ? move->toString() : std::string();
    post([this, id, timed, after, text] {
        // The clock is updated even for a cancelled job, so it never stays shown as running.
        session_->setEngineClock(0, timed, after, false);
        if (!isCurrent(id)) return;  // cancelled: the game has moved on
        // The job ends before the move is made. Otherwise the move's news would find a current job
        // for an old version and cancel it.
        endCurrent();
        if (text.empty()) {
            session_->computerResigns();
            Main::showMessage("I give up", true);
            return;
        }
        Main::log("move " + text, true, false);
        Main::log("", true, false);
        session_->makeMove(text, MoveSource::COMPUTER);
    });
}

// The whole match runs inside this one job. The watcher's callbacks are called on the worker and
// only post to the window's thread. engines is captured by reference, which holds because run
// returns before this function does.
void GameController::matchJob(EngineWorker::Job& job) {
    GameLogic* engines[2] = {gameLogic_, matchGameLogic_};
    EngineMatch::Watcher watcher;
    watcher.gameStarted = [this] { post([this] { session_->newGame(); }); };
    // The engine index, 0 or 1, is passed on unchanged as the clock index.
    watcher.searching = [this, &engines](int engine, bool searching, int availableMs) {
        const bool timed = timedLevel(*engines[engine]);
        post([this, engine, timed, searching, availableMs] {
            session_->setEngineClock(engine, timed, availableMs, searching);
        });
    };
    watcher.moveMade = [this](const Move& move) {
        post([this, text = move.toString()] { session_->makeMove(text, MoveSource::COMPUTER); });
    };
    std::string summary;
    // A failure is logged and leaves summary empty, so no closing box follows.
    try {
        summary = EngineMatch(*gameLogic_, *matchGameLogic_).run(watcher, job.cancelFlag()).text();
    } catch (const std::exception& failure) {
        const std::string text = failure.what();
        post([text] { Main::log(text, true, true); });
    }
    // A match cut short by quitting ends without a box: nobody is left to close it.
    if (!job.cancelled() && !summary.empty()) post([summary] { Main::showMessage(summary, true); });
}

void GameController::showBusy() {
    Main::showMessage(BUSY_MESSAGE, true);
}

// ---------------------------------------------------------------------------------------------
// The position

int GameController::getCastlingRights() const {
    return session_->board().getCastlingRights();
}

void GameController::setCastlingRights(int rights) {
    session_->setCastlingRights(rights);
}

int GameController::getEnPassantFile() const {
    return session_->board().getEnPassantFile();
}

void GameController::setEnPassantFile(int file) {
    session_->setEnPassantFile(file);
}

// ---------------------------------------------------------------------------------------------
// Moves

void GameController::makeMove(const GuiMove& move) {
    session_->makeMove(move.text(), MoveSource::HUMAN);
}

// A human move the session accepts may hand the turn to the computer, which then starts at once.
bool GameController::playMove(const std::string& text) {
    if (!session_->playHumanMove(text)) return false;
    startComputerIfItsTurn();
    return true;
}

// The checks run in this order and the first that applies is the answer. "It is not your move" is
// only the fallback.
std::optional<std::string> GameController::whyNoMove() const {
    if (session_->humanMayMove()) return std::nullopt;
    if (getMode() == ControllerMode::EDIT_BOARD)
        return std::string("The board is being set up: choose Exit Editing to play.");
    if (isComputerThinking()) return std::string(BUSY_MESSAGE);
    if (isBrowsing()) return std::string("An earlier position is shown: return to the game first.");
    if (session_->gameOver()) return std::string("The game is over.");
    if (!record().kings) return std::string("A king is missing: this position cannot be played.");
    return std::string("It is not your move.");
}

// Returns nullopt on success, otherwise the reason. Only SanError is caught here.
std::optional<std::string> GameController::playTypedMove(const std::string& text) {
    // Why the player cannot move now comes first: the text is read in the game's position.
    if (std::optional<std::string> reason = whyNoMove()) return reason;
    std::string move;
    try {
        move = session_->typedMove(text);
    } catch (const SanError& failure) {
        return failure.what();
    }
    if (!playMove(move)) return whyNoMove();
    return std::nullopt;
}

// Files and ranks count from 0. For example, (4, 1, 4, 3) gives "e2e4".
std::string GameController::moveText(int fromFile, int fromRank, int toFile, int toRank) {
    return {static_cast<char>('a' + fromFile), static_cast<char>('1' + fromRank),
            static_cast<char>('a' + toFile), static_cast<char>('1' + toRank)};
}

// Returns 0 when a promotion waits for the piece to be chosen, -1 when no legal move matches, and
// 1 when the move was made.
int GameController::makeHumanMove(int fromFile, int fromRank, int toFile, int toRank) {
    if (GameSession::isPromotion(getGuiPiece(fromFile, fromRank), toRank)) {
        setPendingPromotion(fromFile, fromRank, toFile, toRank);
        return 0;
    }
    const std::optional<GuiMove> m = findMove(moveText(fromFile, fromRank, toFile, toRank));
    if (!m) return -1;
    makeMove(*m);
    return 1;
}

void GameController::setPendingPromotion(int fromFile, int fromRank, int toFile, int toRank) {
    promotionPending_ = true;
    pendingFromFile_ = fromFile;
    pendingFromRank_ = fromRank;
    pendingToFile_ = toFile;
    pendingToRank_ = toRank;
}

std::string GameController::pendingPromotionText() const {
    return moveText(pendingFromFile_, pendingFromRank_, pendingToFile_, pendingToRank_);
}

// The pending flag is cleared even when no move matches. The letter is appended to the stored
// squares, so "e7e8" and 'q' give "e7e8q".
bool GameController::completePromotion(char letter) {
    promotionPending_ = false;
    const std::optional<GuiMove> m = findMove(pendingPromotionText() + letter);
    if (!m) return false;
    makeMove(*m);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Game and edit operations

void GameController::newGame() {
    // Both engines' clocks are reset before the new game, and are then shown with their fresh
    // budgets.
    stopThinking();
    gameLogic_->search().resetClock();
    if (matchGameLogic_ != nullptr) matchGameLogic_->search().resetClock();
    forgetReview();
    session_->newGame();
    refreshEngineClock();
}

void GameController::setStartPosition() {
    session_->setStartPosition();
}

void GameController::clearBoard() {
    session_->clearBoard();
}

void GameController::setSideToMove(int side) {
    session_->setSideToMove(side);
}

void GameController::resetHalfMoveClock() {
    session_->resetHalfMoveClock();
}

void GameController::putPiece(int file, int rank, char letter) {
    session_->putPiece(file, rank, letter);
}

void GameController::removePiece(int file, int rank) {
    session_->removePiece(file, rank);
}

void GameController::movePieceInEdit(int fromFile, int fromRank, int toFile, int toRank) {
    session_->movePieceInEdit(fromFile, fromRank, toFile, toRank);
}

// Thinking stops before the session leaves the editor. The session's answer, a problem text or
// nullopt, is passed back as it is.
std::optional<std::string> GameController::finishEditing() {
    stopThinking();
    return session_->finishEditing();
}

// ---------------------------------------------------------------------------------------------
// Action menu

void GameController::takeBack() {
    // With two humans, one ply is taken back. While the computer thinks, its search is cancelled
    // and only the human's last move goes. Otherwise the computer's reply and the human's move go
    // together, which needs at least two plies.
    if (session_->twoHumans()) {
        if (busy()) cancelJob();
        session_->takeBack(1, false);
        return;
    }
    if (session_->computerThinking()) {
        // The computer's search for the position is no longer wanted: it stops, and the
        // player's move it was answering is taken back.
        cancelJob();
        session_->takeBack(1, true);
        return;
    }
    if (historySize() < 2) return;
    if (busy()) cancelJob();
    session_->takeBack(2, true);
}

// The hint is counted before the search starts. The session's version goes with the job, so the
// hintMove signal tells which position the hint was for.
void GameController::showHint() {
    if (busy()) {
        showBusy();
        return;
    }
    session_->countHint();
    const Board::GameSnapshot position = session_->snapshot();
    const std::uint64_t version = session_->positionVersion();
    submit(EngineTask::HINT, [this, position, version](EngineWorker::Job& job) {
        gameLogic_->mainBoard().restoreSnapshot(position);
        const std::optional<std::string> text = gameLogic_->search().hintText(std::nullopt, true);
        post([this, id = job.id(), text, version] {
            if (!isCurrent(id)) return;
            endCurrent();
            if (!text) return;
            // The best move is looked up among the legal moves on the window's thread. If it is
            // not found, only the text is shown.
            if (const std::optional<std::string> best = firstBestMove(*text))
                if (const std::optional<GuiMove> move = findMove(*best))
                    emit hintMove(*move, version);
            Main::showMessage(*text, true);
        });
    });
}

void GameController::showGameInfo() {
    if (busy()) {
        showBusy();
        return;
    }
    // Read on the window's thread before the job, because the job only sees the copied position.
    // For example, 3 plies from a position with offset 0 gives 3/2+1 = 2.
    const int moveNumber = (historySize() + session_->board().getPlyOffset()) / 2 + 1;
    const int white = session_->whiteMaterial(), black = session_->blackMaterial();
    const int takeBacks = takeBacksUsed(), hints = hintsUsed();
    const Board::GameSnapshot position = session_->snapshot();
    submit(EngineTask::GAME_INFO, [=, this](EngineWorker::Job& job) {
        gameLogic_->mainBoard().restoreSnapshot(position);
        SearchAlgorithm& search = gameLogic_->search();
        Evaluator& evaluator = gameLogic_->evaluator(0);
        // Scores are divided by the pawn value, so an evaluation of 150 with a pawn worth 100
        // comes out as 1.5 pawns.
        const float pawn = static_cast<float>(evaluator.getPawnScore());
        const std::string staticScore = SearchAlgorithm::floatText(
            static_cast<float>(evaluator.evaluate(-30000, 30000)) / pawn);
        // The search is prepared before the single analysis of the copied position.
        search.prepareSearch();
        const int value = search.analysePosition(false, 0);
        const std::string analysed =
            "Current position after " + std::to_string(search.getAnalysedDepth()) +
            " move(s) score: " + SearchAlgorithm::floatText(static_cast<float>(value) / pawn);
        std::ostringstream text;
        text << "Move number: " << moveNumber << "\n"
             << "\n"
             << "Current position score: " << staticScore << "\n"
             << analysed << "\n"
             << "\n"
             << "White material: " << white << "\n"
             << "Black material: " << black << "\n"
             << "\n"
             << "Number of take backs used: " << takeBacks << "\n"
             << "Number of hints used: " << hints << "\n";
        post([this, id = job.id(), info = text.str()] {
            if (!isCurrent(id)) return;
            endCurrent();
            Main::showMessage(info, true);
        });
    });
}

void GameController::showAvailableMoves() {
    if (busy()) {
        showBusy();
        return;
    }
    // Runs at once on the window's thread, with no engine job. A line break goes before every
    // twentieth move, so each line holds twenty moves.
    const std::vector<GuiMove> moves = legalMoves();
    std::string text = std::to_string(moves.size()) + " moves avalible.\n\n";
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (i > 0 && i % 20 == 0) text += "\n";
        text += moves[i].text() + " ";
    }
    Main::showMessage(text, true);
}

// Returns false only when the review has no move left. While busy, the continuation runs straight
// away and no comment is made.
bool GameController::commentNextMove(std::function<void()> then) {
    const std::optional<Move> next = session_->nextReviewMove();
    if (!next) return false;
    if (busy()) {
        if (then) then();
        return true;
    }
    const Board::GameSnapshot position = session_->snapshot();
    submit(
        EngineTask::COMMENT,
        [this, position, move = *next](EngineWorker::Job& job) {
            gameLogic_->mainBoard().restoreSnapshot(position);
            const std::optional<std::string> text = gameLogic_->search().hintText(move, true);
            post([this, id = job.id(), text] {
                if (!isCurrent(id)) return;
                // The box first; the continuation runs once it is closed.
                if (text) Main::showMessage(*text, true);
                endCurrent();
            });
        },
        std::move(then));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Browsing and review

void GameController::browseTo(int ply) {
    session_->browseTo(ply);
}

// In analysis mode, the next move is commented on and then played. Otherwise the next move is just
// played. Each step is taken by this one call.
void GameController::startReview() {
    stopThinking();
    Main::showMessage(
        "Analyse game or hint is done with computer level that are currently set, except that "
        "time to think per move is one second.",
        true);
    session_->startReview();
    if (getMode() == ControllerMode::ANALYSE && reviewMoveLeft())
        commentNextMove([this] {
            if (reviewMoveLeft()) replayNext();
        });
    else if (reviewMoveLeft())
        replayNext();
}

// Every replay step is refused while a job runs, so the board the job copied is not changed under
// it.
void GameController::replayNext() {
    if (busy()) return;
    session_->replayNext();
}

void GameController::replayPrevious() {
    if (busy()) return;
    session_->replayPrevious();
}

void GameController::replayToStart() {
    if (busy()) return;
    session_->replayToStart();
}

void GameController::replayToEnd() {
    if (busy()) return;
    session_->replayToEnd();
}

void GameController::replayTo(int ply) {
    if (busy()) return;
    session_->replayTo(ply);
}

void GameController::dropReview() {
    session_->dropReview();
}

// ---------------------------------------------------------------------------------------------
// Clocks and levels

void GameController::setHumanClock(int clock, int ms, int direction) {
    session_->setHumanClock(clock, ms, direction);
}

// While the worker is busy, the values cached at the last idle point are returned rather than
// reading a searching engine.
LevelSettings GameController::levelSettings() {
    if (!worker_->idle()) return settingsCache_;
    // The engine has stopped but the news of it is still on its way to this thread: the levels
    // chosen meanwhile take effect now rather than when the news arrives.
    if (!pendingLevelChanges_.empty()) whenIdle();
    return LevelSettings::read(*gameLogic_);
}

// When busy() reports false, the analysis is stopped and waited for, so the idle check that
// follows can apply this change at once. Otherwise the change waits for the job's end.
void GameController::changeLevel(std::function<void(GameLogic&)> change) {
    pendingLevelChanges_.push_back(std::move(change));
    // The analysis waits for nothing: it stops for the change and starts again after it.
    if (!busy()) stopAnalysis(true);
    if (worker_->idle()) whenIdle();
    scheduleAnalysis();
}

// ---------------------------------------------------------------------------------------------
// Game files

void GameController::saveGame(const std::string& path, bool automatic, const int* menuSelections) {
    if (!automatic && busy()) {
        Main::showMessage("You can't save while computer is thinking.", true);
        return;
    }
    // The level line reads the engine's clock: a job still winding down ends first.
    stopThinking();
    std::array<int, 4> selections{};
    if (menuSelections != nullptr)
        std::copy(menuSelections, menuSelections + selections.size(), selections.begin());
    session_->saveGame(path, menuSelections != nullptr ? &selections : nullptr,
                       LevelSettings::read(*gameLogic_).saveLine());
}

// The session calls the hooks while reading. gameRead comes before the level line, so the saved
// level applies to a reset clock. A failed read shows a box, returns false and leaves the game as
// it was. whenIdle afterwards refreshes the cache and clocks for the loaded level.
bool GameController::loadGame(const std::string& path) {
    stopThinking();
    GameFileHooks hooks;
    hooks.gameRead = [this] {
        // A new game for the engine: its clock starts again before the saved level sets it.
        gameLogic_->search().resetClock();
    };
    hooks.computerLevel = [this](const std::vector<std::string>& values) {
        LevelSettings::applySaveLine(*gameLogic_, values);
    };
    hooks.menuSelections = [this](const std::array<int, 4>& selections) {
        emit menuSelectionsLoaded(QList<int>(selections.begin(), selections.end()));
    };
    std::optional<std::string> settingsProblem;
    forgetReview();
    try {
        settingsProblem = session_->loadGame(path, hooks);
    } catch (const std::exception& failure) {
        Main::showMessage(std::string("The game could not be read: ") + failure.what() +
                              "\nThe game in progress stays as it was.",
                          true);
        return false;
    }
    whenIdle();
    if (settingsProblem) Main::showMessage(*settingsProblem, true);
    return true;
}

// exiting_ is set before stopping, so nothing new starts. The autosave is only written when the
// game has moves.
void GameController::autosaveAndMarkExiting(const int* menuSelections) {
    exiting_ = true;
    stopThinking();
    if (historySize() > 0) saveGame("LastGame.pgn", true, menuSelections);
}

void GameController::exportPgn(const std::string& path) {
    session_->exportPgn(path, Main::title());
}

void GameController::importPgn(const std::string& path) {
    replaceGame([&] { session_->importPgn(path); });
}

void GameController::importPgnText(const std::string& text) {
    replaceGame([&] { session_->importPgnText(text); });
}

void GameController::setPosition(const std::string& fen) {
    replaceGame([&] { session_->setPosition(fen); });
}

// If read throws, the exception leaves before the review is forgotten and the clock reset, so a
// failed read changes nothing here.
void GameController::replaceGame(const std::function<void()>& read) {
    stopThinking();
    // The readers keep the game in progress when they fail; only a game read whole replaces it.
    read();
    forgetReview();
    gameLogic_->search().resetClock();
    refreshEngineClock();
}

// ---------------------------------------------------------------------------------------------
// Game review

void GameController::reviewGame() {
    // The engines' match has the engines from the start to its end.
    if (matchGameLogic_ != nullptr) {
        showBusy();
        return;
    }
    if (getMode() != ControllerMode::GAME) {
        Main::showMessage("A game is reviewed in play: leave the board editor or the replay first.",
                          true);
        return;
    }
    if (historySize() == 0) {
        Main::showMessage("The game has no moves to review.", true);
        return;
    }
    if (!record().kings) {
        Main::showMessage("A king is missing: this position cannot be played.", true);
        return;
    }
    // The computer's thinking, a hint or the analysis gives way; the computer thinks again once
    // the review has ended.
    stopThinking();
    const Board::GameSnapshot position = session_->snapshot();
    const AnalysisLimits limits = reviewLimits_;
    submit(EngineTask::REVIEW,
           [this, position, limits](EngineWorker::Job& job) { reviewJob(job, position, limits); });
    // One position more than moves: the starting position plus the position after each move, so 10
    // moves give 11.
    if (reviewRunning()) emit reviewProgress(0, historySize() + 1);
}

// Runs on the worker. Progress reaches the window only while the job is still current. A cancelled
// review posts nothing more; Finish ends it.
void GameController::reviewJob(EngineWorker::Job& job, const Board::GameSnapshot& position,
                               const AnalysisLimits& limits) {
    gameLogic_->mainBoard().restoreSnapshot(position);
    // The worker's cancellation ends the review: its flag first, then the engine's stop flags.
    AnalysisLimits perPosition = limits;
    perPosition.cancel = &job.cancelFlag();
    GameReview review(*gameLogic_, perPosition);
    const std::uint64_t id = job.id();
    const ReviewResult result = review.run([&](const ReviewProgress& progress) {
        post([this, id, done = progress.positionsDone, total = progress.positionsTotal] {
            if (isCurrent(id)) emit reviewProgress(done, total);
        });
    });
    if (result.cancelled || job.cancelled()) return;
    post([this, id, result] {
        if (!isCurrent(id)) return;  // the game has changed meanwhile
        endCurrent();
        reviewDone(result);
    });
}

// reviewedLine_ keeps the judged moves so that reviewedMoves can later tell how much of the game
// still matches them. The summary gives White first, then Black on a new line. The computer may
// then move, as stopThinking held it back.
void GameController::reviewDone(const ReviewResult& result) {
    // The evaluations and marks go into the game's notes, where the PGN export finds them.
    annotateReview(session_->board(), result);
    review_ = result;
    const std::vector<Move>& moves = session_->history();
    const std::size_t judged = std::min(moves.size(), result.moves.size());
    reviewedLine_.assign(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(judged));
    QString summary;
    for (const int side : {WHITE, BLACK})
        summary += (side == WHITE ? "" : "\n") +
                   QString::fromStdString(sideSummaryText(side, result.sides[side]));
    emit reviewChanged();
    emit reviewFinished(summary);
    startComputerIfItsTurn();
}

void GameController::cancelReview() {
    if (!reviewRunning()) return;
    cancelJob();
    startComputerIfItsTurn();
}

void GameController::forgetReview() {
    if (!review_) return;
    review_.reset();
    reviewedLine_.clear();
    emit reviewChanged();
}

// Counts the common opening of the reviewed line and the present game, comparing each move and its
// position hash. For example, 10 reviewed moves, 3 taken back and another move played gives 7.
// Outside the game mode it counts 0.
int GameController::reviewedMoves() const {
    if (!review_ || getMode() != ControllerMode::GAME) return 0;
    const std::vector<Move>& moves = session_->history();
    std::size_t same = 0;
    while (same < reviewedLine_.size() && same < moves.size() &&
           reviewedLine_[same].sameAs(moves[same]) &&
           reviewedLine_[same].hashBefore == moves[same].hashBefore)
        ++same;
    return static_cast<int>(same);
}

// Plies outside the still-matching prefix get an empty mark.
std::string GameController::reviewMark(int ply) const {
    if (ply < 0 || ply >= reviewedMoves()) return "";
    return markText(review_->moves[static_cast<std::size_t>(ply)].mark);
}

// A better move is offered only for a move that was marked and has a best move recorded.
std::optional<GuiMove> GameController::betterMove(int ply) const {
    if (ply < 0 || ply >= reviewedMoves()) return std::nullopt;
    const ReviewedMove& move = review_->moves[static_cast<std::size_t>(ply)];
    if (move.mark == MoveMark::NONE || !move.best) return std::nullopt;
    GuiMove better = SessionMove::of(*move.best);
    better.san = move.bestSan;
    better.ply = ply;
    return better;
}

// Holds the starting evaluation, then one evaluation per still-matching move, so n matching moves
// give n+1 values.
std::vector<Evaluation> GameController::reviewEvaluations() const {
    std::vector<Evaluation> values;
    if (!review_) return values;
    const int moves = reviewedMoves();
    values.push_back(review_->start);
    for (int ply = 0; ply < moves; ++ply)
        values.push_back(review_->moves[static_cast<std::size_t>(ply)].after);
    return values;
}

// ---------------------------------------------------------------------------------------------
// Live analysis

void GameController::setAnalysis(bool on) {
    analysisOn_ = on;
    if (on) {
        scheduleAnalysis();
        return;
    }
    stopAnalysis(true);
    showAnalysis({});
}

// The flag merges many requests into one queued refresh until it runs.
void GameController::scheduleAnalysis() {
    if (!analysisOn_ || analysisScheduled_) return;
    analysisScheduled_ = true;
    // After the operation under way: a move the computer answers gives the engine to the
    // computer, and the analysis then waits.
    QMetaObject::invokeMethod(
        this, [this] { refreshAnalysis(); }, Qt::QueuedConnection);
}

// analysisJob_ 0 stands for no analysis job, and then nothing is cancelled. wait chooses between
// blocking until the worker has stopped and only asking it to stop.
void GameController::stopAnalysis(bool wait) {
    if (analysisJob_ == 0) return;
    // While the analysis runs no other job does: cancelling every job cancels the analysis.
    analysisJob_ = 0;
    if (wait)
        worker_->cancelAndWait();
    else
        worker_->cancel();
}

// The signal is emitted only when the lines actually change.
void GameController::showAnalysis(const QStringList& lines) {
    if (lines == analysisText_) return;
    analysisText_ = lines;
    emit analysisChanged(lines);
}

// A running analysis of the same version, browse ply and mode is left alone. Any other wish
// restarts the analysis.
void GameController::refreshAnalysis() {
    analysisScheduled_ = false;
    if (!analysisOn_ || exiting_ || !worker_->started()) return;
    if (busy()) {
        stopAnalysis(false);
        return;
    }
    const ControllerMode mode = getMode();
    const AnalysedPosition wanted{session_->positionVersion(), session_->browsePly(), mode};
    if (analysisJob_ != 0 && wanted == analysed_) return;
    stopAnalysis(false);
    analysed_ = wanted;
    // A position being set up has no lines.
    if (mode == ControllerMode::EDIT_BOARD || !record().kings) {
        showAnalysis({});
        return;
    }
    const Board::GameSnapshot position = session_->snapshot();
    // The job unmakes moves down to this ply. For example, 12 moves while browsing ply 8 unmakes
    // 4.
    const int ply = session_->browsing() ? session_->browsePly() : historySize();
    AnalysisLimits limits = analysisLimits_;
    limits.lines = ANALYSIS_LINES;
    // Submitted straight to the worker, not through submit, so the analysis is never current_ and
    // its end posts no finishJob.
    analysisJob_ = worker_->submit([this, position, ply, limits](EngineWorker::Job& job) mutable {
        Board& board = gameLogic_->mainBoard();
        MoveGenerator& generator = gameLogic_->mainGenerator();
        board.restoreSnapshot(position);
        while (board.historySize() > ply) board.unmakeMove();
        limits.cancel = &job.cancelFlag();
        const int pawn = gameLogic_->evaluator(0).getPawnScore();
        const std::uint64_t id = job.id();
        const IterationReport last =
            gameLogic_->search().analyseLines(limits, [&](const IterationReport& report) {
                if (job.cancelled()) return;
                QStringList lines;
                for (const PvLine& line : report.lines) {
                    const Evaluation score =
                        evaluationOf(line.value, line.moves, report.depth, pawn, board, generator);
                    lines << QString::fromStdString(score.text() + " · depth " +
                                                    std::to_string(report.depth) + " · " +
                                                    sanLine(board, generator, line.moves));
                }
                post([this, id, lines] {
                    if (analysisJob_ == id) showAnalysis(lines);
                });
            });
        // A position without a legal move (mate or stalemate) has no lines to show.
        if (last.lines.empty() && !job.cancelled())
            post([this, id] {
                if (analysisJob_ == id) showAnalysis({});
            });
    });
}

}  // namespace talvora
