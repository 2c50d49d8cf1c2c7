#include "gui/GameController.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <stdexcept>

#include "chess/model/Board.h"
#include "chess/model/GameFiles.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "engine/eval/BitBoardEvaluator.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "engine/search/TimeControl.h"
#include "game/GameLogic.h"
#include "gui/ChessBoarPanel.h"
#include "gui/MainWindow.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

namespace {

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

// Splits at every single space, dropping empty words (a line ends with a space).
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    std::string word;
    std::istringstream in(text);
    while (std::getline(in, word, ' '))
        if (!word.empty()) result.push_back(word);
    return result;
}

int number(const std::string& word) {
    int value = 0;
    if (!ConfigFile::parseInt(word, value))
        throw std::runtime_error("Bad number \"" + word + "\" in the game file's settings.");
    return value;
}

std::optional<Move> legalMove(GameLogic& logic, const std::string& text) {
    MoveList moves;
    logic.mainGenerator().generateMoves(moves, false, false, false);
    for (const Move& m : moves)
        if (equalsIgnoreCase(m.toString(), text)) return m;
    return std::nullopt;
}

BitBoardEvaluator* bitBoardEvaluator(GameLogic& logic, int index) {
    return dynamic_cast<BitBoardEvaluator*>(&logic.evaluator(index));
}

}  // namespace

std::string GuiMove::text() const {
    std::string t = GameController::moveText(fromFile, fromRank, toFile, toRank);
    if (promotion != 0) t += promotion;
    return t;
}

GuiMove GuiMove::of(const Move& move) {
    std::string t = move.toString();
    GuiMove m;
    m.fromFile = t[0] - 'a';
    m.fromRank = t[1] - '1';
    m.toFile = t[2] - 'a';
    m.toRank = t[3] - '1';
    if (t.size() > 4) m.promotion = t[4];
    return m;
}

GameController::GameController(GameLogic* gameLogic, GameLogic* matchGameLogic)
    : gameLogic_(gameLogic), matchGameLogic_(matchGameLogic), postTimer_(new QTimer) {
    // What the controller thread posts is collected by this timer on the GUI thread while a job
    // runs: a plain locked list, no toolkit objects cross the threads.
    postTimer_->setInterval(10);
    QObject::connect(postTimer_.get(), &QTimer::timeout, [this] { runPosted(); });
    if (gameLogic_ == nullptr) throw std::invalid_argument("The controller needs a game");
    int t = gameLogic_->search().getAvailableTime();
    clock1Initial_ = clock2Initial_ = clock1Time_ = clock2Time_ = t;
    refreshSearchClock();
    refreshBoardCopy();
}

GameController::~GameController() {
    shutdown();
}

// ---------------------------------------------------------------------------------------------
// Threads

void GameController::startThread() {
    if (thread_.joinable()) return;
    stopLoop_ = false;
    if (matchGameLogic_ != nullptr) {
        // The match occupies the engines from the start; the window only watches.
        busy_ = true;
        computerThinking_ = true;
        postTimer_->start();
    }
    thread_ = std::thread([this] { run(); });
}

void GameController::shutdown() {
    if (!thread_.joinable()) return;
    exiting_ = true;
    raiseStopFlags();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopLoop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void GameController::run() {
    try {
        if (matchGameLogic_ != nullptr) {
            try {
                runMatch();
            } catch (const std::exception& failure) {
                Main::log(failure.what(), true, true);
            }
            post([this] {
                computerThinking_ = false;
                finishJob();
            });
        }
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopLoop_ && !exiting_) {
            if (jobs_.empty()) {
                wake_.wait(lock);
                continue;
            }
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            try {
                job();
            } catch (const std::exception& failure) {
                Main::log(failure.what(), true, true);
                post([this] {
                    computerThinking_ = false;
                    finishJob();
                });
            }
            lock.lock();
        }
    } catch (const std::exception& failure) {
        // The loop itself failed: keep the game, the player may want it back.
        Main::log(failure.what(), true, true);
        post([this] {
            computerThinking_ = false;
            finishJob();
            try {
                saveGame("LastGame.pgn", true, nullptr);
            } catch (const std::exception& error) {
                Main::reportException(error);
            }
        });
    }
}

void GameController::post(std::function<void()> action) {
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        posted_.push_back(std::move(action));
    }
}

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

void GameController::submit(std::function<void()> job, bool computerMove) {
    jobSettings_ = readLevelSettings(*gameLogic_);
    busy_ = true;
    postTimer_->start();
    if (computerMove) computerThinking_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
    if (!thread_.joinable()) {
        // No controller thread (a window without a player): nothing would ever do the job.
        std::function<void()> orphan;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            orphan = std::move(jobs_.back());
            jobs_.pop_back();
        }
        busy_ = false;
        computerThinking_ = false;
        postTimer_->stop();
    }
}

void GameController::finishJob() {
    busy_ = false;
    postTimer_->stop();
    std::vector<std::function<void(GameLogic&)>> changes;
    changes.swap(pendingLevelChanges_);
    for (auto& change : changes) change(*gameLogic_);
    refreshSearchClock();
    repaintView();
    if (computerMoveDeferred_) {
        computerMoveDeferred_ = false;
        startComputerMove();
    }
}

void GameController::raiseStopFlags() {
    gameLogic_->search().setStopFlags(true);
    if (matchGameLogic_ != nullptr) matchGameLogic_->search().setStopFlags(true);
}

void GameController::waitUntilIdle() {
    // The search ends at its next node test; meanwhile paint events and what the controller
    // thread posts (its move, its message boxes) are still served. A new search started by an
    // analysis clears the flags, so they are raised again on every round.
    while (busy_) {
        raiseStopFlags();
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!thread_.joinable()) break;
    }
}

void GameController::startComputerMove() {
    record("startComputerMove");
    if (exiting_ || matchGameLogic_ != nullptr) return;
    if (busy_) {
        computerMoveDeferred_ = true;
        return;
    }
    submit([this] { computerMoveJob(); }, true);
}

void GameController::computerMoveJob() {
    GameLogic& logic = *gameLogic_;
    SearchAlgorithm& search = logic.search();
    if (logic.checkGameEnd(true, true)) {
        post([this] {
            clock1Running_ = clock2Running_ = false;
            computerThinking_ = false;
            finishJob();
        });
        return;
    }
    searchAvailable_[0] = search.getAvailableTime();
    searchStarted_[0] = steadyMilliseconds();
    searchRunning_[0] = true;
    std::optional<Move> move = search.think();
    searchRunning_[0] = false;
    searchAvailable_[0] = search.getAvailableTime();
    if (!move) {
        post([this] { computerThinking_ = false; });
        Main::showMessage("I give up", true);
        post([this] { finishJob(); });
        return;
    }
    Main::log("move " + move->toString(), true, false);
    Main::log("", true, false);
    logic.mainBoard().makeMove(*move);
    BoardCopy copy = copyOf(logic);
    GuiMove shown = GuiMove::of(*move);
    post([this, shown, copy] {
        lastMove_ = shown;
        toggleSideToMove();
        computerThinking_ = false;
        animate(shown, false);
        applyCopy(copy);
        repaintView();
    });
    bool ended = logic.checkGameEnd(true, true);
    post([this, ended] {
        if (ended) clock1Running_ = clock2Running_ = false;
        finishJob();
    });
}

void GameController::runMatch() {
    GameLogic* logics[2] = {gameLogic_, matchGameLogic_};
    int wins[2] = {0, 0};
    int draws = 0;
    auto started = std::chrono::steady_clock::now();
    for (int game = 0; game < 100 && !exiting_; ++game) {
        const int firstColour = game < 50 ? 0 : 1;
        for (GameLogic* logic : logics) {
            logic->mainBoard().newGame(true);
            logic->search().resetClock();
            logic->search().clearTranspositionTable();
        }
        post([this, copy = copyOf(*gameLogic_)] {
            sideToMove_ = 0;
            lastMove_.reset();
            applyCopy(copy);
            repaintView();
        });
        // result: +1 first engine won, -1 second won, 0 draw
        int result = 0;
        while (!exiting_) {
            const int side = logics[0]->mainBoard().getSideToMove();
            const int engine = side == firstColour ? 0 : 1;
            GameLogic& mover = *logics[engine];
            if (mover.checkGameEnd(true, false)) {
                MoveList moves;
                mover.mainGenerator().generateMoves(moves, false, false, false);
                if (moves.empty() && mover.mainBoard().isInCheck()) result = engine == 0 ? -1 : 1;
                break;
            }
            searchAvailable_[engine] = mover.search().getAvailableTime();
            searchStarted_[engine] = steadyMilliseconds();
            searchRunning_[engine] = true;
            std::optional<Move> move = mover.search().think();
            searchRunning_[engine] = false;
            searchAvailable_[engine] = mover.search().getAvailableTime();
            if (!move) {
                result = engine == 0 ? -1 : 1;
                break;
            }
            const std::string text = move->toString();
            Main::log("move " + text, true, false);
            bool drawn = false;
            for (GameLogic* logic : logics) {
                std::optional<Move> same =
                    logic == &mover ? move : logic->mainGenerator().findMove(text);
                if (!same) throw std::runtime_error("The engines disagree about move " + text);
                logic->mainBoard().makeMove(*same);
                if (logic->mainBoard().isDrawDetected()) drawn = true;
            }
            post([this, copy = copyOf(*gameLogic_), shown = GuiMove::of(*move)] {
                lastMove_ = shown;
                toggleSideToMove();
                applyCopy(copy);
                repaintView();
            });
            if (drawn) break;
        }
        if (result > 0)
            ++wins[0];
        else if (result < 0)
            ++wins[1];
        else
            ++draws;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::ostringstream text;
    text << wins[0] << " first wins, " << wins[1] << " second wins, " << draws << " draws\n"
         << "result: " << (wins[0] + draws / 2.0) << " : " << (wins[1] + draws / 2.0) << "\n"
         << "time (s): " << seconds;
    Main::log(text.str(), false, false);
    post([this, copy = copyOf(*gameLogic_)] {
        applyCopy(copy);
        repaintView();
    });
    // A match cut short by quitting ends without a box: nobody is left to close it.
    if (!exiting_) Main::showMessage(text.str(), true);
}

void GameController::stopThinking() {
    waitUntilIdle();
}

void GameController::stopSearch() {
    record("stopSearch");
    waitUntilIdle();
}

void GameController::setMode(ControllerMode mode) {
    record("setMode " + std::to_string(static_cast<int>(mode)));
    stopThinking();
    mode_ = mode;
}

void GameController::showBusy() {
    Main::showMessage(BUSY_MESSAGE, true);
}

// ---------------------------------------------------------------------------------------------
// The board copy

GameController::BoardCopy GameController::copyOf(GameLogic& logic) {
    BoardCopy copy;
    Board& board = logic.mainBoard();
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) copy.letters[f][r] = board.getPieceLetter(f, r);
    copy.history = board.copyHistory();
    copy.whiteMaterial = board.getMaterial(0);
    copy.blackMaterial = board.getMaterial(1);
    return copy;
}

void GameController::applyCopy(const BoardCopy& copy) {
    guiBoard_ = copy.letters;
    playedMoves_ = copy.history;
    whiteMaterial_ = copy.whiteMaterial;
    blackMaterial_ = copy.blackMaterial;
}

void GameController::refreshBoardCopy() {
    if (busy_) return;  // the engine is the controller thread's; its copy arrives by post
    applyCopy(copyOf(*gameLogic_));
}

void GameController::repaintView() {
    if (boardPanel_ != nullptr) boardPanel_->requestRepaint();
}

void GameController::animate(const GuiMove& move, bool backwards) {
    if (boardPanel_ == nullptr) return;
    if (backwards)
        boardPanel_->startMoveAnimation(move.toFile, move.toRank, move.fromFile, move.fromRank);
    else
        boardPanel_->startMoveAnimation(move.fromFile, move.fromRank, move.toFile, move.toRank);
}

int GameController::boardSideToMove() const {
    return gameLogic_->mainBoard().getSideToMove();
}

int GameController::getCastlingRights() const {
    return gameLogic_->mainBoard().getCastlingRights();
}

void GameController::setCastlingRights(int rights) {
    record("setCastlingRights " + std::to_string(rights));
    if (busy_) return;
    gameLogic_->mainBoard().setCastlingRights(rights);
}

int GameController::getEnPassantFile() const {
    return gameLogic_->mainBoard().getEnPassantFile();
}

void GameController::setEnPassantFile(int file) {
    record("setEnPassantFile " + std::to_string(file));
    if (busy_) return;
    gameLogic_->mainBoard().setEnPassantFile(file);
}

// ---------------------------------------------------------------------------------------------
// Moves

std::vector<GuiMove> GameController::legalMoves() const {
    std::vector<GuiMove> result;
    if (busy_) return result;
    MoveList moves;
    gameLogic_->mainGenerator().generateMoves(moves, false, false, false);
    for (const Move& m : moves) result.push_back(GuiMove::of(m));
    return result;
}

std::optional<GuiMove> GameController::findMove(const std::string& text) const {
    if (busy_) return std::nullopt;
    std::optional<Move> m = legalMove(*gameLogic_, text);
    if (!m) return std::nullopt;
    return GuiMove::of(*m);
}

void GameController::makeMove(const GuiMove& move) {
    record("makeMove " + move.text());
    if (busy_) return;
    std::optional<Move> m = legalMove(*gameLogic_, move.text());
    if (!m) return;
    lastMove_ = move;
    gameLogic_->mainBoard().makeMove(*m);
    toggleSideToMove();
    refreshBoardCopy();
    if (twoHumans_ && gameLogic_->checkGameEnd(false, true))
        clock1Running_ = clock2Running_ = false;
}

std::string GameController::moveText(int fromFile, int fromRank, int toFile, int toRank) {
    return {static_cast<char>('a' + fromFile), static_cast<char>('1' + fromRank),
            static_cast<char>('a' + toFile), static_cast<char>('1' + toRank)};
}

int GameController::makeHumanMove(int fromFile, int fromRank, int toFile, int toRank) {
    char piece = guiBoard_[fromFile][fromRank];
    if ((piece == 'P' && toRank == 7) || (piece == 'p' && toRank == 0)) {
        setPendingPromotion(fromFile, fromRank, toFile, toRank);
        return 0;
    }
    std::optional<GuiMove> m = findMove(moveText(fromFile, fromRank, toFile, toRank));
    if (!m) return -1;
    makeMove(*m);
    return 1;
}

void GameController::setPendingPromotion(int fromFile, int fromRank, int toFile, int toRank) {
    pendingFromFile_ = fromFile;
    pendingFromRank_ = fromRank;
    pendingToFile_ = toFile;
    pendingToRank_ = toRank;
}

std::string GameController::pendingPromotionText() const {
    return moveText(pendingFromFile_, pendingFromRank_, pendingToFile_, pendingToRank_);
}

bool GameController::completePromotion(char letter) {
    std::optional<GuiMove> m = findMove(pendingPromotionText() + letter);
    if (!m) return false;
    makeMove(*m);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Game and edit operations

void GameController::newGame() {
    record("newGame");
    stopThinking();
    gameLogic_->mainBoard().newGame(true);
    gameLogic_->search().resetClock();
    if (matchGameLogic_ != nullptr) {
        matchGameLogic_->mainBoard().newGame(true);
        matchGameLogic_->search().resetClock();
    }
    clock1Time_ = clock1Direction_ < 0 ? clock1Initial_ : 0;
    clock2Time_ = clock2Direction_ < 0 ? clock2Initial_ : 0;
    clock1Running_ = clock2Running_ = true;
    sideToMove_ = 0;
    lastMove_.reset();
    takeBacksUsed_ = hintsUsed_ = 0;
    refreshSearchClock();
    refreshBoardCopy();
}

void GameController::setStartPosition() {
    record("setStartPosition");
    if (busy_) return;
    gameLogic_->mainBoard().newGame(true);
    refreshBoardCopy();
}

void GameController::clearBoard() {
    record("clearBoard");
    if (busy_) return;
    gameLogic_->mainBoard().clearBoard(true);
    refreshBoardCopy();
}

void GameController::setSideToMove(int side) {
    record("setSideToMove " + std::to_string(side));
    if (busy_) return;
    sideToMove_ = side;
    gameLogic_->mainBoard().setSideToMove(side);
}

void GameController::resetHalfMoveClock() {
    record("resetHalfMoveClock");
    if (busy_) return;
    gameLogic_->mainBoard().setHalfMoveClock(0);
}

void GameController::putPiece(int file, int rank, char letter) {
    record(std::string("putPiece ") + moveText(file, rank, file, rank).substr(0, 2) + " " + letter);
    if (busy_) return;
    gameLogic_->mainBoard().setField(file, rank, letter, true);
    refreshBoardCopy();
}

void GameController::removePiece(int file, int rank) {
    record("removePiece " + moveText(file, rank, file, rank).substr(0, 2));
    if (busy_) return;
    gameLogic_->mainBoard().setField(file, rank, '.', true);
    refreshBoardCopy();
}

void GameController::movePieceInEdit(int fromFile, int fromRank, int toFile, int toRank) {
    if (fromFile == toFile && fromRank == toRank) return;
    record("movePieceInEdit " + moveText(fromFile, fromRank, toFile, toRank));
    if (busy_) return;
    Board& board = gameLogic_->mainBoard();
    char letter = board.getPieceLetter(fromFile, fromRank);
    board.setField(toFile, toRank, letter, true);
    board.setField(fromFile, fromRank, '.', true);
    refreshBoardCopy();
}

// ---------------------------------------------------------------------------------------------
// Action menu

void GameController::takeBack() {
    record("takeBack");
    Board& board = gameLogic_->mainBoard();
    if (twoHumans_) {
        if (busy_) {
            showBusy();
            return;
        }
        if (board.historySize() > 0) board.unmakeMove();
    } else if (busy_) {
        showBusy();
        return;
    } else if (board.historySize() >= 2) {
        ++takeBacksUsed_;
        stopThinking();
        board.unmakeMove();
        board.unmakeMove();
    }
    refreshBoardCopy();
    if (playedMoves_.empty())
        lastMove_.reset();
    else
        lastMove_ = GuiMove::of(playedMoves_.back());
}

void GameController::showHint() {
    record("showHint");
    if (busy_) {
        showBusy();
        return;
    }
    ++hintsUsed_;
    submit(
        [this] {
            std::optional<std::string> text = gameLogic_->search().hintText(std::nullopt, true);
            if (text) Main::showMessage(*text, true);
            post([this] { finishJob(); });
        },
        false);
}

void GameController::showGameInfo() {
    record("showGameInfo");
    if (busy_) {
        showBusy();
        return;
    }
    const int moveNumber =
        (static_cast<int>(playedMoves_.size()) + gameLogic_->mainBoard().getPlyOffset()) / 2 + 1;
    const int white = whiteMaterial_, black = blackMaterial_;
    const int takeBacks = takeBacksUsed_, hints = hintsUsed_;
    submit(
        [this, moveNumber, white, black, takeBacks, hints] {
            SearchAlgorithm& search = gameLogic_->search();
            Evaluator& evaluator = gameLogic_->evaluator(0);
            const float pawn = static_cast<float>(evaluator.getPawnScore());
            const std::string staticScore = SearchAlgorithm::floatText(
                static_cast<float>(evaluator.evaluate(-30000, 30000)) / pawn);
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
            Main::showMessage(text.str(), true);
            post([this] { finishJob(); });
        },
        false);
}

void GameController::showAvailableMoves() {
    record("showAvailableMoves");
    if (busy_) {
        showBusy();
        return;
    }
    std::vector<GuiMove> moves = legalMoves();
    std::string text = std::to_string(moves.size()) + " moves avalible.\n\n";
    for (size_t i = 0; i < moves.size(); ++i) {
        if (i > 0 && i % 20 == 0) text += "\n";
        text += moves[i].text() + " ";
    }
    Main::showMessage(text, true);
}

bool GameController::commentNextMove(std::function<void()> then) {
    record("commentNextMove");
    if (!reviewMoveLeft()) return false;
    if (busy_) {
        if (then) then();
        return true;
    }
    Move next = (*reviewMoves_)[playedMoves_.size()];
    submit(
        [this, next, then = std::move(then)] {
            std::optional<std::string> text = gameLogic_->search().hintText(next, true);
            if (text) Main::showMessage(*text, true);
            post([this, then] {
                finishJob();
                if (then) then();
            });
        },
        false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Review

bool GameController::reviewMoveLeft() const {
    return reviewMoves_ && playedMoves_.size() < reviewMoves_->size();
}

void GameController::startReview() {
    record("startReview");
    stopThinking();
    Main::showMessage(
        "Analyse game or hint is done with computer level that are currently set, except that "
        "time to think per move is one second.",
        true);
    reviewMoves_ = playedMoves_;
    Board& board = gameLogic_->mainBoard();
    while (board.historySize() > 0) {
        board.unmakeMove();
        refreshBoardCopy();
    }
    lastMove_.reset();
    if (boardPanel_ != nullptr) boardPanel_->repaint();
    if (mode_ == ControllerMode::ANALYSE && reviewMoveLeft())
        commentNextMove([this] {
            if (reviewMoveLeft()) replayNext();
        });
    else if (reviewMoveLeft())
        replayNext();
}

void GameController::replayNext() {
    record("replayNext");
    if (busy_ || !reviewMoveLeft()) return;
    Move m = (*reviewMoves_)[playedMoves_.size()];
    GuiMove shown = GuiMove::of(m);
    animate(shown, false);
    lastMove_ = shown;
    gameLogic_->mainBoard().makeMove(m);
    refreshBoardCopy();
    repaintView();
}

void GameController::replayPrevious() {
    record("replayPrevious");
    Board& board = gameLogic_->mainBoard();
    if (busy_ || board.historySize() == 0) return;
    GuiMove shown = GuiMove::of(*board.getLastMove());
    board.unmakeMove();
    refreshBoardCopy();
    animate(shown, true);
    lastMove_ = shown;
    repaintView();
}

void GameController::replayToStart() {
    record("replayToStart");
    if (busy_) return;
    Board& board = gameLogic_->mainBoard();
    while (board.historySize() > 0) {
        board.unmakeMove();
        refreshBoardCopy();
    }
    lastMove_.reset();
    repaintView();
}

void GameController::replayToEnd() {
    record("replayToEnd");
    if (busy_) return;
    while (reviewMoveLeft()) {
        Move m = (*reviewMoves_)[playedMoves_.size()];
        gameLogic_->mainBoard().makeMove(m);
        lastMove_ = GuiMove::of(m);
        refreshBoardCopy();
    }
    repaintView();
}

// ---------------------------------------------------------------------------------------------
// Clocks

void GameController::setHumanClock(int clock, int ms, int direction) {
    record("setHumanClock " + std::to_string(clock) + " " + std::to_string(ms) + " " +
           std::to_string(direction));
    if (clock == 0) {
        clock1Direction_ = direction;
        clock1Running_ = true;
        clock1Time_ = ms;
    } else if (clock == 1) {
        clock2Direction_ = direction;
        clock2Running_ = true;
        clock2Time_ = ms;
    }
}

void GameController::setClock1(int direction, long long timeMs, bool running) {
    clock1Direction_ = direction;
    clock1Time_ = timeMs;
    clock1Running_ = running;
}

void GameController::tickClocks(long long elapsedMs) {
    if (playedMoves_.empty() || mode_ != ControllerMode::GAME) return;
    if (twoHumans_) {
        if (sideToMove_ != 0 && clock2Running_)
            clock2Time_ += elapsedMs * clock2Direction_;
        else if (clock1Running_)
            clock1Time_ += elapsedMs * clock1Direction_;
    } else if (matchGameLogic_ == nullptr && !computerThinking_ && clock1Running_) {
        clock1Time_ += elapsedMs * clock1Direction_;
    }
}

void GameController::refreshSearchClock() {
    searchLevelMode_[0] = levelModeNumber(gameLogic_->search().getLevelMode());
    searchAvailable_[0] = gameLogic_->search().getAvailableTime();
    if (matchGameLogic_ != nullptr) {
        searchLevelMode_[1] = levelModeNumber(matchGameLogic_->search().getLevelMode());
        searchAvailable_[1] = matchGameLogic_->search().getAvailableTime();
    }
}

std::string GameController::clockText(int side) const {
    auto searchClock = [this](int logic) -> std::string {
        if (searchLevelMode_[logic] == levelModeNumber(LevelMode::DEPTH)) return "--:--";
        long long left = searchAvailable_[logic];
        if (searchRunning_[logic]) left -= steadyMilliseconds() - searchStarted_[logic];
        return formatClock(left, false);
    };
    if (twoHumans_) {
        if (side == 1) return clock2Direction_ == 0 ? "--:--" : formatClock(clock2Time_, false);
        return clock1Direction_ == 0 ? "--:--" : formatClock(clock1Time_, false);
    }
    if (matchGameLogic_ != nullptr) return searchClock(side == 1 ? 1 : 0);
    if (side == computerColor_) return searchClock(0);
    return clock1Direction_ == 0 ? "--:--" : formatClock(clock1Time_, false);
}

std::string GameController::formatClock(long long ms, bool showMillis) {
    if (ms < 10000) showMillis = true;
    long long s = showMillis ? std::llabs(ms / 1000) : (ms + 500) / 1000;
    long long minutes = s / 60, seconds = s % 60;
    std::string text;
    if (ms < 0) text.push_back('-');
    text.append(std::to_string(minutes / 10));
    text.push_back(static_cast<char>('0' + minutes % 10));
    text.push_back(':');
    text.push_back(static_cast<char>('0' + seconds / 10));
    text.push_back(static_cast<char>('0' + seconds % 10));
    if (showMillis) {
        long long millis = std::llabs(ms % 1000);
        text.push_back('.');
        text.push_back(static_cast<char>('0' + millis / 100));
        text.push_back(static_cast<char>('0' + millis / 10 % 10));
        text.push_back(static_cast<char>('0' + millis % 10));
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Levels

LevelSettings GameController::readLevelSettings(GameLogic& logic) {
    SearchAlgorithm& s = logic.search();
    Evaluator& e = logic.evaluator(0);
    LevelSettings l;
    l.levelMode = levelModeNumber(s.getLevelMode());
    l.timeLimitMs = s.getTimeLimit();
    l.availableTimeMs = s.getAvailableTime();
    l.depthLimit = s.getDepthLimit();
    l.quiescence = s.isQuiescence();
    l.pawnsAnalyse = e.isPawnsAnalyse();
    BitBoardEvaluator* bit = bitBoardEvaluator(logic, 0);
    l.bitBoardEvaluator = bit != nullptr;
    l.advanceAnalyse = bit != nullptr && bit->isAdvanceAnalyse();
    l.openingBook = s.isOpeningBook();
    l.nullMove = s.isNullMove();
    l.lateMoveReduction = s.isLateMoveReduction();
    l.seePruning = s.isSeeQuiescencePruning();
    l.lazyEval = e.isLazyEval();
    l.mistakesPercent = s.getRandomMistakesPercent();
    l.maxRandomValue = e.getMaxRandomValue();
    l.threadCount = s.getThreadCount();
    return l;
}

LevelSettings GameController::levelSettings() const {
    if (busy_) return jobSettings_;
    return readLevelSettings(*gameLogic_);
}

void GameController::changeLevel(std::function<void(GameLogic&)> change) {
    if (busy_) {
        pendingLevelChanges_.push_back(std::move(change));
        return;
    }
    change(*gameLogic_);
    refreshSearchClock();
}

// ---------------------------------------------------------------------------------------------
// Game files

void GameController::saveGame(const std::string& path, bool automatic, const int* menuSelections) {
    record("saveGame " + path + (automatic ? " automatic" : ""));
    if (automatic) {
        stopThinking();
    } else if (busy_) {
        Main::showMessage("You can't save while computer is thinking.", true);
        return;
    }
    std::vector<std::string> lines;
    std::ostringstream gameLine;
    gameLine << "GameLogic " << boolText(twoHumans_) << ' ' << boolText(clock1Running_) << ' '
             << boolText(clock2Running_) << ' ' << clock1Direction_ << ' ' << clock2Direction_
             << ' ' << clock1Time_ << ' ' << clock2Time_ << ' ' << clock1Initial_ << ' '
             << clock2Initial_ << ' ' << computerColor_;
    lines.push_back(gameLine.str());
    std::string window = "WindowData ";
    if (menuSelections == nullptr) {
        window += "null";
    } else {
        for (int i = 0; i < MENU_GROUP_COUNT; ++i)
            window += std::to_string(menuSelections[i]) + " ";
    }
    lines.push_back(window);
    LevelSettings l = readLevelSettings(*gameLogic_);
    std::ostringstream level;
    level << "ComputerLevel " << l.levelMode << ' ' << l.availableTimeMs << ' ' << l.depthLimit
          << ' ' << boolText(l.quiescence) << ' ' << boolText(l.pawnsAnalyse) << ' '
          << boolText(l.advanceAnalyse) << ' ' << boolText(l.openingBook) << ' '
          << boolText(l.nullMove) << ' ' << boolText(l.lateMoveReduction) << ' '
          << boolText(l.seePruning) << ' ' << boolText(l.lazyEval) << ' ' << l.mistakesPercent
          << ' ' << l.maxRandomValue << ' ' << l.threadCount;
    lines.push_back(level.str());
    lines.push_back("TakeBacksUsed " + std::to_string(takeBacksUsed_));
    lines.push_back("HintsUsed " + std::to_string(hintsUsed_));
    const bool computerWhite = computerColor_ != 1;
    talvora::saveGame(gameLogic_->mainBoard(), path, computerWhite, !computerWhite, &lines);
}

namespace {

// The settings line of a saved game: mode, time, depth, quiescence, pawns analyse, advance
// analyse, opening book, null move, late move reduction, SEE pruning, lazy evaluation, mistakes,
// random value, threads. Files without the SEE value (13 values) have it last-but-none: it is
// simply absent and the other values follow in the same order.
void applyComputerLevel(GameLogic& logic, const std::vector<std::string>& v) {
    SearchAlgorithm& s = logic.search();
    const bool withSee = v.size() >= 14;
    auto each = [&logic](auto&& apply) {
        for (int i = 0; i < logic.threadCount(); ++i) apply(logic.evaluator(i), i);
    };
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string& w = v[i];
        size_t field = i;
        if (!withSee && i >= 9) field = i + 1;  // no SEE value: lazy evaluation comes ninth
        switch (field) {
            case 0:
                s.setLevelMode(levelModeOf(number(w)));
                break;
            case 1:
                s.setTimeControl(0, number(w), 0);
                break;
            case 2:
                s.setDepthLimit(number(w));
                break;
            case 3:
                s.setQuiescence(w == "true");
                break;
            case 4:
                each([&](Evaluator& e, int) { e.setPawnsAnalyse(w == "true"); });
                break;
            case 5:
                each([&](Evaluator&, int index) {
                    if (BitBoardEvaluator* b = bitBoardEvaluator(logic, index))
                        b->setAdvanceAnalyse(w == "true");
                });
                break;
            case 6:
                s.setOpeningBook(w == "true");
                break;
            case 7:
                s.setNullMove(w == "true");
                break;
            case 8:
                s.setLateMoveReduction(w == "true");
                break;
            case 9:
                s.setSeeQuiescencePruning(w == "true");
                break;
            case 10:
                each([&](Evaluator& e, int) { e.setLazyEval(w == "true"); });
                break;
            case 11:
                s.setRandomMistakesPercent(number(w));
                break;
            case 12: {
                int value = number(w);
                each([&](Evaluator& e, int) { e.setMaxRandomValue(value); });
                break;
            }
            case 13:
                s.setThreadCount(number(w));
                break;
            default:
                break;
        }
    }
}

}  // namespace

void GameController::loadGame(MainWindow* window, const std::string& path) {
    record("loadGame " + path);
    newGame();
    std::vector<std::string> comments =
        talvora::loadGame(gameLogic_->mainBoard(), gameLogic_->mainGenerator(), path);
    std::string failure;
    try {
        for (const std::string& comment : comments) {
            size_t space = comment.find(' ');
            std::string key = comment.substr(0, space);
            std::string rest = space == std::string::npos ? "" : comment.substr(space + 1);
            std::vector<std::string> v = words(rest);
            if (key == "GameLogic") {
                for (size_t i = 0; i < v.size() && i < 10; ++i) {
                    switch (i) {
                        case 0:
                            twoHumans_ = v[i] == "true";
                            break;
                        case 1:
                            clock1Running_ = v[i] == "true";
                            break;
                        case 2:
                            clock2Running_ = v[i] == "true";
                            break;
                        case 3:
                            clock1Direction_ = number(v[i]);
                            break;
                        case 4:
                            clock2Direction_ = number(v[i]);
                            break;
                        case 5:
                            clock1Time_ = number(v[i]);
                            break;
                        case 6:
                            clock2Time_ = number(v[i]);
                            break;
                        case 7:
                            clock1Initial_ = number(v[i]);
                            break;
                        case 8:
                            clock2Initial_ = number(v[i]);
                            break;
                        default:
                            computerColor_ = number(v[i]);
                            break;
                    }
                }
            } else if (key == "ComputerLevel") {
                applyComputerLevel(*gameLogic_, v);
            } else if (key == "WindowData") {
                if (v.size() == 1 && v[0] == "null") continue;  // saved without menu choices
                std::array<int, MENU_GROUP_COUNT> selections{};
                if (v.size() < selections.size())
                    throw std::runtime_error("Incomplete menu choices in the game file.");
                for (size_t i = 0; i < selections.size(); ++i) selections[i] = number(v[i]);
                if (window != nullptr) window->restoreMenuSelections(selections.data());
            } else if (key == "TakeBacksUsed") {
                takeBacksUsed_ = number(rest);
            } else if (key == "HintsUsed") {
                hintsUsed_ = number(rest);
            }
        }
    } catch (const std::exception& error) {
        failure = error.what();
    }
    refreshSearchClock();
    refreshBoardCopy();
    if (!playedMoves_.empty()) lastMove_ = GuiMove::of(playedMoves_.back());
    sideToMove_ = gameLogic_->mainBoard().getSideToMove();
    if (twoHumans_ && sideToMove_ == 1 && boardPanel_ != nullptr) boardPanel_->rotateBoard();
    if (!failure.empty()) Main::showMessage(failure, true);
}

void GameController::autosaveAndMarkExiting(const int* menuSelections) {
    exiting_ = true;
    stopThinking();
    if (gameLogic_->mainBoard().historySize() > 0) saveGame("LastGame.pgn", true, menuSelections);
}

}  // namespace talvora
