// "BoardStructure" picks the representation the whole engine runs on.
#include <gtest/gtest.h>

#include "game/ConsoleSupport.h"

namespace talvora {
namespace {

using test::Console;
using test::hasLine;
using test::hasLineStarting;
using test::lines;

TEST(BoardStructure, EveryRepresentationCountsAndPlays) {
    for (const char* structure : {"BitBoard", "ClassicBoard", "ExtendedBoard"}) {
        SCOPED_TRACE(structure);
        Console console;
        console.dir.write("Talvora.config", test::readFile(console.dir / "Talvora.config") +
                                                "\nBoardStructure = " + structure +
                                                "\nLogicalProcessorsCount = 2\n");
        // Kiwipete to depth 3: 97,862 leaves, 99,950 nodes made counting the root and inner nodes;
        // then the engine answers a move with two threads.
        auto result = console.text(
            "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n"
            "treetest 3\nnew\ne2e4\nquit\n");
        ASSERT_EQ(result.exitStatus, 0) << result.out;
        auto out = lines(result.out);
        EXPECT_TRUE(hasLine(out, std::string("Structure ") + structure));
        EXPECT_TRUE(hasLineStarting(out, "nodes 99950 time ")) << result.out;
        EXPECT_TRUE(hasLineStarting(out, "move ")) << result.out;
    }
}

}  // namespace
}  // namespace talvora
