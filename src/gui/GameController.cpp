#include "gui/GameController.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "gui/ChessBoarPanel.h"
#include "gui/MainWindow.h"
#include "main/Main.h"

namespace talvora {

namespace {

const char* const kBusy = "You can't do any chess action while computer is thinking.";

int materialOf(char letter) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
        case 'p':
            return 1;
        case 'n':
        case 'b':
            return 3;
        case 'r':
            return 5;
        case 'q':
            return 9;
        default:
            return 0;
    }
}

bool isWhite(char letter) {
    return letter >= 'A' && letter <= 'Z';
}
bool isBlack(char letter) {
    return letter >= 'a' && letter <= 'z';
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::string GuiMove::text() const {
    std::string t = GameController::moveText(fromFile, fromRank, toFile, toRank);
    if (promotion != 0) t += promotion;
    return t;
}

GameController::GameController(GameLogic* gameLogic, GameLogic* matchGameLogic)
    : gameLogic_(gameLogic), matchGameLogic_(matchGameLogic) {
    setInitialPosition();
    refreshBoardCopy();
}

void GameController::setInitialPosition() {
    const char* back = "RNBQKBNR";
    for (int f = 0; f < 8; ++f) {
        for (int r = 0; r < 8; ++r) board_[f][r] = '.';
        board_[f][0] = back[f];
        board_[f][1] = 'P';
        board_[f][6] = 'p';
        board_[f][7] = static_cast<char>(std::tolower(back[f]));
    }
    boardSide_ = 0;
    castling_ = 15;
    enPassantFile_ = -1;
    halfMoveClock_ = 0;
    history_.clear();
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

void GameController::setMode(ControllerMode mode) {
    record("setMode " + std::to_string(static_cast<int>(mode)));
    stopThinking();
    mode_ = mode;
}

void GameController::startComputerMove() {
    record("startComputerMove");
}

void GameController::stopThinking() {
    computerThinking_ = false;
}

void GameController::stopSearch() {
    record("stopSearch");
}

void GameController::refreshBoardCopy() {
    whiteMaterial_ = blackMaterial_ = 0;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            char c = board_[f][r];
            guiBoard_[f][r] = c;
            if (isWhite(c)) whiteMaterial_ += materialOf(c);
            if (isBlack(c)) blackMaterial_ += materialOf(c);
        }
    playedMoves_ = history_;
}

void GameController::setCastlingRights(int rights) {
    record("setCastlingRights " + std::to_string(rights));
    castling_ = rights;
}

void GameController::setEnPassantFile(int file) {
    record("setEnPassantFile " + std::to_string(file));
    enPassantFile_ = file;
}

std::vector<GuiMove> GameController::legalMoves() const {
    // Piece movement without the chess rules of check: any piece of the side to move to any square
    // not held by its own side; a pawn reaching the last rank promotes.
    std::vector<GuiMove> moves;
    for (int ff = 0; ff < 8; ++ff)
        for (int fr = 0; fr < 8; ++fr) {
            char piece = board_[ff][fr];
            if (boardSide_ == 0 ? !isWhite(piece) : !isBlack(piece)) continue;
            for (int tf = 0; tf < 8; ++tf)
                for (int tr = 0; tr < 8; ++tr) {
                    char target = board_[tf][tr];
                    if ((tf == ff && tr == fr) ||
                        (boardSide_ == 0 ? isWhite(target) : isBlack(target)))
                        continue;
                    GuiMove m{ff, fr, tf, tr, 0, piece, target};
                    if ((piece == 'P' && tr == 7) || (piece == 'p' && tr == 0)) {
                        for (char p : {'q', 'r', 'n', 'b'}) {
                            m.promotion = p;
                            moves.push_back(m);
                        }
                    } else {
                        moves.push_back(m);
                    }
                }
        }
    return moves;
}

std::optional<GuiMove> GameController::findMove(const std::string& text) const {
    for (const GuiMove& m : legalMoves())
        if (equalsIgnoreCase(m.text(), text)) return m;
    return std::nullopt;
}

void GameController::makeMove(const GuiMove& move) {
    record("makeMove " + move.text());
    lastMove_ = move;
    GuiMove made = move;
    made.piece = board_[move.fromFile][move.fromRank];
    made.captured = board_[move.toFile][move.toRank];
    char placed = made.piece;
    if (move.promotion != 0)
        placed = boardSide_ == 0 ? static_cast<char>(std::toupper(move.promotion)) : move.promotion;
    board_[move.toFile][move.toRank] = placed;
    board_[move.fromFile][move.fromRank] = '.';
    history_.push_back(made);
    boardSide_ = 1 - boardSide_;
    toggleSideToMove();
    refreshBoardCopy();
}

void GameController::unmakeLast() {
    if (history_.empty()) return;
    GuiMove m = history_.back();
    history_.pop_back();
    board_[m.fromFile][m.fromRank] = m.piece;
    board_[m.toFile][m.toRank] = m.captured;
    boardSide_ = 1 - boardSide_;
}

std::string GameController::moveText(int fromFile, int fromRank, int toFile, int toRank) {
    return {static_cast<char>('a' + fromFile), static_cast<char>('1' + fromRank),
            static_cast<char>('a' + toFile), static_cast<char>('1' + toRank)};
}

int GameController::makeHumanMove(int fromFile, int fromRank, int toFile, int toRank) {
    char piece = board_[fromFile][fromRank];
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

void GameController::newGame() {
    record("newGame");
    stopThinking();
    setInitialPosition();
    clock1Time_ = clock1Direction_ < 0 ? clock1Initial_ : 0;
    clock2Time_ = clock2Direction_ < 0 ? clock2Initial_ : 0;
    clock1Running_ = clock2Running_ = true;
    sideToMove_ = 0;
    lastMove_.reset();
    takeBacksUsed_ = hintsUsed_ = 0;
    refreshBoardCopy();
}

void GameController::setStartPosition() {
    record("setStartPosition");
    setInitialPosition();
    refreshBoardCopy();
}

void GameController::clearBoard() {
    record("clearBoard");
    for (auto& file : board_) file.fill('.');
    history_.clear();
    castling_ = 0;
    enPassantFile_ = -1;
    refreshBoardCopy();
}

void GameController::setSideToMove(int side) {
    record("setSideToMove " + std::to_string(side));
    sideToMove_ = side;
    boardSide_ = side;
}

void GameController::resetHalfMoveClock() {
    record("resetHalfMoveClock");
    halfMoveClock_ = 0;
}

void GameController::putPiece(int file, int rank, char letter) {
    record(std::string("putPiece ") + moveText(file, rank, file, rank).substr(0, 2) + " " + letter);
    board_[file][rank] = letter;
    refreshBoardCopy();
}

void GameController::removePiece(int file, int rank) {
    record("removePiece " + moveText(file, rank, file, rank).substr(0, 2));
    board_[file][rank] = '.';
    refreshBoardCopy();
}

void GameController::movePieceInEdit(int fromFile, int fromRank, int toFile, int toRank) {
    if (fromFile == toFile && fromRank == toRank) return;
    record("movePieceInEdit " + moveText(fromFile, fromRank, toFile, toRank));
    board_[toFile][toRank] = board_[fromFile][fromRank];
    board_[fromFile][fromRank] = '.';
    refreshBoardCopy();
}

void GameController::takeBack() {
    record("takeBack");
    if (twoHumans_) {
        unmakeLast();
    } else if (isThinking()) {
        Main::showMessage(kBusy, true);
        return;
    } else if (history_.size() >= 2) {
        ++takeBacksUsed_;
        unmakeLast();
        unmakeLast();
    }
    refreshBoardCopy();
}

void GameController::showHint() {
    record("showHint");
    if (isThinking()) {
        Main::showMessage(kBusy, true);
        return;
    }
    ++hintsUsed_;
}

void GameController::showGameInfo() {
    record("showGameInfo");
    if (isThinking()) {
        Main::showMessage(kBusy, true);
        return;
    }
    std::ostringstream text;
    text << "Move number: " << history_.size() / 2 + 1 << "\n\n"
         << "White material: " << whiteMaterial_ << "\n"
         << "Black material: " << blackMaterial_ << "\n\n"
         << "Number of take backs used: " << takeBacksUsed_ << "\n"
         << "Number of hints used: " << hintsUsed_ << "\n";
    Main::showMessage(text.str(), true);
}

void GameController::showAvailableMoves() {
    record("showAvailableMoves");
    if (isThinking()) {
        Main::showMessage(kBusy, true);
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

bool GameController::commentNextMove() {
    record("commentNextMove");
    return reviewMoveLeft();
}

bool GameController::reviewMoveLeft() const {
    return reviewMoves_ && playedMoves_.size() < reviewMoves_->size();
}

void GameController::startReview() {
    record("startReview");
    reviewMoves_ = playedMoves_;
    while (!history_.empty()) {
        unmakeLast();
        refreshBoardCopy();
    }
    refreshBoardCopy();
    repaintView();
    if (reviewMoveLeft()) replayNext();
}

void GameController::replayNext() {
    record("replayNext");
    if (!reviewMoveLeft()) return;
    GuiMove m = (*reviewMoves_)[playedMoves_.size()];
    animate(m, false);
    lastMove_ = m;
    GuiMove made = m;
    made.piece = board_[m.fromFile][m.fromRank];
    made.captured = board_[m.toFile][m.toRank];
    board_[m.toFile][m.toRank] =
        m.promotion == 0
            ? made.piece
            : (boardSide_ == 0 ? static_cast<char>(std::toupper(m.promotion)) : m.promotion);
    board_[m.fromFile][m.fromRank] = '.';
    history_.push_back(made);
    boardSide_ = 1 - boardSide_;
    refreshBoardCopy();
    repaintView();
}

void GameController::replayPrevious() {
    record("replayPrevious");
    if (history_.empty()) return;
    GuiMove m = history_.back();
    unmakeLast();
    animate(m, true);
    lastMove_ = m;
    refreshBoardCopy();
    repaintView();
}

void GameController::replayToStart() {
    record("replayToStart");
    while (!history_.empty()) unmakeLast();
    refreshBoardCopy();
    repaintView();
}

void GameController::replayToEnd() {
    record("replayToEnd");
    while (reviewMoveLeft()) {
        GuiMove m = (*reviewMoves_)[playedMoves_.size()];
        GuiMove made = m;
        made.piece = board_[m.fromFile][m.fromRank];
        made.captured = board_[m.toFile][m.toRank];
        board_[m.toFile][m.toRank] = made.piece;
        board_[m.fromFile][m.fromRank] = '.';
        history_.push_back(made);
        boardSide_ = 1 - boardSide_;
        lastMove_ = m;
        refreshBoardCopy();
    }
    repaintView();
}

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
    } else if (matchGameLogic_ == nullptr && !isThinking() && clock1Running_) {
        clock1Time_ += elapsedMs * clock1Direction_;
    }
}

std::string GameController::clockText(int side) const {
    if (twoHumans_) {
        if (side == 1) return clock2Direction_ == 0 ? "--:--" : formatClock(clock2Time_, false);
        return clock1Direction_ == 0 ? "--:--" : formatClock(clock1Time_, false);
    }
    if (side == computerColor_) {
        if (levelMode_ == 2) return "--:--";
        return formatClock(timeLimitMs_, false);
    }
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

void GameController::applyLevelPreset(int depth, bool quiescence, int mistakesPercent,
                                      int randomValue, bool openingBook) {
    record("applyLevelPreset " + std::to_string(depth) + " " + std::to_string(quiescence) + " " +
           std::to_string(mistakesPercent) + " " + std::to_string(randomValue) + " " +
           std::to_string(openingBook));
    levelMode_ = 2;
    depthLimit_ = depth;
    quiescence_ = quiescence;
}

void GameController::applyTimedPreset(int seconds) {
    record("applyTimedPreset " + std::to_string(seconds));
    levelMode_ = 1;
    timeLimitMs_ = seconds * 1000LL;
    quiescence_ = true;
}

void GameController::setSearchLevel(int levelMode, long long timeLimitMs, int depthLimit,
                                    bool quiescence) {
    levelMode_ = levelMode;
    timeLimitMs_ = timeLimitMs;
    depthLimit_ = depthLimit;
    quiescence_ = quiescence;
}

void GameController::saveGame(const std::string& path, bool automatic, const int* menuSelections) {
    record("saveGame " + path + (automatic ? " automatic" : ""));
    if (!automatic && isThinking()) {
        Main::showMessage("You can't save while computer is thinking.", true);
        return;
    }
    std::ofstream out(path, std::ios::trunc);
    if (!out) throw std::runtime_error("Can't write " + path);
    out << "{WindowData ";
    if (menuSelections == nullptr) {
        out << "null";
    } else {
        for (int i = 0; i < MENU_GROUP_COUNT; ++i) out << menuSelections[i] << ' ';
    }
    out << "}\n";
    for (const GuiMove& m : history_) out << m.text() << ' ';
    out << "\n";
}

void GameController::loadGame(MainWindow* window, const std::string& path) {
    record("loadGame " + path);
    std::ifstream in(path);
    if (!in) throw std::runtime_error("Can't read " + path);
    newGame();
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("{WindowData ", 0) == 0) {
            std::istringstream values(line.substr(12));
            std::array<int, MENU_GROUP_COUNT> selections{};
            bool complete = true;
            for (int& v : selections)
                if (!(values >> v)) complete = false;
            if (complete && window != nullptr) window->restoreMenuSelections(selections.data());
            continue;
        }
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            std::optional<GuiMove> m = findMove(word);
            if (!m) throw std::runtime_error("Illegal move in " + path + ": " + word);
            makeMove(*m);
        }
    }
    refreshBoardCopy();
    sideToMove_ = boardSide_;
    if (twoHumans_ && sideToMove_ == 1 && boardPanel_ != nullptr) boardPanel_->rotateBoard();
}

void GameController::autosaveAndMarkExiting(const int* menuSelections) {
    exiting_ = true;
    if (!history_.empty()) saveGame("LastGame.pgn", true, menuSelections);
}

}  // namespace talvora
