/*
 * Declares one factory per board representation: given the shared search state, a thread index and
 * that thread's concrete board, move generator and evaluator, each returns a ThreadSearch owned by
 * the caller. Overload resolution on the three reference types picks the variant, so all three
 * objects must be of one representation, since no overload mixes them.
 */
#pragma once

#include <memory>

namespace talvora {

// Forward declarations are enough here, because the factories take only references and return a
// unique_ptr.
class BitBoard;
class BitBoardMoveGenerator;
class BitBoardEvaluator;
class ClassicBoard;
class ClassicBoardMoveGenerator;
class ClassicBoardEvaluator;
class ExtendedBoard;
class ExtendedBoardMoveGenerator;
class ExtendedBoardEvaluator;
class SearchShared;
class ThreadSearch;

// The serial search of thread t over that thread's board, generator and evaluator, compiled for
// their representation.
std::unique_ptr<ThreadSearch> makeThreadSearch(SearchShared& shared, int thread, BitBoard& board,
                                               BitBoardMoveGenerator& generator,
                                               BitBoardEvaluator& evaluator);
std::unique_ptr<ThreadSearch> makeThreadSearch(SearchShared& shared, int thread,
                                               ClassicBoard& board,
                                               ClassicBoardMoveGenerator& generator,
                                               ClassicBoardEvaluator& evaluator);
std::unique_ptr<ThreadSearch> makeThreadSearch(SearchShared& shared, int thread,
                                               ExtendedBoard& board,
                                               ExtendedBoardMoveGenerator& generator,
                                               ExtendedBoardEvaluator& evaluator);

}  // namespace talvora
