/*
 * Helpers shared by the chess tests. shippedConfig reads the configuration from the source tree
 * once, in a function-local static. The fixture BitBoardSet builds its engine parts from that
 * configuration. setUncheckedPosition writes a FEN position straight onto a board, and play makes
 * moves given as coordinate text through the set's generator.
 */
#include "chess/ChessFixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "chess/model/Board.h"

namespace talvora::test {

const ConfigFile& shippedConfig() {
    static const ConfigFile config(std::string(TALVORA_SOURCE_DIR) + "/data/Talvora.config");
    return config;
}

void setUncheckedPosition(Board& board, const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling, passant;
    in >> placement >> side >> castling >> passant;
    board.clearBoard(false);
    // Placement starts at rank index 7 and file 0. "/" moves down a rank, and a digit skips that
    // many empty squares: "4k3" puts the king on file 4.
    int rank = 7;
    int file = 0;
    for (const char c : placement) {
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            board.setField(file++, rank, c, false);
        }
    }
    board.setSideToMove(side == "b" ? BLACK : WHITE);
    int rights = 0;
    for (const char c : castling)
        rights |= c == 'K'   ? WHITE_SHORT
                  : c == 'Q' ? WHITE_LONG
                  : c == 'k' ? BLACK_SHORT
                  : c == 'q' ? BLACK_LONG
                             : 0;
    board.setCastlingRights(rights);
    // Only the file of the en-passant square is used; "-" has one character and sets none.
    if (passant.size() == 2) board.setEnPassantFile(passant[0] - 'a');
}

BitBoardSet::BitBoardSet() : BitBoardSet(shippedConfig()) {}

BitBoardSet::BitBoardSet(const ConfigFile& config)
    : talvora::BitBoardSet(makeBitBoardSet(config, false)) {}

void BitBoardSet::play(const std::string& moves) {
    std::istringstream in(moves);
    std::string text;
    while (in >> text) {
        const auto move = generator->findMove(text);
        // On failure ASSERT_TRUE returns from play, so the moves after the missing one are not
        // made.
        ASSERT_TRUE(move.has_value()) << "no legal move " << text << " in " << board->toFen();
        board->makeMove(*move);
    }
}

}  // namespace talvora::test
