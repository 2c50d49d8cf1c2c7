/*
 * Builds and owns one engine from the configuration: a board, move generator and evaluator per
 * search thread, plus the search algorithm, which is handed non-owning pointers to them. build
 * runs once, from the constructor; after that the accessors only read the built parts. Index 0 is
 * the game board, and the rules, resignation and declared results work on it. gameEnd and
 * resultText are static and take any board, so a caller with a board of its own (GameSession does
 * this) judges endings by the same rules.
 */
#include "game/GameLogic.h"

#include <cctype>
#include <stdexcept>
#include <thread>

#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "chess/model/San.h"
#include "chess/model/TreeCount.h"
#include "engine/EngineFactory.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

// Rewritten by each build. It starts at 1, so it holds a usable count before any engine exists.
int GameLogic::processorsCount = 1;

namespace {

// The cap on search threads, applied to "Auto" and to a configured count alike.
constexpr int MAX_THREADS = 256;

}  // namespace

GameLogic::GameLogic(const ConfigFile& config) : config_(config) {
    // Configuration errors pass through unchanged. Any other failure while building is reported
    // through Main and then turned into a FatalConfigError, so callers handle only one kind of
    // failure.
    try {
        build(config);
    } catch (const FatalConfigError&) {
        throw;
    } catch (const std::exception& failure) {
        // An engine that could not be built cannot play: report why and end like a bad
        // configuration does.
        Main::reportException(failure);
        throw FatalConfigError("The engine could not be built.");
    }
}

GameLogic::~GameLogic() = default;

void GameLogic::build(const ConfigFile& config) {
    const std::string& count = config.getString("LogicalProcessorsCount");
    int n = 0;
    // "Auto" takes the hardware's thread count, which the standard library reports as 0 when it is
    // unknown; that case becomes 1. Any other text is read as an integer.
    if (count == "Auto") {
        n = static_cast<int>(std::thread::hardware_concurrency());
        if (n < 1) n = 1;
    } else {
        n = config.getInt("LogicalProcessorsCount");
    }
    // The cap is applied before the lower check: a configured 300 becomes 256, while a configured
    // 0 or a negative count reaches the throw below.
    if (n > MAX_THREADS) n = MAX_THREADS;
    // Board 0 holds the game, so at least one thread is needed.
    if (n < 1)
        throw FatalConfigError(
            "Error in config file. Value LogicalProcessorsCount not set properly.");
    processorsCount = n;
    Main::showMessage("ProcessorsCount = " + std::to_string(n), false);

    structure_ = config.getString("BoardStructure");
    // buildEngineParts is asked for n sets of parts, and the loop below reads the first n of each
    // vector, so it must return at least that many.
    EngineParts parts = buildEngineParts(config, structure_, n);
    evaluators_ = std::move(parts.evaluators);
    boards_ = std::move(parts.boards);
    generators_ = std::move(parts.generators);
    treeCounter_ = std::move(parts.treeCounter);

    // The search gets raw pointers while the unique_ptr vectors keep ownership. search_ is
    // declared after those vectors, so it is destroyed first and never outlives the parts it
    // points to.
    std::vector<Evaluator*> evaluators;
    std::vector<MoveGenerator*> generators;
    std::vector<Board*> boards;
    for (int i = 0; i < n; ++i) {
        evaluators.push_back(evaluators_[i].get());
        generators.push_back(generators_[i].get());
        boards.push_back(boards_[i].get());
    }
    search_ =
        std::make_unique<SearchAlgorithm>(config, evaluators, generators, boards, parts.makeSearch);

    for (int i = 0; i < 4; ++i) Main::showMessage("", false);
    Main::showMessage(Main::title(), false);
    Main::showMessage("", false);
}

// The argument is ignored and the game board is always board 0. Unlike board(index), there is no
// bounds check.
Board& GameLogic::mainBoard(int) {
    return *boards_[0];
}
MoveGenerator& GameLogic::mainGenerator(int) {
    return *generators_[0];
}
// at() throws std::out_of_range for an index outside the built threads.
Evaluator& GameLogic::evaluator(int index) {
    return *evaluators_.at(index);
}
// Every thread's evaluator gets the same switches, so all search threads score positions alike.
// The advance switch goes through setAdvanceAnalyse for the same reason.
void GameLogic::setEvaluationTerms(int maxRandomValue, bool pawnsAnalyse, bool lazyEval,
                                   bool advanceAnalyse) {
    for (auto& e : evaluators_) {
        e->setMaxRandomValue(maxRandomValue);
        e->setPawnsAnalyse(pawnsAnalyse);
        e->setLazyEval(lazyEval);
    }
    setAdvanceAnalyse(advanceAnalyse);
}

// Evaluator 0 answers for all of them, since every evaluator is built from the same board
// structure.
bool GameLogic::hasAdvanceTerms() const {
    return evaluators_[0]->hasAdvanceTerms();
}

bool GameLogic::isAdvanceAnalyse() const {
    return evaluators_[0]->isAdvanceAnalyse();
}

void GameLogic::setAdvanceAnalyse(bool on) {
    for (auto& e : evaluators_) e->setAdvanceAnalyse(on);
}

