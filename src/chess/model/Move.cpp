/*
 * Builds coordinate text for a move: the file letter and rank digit of both squares, plus a
 * lower-case promotion letter.
 */
#include "chess/model/Move.h"

namespace talvora {

std::string Move::toString() const {
    std::string text;
    text.reserve(5);
    text += static_cast<char>('a' + fromFile());
    text += static_cast<char>('1' + fromRank());
    text += static_cast<char>('a' + toFile());
    text += static_cast<char>('1' + toRank());
    // The piece type sits in the low three bits, so a promotion of either colour gives the same
    // letter; zero adds none.
    switch (promotion & 7) {
        case KNIGHT:
            text += 'n';
            break;
        case BISHOP:
            text += 'b';
            break;
        case ROOK:
            text += 'r';
            break;
        case QUEEN:
            text += 'q';
            break;
        default:
            break;
    }
    return text;
}

}  // namespace talvora
