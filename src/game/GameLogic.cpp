#include "game/GameLogic.h"

#include <cctype>
#include <stdexcept>
#include <thread>

#include "chess/boards/BoardSet.h"
#include "chess/boards/bitboard/BitBoard.h"
#include "chess/boards/bitboard/BitBoardMoveGenerator.h"
#include "chess/boards/classic/ClassicBoardFactory.h"
#include "chess/boards/extended/ExtendedBoardFactory.h"
#include "chess/model/Board.h"
#include "chess/model/MoveGenerator.h"
#include "chess/model/MoveList.h"
#include "chess/model/TreeCount.h"
#include "engine/eval/BitBoardEvaluator.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/NodeSearches.h"
#include "engine/search/SearchAlgorithm.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

int GameLogic::processorsCount = 1;

namespace {

constexpr int MAX_THREADS = 256;

bool isKnownStructure(const std::string& structure) {
    return structure == "ClassicBoard" || structure == "ExtendedBoard" || structure == "BitBoard";
}

}  // namespace

// Builds the sets of one representation for every thread, the tree counter on the game board and
// the maker of each thread's node search, all for the concrete types.
template <class Set>
void GameLogic::buildRepresentation(const ConfigFile& config, int threads) {
    struct Typed {
        typename Set::BoardType* board;
        typename Set::GeneratorType* generator;
        typename Set::EvaluatorType* evaluator;
    };
    std::vector<Typed> typed;
    for (int i = 0; i < threads; ++i) {
        Main::showMessage("Structure " + structure_, false);
        Main::showMessage("", false);
        Set set = Set::make(config, i == 0);
        typed.push_back({set.board.get(), set.generator.get(), set.evaluator.get()});
        evaluators_.push_back(std::move(set.evaluator));
        boards_.push_back(std::move(set.board));
        generators_.push_back(std::move(set.generator));
    }
    treeCounter_ =
        std::make_unique<TreeCounterFor<typename Set::BoardType, typename Set::GeneratorType>>(
            *typed[0].board, *typed[0].generator);
    makeSearch_ = [typed](SearchShared& shared, int t) {
        const Typed& set = typed[static_cast<std::size_t>(t)];
        return makeThreadSearch(shared, t, *set.board, *set.generator, *set.evaluator);
    };
}

GameLogic::GameLogic(const ConfigFile& config) : config_(config) {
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
    if (count == "Auto") {
        n = static_cast<int>(std::thread::hardware_concurrency());
        if (n < 1) n = 1;
    } else {
        n = config.getInt("LogicalProcessorsCount");
    }
    if (n > MAX_THREADS) n = MAX_THREADS;
    // Board 0 holds the game, so at least one thread is needed.
    if (n < 1)
        throw FatalConfigError(
            "Error in config file. Value LogicalProcessorsCount not set properly.");
    processorsCount = n;
    Main::showMessage("ProcessorsCount = " + std::to_string(n), false);

    structure_ = config.getString("BoardStructure");
    evaluators_.reserve(n);
    boards_.reserve(n);
    generators_.reserve(n);
    // The one place where "BoardStructure" picks a representation.
    if (!isKnownStructure(structure_))
        throw FatalConfigError("Error in config file. BoardStructure not set properly.");
    if (structure_ == "BitBoard")
        buildRepresentation<BoardSet<BitBoardEvaluator, BitBoard, BitBoardMoveGenerator>>(config,
                                                                                          n);
    else if (structure_ == "ClassicBoard")
        buildRepresentation<ClassicBoardSet>(config, n);
    else
        buildRepresentation<ExtendedBoardSet>(config, n);

    std::vector<Evaluator*> evaluators;
    std::vector<MoveGenerator*> generators;
    std::vector<Board*> boards;
    for (int i = 0; i < n; ++i) {
        evaluators.push_back(evaluators_[i].get());
        generators.push_back(generators_[i].get());
        boards.push_back(boards_[i].get());
    }
    search_ =
        std::make_unique<SearchAlgorithm>(config, evaluators, generators, boards, makeSearch_);

    for (int i = 0; i < 4; ++i) Main::showMessage("", false);
    Main::showMessage(Main::title(), false);
    Main::showMessage("", false);
}

Board& GameLogic::mainBoard(int) {
    return *boards_[0];
}
MoveGenerator& GameLogic::mainGenerator(int) {
    return *generators_[0];
}
Evaluator& GameLogic::evaluator(int index) {
    return *evaluators_.at(index);
}
void GameLogic::setEvaluationTerms(int maxRandomValue, bool pawnsAnalyse, bool lazyEval,
                                   bool advanceAnalyse) {
    for (auto& e : evaluators_) {
        e->setMaxRandomValue(maxRandomValue);
        e->setPawnsAnalyse(pawnsAnalyse);
        e->setLazyEval(lazyEval);
    }
    setAdvanceAnalyse(advanceAnalyse);
}

bool GameLogic::hasAdvanceTerms() const {
    return structure_ == "BitBoard";
}

