#pragma once

// What the tree-count benchmarks share: the shipped configuration and the bitboard set, and the
// timed count itself.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "chess/model/Perft.h"
#include "engine/EngineFactory.h"
#include "main/ConfigFile.h"

namespace talvora::bench {

inline const ConfigFile& shippedConfig() {
    static const ConfigFile file(std::string(TALVORA_SOURCE_DIR) + "/data/Talvora.config");
    return file;
}

using BitBoardEngine = BitBoardSet;

// Counts the tree below the FEN to the depth once per iteration, every move made and taken back
// (leaves included); reports the nodes made per second, and an error when the leaf count is not
// the expected one.
template <class BoardType, class GeneratorType>
void countTree(benchmark::State& state, BoardType& board, GeneratorType& generator, const char* fen,
               int depth, std::uint64_t expected) {
    board.setBoardFromFen(fen);
    Perft perft(board, generator);
    std::uint64_t made = 0;
    for (auto _ : state) {
        perft.resetMadeMoves();
        const std::uint64_t leaves = perft.leaves(depth);
        if (leaves != expected) state.SkipWithError("wrong leaf count");
        made = perft.madeMoves() + 1;  // the root counts as a node
        benchmark::DoNotOptimize(leaves);
    }
    state.counters["nodes"] = static_cast<double>(made);
    state.counters["nodes_per_second"] = benchmark::Counter(
        static_cast<double>(made), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace talvora::bench
