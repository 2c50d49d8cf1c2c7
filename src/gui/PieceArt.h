#pragma once

// The program's own drawings of the pieces, rendered at any size: two flat diagram sets of
// different design and one set of shaded, turned pieces. tools/imagegen renders them once into
// the images the program carries; the board renders them anew at the screen's resolution where
// a square is larger than those images, so that pieces are never scaled up. Also the noise the
// textures of the pieces and the board squares are made of.

#include <QImage>
#include <QRgb>

namespace talvora::art {

// Piece order of the drawings and of the image file names: pawn, rook, knight, bishop, queen,
// king.
enum Piece { PAWN, ROOK, KNIGHT, BISHOP, QUEEN, KING };
inline constexpr char kPieceLetters[6] = {'p', 'r', 'n', 'b', 'q', 'k'};

// The three sets, `size` pixels square with transparency.
QImage classicPiece(int piece, bool white, int size);
QImage alphaPiece(int piece, bool white, int size);
QImage turnedPiece(int piece, bool white, int size);

// Noise: a hash of a lattice point to [0, 1], a smooth step, and fractal value noise.
double hash2(int x, int y, int seed);
double smooth(double t);
double fbm(double x, double y, int seed, int octaves);

struct Rgb {
    double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t);
QRgb toRgb(Rgb c, double brightness = 1.0);

}  // namespace talvora::art
