#pragma once

// Helpers shared by the tests of the chess model that run on every board representation.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chess/ChessFixture.h"
#include "engine/EngineFactory.h"

namespace talvora::test {

// One board and generator of every representation.
struct AllBoards {
    BitBoardSet bit;
    ClassicBoardSet classic = makeClassicBoardSet(shippedConfig(), false);
    ExtendedBoardSet extended = makeExtendedBoardSet(shippedConfig(), false);

    struct Pair {
        const char* name;
        Board& board;
        MoveGenerator& generator;
        // Empty text when the board's counts, sums and key agree with its squares.
        std::function<std::string()> invariants;
    };
    std::vector<Pair> pairs() {
        return {{"BitBoard", *bit.board, *bit.generator,
                 [this] { return bit.board->checkInvariants(); }},
                {"ClassicBoard", *classic.board, *classic.generator,
                 [this] { return classic.board->checkInvariants(); }},
                {"ExtendedBoard", *extended.board, *extended.generator,
                 [this] { return extended.board->checkInvariants(); }}};
    }
};

// Makes the legal moves given as coordinate texts; fails the test when one is not legal.
inline void playMoves(Board& board, MoveGenerator& generator, const std::string& moves) {
    std::size_t start = 0;
    while (start < moves.size()) {
        std::size_t end = moves.find(' ', start);
        if (end == std::string::npos) end = moves.size();
        const std::string text = moves.substr(start, end - start);
        start = end + 1;
        if (text.empty()) continue;
        const auto move = generator.findMove(text);
        ASSERT_TRUE(move.has_value()) << "no legal move " << text << " in " << board.toFen();
        board.makeMove(*move);
    }
}

// The history as coordinate texts separated by spaces.
inline std::string historyText(const Board& board) {
    std::string text;
    for (const Move& move : board.getHistory()) {
        if (!text.empty()) text += ' ';
        text += move.toString();
    }
    return text;
}

}  // namespace talvora::test