BitBoardEvaluator* GameLogic::advanceEvaluator(int index) const {
    // Every thread's evaluator is of the structure's family.
    if (!hasAdvanceTerms()) return nullptr;
    return static_cast<BitBoardEvaluator*>(evaluators_.at(index).get());
}

bool GameLogic::isAdvanceAnalyse() const {
    const BitBoardEvaluator* e = advanceEvaluator(0);
    return e != nullptr && e->isAdvanceAnalyse();
}

void GameLogic::setAdvanceAnalyse(bool on) {
    for (int i = 0; i < threadCount(); ++i)
        if (BitBoardEvaluator* e = advanceEvaluator(i)) e->setAdvanceAnalyse(on);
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

bool GameLogic::checkGameEnd(bool allDrawRules, bool report) {
    Board& board = *boards_[0];
    if (board.isDrawDetected()) {
        const DrawReason reason = board.getDrawReason();
        if (allDrawRules) {
            if (report) {
                if (reason == DrawReason::INSUFFICIENT_MATERIAL)
                    Main::log(INSUFFICIENT_MATERIAL, true, true);
                if (reason == DrawReason::FIFTY_MOVES) Main::log(FIFTY_MOVES, true, true);
                if (reason == DrawReason::REPETITION) Main::log(REPETITION, true, true);
            }
            Main::log("", true, false);
            return true;
        }
        if (reason == DrawReason::INSUFFICIENT_MATERIAL) {
            if (report) Main::log(INSUFFICIENT_MATERIAL, true, true);
            Main::log("", true, false);
            return true;
        }
    }
    MoveList moves;
    generators_[0]->generateMoves(moves, false, false, false);
    if (!moves.empty()) return false;
    const char* result = STALEMATE;
    if (board.isInCheck()) result = board.getSideToMove() == BLACK ? WHITE_MATES : BLACK_MATES;
    if (report) Main::log(result, true, true);
    return true;
}

void GameLogic::clearDrawFlags() {
    for (auto& board : boards_) board->clearDrawFlag();
}

std::optional<std::string> GameLogic::sanToCoordinate(Board& board, MoveGenerator& generator,
                                                      const std::string& san, bool play) {
    std::string text = san;
    if (text.empty()) throw std::invalid_argument("Empty move text");
    if (text.back() == '+') text.pop_back();

    if (text == "O-O" || text == "O-O-O") {
        const bool black = board.getSideToMove() == BLACK;
        std::string coordinate =
            text == "O-O" ? (black ? "e8g8" : "e1g1") : (black ? "e8c8" : "e1c1");
        if (play) {
            std::optional<Move> move = generator.findMove(coordinate);
            if (!move) throw std::invalid_argument("Castling " + san + " is not legal here");
            board.makeMove(*move);
        }
        return coordinate;
    }

    char promotion = 0;
    if (!text.empty()) {
        const char last = text.back();
        if (last == 'Q' || last == 'R' || last == 'N' || last == 'B') {
            promotion = static_cast<char>(std::tolower(static_cast<unsigned char>(last)));
            text.pop_back();
            if (!text.empty() && text.back() == '=') text.pop_back();
        }
    }

    char piece = 'P';
    if (!text.empty()) {
        const char first = text.front();
        if (first == 'Q' || first == 'R' || first == 'N' || first == 'B' || first == 'K') {
            piece = first;
            text.erase(0, 1);
        }
    }

    if (text.size() < 2) throw std::invalid_argument("Move text too short: " + san);
    const std::string destination = text.substr(text.size() - 2);
    text.erase(text.size() - 2);
    if (!text.empty() && text.back() == 'x') text.pop_back();

    int fromFile = -1;
    int fromRank = -1;
    if (text.size() == 1) {
        const char c = text[0];
        if (c >= 'a' && c <= 'h')
            fromFile = c - 'a';
        else if (c >= '1' && c <= '8')
            fromRank = c - '1';
        else
            return std::nullopt;
    } else if (text.size() >= 2) {
        fromFile = text[0] - 'a';
        fromRank = text[1] - '1';
        if (fromFile < 0 || fromFile > 7 || fromRank < 0 || fromRank > 7) return std::nullopt;
    }

    MoveList moves;
    generator.generateMoves(moves, false, false, false);
    for (const Move& move : moves) {
        const std::string coordinate = move.toString();
        if (coordinate.compare(2, 2, destination) != 0) continue;
        if (promotion != 0 && (coordinate.size() < 5 || coordinate[4] != promotion)) continue;
        const char moving = static_cast<char>(std::toupper(
            static_cast<unsigned char>(board.getPieceLetter(move.fromFile(), move.fromRank()))));
        if (moving != piece) continue;
        if (fromFile >= 0 && move.fromFile() != fromFile) continue;
        if (fromRank >= 0 && move.fromRank() != fromRank) continue;
        if (play) board.makeMove(move);
        return coordinate;
    }
    return std::nullopt;
}

}  // namespace talvora
