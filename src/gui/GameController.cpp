#include "gui/GameController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QObject>
#include <QThread>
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
#include "chess/model/Pgn.h"
#include "chess/model/San.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "engine/search/TimeControl.h"
#include "game/CommandProcessor.h"
#include "game/EngineMatch.h"
#include "game/GameLogic.h"
#include "gui/ChessBoarPanel.h"
#include "gui/MainWindow.h"
#include "main/ConfigFile.h"
#include "main/Main.h"
#include "main/Text.h"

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

// Two moves of the same game: the same squares played from the same position.
bool sameGameMove(const Move& a, const Move& b) {
    return a.sameAs(b) && a.hashBefore == b.hashBefore;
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
    : gameLogic_(gameLogic),
      matchGameLogic_(matchGameLogic),
      signals_(std::make_unique<ControllerSignals>()) {
    QObject::connect(
        signals_.get(), &ControllerSignals::resultsPosted, signals_.get(), [this] { runPosted(); },
        Qt::QueuedConnection);
    if (gameLogic_ == nullptr) throw std::invalid_argument("The controller needs a game");
    int t = gameLogic_->search().getAvailableTime();
    clock1Initial_ = clock2Initial_ = clock1Time_ = clock2Time_ = t;
    refreshSearchClock();
    refreshBoardCopy();
}

GameController::~GameController() {
    shutdown();
    if (busyCursor_) QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------
// Threads

void GameController::startThread() {
    if (thread_.joinable()) return;
    stopLoop_ = false;
    thread_ = std::thread([this] { run(); });
    // The match occupies the engines from the start; the window only watches.
    if (matchGameLogic_ != nullptr) submit([this] { matchJob(); }, true, false);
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
    // The signal is sent under the lock that runPosted takes on the GUI thread before the event
    // that carried the signal is released there: the hand-over is ordered by this program's own
    // lock, not only by the toolkit's (which a race detector cannot see).
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(action));
    emit signals_->resultsPosted();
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

void GameController::notifyChanged() {
    // Many changes come in a burst (a move, the board copy, the end of the job): the window
    // hears of them once, when the GUI thread next serves its events.
    if (changePending_ || !changeListener_) return;
    changePending_ = true;
    QMetaObject::invokeMethod(
        signals_.get(),
        [this] {
            changePending_ = false;
            if (changeListener_) changeListener_();
        },
        Qt::QueuedConnection);
}

void GameController::submit(std::function<void()> job, bool computerMove, bool busyCursor) {
    if (!thread_.joinable()) return;  // no controller thread: nothing would ever do the job
    jobSettings_ = LevelSettings::read(*gameLogic_);
    busy_ = true;
    if (computerMove) computerThinking_ = true;
    // A result the player waits for (hint, game info, a comment) shows the busy cursor; the
    // computer's own move does not hold the player up.
    if (busyCursor && !busyCursor_) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        busyCursor_ = true;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
    notifyChanged();
}

void GameController::finishJob() {
    busy_ = false;
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
    std::vector<std::function<void(GameLogic&)>> changes;
    changes.swap(pendingLevelChanges_);
    for (auto& change : changes) change(*gameLogic_);
    refreshSearchClock();
    repaintView();
    notifyChanged();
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
    if (exiting_ || matchGameLogic_ != nullptr) return;
    if (busy_) {
        computerMoveDeferred_ = true;
        return;
    }
    submit([this] { computerMoveJob(); }, true, false);
}

void GameController::startComputerIfItsTurn() {
    if (mode_ == ControllerMode::GAME && !twoHumans_ && sideToMove_ == computerColor_)
        startComputerMove();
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
    const std::vector<Move> history = logic.mainBoard().getHistory();
    BoardCopy copy = copyOf(logic, history);
    GuiMove shown = GuiMove::of(*move);
    post([this, shown, copy] {
        lastMove_ = shown;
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

void GameController::matchJob() {
    GameLogic& first = *gameLogic_;
    EngineMatch::Watcher watcher;
    watcher.gameStarted = [this, &first] {
        post([this, copy = copyOf(first, first.mainBoard().getHistory())] {
            lastMove_.reset();
            applyCopy(copy);
            repaintView();
        });
    };
    watcher.searching = [this](int engine, bool searching, int availableMs) {
        searchAvailable_[engine] = availableMs;
        if (searching) searchStarted_[engine] = steadyMilliseconds();
        searchRunning_[engine] = searching;
    };
    watcher.moveMade = [this, &first](const Move& move) {
        post([this, copy = copyOf(first, first.mainBoard().getHistory()),
              shown = GuiMove::of(move)] {
            lastMove_ = shown;
            applyCopy(copy);
            repaintView();
        });
    };
    std::string summary;
    try {
        summary = EngineMatch(first, *matchGameLogic_).run(watcher, exiting_).text();
    } catch (const std::exception& failure) {
        Main::log(failure.what(), true, true);
    }
    post([this, copy = copyOf(first, first.mainBoard().getHistory())] {
        applyCopy(copy);
        repaintView();
    });
    // A match cut short by quitting ends without a box: nobody is left to close it.
    if (!exiting_ && !summary.empty()) Main::showMessage(summary, true);
    post([this] {
        computerThinking_ = false;
        finishJob();
    });
}

void GameController::stopThinking() {
    waitUntilIdle();
}

void GameController::stopSearch() {
    waitUntilIdle();
}

void GameController::setMode(ControllerMode mode) {
    stopThinking();
    mode_ = mode;
    // Setting up a position starts from no last move.
    if (mode == ControllerMode::EDIT_BOARD) lastMove_.reset();
    notifyChanged();
}

void GameController::showBusy() {
    Main::showMessage(BUSY_MESSAGE, true);
}

// ---------------------------------------------------------------------------------------------
// The board copy

GameController::BoardCopy GameController::copyOf(GameLogic& logic, const std::vector<Move>& line) {
    BoardCopy copy;
    Board& board = logic.mainBoard();
    MoveGenerator& generator = logic.mainGenerator();
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) copy.letters[f][r] = board.getPieceLetter(f, r);
    copy.history = board.copyHistory();
    copy.whiteMaterial = board.getMaterial(0);
    copy.blackMaterial = board.getMaterial(1);

    GameRecord& record = copy.record;
    const std::vector<Move> history = board.getHistory();
    const std::size_t played = history.size();
    record.played = static_cast<int>(played);
    record.plyOffset = board.getPlyOffset();
    record.sideToMove = board.getSideToMove();
    record.firstSide = played % 2 == 0 ? record.sideToMove : 1 - record.sideToMove;
    record.kings = board.getKingSquare(0) >= 0 && board.getKingSquare(1) >= 0;
    // Looking at the position (legality tests make and take back moves) must not change what
    // the board knows about draws.
    const Board::DrawFlags flags = board.drawFlags();
    if (flags.detected) record.drawReason = static_cast<int>(flags.reason);
    if (record.kings) {
        record.inCheck = board.isInCheck();
        MoveList moves;
        generator.generateMoves(moves, false, false, false);
        record.noLegalMove = moves.empty();
    }

    // The notation: the listed game must continue the board's history; the moves already
    // written for the same game are kept, the others written in the position they were played
    // in (taking the game back and making it again, as the game export does).
    bool continues = line.size() >= played;
    for (std::size_t i = 0; continues && i < played; ++i)
        continues = sameGameMove(line[i], history[i]);
    // A copy: the walk below changes the history (and `line` may be the history itself).
    const std::vector<Move> wanted = continues ? line : history;
    std::size_t kept = 0;
    while (kept < sanLine_.size() && kept < wanted.size() &&
           sameGameMove(sanLine_[kept], wanted[kept]))
        ++kept;
    sanLine_.resize(kept);
    san_.resize(kept);
    if (kept < wanted.size() && record.kings) {
        // The board may have been set up after its moves (side, castling, en passant): the
        // snapshot brings back exactly what it holds now.
        const Board::GameSnapshot now = board.takeSnapshot();
        try {
            std::size_t at = played;
            for (; at > kept; --at) board.unmakeMove();
            for (; at < kept; ++at) board.makeMove(wanted[at]);
            for (; at < wanted.size(); ++at) {
                std::string text;
                try {
                    text = moveToSan(board, generator, wanted[at]);
                } catch (const SanError&) {
                    text = wanted[at].toString();  // not legal there: shown as played
                }
                san_.push_back(text);
                sanLine_.push_back(wanted[at]);
                board.makeMove(wanted[at]);
            }
        } catch (...) {
            board.restoreSnapshot(now);
            throw;
        }
        board.restoreSnapshot(now);
    }
    board.restoreDrawFlags(flags);
    record.san = san_;
    // Moves written without kings on the board (never expected) are shown as played.
    for (std::size_t i = record.san.size(); i < wanted.size(); ++i)
        record.san.push_back(wanted[i].toString());
    return copy;
}

void GameController::applyCopy(const BoardCopy& copy) {
    guiBoard_ = copy.letters;
    playedMoves_ = copy.history;
    whiteMaterial_ = copy.whiteMaterial;
    blackMaterial_ = copy.blackMaterial;
    record_ = copy.record;
    // Whose turn it is follows the board, whatever happened to it (edits, take-backs, replay).
    sideToMove_ = copy.record.sideToMove;
    notifyChanged();
}

void GameController::refreshBoardCopy() {
    if (busy_) return;  // the engine is the controller thread's; its copy arrives by post
    const bool reviewing =
        reviewMoves_ && (mode_ == ControllerMode::REPLAY || mode_ == ControllerMode::ANALYSE);
    applyCopy(
        copyOf(*gameLogic_, reviewing ? *reviewMoves_ : gameLogic_->mainBoard().getHistory()));
}

void GameController::positionChanged() {
    sanLine_.clear();
    san_.clear();
    lastMove_.reset();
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
    if (busy_) return;
    gameLogic_->mainBoard().setCastlingRights(rights);
    positionChanged();
    refreshBoardCopy();
}

int GameController::getEnPassantFile() const {
    return gameLogic_->mainBoard().getEnPassantFile();
}

void GameController::setEnPassantFile(int file) {
    if (busy_) return;
    gameLogic_->mainBoard().setEnPassantFile(file);
    positionChanged();
    refreshBoardCopy();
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
    positionChanged();
    refreshSearchClock();
    refreshBoardCopy();
}

void GameController::setStartPosition() {
    if (busy_) return;
    gameLogic_->mainBoard().newGame(true);
    positionChanged();
    refreshBoardCopy();
}

void GameController::clearBoard() {
    if (busy_) return;
    gameLogic_->mainBoard().clearBoard(true);
    positionChanged();
    refreshBoardCopy();
}

void GameController::setSideToMove(int side) {
    if (busy_) return;
    sideToMove_ = side;
    gameLogic_->mainBoard().setSideToMove(side);
    positionChanged();
    refreshBoardCopy();
}

void GameController::resetHalfMoveClock() {
    if (busy_) return;
    gameLogic_->mainBoard().setHalfMoveClock(0);
}

void GameController::putPiece(int file, int rank, char letter) {
    if (busy_) return;
    gameLogic_->mainBoard().setField(file, rank, letter, true);
    positionChanged();
    refreshBoardCopy();
}

void GameController::removePiece(int file, int rank) {
    if (busy_) return;
    gameLogic_->mainBoard().setField(file, rank, '.', true);
    positionChanged();
    refreshBoardCopy();
}

void GameController::movePieceInEdit(int fromFile, int fromRank, int toFile, int toRank) {
    if (fromFile == toFile && fromRank == toRank) return;
    if (busy_) return;
    Board& board = gameLogic_->mainBoard();
    char letter = board.getPieceLetter(fromFile, fromRank);
    board.setField(toFile, toRank, letter, true);
    board.setField(fromFile, fromRank, '.', true);
    positionChanged();
    refreshBoardCopy();
}

// ---------------------------------------------------------------------------------------------
// Action menu

void GameController::takeBack() {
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
        false, true);
}

void GameController::showGameInfo() {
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
        false, true);
}

void GameController::showAvailableMoves() {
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
        false, true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Review

bool GameController::reviewMoveLeft() const {
    if (!reviewMoves_ || playedMoves_.size() >= reviewMoves_->size()) return false;
    // A move made by hand during the review leaves the reviewed game: its next move would not
    // fit the position.
    for (std::size_t i = 0; i < playedMoves_.size(); ++i)
        if (!sameGameMove(playedMoves_[i], (*reviewMoves_)[i])) return false;
    return true;
}

void GameController::dropReview() {
    reviewMoves_.reset();
    refreshBoardCopy();
}

void GameController::startReview() {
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
    Board& board = gameLogic_->mainBoard();
    if (busy_ || board.historySize() == 0) return;
    GuiMove shown = GuiMove::of(*board.getLastMove());
    board.unmakeMove();
    refreshBoardCopy();
    animate(shown, true);
    // The move that led to the position shown, as the move list marks it.
    if (playedMoves_.empty())
        lastMove_.reset();
    else
        lastMove_ = GuiMove::of(playedMoves_.back());
    repaintView();
}

void GameController::replayToStart() {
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

LevelSettings GameController::levelSettings() const {
    if (busy_) return jobSettings_;
    return LevelSettings::read(*gameLogic_);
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
    lines.push_back(LevelSettings::read(*gameLogic_).saveLine());
    lines.push_back("TakeBacksUsed " + std::to_string(takeBacksUsed_));
    lines.push_back("HintsUsed " + std::to_string(hintsUsed_));
    const bool computerWhite = computerColor_ != 1;
    talvora::saveGame(gameLogic_->mainBoard(), path, computerWhite, !computerWhite, &lines);
}

void GameController::loadGame(MainWindow* window, const std::string& path) {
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
                LevelSettings::applySaveLine(*gameLogic_, v);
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
    if (!failure.empty()) Main::showMessage(failure, true);
}

void GameController::autosaveAndMarkExiting(const int* menuSelections) {
    exiting_ = true;
    stopThinking();
    if (gameLogic_->mainBoard().historySize() > 0) saveGame("LastGame.pgn", true, menuSelections);
}

void GameController::exportPgn(const std::string& path) {
    if (busy_) throw std::runtime_error(BUSY_MESSAGE);
    PgnHeader header;
    const bool computerWhite = !twoHumans_ && computerColor_ == 0;
    const bool computerBlack = !twoHumans_ && computerColor_ == 1;
    header.white = computerWhite ? Main::title() : CommandProcessor::HUMAN_PLAYER;
    header.black = computerBlack ? Main::title() : CommandProcessor::HUMAN_PLAYER;
    writePgnFile(gameLogic_->mainBoard(), gameLogic_->mainGenerator(), header, path);
}

void GameController::importPgn(const std::string& path) {
    if (busy_) throw std::runtime_error(BUSY_MESSAGE);
    // The reader keeps the game in progress when it fails; only a game read whole replaces it.
    readPgnFile(gameLogic_->mainBoard(), gameLogic_->mainGenerator(), path);
    gameLogic_->search().resetClock();
    takeBacksUsed_ = hintsUsed_ = 0;
    positionChanged();
    refreshSearchClock();
    refreshBoardCopy();
    if (!playedMoves_.empty()) lastMove_ = GuiMove::of(playedMoves_.back());
}

}  // namespace talvora
