#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvora {

class Board;
class ConfigFile;
class Evaluator;
class MoveGenerator;
class SearchAlgorithm;
class SearchShared;
class ThreadSearch;
class TreeCounter;

// How a game ended by the rules, as the game-end check sees the position.
enum class GameEnd : int {
    NONE,
    WHITE_MATES,
    BLACK_MATES,
    STALEMATE,
    INSUFFICIENT_MATERIAL,
    FIFTY_MOVES,
    REPETITION,
};

// The engine built from one configuration: one board, move generator and evaluator of the chosen
// representation per search thread (index 0 holds the game), the search over them, and the rules
// that end a game.
class GameLogic final {
  public:
    // Result texts of a finished game.
    static constexpr const char* WHITE_MATES = "1-0 {White mates}";
    static constexpr const char* BLACK_MATES = "0-1 {Black mates}";
    static constexpr const char* STALEMATE = "1/2-1/2 {Stalemate}";
    static constexpr const char* INSUFFICIENT_MATERIAL = "1/2-1/2 {Draw by insufficient material}";
    static constexpr const char* FIFTY_MOVES = "1/2-1/2 {Draw by 50 move rule}";
    static constexpr const char* REPETITION = "1/2-1/2 {Draw by triple repetition}";

    // The deepest search a host or the console may ask for (a depth limit, a line of moves, a tree
    // count): nothing stops those searches but their depth, and the search's own tables reach
    // further.
    static constexpr int MAX_DEPTH = 64;

    explicit GameLogic(const ConfigFile& config);
    ~GameLogic();
    GameLogic(const GameLogic&) = delete;
    GameLogic& operator=(const GameLogic&) = delete;

    // Number of search threads of the most recently built engine.
    static int processorsCount;

    Board& mainBoard(int ignored = 0);
    MoveGenerator& mainGenerator(int ignored = 0);
    Evaluator& evaluator(int index);
    Board& board(int index);
    MoveGenerator& generator(int index);
    SearchAlgorithm& search();
    // The tree count and generator loop on the game board, for its representation.
    TreeCounter& treeCounter() { return *treeCounter_; }
    int threadCount() const { return static_cast<int>(boards_.size()); }
    const std::string& boardStructure() const { return structure_; }
    const ConfigFile& config() const { return config_; }
    // The evaluation switches of every thread's evaluator; the advance terms exist on the
    // bitboard evaluator only and are ignored by the others.
    void setEvaluationTerms(int maxRandomValue, bool pawnsAnalyse, bool lazyEval,
                            bool advanceAnalyse);
    // Whether the evaluators have the advance strategy terms (the bitboard's do).
    bool hasAdvanceTerms() const;
    // The advance terms of evaluator 0 (false where there are none), and of every evaluator.
    bool isAdvanceAnalyse() const;
    void setAdvanceAnalyse(bool on);

    // Is the game on the game board over? Without allDrawRules only insufficient material counts
    // among the draws (a fifty-move or repetition draw is declared after an engine move only).
    // With report the result text is written.
    bool checkGameEnd(bool allDrawRules, bool report);
    // The side to move on the main board has a move (it is neither mated nor stalemated).
    bool hasLegalMove();
    // The same rules for any board and its generator, without reporting: how the game on the
    // board has ended, NONE while it goes on.
    static GameEnd gameEnd(Board& board, MoveGenerator& generator, bool allDrawRules);
    // The result text of an ending ("1-0 {White mates}" and the others); empty for NONE.
    static const char* resultText(GameEnd end);
    // Forgets a draw that the boards have detected.
    void clearDrawFlags();

    // The result declared for the game on the game board (the result it was imported with, or
    // a resignation) while the game is as it was then; empty otherwise. Such a game is over:
    // nobody plays on from it until a move is taken back or a new game begins.
    std::string declaredResult() const;
    // The side to move on the game board resigns: the other side wins the game (unless the side
    // has no move, and mate or stalemate decide).
    void resign();
    // In a game that is over by a declared result, the command (a move, or asking the engine to
    // move) is refused with a message in the words of the interface, and true is returned.
    bool refuseInFinishedGame(const std::string& command, bool isMove) const;

    // The coordinate text (e2e4, e7e8q) of a move written in standard algebraic notation, or none
    // when no legal move fits. With play the move is also made. Text too short to name a
    // destination, and an illegal castling with play, throw std::invalid_argument.
    static std::optional<std::string> sanToCoordinate(Board& board, MoveGenerator& generator,
                                                      const std::string& san, bool play);

  private:
    void build(const ConfigFile& config);

    const ConfigFile& config_;
    std::string structure_;
    std::vector<std::unique_ptr<Evaluator>> evaluators_;
    std::vector<std::unique_ptr<Board>> boards_;
    std::vector<std::unique_ptr<MoveGenerator>> generators_;
    std::unique_ptr<TreeCounter> treeCounter_;
    std::unique_ptr<SearchAlgorithm> search_;
};

}  // namespace talvora
