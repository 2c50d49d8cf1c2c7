#include "game/GameSession.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "chess/model/GameFiles.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "chess/model/Pgn.h"
#include "chess/model/Pieces.h"
#include "chess/model/San.h"
#include "engine/EngineFactory.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/CommandProcessor.h"
#include "main/ConfigFile.h"
#include "main/Main.h"
#include "main/Text.h"

namespace talvora {

namespace {

// Looking at a position (legality tests make and take back moves) must not change what the
// board knows about draws.
class KeepDrawFlags final {
  public:
    explicit KeepDrawFlags(Board& board) : board_(board), flags_(board.drawFlags()) {}
    ~KeepDrawFlags() { board_.restoreDrawFlags(flags_); }
    KeepDrawFlags(const KeepDrawFlags&) = delete;
    KeepDrawFlags& operator=(const KeepDrawFlags&) = delete;

  private:
    Board& board_;
    Board::DrawFlags flags_;
};

bool hasKings(const Board& board) {
    return board.getKingSquare(WHITE) >= 0 && board.getKingSquare(BLACK) >= 0;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

int number(const std::string& word) {
    int value = 0;
    if (!ConfigFile::parseInt(word, value))
        throw std::runtime_error("Bad number \"" + word + "\" in the game file's settings.");
    return value;
}

long long longNumber(const std::string& word) {
    // Clock times are milliseconds; a saved value beyond an int is as bad as a word.
    return number(word);
}

const char* sideName(int side) {
    return side == WHITE ? "White" : "Black";
}

bool isResult(const std::string& word) {
    return word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*";
}

// A move of the program's own game files: coordinates, such as e2e4 or e7e8q.
bool isCoordinateMove(const std::string& word) {
    auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    if (word.size() != 4 && word.size() != 5) return false;
    if (!file(word[0]) || !rank(word[1]) || !file(word[2]) || !rank(word[3])) return false;
    return word.size() == 4 || std::string("qrbnQRBN").find(word[4]) != std::string::npos;
}

// Tells the two game formats apart by their first move: the program's own files write moves in
// coordinates ("1. e2e4 e7e5"), standard PGN in standard notation ("1. e4 e5") and always ends a
// game with its result. Tags, comments, escape lines and move numbers are passed over.
bool looksLikeStandardPgn(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int braces = 0;
    while (readLine(in, line)) {
        if (braces == 0 && !line.empty() && (line[0] == '%' || line[0] == '[')) continue;
        std::string word;
        auto judge = [&](const std::string& token) -> int {
            std::string t = token;
            // Move numbers ("12.", "12...") and a number stuck to its move ("1.e4").
            std::size_t digits = 0;
            while (digits < t.size() && std::isdigit(static_cast<unsigned char>(t[digits])))
                ++digits;
            if (digits > 0 && digits < t.size() && t[digits] == '.') {
                while (digits < t.size() && t[digits] == '.') ++digits;
                t = t.substr(digits);
            }
            if (t.empty()) return 0;
            if (isResult(t)) return 1;
            return isCoordinateMove(t) ? -1 : 1;
        };
        for (std::size_t i = 0; i <= line.size(); ++i) {
            const char c = i < line.size() ? line[i] : ' ';
            if (braces > 0) {
                if (c == '}') --braces;
                continue;
            }
            if (c == '{') {
                ++braces;
            } else if (c == ';') {
                i = line.size();  // the rest of the line is a comment
            }
            if (c == '{' || c == ';' || std::isspace(static_cast<unsigned char>(c))) {
                if (const int verdict = judge(word); verdict != 0) return verdict > 0;
                word.clear();
                continue;
            }
            word += c;
        }
        if (const int verdict = judge(word); verdict != 0) return verdict > 0;
    }
    return false;  // no move at all: an empty game of the program's own
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Can't read the game file " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("Can't read the game file " + path);
    return text;
}

GameOutcome outcomeOf(GameEnd end) {
    GameOutcome o;
    switch (end) {
        case GameEnd::WHITE_MATES:
        case GameEnd::BLACK_MATES: {
            const char* winner = end == GameEnd::WHITE_MATES ? "White" : "Black";
            o.reason = GameOutcome::Reason::MATE;
            o.result = end == GameEnd::WHITE_MATES ? "1-0" : "0-1";
            o.text = std::string("Checkmate. ") + winner + " wins.";
            o.summary = std::string("Checkmate · ") + winner + " wins";
            return o;
        }
        case GameEnd::STALEMATE:
            o.reason = GameOutcome::Reason::STALEMATE;
            o.text = "Stalemate. The game is drawn.";
            o.summary = "Stalemate · draw";
            break;
        case GameEnd::INSUFFICIENT_MATERIAL:
            o.reason = GameOutcome::Reason::INSUFFICIENT_MATERIAL;
            o.text = "Neither side can mate any more. The game is drawn.";
            o.summary = "Draw by insufficient material";
            break;
        case GameEnd::FIFTY_MOVES:
            o.reason = GameOutcome::Reason::FIFTY_MOVES;
            o.text = "Fifty moves without a capture or a pawn move. The game is drawn.";
            o.summary = "Draw by 50 move rule";
            break;
        case GameEnd::REPETITION:
        case GameEnd::NONE:
            o.reason = GameOutcome::Reason::REPETITION;
            o.text = "The same position for the third time. The game is drawn.";
            o.summary = "Draw by triple repetition";
            break;
    }
    o.result = "1/2-1/2";
    return o;
}

GameOutcome decided(GameOutcome::Reason reason, const std::string& result, std::string text,
                    std::string summary) {
    GameOutcome o;
    o.reason = reason;
    o.result = result;
    o.text = std::move(text);
    o.summary = std::move(summary);
    return o;
}

}  // namespace

std::string GameOutcome::recordText() const {
    switch (reason) {
        case Reason::MATE:
            return result == "1-0" ? GameLogic::WHITE_MATES : GameLogic::BLACK_MATES;
        case Reason::STALEMATE:
            return GameLogic::STALEMATE;
        case Reason::INSUFFICIENT_MATERIAL:
            return GameLogic::INSUFFICIENT_MATERIAL;
        case Reason::FIFTY_MOVES:
            return GameLogic::FIFTY_MOVES;
        case Reason::REPETITION:
            return GameLogic::REPETITION;
        default:
            return result + " {" + summary + "}";
    }
}

std::string SessionMove::text() const {
    std::string t{static_cast<char>('a' + fromFile), static_cast<char>('1' + fromRank),
                  static_cast<char>('a' + toFile), static_cast<char>('1' + toRank)};
    if (promotion != 0) t += promotion;
    return t;
}

SessionMove SessionMove::of(const Move& move) {
    SessionMove m;
    m.fromFile = move.fromFile();
    m.fromRank = move.fromRank();
    m.toFile = move.toFile();
    m.toRank = move.toRank();
    const std::string text = move.toString();
    if (text.size() > 4) m.promotion = text[4];
    return m;
}

GameSession::GameSession(GameLogic& engine, MillisecondClock now) : now_(std::move(now)) {
    EngineParts parts = buildEngineParts(engine.config(), engine.boardStructure(), 1);
    evaluator_ = std::move(parts.evaluators.at(0));
    board_ = std::move(parts.boards.at(0));
    generator_ = std::move(parts.generators.at(0));
    const long long t = engine.search().getAvailableTime();
    for (HumanClock& c : clocks_) c.timeMs = c.initialMs = t;
    lastUpdate_ = now_();
    refresh();
}

GameSession::~GameSession() = default;

int GameSession::addListener(Listener listener) {
    listeners_[nextListener_] = std::move(listener);
    return nextListener_++;
}

void GameSession::removeListener(int id) {
    listeners_.erase(id);
}

void GameSession::tell(SessionNews news) {
    // A listener may remove itself: walk a copy.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener(news);
}

void GameSession::tell(SessionNews::Kind kind) {
    SessionNews news;
    news.kind = kind;
    tell(news);
}

// ---------------------------------------------------------------------------------------------
// Mode, players, thinking

void GameSession::setMode(ControllerMode mode) {
    updateClocks();
    if (mode != ControllerMode::GAME) browsePly_ = -1;
    mode_ = mode;
    refresh();
    tell(SessionNews::Kind::MODE);
    tell(SessionNews::Kind::POSITION);
}

void GameSession::setComputerColor(int colour) {
    updateClocks();
    computerColor_ = colour == WHITE ? WHITE : BLACK;
    refresh();
    tell(SessionNews::Kind::STATUS);
    tell(SessionNews::Kind::CLOCKS);
}

void GameSession::setTwoHumans(bool on) {
    updateClocks();
    twoHumans_ = on;
    refresh();
    tell(SessionNews::Kind::STATUS);
    tell(SessionNews::Kind::CLOCKS);
}

void GameSession::thinkingStarted(EngineTask task) {
    updateClocks();
    thinking_ = task;
    SessionNews news;
    news.kind = SessionNews::Kind::THINKING_STARTED;
    news.task = task;
    tell(news);
}

void GameSession::thinkingEnded(EngineTask task) {
    updateClocks();
    if (thinking_ != task) return;
    thinking_.reset();
    SessionNews news;
    news.kind = SessionNews::Kind::THINKING_ENDED;
    news.task = task;
    tell(news);
}

bool GameSession::computerShouldMove() const {
    return mode_ == ControllerMode::GAME && !twoHumans_ && !gameOver() && !thinking_ &&
           hasKings(*board_) && board_->getSideToMove() == computerColor_;
}

bool GameSession::humanMayMove() const {
    if (mode_ == ControllerMode::EDIT_BOARD || browsing() || gameOver() || computerThinking())
        return false;
    if (!hasKings(*board_)) return false;
    return mode_ != ControllerMode::GAME || twoHumans_ || board_->getSideToMove() != computerColor_;
}

// ---------------------------------------------------------------------------------------------
// The position shown and the record

void GameSession::refresh() {
    // The position decides the ending, unless a clock, a resignation or the file's result did.
    std::optional<GameOutcome> outcome = timeOrResignation_;
    if (!outcome && declared_ && declared_->first.size() == history().size()) {
        bool same = true;
        for (std::size_t i = 0; same && i < history().size(); ++i)
            same = declared_->first[i].sameAs(history()[i]) &&
                   declared_->first[i].hashBefore == history()[i].hashBefore;
        if (same) {
            outcome = positionOutcome();
            if (!outcome) {
                const std::string& r = declared_->second;
                const std::string text = r == "1-0"   ? "White won the game."
                                         : r == "0-1" ? "Black won the game."
                                                      : "The game was drawn.";
                const std::string summary = r == "1-0"   ? "Game over · White won"
                                            : r == "0-1" ? "Game over · Black won"
                                                         : "Game over · drawn";
                outcome = decided(GameOutcome::Reason::RECORDED, r, text, summary);
            }
        }
    }
    if (!outcome) outcome = positionOutcome();
    outcome_ = outcome;
    refreshRecord();
    refreshShown();
}

std::optional<GameOutcome> GameSession::positionOutcome() {
    if (!hasKings(*board_)) return std::nullopt;
    KeepDrawFlags keep(*board_);
    // Two humans play on through a fifty-move or repetition draw the board has seen: the rules
    // declare those after the computer's moves only.
    const GameEnd end = GameLogic::gameEnd(*board_, *generator_, !twoHumans_);
    if (end == GameEnd::NONE) return std::nullopt;
    return outcomeOf(end);
}

void GameSession::refreshRecord() {
    Board& board = *board_;
    GameRecord r;
    r.san = lineSan_;
    r.played = board.historySize();
    r.plyOffset = board.getPlyOffset();
    r.sideToMove = board.getSideToMove();
    r.firstSide = r.played % 2 == 0 ? r.sideToMove : 1 - r.sideToMove;
    r.kings = hasKings(board);
    const Board::DrawFlags flags = board.drawFlags();
    if (flags.detected) r.drawReason = static_cast<int>(flags.reason);
    if (twoHumans_ && r.drawReason != 1) r.drawReason = 0;
    if (r.kings) {
        KeepDrawFlags keep(board);
        r.inCheck = board.isInCheck();
        MoveList moves;
        generator_->generateMoves(moves, false, false, false);
        r.noLegalMove = moves.empty();
    }
    if (outcome_ && (outcome_->reason == GameOutcome::Reason::TIME ||
                     outcome_->reason == GameOutcome::Reason::RESIGNATION ||
                     outcome_->reason == GameOutcome::Reason::RECORDED))
        r.over = outcome_->summary;
    r.browsePly = browsePly_;
    record_ = std::move(r);
}

void GameSession::refreshShown() {
    Board& board = *board_;
    const int target = browsing() ? browsePly_ : board.historySize();
    auto read = [this, &board] {
        ShownPosition s;
        for (int f = 0; f < 8; ++f)
            for (int r = 0; r < 8; ++r) s.letters[f][r] = board.getPieceLetter(f, r);
        s.sideToMove = board.getSideToMove();
        // A position being set up has no last move to show.
        const std::optional<Move> last =
            mode_ == ControllerMode::EDIT_BOARD ? std::nullopt : board.getLastMove();
        if (last) {
            SessionMove m = SessionMove::of(*last);
            m.ply = board.historySize() - 1;
            if (m.ply < static_cast<int>(lineSan_.size())) m.san = lineSan_[m.ply];
            m.piece = board.getPieceLetter(m.toFile, m.toRank);
            s.lastMove = m;
        }
        if (hasKings(board)) {
            KeepDrawFlags keep(board);
            if (board.isInCheck()) {
                const char king = s.sideToMove == WHITE ? 'K' : 'k';
                for (int f = 0; f < 8; ++f)
                    for (int r = 0; r < 8; ++r)
                        if (s.letters[f][r] == king) {
                            s.checkFile = f;
                            s.checkRank = r;
                        }
            }
        }
        return s;
    };
    if (target >= board.historySize()) {
        shown_ = read();
        return;
    }
    // An earlier position of the game: the board goes back there and returns.
    const Board::GameSnapshot now = board.takeSnapshot();
    try {
        while (board.historySize() > target) board.unmakeMove();
        shown_ = read();
    } catch (...) {
        board.restoreSnapshot(now);
        throw;
    }
    board.restoreSnapshot(now);
}

std::vector<std::string> GameSession::notationOf(const std::vector<Move>& line) {
    Board& board = *board_;
    std::vector<std::string> san;
    const Board::GameSnapshot now = board.takeSnapshot();
    try {
        while (board.historySize() > 0) board.unmakeMove();
        for (const Move& move : line) {
            std::string text;
            try {
                text = hasKings(board) ? moveToSan(board, *generator_, move) : move.toString();
            } catch (const SanError&) {
                text = move.toString();  // not legal there: shown as played
            }
            san.push_back(text);
            board.makeMove(move);
        }
    } catch (...) {
        board.restoreSnapshot(now);
        throw;
    }
    board.restoreSnapshot(now);
    return san;
}

void GameSession::positionReplaced() {
    ++version_;
    line_ = history();
    lineSan_ = notationOf(line_);
    reviewing_ = false;
    browsePly_ = -1;
    timeOrResignation_.reset();
    refresh();
}

void GameSession::setOutcome(const std::optional<GameOutcome>& outcome) {
    timeOrResignation_ = outcome;
    refresh();
}

void GameSession::checkOutcome() {
    const bool wasOver = gameOver();
    refresh();
    if (!wasOver && outcome_ && mode_ == ControllerMode::GAME) {
        // The log keeps the result as the game rules write it.
        Main::log(outcome_->recordText(), false, false);
        SessionNews news;
        news.kind = SessionNews::Kind::GAME_OVER;
        news.outcome = *outcome_;
        tell(news);
    }
}

void GameSession::declareResult(const std::string& result) {
    if (result == "1-0" || result == "0-1" || result == "1/2-1/2")
        declared_ = std::make_pair(history(), result);
    else
        declared_.reset();
}

// ---------------------------------------------------------------------------------------------
// Moves

std::optional<Move> GameSession::legalMove(const std::string& text) const {
    if (!hasKings(*board_)) return std::nullopt;
    KeepDrawFlags keep(*board_);
    MoveList moves;
    generator_->generateMoves(moves, false, false, false);
    for (const Move& m : moves)
        if (equalsIgnoreCase(m.toString(), text)) return m;
    return std::nullopt;
}

std::vector<SessionMove> GameSession::legalMoves() const {
    std::vector<SessionMove> result;
    if (!hasKings(*board_)) return result;
    KeepDrawFlags keep(*board_);
    MoveList moves;
    generator_->generateMoves(moves, false, false, false);
    for (const Move& m : moves) result.push_back(SessionMove::of(m));
    return result;
}

std::optional<SessionMove> GameSession::findMove(const std::string& text) const {
    const std::optional<Move> m = legalMove(text);
    if (!m) return std::nullopt;
    return SessionMove::of(*m);
}

bool GameSession::playHumanMove(const std::string& text) {
    updateClocks();
    if (!humanMayMove()) return false;
    return makeMove(text, MoveSource::HUMAN);
}

bool GameSession::makeMove(const std::string& text, MoveSource source) {
    updateClocks();
    const std::optional<Move> move = legalMove(text);
    if (!move) return false;
    Board& board = *board_;
    const int mover = board.getSideToMove();
    SessionMove shown = SessionMove::of(*move);
    shown.piece = board.getPieceLetter(shown.fromFile, shown.fromRank);
    shown.captured = board.getPieceLetter(shown.toFile, shown.toRank);
    {
        KeepDrawFlags keep(board);
        shown.san = moveToSan(board, *generator_, *move);
    }
    shown.ply = board.historySize();
    // A move that leaves the listed game (a move of its own during a review) starts a new line
    // from here.
    const std::size_t at = static_cast<std::size_t>(board.historySize());
    const bool continuesLine =
        at < line_.size() && line_[at].sameAs(*move) && line_[at].hashBefore == move->hashBefore;
    if (!continuesLine) {
        line_.resize(at);
        lineSan_.resize(at);
        line_.push_back(*move);
        lineSan_.push_back(shown.san);
    }
    board.makeMove(*move);
    ++version_;
    timeOrResignation_.reset();
    if (source == MoveSource::HUMAN && mode_ == ControllerMode::GAME) {
        const int clock = twoHumans_ && mover == BLACK ? 1 : 0;
        if (clocks_[clock].direction < 0) clocks_[clock].timeMs += incrementMs_;
    }
    checkOutcome();
    SessionNews news;
    news.kind = SessionNews::Kind::MOVE_MADE;
    news.move = shown;
    news.source = source;
    tell(news);
    tell(SessionNews::Kind::CLOCKS);
    return true;
}

bool GameSession::takeBack(int plies, bool counted) {
    updateClocks();
    Board& board = *board_;
    if (plies <= 0 || board.historySize() == 0) return false;
    if (counted) ++takeBacksUsed_;
    for (int i = 0; i < plies && board.historySize() > 0; ++i) {
        const Move last = *board.getLastMove();
        SessionMove shown = SessionMove::of(last);
        shown.ply = board.historySize() - 1;
        if (shown.ply < static_cast<int>(lineSan_.size())) shown.san = lineSan_[shown.ply];
        board.unmakeMove();
        ++version_;
        shown.piece = board.getPieceLetter(shown.fromFile, shown.fromRank);
        shown.captured = board.getPieceLetter(shown.toFile, shown.toRank);
        if (!reviewing_) {
            line_.resize(static_cast<std::size_t>(board.historySize()));
            lineSan_.resize(line_.size());
        }
        SessionNews news;
        news.kind = SessionNews::Kind::MOVE_TAKEN_BACK;
        news.move = shown;
        // Refreshed before telling, so that listeners see the position after the take-back.
        timeOrResignation_.reset();
        refresh();
        tell(news);
    }
    // The game goes on: the clocks run again whatever a finished game had stopped.
    for (HumanClock& c : clocks_) c.running = true;
    if (browsePly_ > board.historySize()) browsePly_ = -1;
    refresh();
    tell(SessionNews::Kind::STATUS);
    tell(SessionNews::Kind::CLOCKS);
    return true;
}

void GameSession::computerResigns() {
    updateClocks();
    const int winner = 1 - computerColor_;
    const bool was = gameOver();
    setOutcome(decided(
        GameOutcome::Reason::RESIGNATION, winner == WHITE ? "1-0" : "0-1",
        std::string(sideName(computerColor_)) + " resigns. " + sideName(winner) + " wins.",
        std::string(sideName(computerColor_)) + " resigns · " + sideName(winner) + " wins"));
    if (!was) {
        SessionNews news;
        news.kind = SessionNews::Kind::GAME_OVER;
        news.outcome = *outcome_;
        tell(news);
    }
    tell(SessionNews::Kind::STATUS);
}

// ---------------------------------------------------------------------------------------------
// New game and set-up

void GameSession::newGame() {
    updateClocks();
    board_->newGame(true);
    for (HumanClock& c : clocks_) {
        c.timeMs = c.direction < 0 ? c.initialMs : 0;
        c.running = true;
    }
    takeBacksUsed_ = hintsUsed_ = 0;
    declared_.reset();
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
    tell(SessionNews::Kind::STATUS);
    tell(SessionNews::Kind::CLOCKS);
}

void GameSession::setPosition(const std::string& fen) {
    updateClocks();
    board_->setBoardFromFen(fen);
    declared_.reset();
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
    tell(SessionNews::Kind::STATUS);
}

void GameSession::setStartPosition() {
    board_->newGame(true);
    declared_.reset();
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
}

void GameSession::clearBoard() {
    board_->clearBoard(true);
    declared_.reset();
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
}

void GameSession::setSideToMove(int side) {
    board_->setSideToMove(side == WHITE ? WHITE : BLACK);
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
}

void GameSession::setCastlingRights(int rights) {
    board_->setCastlingRights(rights);
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
}

void GameSession::setEnPassantFile(int file) {
    board_->setEnPassantFile(file);
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
}

void GameSession::resetHalfMoveClock() {
    board_->setHalfMoveClock(0);
}

void GameSession::putPiece(int file, int rank, char letter) {
    board_->setField(file, rank, letter, true);
    declared_.reset();
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
}

void GameSession::removePiece(int file, int rank) {
    putPiece(file, rank, '.');
}

void GameSession::movePieceInEdit(int fromFile, int fromRank, int toFile, int toRank) {
    if (fromFile == toFile && fromRank == toRank) return;
    const char letter = board_->getPieceLetter(fromFile, fromRank);
    board_->setField(toFile, toRank, letter, true);
    board_->setField(fromFile, fromRank, '.', true);
    declared_.reset();
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
}

std::optional<std::string> GameSession::finishEditing() {
    // The one place where a set-up position is judged before play starts from it.
    if (std::optional<std::string> problem = playablePositionProblem()) return problem;
    resetHalfMoveClock();
    setMode(ControllerMode::GAME);
    return std::nullopt;
}

std::optional<std::string> GameSession::playablePositionProblem() const {
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Browsing and review

void GameSession::browseTo(int ply) {
    if (mode_ != ControllerMode::GAME) return;
    const int size = historySize();
    ply = std::clamp(ply, 0, size);
    const int wanted = ply == size ? -1 : ply;
    if (wanted == browsePly_) return;
    browsePly_ = wanted;
    refresh();
    tell(SessionNews::Kind::POSITION);
    tell(SessionNews::Kind::STATUS);
}

void GameSession::startReview() {
    reviewing_ = true;
    browsePly_ = -1;
    line_ = history();
    lineSan_ = notationOf(line_);
    while (board_->historySize() > 0) board_->unmakeMove();
    ++version_;
    refresh();
    tell(SessionNews::Kind::POSITION);
    tell(SessionNews::Kind::STATUS);
}

std::optional<Move> GameSession::nextReviewMove() const {
    if (!reviewing_) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(board_->historySize());
    if (at >= line_.size()) return std::nullopt;
    return line_[at];
}

bool GameSession::reviewMoveLeft() const {
    return nextReviewMove().has_value();
}

bool GameSession::replayNext() {
    const std::optional<Move> next = nextReviewMove();
    if (!next) return false;
    return makeMove(next->toString(), MoveSource::REPLAY);
}

bool GameSession::replayPrevious() {
    // The listed line stays: the moves after the position shown remain to be replayed.
    if (!reviewing_ || board_->historySize() == 0) return false;
    return takeBack(1, false);
}

void GameSession::replayToStart() {
    replayTo(0);
}

void GameSession::replayToEnd() {
    replayTo(static_cast<int>(line_.size()));
}

void GameSession::replayTo(int ply) {
    Board& board = *board_;
    ply = std::clamp(ply, 0, static_cast<int>(line_.size()));
    if (ply == board.historySize()) return;
    while (board.historySize() > ply) board.unmakeMove();
    while (board.historySize() < ply) {
        const Move& next = line_[static_cast<std::size_t>(board.historySize())];
        const std::optional<Move> move = legalMove(next.toString());
        if (!move) break;
        board.makeMove(*move);
    }
    ++version_;
    refresh();
    tell(SessionNews::Kind::POSITION);
    tell(SessionNews::Kind::STATUS);
}

void GameSession::dropReview() {
    reviewing_ = false;
    line_.resize(static_cast<std::size_t>(board_->historySize()));
    lineSan_.resize(line_.size());
    refresh();
    tell(SessionNews::Kind::STATUS);
}

// ---------------------------------------------------------------------------------------------
// Clocks

void GameSession::setHumanClock(int clock, long long ms, int direction) {
    if (clock != 0 && clock != 1) return;
    updateClocks();
    clocks_[clock].direction = direction;
    clocks_[clock].running = true;
    clocks_[clock].timeMs = ms;
    tell(SessionNews::Kind::CLOCKS);
}

void GameSession::setClock1(int direction, long long timeMs, bool running) {
    updateClocks();
    clocks_[0].direction = direction;
    clocks_[0].timeMs = timeMs;
    clocks_[0].running = running;
    tell(SessionNews::Kind::CLOCKS);
}

void GameSession::setClockIncrement(long long ms) {
    incrementMs_ = std::max(0LL, ms);
}

void GameSession::pauseClocks() {
    updateClocks();
    ++pauses_;
}

void GameSession::resumeClocks() {
    updateClocks();
    if (pauses_ > 0) --pauses_;
}

void GameSession::updateClocks() {
    const long long now = now_();
    const long long elapsed = now - lastUpdate_;
    lastUpdate_ = now;
    if (elapsed > 0) advanceClocks(elapsed);
    // The engine's clock counts down while it searches: its text changes on its own.
    bool engineClockChanged = false;
    for (int engine = 0; engine < 2; ++engine) {
        EngineClock& c = engineClocks_[engine];
        if (!c.since) continue;
        const std::string text = formatClock(c.availableMs - (now - *c.since), true);
        engineClockChanged = engineClockChanged || text != c.shownText;
        c.shownText = text;
    }
    if (engineClockChanged) tell(SessionNews::Kind::CLOCKS);
}

int GameSession::runningClock() const {
    if (mode_ != ControllerMode::GAME || pauses_ > 0 || outcome_ || historySize() == 0) return -1;
    if (thinking_ == EngineTask::MATCH) return -1;
    const int side = board_->getSideToMove();
    if (!twoHumans_ && side == computerColor_) return -1;
    const int clock = twoHumans_ && side == BLACK ? 1 : 0;
    const HumanClock& c = clocks_[clock];
    return c.direction != 0 && c.running ? clock : -1;
}

void GameSession::advanceClocks(long long elapsedMs) {
    const int clock = runningClock();
    if (clock < 0 || elapsedMs <= 0) return;
    HumanClock& c = clocks_[clock];
    const std::string before = formatClock(c.timeMs, c.direction < 0);
    c.timeMs += elapsedMs * c.direction;
    if (c.direction < 0 && c.timeMs <= 0) {
        c.timeMs = 0;
        flagFell(clock);
        return;
    }
    if (formatClock(c.timeMs, c.direction < 0) != before) tell(SessionNews::Kind::CLOCKS);
}

void GameSession::flagFell(int clock) {
    const int loser = twoHumans_ ? (clock == 0 ? WHITE : BLACK) : 1 - computerColor_;
    const int winner = 1 - loser;
    // The side whose time is left wins, unless it could not mate whatever was played: then the
    // game is drawn. A lone king, or a position where no mate is possible at all, cannot.
    bool winnerHasMaterial = false;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            int colour = WHITE;
            const int type = typeOfLetter(board_->getPieceLetter(f, r), colour);
            if (type != 0 && type != KING && colour == winner) winnerHasMaterial = true;
        }
    const bool canMate = winnerHasMaterial && !board_->mateImpossible();
    const std::string lost = std::string(sideName(loser)) + "'s time is up";
    GameOutcome o =
        canMate ? decided(GameOutcome::Reason::TIME, winner == WHITE ? "1-0" : "0-1",
                          lost + ". " + sideName(winner) + " wins.",
                          "Time up · " + std::string(sideName(winner)) + " wins")
                : decided(GameOutcome::Reason::TIME, "1/2-1/2",
                          lost + ", but " + sideName(winner) + " cannot mate. The game is drawn.",
                          "Time up · draw");
    setOutcome(o);
    Main::log(o.recordText(), false, false);
    SessionNews news;
    news.kind = SessionNews::Kind::GAME_OVER;
    news.outcome = o;
    tell(news);
    tell(SessionNews::Kind::CLOCKS);
    tell(SessionNews::Kind::STATUS);
}

void GameSession::setEngineClock(int engine, bool shown, long long availableMs, bool searching) {
    if (engine != 0 && engine != 1) return;
    EngineClock& c = engineClocks_[engine];
    c.shown = shown;
    c.availableMs = availableMs;
    if (!searching)
        c.since.reset();
    else if (!c.since)
        c.since = now_();
    tell(SessionNews::Kind::CLOCKS);
}

int GameSession::clockOfSide(int side) const {
    if (twoHumans_) return side == BLACK ? 1 : 0;
    return side == computerColor_ ? -1 : 0;
}

std::string GameSession::clockText(int side) const {
    auto engineText = [this](int engine) -> std::string {
        const EngineClock& c = engineClocks_[engine];
        if (!c.shown) return "--:--";
        long long left = c.availableMs;
        if (c.since) left -= now_() - *c.since;
        return formatClock(left, true);
    };
    // In a match each engine's clock stands on its side.
    if (thinking_ == EngineTask::MATCH) return engineText(side == BLACK ? 1 : 0);
    const int clock = clockOfSide(side);
    if (clock < 0) return engineText(0);
    const HumanClock& c = clocks_[clock];
    if (c.direction == 0) return "--:--";
    return formatClock(c.timeMs, c.direction < 0);
}

std::string GameSession::formatClock(long long ms, bool countingDown) {
    const bool tenths = countingDown && ms < 10000;
    const long long a = std::llabs(ms);
    const long long s = tenths ? a / 1000 : (a + 500) / 1000;
    const long long minutes = s / 60, seconds = s % 60;
    std::string text;
    if (ms < 0) text.push_back('-');
    text.append(std::to_string(minutes / 10));
    text.push_back(static_cast<char>('0' + minutes % 10));
    text.push_back(':');
    text.push_back(static_cast<char>('0' + seconds / 10));
    text.push_back(static_cast<char>('0' + seconds % 10));
    if (tenths) {
        text.push_back('.');
        text.push_back(static_cast<char>('0' + a % 1000 / 100));
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Game files

void GameSession::saveGame(const std::string& path, const std::array<int, 4>* menuSelections,
                           const std::string& levelLine) {
    std::vector<std::string> lines;
    std::ostringstream gameLine;
    const bool over = gameOver();
    gameLine << "GameLogic " << boolText(twoHumans_) << ' ' << boolText(clocks_[0].running && !over)
             << ' ' << boolText(clocks_[1].running && !over) << ' ' << clocks_[0].direction << ' '
             << clocks_[1].direction << ' ' << clocks_[0].timeMs << ' ' << clocks_[1].timeMs << ' '
             << clocks_[0].initialMs << ' ' << clocks_[1].initialMs << ' ' << computerColor_;
    lines.push_back(gameLine.str());
    std::string window = "WindowData ";
    if (menuSelections == nullptr) {
        window += "null";
    } else {
        for (int value : *menuSelections) window += std::to_string(value) + " ";
    }
    lines.push_back(window);
    lines.push_back(levelLine);
    lines.push_back("TakeBacksUsed " + std::to_string(takeBacksUsed_));
    lines.push_back("HintsUsed " + std::to_string(hintsUsed_));
    if (incrementMs_ > 0) lines.push_back("ClockIncrement " + std::to_string(incrementMs_));
    const bool computerWhite = computerColor_ != BLACK;
    talvora::saveGame(*board_, path, computerWhite, !computerWhite, &lines);
}

std::optional<std::string> GameSession::loadGame(const std::string& path,
                                                 const GameFileHooks& hooks) {
    updateClocks();
    const std::string text = readWholeFile(path);
    const Board::GameSnapshot before = board_->takeSnapshot();
    std::vector<std::string> comments;
    std::string result;
    // The game is read whole first; a file that cannot be read leaves the game as it was.
    try {
        if (looksLikeStandardPgn(text)) {
            try {
                result = readPgnText(*board_, *generator_, text).result;
            } catch (const PgnError& failure) {
                throw PgnError(path + ": " + failure.what());
            }
        } else {
            Main::log("loadgame" + path, false, false);
            Main::log("", false, false);
            std::istringstream in(text);
            readGameText(*board_, *generator_, in, path, comments);
        }
    } catch (...) {
        board_->restoreSnapshot(before);
        throw;
    }
    // As in a new game: the clocks start again, the counters from zero.
    for (HumanClock& c : clocks_) {
        c.timeMs = c.direction < 0 ? c.initialMs : 0;
        c.running = true;
    }
    takeBacksUsed_ = hintsUsed_ = 0;
    positionReplaced();
    declareResult(result);
    if (hooks.gameRead) hooks.gameRead();
    std::optional<std::string> failure;
    try {
        for (const std::string& comment : comments) applySettingsLine(comment, hooks);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    refresh();
    tell(SessionNews::Kind::POSITION);
    tell(SessionNews::Kind::STATUS);
    tell(SessionNews::Kind::CLOCKS);
    return failure;
}

void GameSession::applySettingsLine(const std::string& comment, const GameFileHooks& hooks) {
    const std::size_t space = comment.find(' ');
    const std::string key = comment.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : comment.substr(space + 1);
    const std::vector<std::string> values = [&rest] {
        std::vector<std::string> words;
        for (const std::string& w : splitAtSpaces(rest))
            if (!w.empty()) words.push_back(w);
        return words;
    }();
    if (key == "GameLogic") {
        applyGameLogicLine(values);
    } else if (key == "ComputerLevel") {
        if (hooks.computerLevel) hooks.computerLevel(values);
    } else if (key == "WindowData") {
        if (values.size() == 1 && values[0] == "null") return;  // saved without menu choices
        std::array<int, 4> selections{};
        if (values.size() < selections.size())
            throw std::runtime_error("Incomplete menu choices in the game file.");
        for (std::size_t i = 0; i < selections.size(); ++i) selections[i] = number(values[i]);
        if (hooks.menuSelections) hooks.menuSelections(selections);
    } else if (key == "TakeBacksUsed") {
        takeBacksUsed_ = number(rest);
    } else if (key == "HintsUsed") {
        hintsUsed_ = number(rest);
    } else if (key == "ClockIncrement") {
        incrementMs_ = std::max(0LL, longNumber(rest));
    }
}

void GameSession::applyGameLogicLine(const std::vector<std::string>& v) {
    for (std::size_t i = 0; i < v.size() && i < 10; ++i) {
        switch (i) {
            case 0:
                twoHumans_ = v[i] == "true";
                break;
            case 1:
                clocks_[0].running = v[i] == "true";
                break;
            case 2:
                clocks_[1].running = v[i] == "true";
                break;
            case 3:
                clocks_[0].direction = number(v[i]);
                break;
            case 4:
                clocks_[1].direction = number(v[i]);
                break;
            case 5:
                clocks_[0].timeMs = longNumber(v[i]);
                break;
            case 6:
                clocks_[1].timeMs = longNumber(v[i]);
                break;
            case 7:
                clocks_[0].initialMs = longNumber(v[i]);
                break;
            case 8:
                clocks_[1].initialMs = longNumber(v[i]);
                break;
            default:
                computerColor_ = number(v[i]) == WHITE ? WHITE : BLACK;
                break;
        }
    }
}

void GameSession::exportPgn(const std::string& path, const std::string& programName) const {
    PgnHeader header;
    const bool computerWhite = !twoHumans_ && computerColor_ == WHITE;
    const bool computerBlack = !twoHumans_ && computerColor_ == BLACK;
    header.white = computerWhite ? programName : CommandProcessor::HUMAN_PLAYER;
    header.black = computerBlack ? programName : CommandProcessor::HUMAN_PLAYER;
    // A game decided by a clock, a resignation or its record says so; the board tells the rest.
    if (outcome_) header.result = outcome_->result;
    writePgnFile(*board_, *generator_, header, path);
}

void GameSession::importPgn(const std::string& path) {
    updateClocks();
    const PgnGameInfo info = readPgnFile(*board_, *generator_, path);
    takeBacksUsed_ = hintsUsed_ = 0;
    positionReplaced();
    declareResult(info.result);
    refresh();
    tell(SessionNews::Kind::POSITION);
    tell(SessionNews::Kind::STATUS);
    tell(SessionNews::Kind::CLOCKS);
}

}  // namespace talvora
