// Search speed on middlegame positions: time to a fixed depth with one and with two threads,
// and nodes per second.
//   build/release/bench/talvora_bench --benchmark_filter=Search
// The thread speed-up needs a quiet machine with at least two free cores: on a shared machine the
// scheduler gives one session about one core, whatever its thread count (compare real time with
// the process CPU time). "share2" is the second worker's part of the nodes (0.5 is even).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineFactory.h"
#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchTestAccess.h"
#include "game/GameLogic.h"
#include "main/ConfigFile.h"

namespace {

using namespace talvora;

// Quiet middlegames of ordinary openings plus two sharp ones.
const char* const POSITIONS[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/3P4/2P1PN2/PP3PPP/RNBQKB1R w KQkq - 0 5",
    "r2qkbnr/ppp2ppp/2np4/4p3/2B1P1b1/5N2/PPPP1PPP/RNBQ1RK1 w kq - 2 5",
    "r1bqk2r/pp2bppp/2nppn2/8/3NP3/2N1B3/PPP1BPPP/R2QK2R w KQkq - 2 8",
    "r2q1rk1/pp1nbppp/2p1pn2/3p1b2/2PP4/1QN1PN2/PP1B1PPP/R3KB1R w KQ - 4 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 6 12",
};

std::string configText() {
    std::ifstream in(std::string(TALVORA_SOURCE_DIR) + "/data/Talvora.config");
    std::ostringstream all;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("TranspositionTableMemory(MB) = ", 0) == 0)
            line = "TranspositionTableMemory(MB) = 16";
        if (line.rfind("<OptionalValue>Algorithm.OpenBook.Default = ", 0) == 0)
            line = "<OptionalValue>Algorithm.OpenBook.Default = false";
        all << line << '\n';
    }
    return all.str();
}

struct SearchSet {
    explicit SearchSet(int threads) : config(ConfigFile::fromText(configText())) {
        std::vector<Evaluator*> evaluators;
        std::vector<MoveGenerator*> generators;
        std::vector<Board*> boards;
        for (int t = 0; t < threads; ++t) {
            sets.push_back(makeBitBoardSet(config, false));
            evaluators.push_back(sets.back().evaluator.get());
            generators.push_back(sets.back().generator.get());
            boards.push_back(sets.back().board.get());
        }
        search = std::make_unique<SearchAlgorithm>(
            config, evaluators, generators, boards, [this](SearchShared& shared, int t) {
                return makeThreadSearch(shared, t, sets[static_cast<std::size_t>(t)]);
            });
        SearchTestAccess(*search).seedRandom(7);
    }
    ConfigFile config;
    std::vector<BitBoardSet> sets;
    std::unique_ptr<SearchAlgorithm> search;
};

// All positions searched to the depth, from an empty table, one after the other.
void BM_SearchToDepth(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    SearchSet set(threads);
    SearchAlgorithm& search = *set.search;
    search.setLevelMode(LevelMode::DEPTH);
    search.setDepthLimit(depth);
    std::int64_t nodes = 0;
    std::int64_t secondThreadNodes = 0;
    for (auto _ : state) {
        for (const char* fen : POSITIONS) {
            state.PauseTiming();
            set.sets[0].board->setBoardFromFen(fen);
            search.clearTranspositionTable();
            state.ResumeTiming();
            benchmark::DoNotOptimize(search.think());
            nodes += SearchTestAccess(search).alphaBetaNodes() +
                     SearchTestAccess(search).quiescenceNodes();
            if (threads > 1) secondThreadNodes += SearchTestAccess(search).threadNodes(1);
        }
    }
    state.counters["nodes"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
    state.counters["nps"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
    // How evenly the split search shares the work (0.5 is even).
    if (threads > 1)
        state.counters["share2"] =
            static_cast<double>(secondThreadNodes) / static_cast<double>(nodes);
}

BENCHMARK(BM_SearchToDepth)
    ->ArgNames({"depth", "threads"})
    ->Args({6, 1})
    ->Args({6, 2})
    ->Args({7, 1})
    ->Args({7, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
