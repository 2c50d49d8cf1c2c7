#pragma once

#include <array>
#include <cstdint>

namespace talvora {

// Colours, files and ranks: colour 0 is White, 1 Black; files 0..7 are a..h, ranks 0..7 are 1..8.
inline constexpr int WHITE = 0;
inline constexpr int BLACK = 1;

// Piece types, shared by every board representation.
inline constexpr int NO_PIECE = 0;
inline constexpr int PAWN = 1;
inline constexpr int KNIGHT = 2;
inline constexpr int BISHOP = 3;
inline constexpr int ROOK = 4;
inline constexpr int QUEEN = 5;
inline constexpr int KING = 6;

// Castling right bits.
inline constexpr int WHITE_SHORT = 1;
inline constexpr int WHITE_LONG = 2;
inline constexpr int BLACK_SHORT = 4;
inline constexpr int BLACK_LONG = 8;

// Material in pawn units (kings 0) and the values used by exchange scores (king 120).
inline constexpr std::array<int, 7> MATERIAL_VALUE = {0, 1, 3, 3, 5, 9, 0};
inline constexpr std::array<int, 7> EXCHANGE_VALUE = {0, 1, 3, 3, 5, 9, 120};

// FEN letters by type; index 0 is the empty square.
inline constexpr std::array<char, 7> WHITE_LETTERS = {'.', 'P', 'N', 'B', 'R', 'Q', 'K'};
inline constexpr std::array<char, 7> BLACK_LETTERS = {'.', 'p', 'n', 'b', 'r', 'q', 'k'};

// Type (1..6) of a FEN piece letter, 0 for anything else; colour through the out parameter.
constexpr int typeOfLetter(char letter, int& colour) {
    for (int type = 1; type <= 6; ++type) {
        if (WHITE_LETTERS[type] == letter) {
            colour = WHITE;
            return type;
        }
        if (BLACK_LETTERS[type] == letter) {
            colour = BLACK;
            return type;
        }
    }
    colour = WHITE;
    return NO_PIECE;
}

constexpr char letterOf(int colour, int type) {
    return colour == WHITE ? WHITE_LETTERS[type] : BLACK_LETTERS[type];
}

// 8x8 square index (BitBoard, ClassicBoard): a1 = 0, h8 = 63.
constexpr int square8x8(int file, int rank) {
    return rank * 8 + file;
}
// Extended index (ExtendedBoard): 16 columns by 12 rows, playing area in columns 4..11, rows 2..9.
constexpr int squareExtended(int file, int rank) {
    return (rank + 2) * 16 + file + 4;
}

}  // namespace talvora