Board& GameLogic::board(int index) {
    return *boards_.at(index);
}
MoveGenerator& GameLogic::generator(int index) {
    return *generators_.at(index);
}
SearchAlgorithm& GameLogic::search() {
    return *search_;
}

// Order matters here. A declared draw is returned before any move is generated. With allDrawRules
// false, a fifty-move or repetition flag falls through to the move test, so such a game goes on
// unless mate or stalemate stands.
GameEnd GameLogic::gameEnd(Board& board, MoveGenerator& generator, bool allDrawRules) {
    // The board flags king and minor piece against king and minor piece as drawn material, yet a
    // mate is still possible there (knight against bishop, bishops on squares of both colours):
    // such a game goes on, for a draw claimed there is a false claim and loses the game.
    if (board.isDrawDetected() &&
        (board.getDrawReason() != DrawReason::INSUFFICIENT_MATERIAL || board.mateImpossible())) {
        const DrawReason reason = board.getDrawReason();
        if (reason == DrawReason::INSUFFICIENT_MATERIAL) return GameEnd::INSUFFICIENT_MATERIAL;
        if (allDrawRules && reason == DrawReason::FIFTY_MOVES) return GameEnd::FIFTY_MOVES;
        if (allDrawRules && reason == DrawReason::REPETITION) return GameEnd::REPETITION;
    }
    MoveList moves;
    generator.generateMoves(moves, false, false, false);
    // With no legal move, check decides between mate and stalemate. The side not to move has
    // mated: Black to move, in check and without moves, gives WHITE_MATES.
    if (!moves.empty()) return GameEnd::NONE;
    if (!board.isInCheck()) return GameEnd::STALEMATE;
    return board.getSideToMove() == BLACK ? GameEnd::WHITE_MATES : GameEnd::BLACK_MATES;
}

const char* GameLogic::resultText(GameEnd end) {
    switch (end) {
        case GameEnd::WHITE_MATES:
            return WHITE_MATES;
        case GameEnd::BLACK_MATES:
            return BLACK_MATES;
        case GameEnd::STALEMATE:
            return STALEMATE;
        case GameEnd::INSUFFICIENT_MATERIAL:
            return INSUFFICIENT_MATERIAL;
        case GameEnd::FIFTY_MOVES:
            return FIFTY_MOVES;
        case GameEnd::REPETITION:
            return REPETITION;
        case GameEnd::NONE:
            break;
    }
    // NONE gives an empty text.
    return "";
}

// Only the game board is judged. The empty line after a declared draw is logged whether or not
// report is set.
bool GameLogic::checkGameEnd(bool allDrawRules, bool report) {
    Board& board = *boards_[0];
    const GameEnd end = gameEnd(board, *generators_[0], allDrawRules);
    if (end == GameEnd::NONE) return false;
    if (report) Main::log(resultText(end), true, true);
    // A draw the board declared is followed by an empty line; mate and stalemate are not.
    const bool declaredDraw = end == GameEnd::INSUFFICIENT_MATERIAL ||
                              end == GameEnd::FIFTY_MOVES || end == GameEnd::REPETITION;
    if (declaredDraw) Main::log("", true, false);
    return true;
}

void GameLogic::clearDrawFlags() {
    for (auto& board : boards_) board->clearDrawFlag();
}

std::string GameLogic::declaredResult() const {
    return boards_[0]->declaredResult();
}

bool GameLogic::hasLegalMove() {
    Board& board = *boards_[0];
    // Move generation may make and take back moves. The draw flags are saved before it and put
    // back after, so asking whether a move exists leaves the board's draw knowledge as it was.
    const Board::DrawFlags flags = board.drawFlags();
    MoveList moves;
    generators_[0]->generateMoves(moves, false, false, false);
    board.restoreDrawFlags(flags);
    return !moves.empty();
}

void GameLogic::resign() {
    Board& board = *boards_[0];
    // Without a legal move the game is over already, by mate or stalemate, and that is its result.
    if (!hasLegalMove()) return;
    // The side to move loses: White resigning gives "0-1", Black resigning gives "1-0".
    board.declareResult(board.getSideToMove() == WHITE ? "0-1" : "1-0");
}

// Returns false at once while no result is declared. Under xboard a refused move is reported as
// "Illegal move" and any other command as "Error". The console instead gets one sentence that
// names the result.
bool GameLogic::refuseInFinishedGame(const std::string& command, bool isMove) const {
    const std::string result = declaredResult();
    if (result.empty()) return false;
    if (Main::mode() == InterfaceMode::XBOARD)
        Main::writeLine(isMove ? "Illegal move (the game is over): " + command
                               : "Error (the game is over): " + command);
    else
        Main::writeLine("The game is over (" + result +
                        "): take back a move or start a new game to play on");
    return true;
}

std::optional<std::string> GameLogic::sanToCoordinate(Board& board, MoveGenerator& generator,
                                                      const std::string& san, bool play) {
    // The qualified name selects the free function from San.h. An unqualified call would find this
    // static member and call itself.
    return talvora::sanToCoordinate(board, generator, san, play);
}

}  // namespace talvora
