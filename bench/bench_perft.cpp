// Tree counts on the bitboard: every legal move is made and taken back, leaves included.
//   build/release/bench/talvora_bench --benchmark_filter=Perft
// The reference engine's own tree count runs in the same benchmark run (wall-clock times, so
// both see the same machine load); it is skipped where /usr/games/stockfish is missing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchSupport.h"

namespace {

using namespace talvora;

void runPerft(benchmark::State& state, const char* fen, int depth, std::uint64_t expected) {
    bench::BitBoardEngine set = makeBitBoardSet(bench::shippedConfig(), false);
    bench::countTree(state, *set.board, *set.generator, fen, depth, expected);
}

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// 119,060,324 leaves: the initial position to depth 6, every move made.
void BM_PerftStartDepth6(benchmark::State& state) {
    runPerft(state, START, 6, 119060324);
}
BENCHMARK(BM_PerftStartDepth6)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The console's "perftest 6": 124,132,537 positions (root and inner nodes included), the last
// ply counted without making its moves where the board can tell.
void BM_ConsoleTreeCountStartDepth6(benchmark::State& state) {
    bench::BitBoardEngine set = makeBitBoardSet(bench::shippedConfig(), false);
    set.board->setBoardFromFen(START);
    TreeCounterFor<BitBoard, BitBoardMoveGenerator> counter(*set.board, *set.generator);
    for (auto _ : state) {
        const std::int64_t nodes = counter.countTree(6);
        if (nodes != 124132537) state.SkipWithError("wrong tree count");
        benchmark::DoNotOptimize(nodes);
    }
}
BENCHMARK(BM_ConsoleTreeCountStartDepth6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Debian's stockfish counting the same tree ("go perft 6"), process start included.
void BM_StockfishPerftStartDepth6(benchmark::State& state) {
    const char* engine = "/usr/games/stockfish";
    if (!std::filesystem::exists(engine)) {
        state.SkipWithError("stockfish is not installed");
        return;
    }
    for (auto _ : state) {
        std::FILE* pipe =
            popen("printf 'position startpos\\ngo perft 6\\nquit\\n' | /usr/games/stockfish", "r");
        if (pipe == nullptr) {
            state.SkipWithError("cannot start stockfish");
            return;
        }
        std::string output;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
        if (output.find("Nodes searched: 119060324") == std::string::npos)
            state.SkipWithError("unexpected stockfish output");
    }
}
BENCHMARK(BM_StockfishPerftStartDepth6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Castling, en passant, promotions and pins at depth 5 (193,690,690 leaves).
void BM_PerftKiwipeteDepth5(benchmark::State& state) {
    runPerft(state, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5,
             193690690);
}
BENCHMARK(BM_PerftKiwipeteDepth5)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
