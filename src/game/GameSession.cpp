/*
 * Keeps the game the window shows, on a board, generator and evaluator of its own, built like one
 * engine thread but separate from the engine's boards. Window commands (moves, take-backs, set-up,
 * review, files, clocks) change that board, and version_ is raised on each change of position.
 * refresh then works out the outcome, the record and the shown position, in that order, and
 * listeners hear SessionNews. Many commands first call updateClocks, so elapsed time is charged
 * under the state that held while it passed. line_ and lineSan_ hold the listed game, which
 * survives take-backs only during a review.
 */
#include "game/GameSession.h"

#include <algorithm>
#include <cctype>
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
#include "main/Main.h"

namespace talvora {

namespace {

// Looking at a position (legality tests make and take back moves) must not change what the
// board knows about draws.
class KeepDrawFlags final {
  public:
    // Saves the board's draw flags on construction and restores them in the destructor, also when
    // the guarded code throws.
    explicit KeepDrawFlags(Board& board) : board_(board), flags_(board.drawFlags()) {}
    ~KeepDrawFlags() { board_.restoreDrawFlags(flags_); }
    KeepDrawFlags(const KeepDrawFlags&) = delete;
    KeepDrawFlags& operator=(const KeepDrawFlags&) = delete;

  private:
    Board& board_;
    Board::DrawFlags flags_;
};

// A negative king square means that king is missing. Without both kings nothing here generates
// moves or judges the position.
bool hasKings(const Board& board) {
    return board.getKingSquare(WHITE) >= 0 && board.getKingSquare(BLACK) >= 0;
}

// Used to match typed coordinate moves: "E7E8Q" matches "e7e8q".
bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

const char* sideName(int side) {
    return side == WHITE ? "White" : "Black";
}

// Mates return at once with their own result. The other cases break out of the switch and share
// "1/2-1/2".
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

// An outcome not read from the position: a resignation, a time loss or a recorded result.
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

// Endings decided by the rules use GameLogic's texts. The others are built from result and
// summary: White losing on time gives "0-1 {Time up · Black wins}".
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

// Files and ranks count from 0: fromFile 4, fromRank 1, toFile 4, toRank 3 gives "e2e4". A
// promotion letter is appended.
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
    // The promotion letter is the fifth character of the move's own coordinate text, when there is
    // one.
    if (text.size() > 4) m.promotion = text[4];
    return m;
}

// The clocks start from the search's available time. The parts are built for one thread from the
// engine's configuration and board structure, so the session plays on the engine's representation
// without sharing its boards. refresh fills in the outcome, record and shown position before
// anything reads them.
GameSession::GameSession(GameLogic& engine, MillisecondClock now)
    : clocks_(std::move(now), engine.search().getAvailableTime()) {
    EngineParts parts = buildEngineParts(engine.config(), engine.boardStructure(), 1);
    evaluator_ = std::move(parts.evaluators.at(0));
    board_ = std::move(parts.boards.at(0));
    generator_ = std::move(parts.generators.at(0));
    refresh();
}

GameSession::~GameSession() = default;

int GameSession::addListener(Listener listener) {
    listeners_[nextListener_] = std::move(listener);
    // Ids come from a counter that only grows, so a removed listener's id is not handed out again.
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
    // Time is charged under the old mode before the mode changes. Leaving GAME mode ends browsing,
    // which browseTo allows only in GAME mode.
    updateClocks();
    if (mode != ControllerMode::GAME) browsePly_ = -1;
    mode_ = mode;
    refresh();
    tell(SessionNews::Kind::MODE);
    tell(SessionNews::Kind::POSITION);
}

void GameSession::setComputerColor(int colour) {
    updateClocks();
    // Any value other than WHITE is taken as BLACK.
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
    // The clocks are brought up to date in any case. An end reported for another task than the
    // current one is ignored, so a late end of an older search cannot clear a newer one.
    if (thinking_ != task) return;
    thinking_.reset();
    SessionNews news;
    news.kind = SessionNews::Kind::THINKING_ENDED;
    news.task = task;
    tell(news);
}

// The computer moves only in GAME mode, against a human, in an unfinished game with both kings,
// while no task runs and it is the computer's colour to move.
bool GameSession::computerShouldMove() const {
    return mode_ == ControllerMode::GAME && !twoHumans_ && !gameOver() && !thinking_ &&
           hasKings(*board_) && board_->getSideToMove() == computerColor_;
}

// Outside GAME and edit modes either side may be moved. In GAME mode a human moves either side
// when two humans play, and otherwise only the side the computer does not play.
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
    // A declared result counts only while the history is exactly the one it was declared with: the
    // same moves, each with the same hash before it. A take-back or a different move breaks the
    // match, and then the position decides.
    if (!outcome && declared_ && declared_->first.size() == history().size()) {
        bool same = true;
        for (std::size_t i = 0; same && i < history().size(); ++i)
            same = declared_->first[i].sameAs(history()[i]) &&
                   declared_->first[i].hashBefore == history()[i].hashBefore;
        if (same) {
            // Even then, an ending on the board, such as a mate in the file's last position, comes
            // before the file's result text. The result becomes RECORDED only when the board shows
            // no end.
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
    // outcome_ is set before refreshRecord and refreshShown, because both read it.
    outcome_ = outcome;
    refreshRecord();
    refreshShown();
}

std::optional<GameOutcome> GameSession::positionOutcome() {
    if (!hasKings(*board_)) return std::nullopt;
    // gameEnd generates moves, so the draw flags are kept around it.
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
    // With an even number of plies played, the first mover is the side to move; otherwise it is
    // the other side. For example, 3 plies with Black to move gives White.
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
    // Only outcomes set from outside the position become this text. Mate, stalemate and the draws
    // are left to the record's check, move and draw fields.
    if (outcome_ && (outcome_->reason == GameOutcome::Reason::TIME ||
                     outcome_->reason == GameOutcome::Reason::RESIGNATION ||
                     outcome_->reason == GameOutcome::Reason::RECORDED))
        r.over = outcome_->summary;
    r.browsePly = browsePly_;
    record_ = std::move(r);
}

void GameSession::refreshShown() {
    Board& board = *board_;
    // The ply to show: the browsed one, or the current position.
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
            // The last move's ply is its index in the history. Its SAN comes from lineSan_ when
            // the line reaches that far.
            m.ply = board.historySize() - 1;
            if (m.ply < static_cast<int>(lineSan_.size())) m.san = lineSan_[m.ply];
            m.piece = board.getPieceLetter(m.toFile, m.toRank);
            s.lastMove = m;
        }
        if (hasKings(board)) {
            KeepDrawFlags keep(board);
            if (board.isInCheck()) {
                // The checked king is found by scanning for the king letter of the side to move,
                // 'K' for White and 'k' for Black.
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

// Unwinds the board to the start of its history and replays `line` from there, taking each move's
// SAN in the position before it, so the line must begin at that same start. The board's game is
// put back afterwards, also when something throws.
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
    // The listed line becomes the board's history, and review and browsing end. An outcome from
    // time or resignation is dropped. declared_ is left for the caller to set or clear.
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
    // Only the step from a running game to a finished one in GAME mode logs the result and sends
    // GAME_OVER, so calling this after every move reports an ending once.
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
    // Any other text, "*" or an empty one for example, clears the declared result. A copy of the
    // history is stored with it, so refresh can tell whether the game is still the one the result
    // was given for.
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
    // The typed text is compared with each legal move's coordinate text. The generated Move is
    // returned, carrying the hashBefore that makeMove compares with the listed line.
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

std::string GameSession::typedMove(const std::string& text) const {
    // Coordinate text is tried first, then SAN. A missing king throws SanError here, before the
    // SAN reader is called.
    if (const std::optional<Move> move = legalMove(text)) return move->toString();
    if (!hasKings(*board_))
        throw SanError(SanError::Kind::ILLEGAL,
                       "A king is missing: this position cannot be played.");
    KeepDrawFlags keep(*board_);
    return sanToMove(*board_, *generator_, text).toString();
}

bool GameSession::makeMove(const std::string& text, MoveSource source) {
    updateClocks();
    const std::optional<Move> move = legalMove(text);
    if (!move) return false;
    Board& board = *board_;
    const int mover = board.getSideToMove();
    SessionMove shown = SessionMove::of(*move);
    // The moving and captured pieces are read before the move changes the squares. The SAN is
    // taken in the position before the move, under KeepDrawFlags.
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
    // Take a line of 10 moves with 4 played. Replaying line_[4] keeps all 10, as in a review; any
    // other move cuts the line to 4 and appends itself, giving 5.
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
    // Only a human move in GAME mode earns the increment. It goes to clock 1 only for Black with
    // two humans, and to clock 0 otherwise.
    if (source == MoveSource::HUMAN && mode_ == ControllerMode::GAME)
        clocks_.addIncrement(twoHumans_ && mover == BLACK ? 1 : 0);
    // The mover's time left, when there is one, goes into the move's note as %clk.
    if (const std::optional<long long> left = moverClockLeft(source)) noteClock(*left);
    // The outcome is settled before MOVE_MADE is sent, so listeners hearing of the move already
    // see a finished game.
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
    // counted adds one per call, however many plies are taken back. The loop stops when the
    // history runs out: taking back 5 with 3 moves played takes back 3.
    if (counted) ++takeBacksUsed_;
    for (int i = 0; i < plies && board.historySize() > 0; ++i) {
        const Move last = *board.getLastMove();
        SessionMove shown = SessionMove::of(last);
        shown.ply = board.historySize() - 1;
        if (shown.ply < static_cast<int>(lineSan_.size())) shown.san = lineSan_[shown.ply];
        board.unmakeMove();
        ++version_;
        // After the unmake, the from-square holds the moved piece again and the to-square holds
        // what was captured, or is empty.
        shown.piece = board.getPieceLetter(shown.fromFile, shown.fromRank);
        shown.captured = board.getPieceLetter(shown.toFile, shown.toRank);
        // During a review the listed line stays whole so its moves can be replayed. Otherwise it
        // is cut to the new history.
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
    clocks_.runAgain();
    // A browse position beyond the new end of the game is dropped.
    if (browsePly_ > board.historySize()) browsePly_ = -1;
    refresh();
    tell(SessionNews::Kind::STATUS);
    tell(SessionNews::Kind::CLOCKS);
    return true;
}

void GameSession::computerResigns() {
    updateClocks();
    const int winner = 1 - computerColor_;
    // GAME_OVER is sent only when the game was not already over. The resignation replaces any
    // earlier time or resignation outcome.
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
    // Besides the board, the clocks restart and the take-back and hint counters go to zero.
    // setStartPosition leaves the clocks and counters as they are.
    board_->newGame(true);
    clocks_.restart();
    takeBacksUsed_ = hintsUsed_ = 0;
    declared_.reset();
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
    tell(SessionNews::Kind::STATUS);
    tell(SessionNews::Kind::CLOCKS);
}

void GameSession::setPosition(const std::string& fen) {
    updateClocks();
    // A FEN the board rejects throws here, before declared_ or the line are touched.
    board_->setBoardFromFen(fen);
    declared_.reset();
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
    tell(SessionNews::Kind::STATUS);
}

std::optional<std::string> GameSession::fenProblem(const std::string& fen) {
    // The board reads the text whole before it changes anything, so a copy taken first puts back
    // exactly the game that was there.
    const Board::GameSnapshot game = board_->takeSnapshot();
    try {
        board_->setBoardFromFen(fen);
    } catch (const PositionError& failure) {
        // Only PositionError becomes a message; other exceptions pass on.
        return failure.what();
    }
    // A valid FEN is only tested: the game that was there comes back.
    board_->restoreSnapshot(game);
    return std::nullopt;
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
    // Changes the board only: no refresh and no news follow.
    board_->setHalfMoveClock(0);
}

void GameSession::putPiece(int file, int rank, char letter) {
    // '.' empties a square, as removePiece shows.
    board_->setField(file, rank, letter, true);
    declared_.reset();
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
}

void GameSession::removePiece(int file, int rank) {
    putPiece(file, rank, '.');
}

void GameSession::movePieceInEdit(int fromFile, int fromRank, int toFile, int toRank) {
    // The same square returns early, because otherwise the second setField would clear the piece
    // just placed. The destination is written before the source is emptied.
    if (fromFile == toFile && fromRank == toRank) return;
    const char letter = board_->getPieceLetter(fromFile, fromRank);
    board_->setField(toFile, toRank, letter, true);
    board_->setField(fromFile, fromRank, '.', true);
    declared_.reset();
    positionReplaced();
    tell(SessionNews::Kind::POSITION);
}

std::optional<std::string> GameSession::finishEditing() {
    // A castling right whose king or rook has been moved away cannot be used any more: it goes,
    // as it would in a game, instead of being held against the position.
    int possible = 0;
    // A king must stand on file 4 of its home rank, with a rook on file 7 for the short right or
    // file 0 for the long one. A white king on e1 with a rook only on h1 keeps WHITE_SHORT and
    // loses WHITE_LONG.
    for (int colour : {WHITE, BLACK}) {
        const int home = colour == WHITE ? 0 : 7;
        const char king = colour == WHITE ? 'K' : 'k';
        const char rook = colour == WHITE ? 'R' : 'r';
        if (board_->getPieceLetter(4, home) != king) continue;
        if (board_->getPieceLetter(7, home) == rook)
            possible |= colour == WHITE ? WHITE_SHORT : BLACK_SHORT;
        if (board_->getPieceLetter(0, home) == rook)
            possible |= colour == WHITE ? WHITE_LONG : BLACK_LONG;
    }
    // The rights are pruned before the position is checked, so the check sees the pruned ones.
    // When there is a problem, the session stays in its current mode.
    if ((board_->getCastlingRights() & ~possible) != 0)
        setCastlingRights(board_->getCastlingRights() & possible);
    // The one place where a set-up position is judged before play starts from it.
    if (std::optional<std::string> problem = playablePositionProblem()) return problem;
    resetHalfMoveClock();
    setMode(ControllerMode::GAME);
    return std::nullopt;
}

std::optional<std::string> GameSession::playablePositionProblem() const {
    // The check every reader of positions uses: kings, pawns, promotions, castling, en passant
    // and the side not to move in check.
    std::optional<std::string> problem = board_->positionProblem();
    if (problem) {
        // The first letter is capitalised and the instruction to correct the position is appended.
        problem->front() =
            static_cast<char>(std::toupper(static_cast<unsigned char>(problem->front())));
        *problem += ". Correct the position, then choose Exit Editing again.";
    }
    return problem;
}

// ---------------------------------------------------------------------------------------------
// Browsing and review

void GameSession::browseTo(int ply) {
    if (mode_ != ControllerMode::GAME) return;
    const int size = historySize();
    ply = std::clamp(ply, 0, size);
    // Plies outside 0 to size are clamped. The current position, ply == size, is stored as -1,
    // meaning no browsing.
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
    // The line and its SAN are taken from the full history before the board is unwound to the
    // start.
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
    // The next listed move is the one at the current history length. There is none at the line's
    // end or outside a review.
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
    // Stepping back in a review does not count as a take-back.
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
    // Each listed move is found again among the legal moves by its coordinate text, and the replay
    // stops at the first one that is not legal. These steps bypass makeMove: no clocks, notes or
    // line change, and one POSITION news at the end instead of MOVE_MADE per move.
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
    // The line is cut at the position reached, so the moves after it are forgotten.
    line_.resize(static_cast<std::size_t>(board_->historySize()));
    lineSan_.resize(line_.size());
    refresh();
    tell(SessionNews::Kind::STATUS);
}

// ---------------------------------------------------------------------------------------------
// Clocks

void GameSession::setHumanClock(int clock, long long ms, int direction) {
    // Only clocks 0 and 1 exist; other indexes are ignored. A clock set here always runs.
    if (clock != 0 && clock != 1) return;
    updateClocks();
    HumanClock& c = clocks_.human(clock);
    c.direction = direction;
    c.running = true;
    c.timeMs = ms;
    tell(SessionNews::Kind::CLOCKS);
}

// Sets clock 0 and lets the caller choose whether it runs.
void GameSession::setClock1(int direction, long long timeMs, bool running) {
    updateClocks();
    HumanClock& c = clocks_.human(0);
    c.direction = direction;
    c.timeMs = timeMs;
    c.running = running;
    tell(SessionNews::Kind::CLOCKS);
}

void GameSession::pauseClocks() {
    // Elapsed time is charged before the pause, so time before it counts. While paused,
    // runningClock gives -1, so the time taken at resume is not charged.
    updateClocks();
    clocks_.pause();
}

void GameSession::resumeClocks() {
    updateClocks();
    clocks_.resume();
}

void GameSession::updateClocks() {
    // takeElapsed gives the milliseconds since its last call, charged to whichever clock runs now.
    advanceClocks(clocks_.takeElapsed());
    // The engine's clock counts down while it searches: its text changes on its own.
    if (clocks_.engineTextsChanged()) tell(SessionNews::Kind::CLOCKS);
}

int GameSession::runningClock() const {
    // No human clock runs outside GAME mode, while paused, once the game has an outcome, or before
    // the first move. None runs during an engine match or on the computer's turn, nor when the
    // chosen clock has direction 0 or is stopped.
    if (mode_ != ControllerMode::GAME || clocks_.paused() || outcome_ || historySize() == 0)
        return -1;
    if (thinking_ == EngineTask::MATCH) return -1;
    const int side = board_->getSideToMove();
    if (!twoHumans_ && side == computerColor_) return -1;
    const int clock = twoHumans_ && side == BLACK ? 1 : 0;
    const HumanClock& c = clocks_.human(clock);
    return c.direction != 0 && c.running ? clock : -1;
}

void GameSession::advanceClocks(long long elapsedMs) {
    const int clock = runningClock();
    if (clock < 0 || elapsedMs <= 0) return;
    bool textChanged = false;
    // A fallen flag sends its own CLOCKS news, so the text news is sent only otherwise.
    if (clocks_.charge(clock, elapsedMs, textChanged))
        flagFell(clock);
    else if (textChanged)
        tell(SessionNews::Kind::CLOCKS);
}

std::optional<long long> GameSession::moverClockLeft(MoveSource source) const {
    // Called right after the move: the mover is the side not to move now.
    if (mode_ != ControllerMode::GAME || source == MoveSource::REPLAY) return std::nullopt;
    const int mover = 1 - board_->getSideToMove();
    // In a match, the engine of the mover's colour, 1 for Black.
    if (thinking_ == EngineTask::MATCH) return clocks_.engineLeft(mover == BLACK ? 1 : 0);
    if (!twoHumans_ && mover == computerColor_)
        return source == MoveSource::COMPUTER ? clocks_.engineLeft(0) : std::nullopt;
    const HumanClock& c = clocks_.human(twoHumans_ && mover == BLACK ? 1 : 0);
    // Only a running clock with negative direction reports its time.
    if (c.direction >= 0 || !c.running) return std::nullopt;
    return c.timeMs;
}

void GameSession::noteClock(long long leftMs) {
    std::vector<Board::MoveNote> notes = board_->currentNotes();
    // Note index historySize belongs to the move just made. 272000 ms left gives "0:04:32", and
    // the rest of the comment stays.
    const std::size_t last = static_cast<std::size_t>(board_->historySize());
    if (last >= notes.size()) return;
    notes[last].comment =
        withCommentCommand(notes[last].comment, "clk", GameClocks::pgnClock(leftMs));
    board_->setNotes(std::move(notes));
}

void GameSession::flagFell(int clock) {
    // With two humans, clock 0 is White's and clock 1 Black's. Against the computer the only human
    // clock belongs to the colour opposite the computer.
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
    // A winner with only its king, or any position the board says no mate can come from, gives
    // "Time up · draw" instead of a win.
    const bool canMate = winnerHasMaterial && !board_->mateImpossible();
    const std::string lost = std::string(sideName(loser)) + "'s time is up";
    GameOutcome o =
        canMate ? decided(GameOutcome::Reason::TIME, winner == WHITE ? "1-0" : "0-1",
                          lost + ". " + sideName(winner) + " wins.",
                          "Time up · " + std::string(sideName(winner)) + " wins")
                : decided(GameOutcome::Reason::TIME, "1/2-1/2",
                          lost + ", but " + sideName(winner) + " cannot mate. The game is drawn.",
                          "Time up · draw");
    // The outcome is set before it is logged and sent, so listeners see the finished state.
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
    clocks_.setEngine(engine, shown, availableMs, searching);
    tell(SessionNews::Kind::CLOCKS);
}

std::string GameSession::clockText(int side) const {
    // In a match each engine's clock stands on its side; against the computer its side shows
    // the engine's clock.
    if (thinking_ == EngineTask::MATCH) return clocks_.engineText(side == BLACK ? 1 : 0);
    if (twoHumans_) return clocks_.humanText(side == BLACK ? 1 : 0);
    return side == computerColor_ ? clocks_.engineText(0) : clocks_.humanText(0);
}

// ---------------------------------------------------------------------------------------------
// Game files

SessionSettings GameSession::settings() const {
    SessionSettings s;
    s.twoHumans = twoHumans_;
    s.clocks = {clocks_.human(0), clocks_.human(1)};
    s.computerColor = computerColor_;
    s.takeBacksUsed = takeBacksUsed_;
    s.hintsUsed = hintsUsed_;
    s.incrementMs = clocks_.increment();
    return s;
}

void GameSession::adopt(const SessionSettings& s) {
    twoHumans_ = s.twoHumans;
    clocks_.human(0) = s.clocks[0];
    clocks_.human(1) = s.clocks[1];
    computerColor_ = s.computerColor;
    takeBacksUsed_ = s.takeBacksUsed;
    hintsUsed_ = s.hintsUsed;
    // setIncrement turns a negative increment into 0.
    clocks_.setIncrement(s.incrementMs);
}

void GameSession::saveGame(const std::string& path, const std::array<int, 4>* menuSelections,
                           const std::string& levelLine) {
    const std::vector<std::string> lines =
        settingsLines(settings(), gameOver(), menuSelections, levelLine);
    // Any colour other than BLACK counts as the computer playing White. The settings lines carry
    // the session's state into the file.
    const bool computerWhite = computerColor_ != BLACK;
    talvora::saveGame(*board_, path, computerWhite, !computerWhite, &lines);
}

std::optional<std::string> GameSession::loadGame(const std::string& path,
                                                 const GameFileHooks& hooks) {
    updateClocks();
    // The text is read before the board is touched.
    const std::string text = readGameFileText(path);
    const Board::GameSnapshot before = board_->takeSnapshot();
    std::vector<std::string> comments;
    std::string result;
    // The game is read whole first; a file that cannot be read leaves the game as it was.
    try {
        // Standard PGN gives a result and no settings. The program's own format is logged and
        // collects the comments that carry settings lines.
        if (looksLikeStandardPgn(text)) {
            try {
                result = readPgnText(*board_, *generator_, text).result;
            } catch (const PgnError& failure) {
                // The message is prefixed with the file's path.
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
    clocks_.restart();
    takeBacksUsed_ = hintsUsed_ = 0;
    // positionReplaced runs before declareResult, so the result is stored with the loaded history.
    // The program's own format leaves the result empty, which clears it.
    positionReplaced();
    declareResult(result);
    if (hooks.gameRead) hooks.gameRead();
    // The settings in their order; a bad value stops them where it stands.
    SessionSettings loaded = settings();
    std::optional<std::string> failure;
    try {
        // The settings are applied to a copy of the current ones. Lines read before a bad one
        // still count and are adopted; the game stays loaded and the failure's message is
        // returned.
        for (const std::string& comment : comments) applySettingsLine(comment, loaded, hooks);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    adopt(loaded);
    refresh();
    tell(SessionNews::Kind::POSITION);
    tell(SessionNews::Kind::STATUS);
    tell(SessionNews::Kind::CLOCKS);
    return failure;
}

PgnHeader GameSession::pgnHeader(const std::string& programName) const {
    PgnHeader header;
    const bool computerWhite = !twoHumans_ && computerColor_ == WHITE;
    const bool computerBlack = !twoHumans_ && computerColor_ == BLACK;
    header.white = computerWhite ? programName : CommandProcessor::HUMAN_PLAYER;
    header.black = computerBlack ? programName : CommandProcessor::HUMAN_PLAYER;
    // A game decided by a clock, a resignation or its record says so; the board tells the rest.
    if (outcome_) header.result = outcome_->result;
    return header;
}

void GameSession::exportPgn(const std::string& path, const std::string& programName) const {
    writePgnFile(*board_, *generator_, pgnHeader(programName), path);
}

std::string GameSession::pgnText(const std::string& programName) const {
    return writePgn(*board_, *generator_, pgnHeader(programName));
}

void GameSession::importPgn(const std::string& path) {
    updateClocks();
    pgnImported(readPgnFile(*board_, *generator_, path));
}

void GameSession::importPgnText(const std::string& text) {
    updateClocks();
    pgnImported(readPgnText(*board_, *generator_, text));
}

void GameSession::pgnImported(const PgnGameInfo& info) {
    // The counters reset, but the clocks are left as they stand. refresh runs again after
    // declareResult so the recorded result is taken into account.
    takeBacksUsed_ = hintsUsed_ = 0;
    positionReplaced();
    declareResult(info.result);
    refresh();
    tell(SessionNews::Kind::POSITION);
    tell(SessionNews::Kind::STATUS);
    tell(SessionNews::Kind::CLOCKS);
}

}  // namespace talvora
