// Tree counts of the three board representations, every legal move made and taken back:
//   build/release/bench/talvora_bench --benchmark_filter=Boards
// The array boards may be slower than the bitboard, but by no more than 3x.
#include <string>

#include "BenchSupport.h"

namespace {

using namespace talvora;

using bench::BitBoardEngine;
using bench::countTree;

struct Position {
    const char* fen;
    int depth;
    std::uint64_t leaves;
};
// The initial position to depth 5 (5,072,212 nodes), and a middle game full of castling, en
// passant, promotions and pins to depth 4.
constexpr Position START = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609};
constexpr Position KIWIPETE = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603};

void BM_BoardsBitBoard(benchmark::State& state, Position position) {
    BitBoardEngine set = makeBitBoardSet(bench::shippedConfig(), false);
    countTree(state, *set.board, *set.generator, position.fen, position.depth, position.leaves);
}

void BM_BoardsClassicBoard(benchmark::State& state, Position position) {
    ClassicBoardSet set = makeClassicBoardSet(bench::shippedConfig(), false);
    countTree(state, *set.board, *set.generator, position.fen, position.depth, position.leaves);
}

void BM_BoardsExtendedBoard(benchmark::State& state, Position position) {
    ExtendedBoardSet set = makeExtendedBoardSet(bench::shippedConfig(), false);
    countTree(state, *set.board, *set.generator, position.fen, position.depth, position.leaves);
}

BENCHMARK_CAPTURE(BM_BoardsBitBoard, Start, START)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_BoardsClassicBoard, Start, START)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_BoardsExtendedBoard, Start, START)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_BoardsBitBoard, Kiwipete, KIWIPETE)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_BoardsClassicBoard, Kiwipete, KIWIPETE)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_BoardsExtendedBoard, Kiwipete, KIWIPETE)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace
