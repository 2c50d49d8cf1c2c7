#pragma once

#include <array>

namespace talvora {

class ConfigFile;

// The piece-square tables of the configuration ("Evaluator.PositionTable.*"), laid out in a
// board's square numbering: 8 x 8, or 16 x 12 with the playing area in columns 4..11 and rows
// 2..9. The boards keep the running sum of them; the evaluators read the king tables.
class PositionTables final {
  public:
    static constexpr int MAX_CELLS = 16 * 12;
    // Table indices: 1..5 pawn..queen, 6 king at the beginning, 7 king at the end.
    static constexpr int KING_AT_BEGIN = 6;
    static constexpr int KING_AT_END = 7;

    // Reads the seven tables for a board of the given width and height (8 x 8 or 16 x 12),
    // showing each as it is read. A missing or malformed line is a fatal configuration error.
    static PositionTables read(const ConfigFile& config, int width, int height);

    int value(int colour, int type, int square) const { return cells_[colour][type][square]; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    void load(const ConfigFile& config, const char* name, int index);

    int width_ = 8;
    int height_ = 8;
    std::array<std::array<std::array<int, MAX_CELLS>, 8>, 2> cells_{};
};

// What the move generators give a capture and a promotion as ordering score
// ("MoveOrdering.*Takes" and "MoveOrdering.PawnNomination"), by piece type.
struct OrderingScores {
    std::array<std::array<int, 8>, 8> captureOrder{};  // [attacker][captured]
    std::array<int, 8> promotionOrder{};

    // Reads the lists, showing them as they are read.
    static OrderingScores read(const ConfigFile& config);
};

}  // namespace talvora
