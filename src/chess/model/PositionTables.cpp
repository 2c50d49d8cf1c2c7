/*
 * Loads the evaluator's piece-square tables and the move-ordering scores from the configuration,
 * and shows each one as it is read. PositionTables::read fills the seven White tables through
 * load. load parses eight comma-separated integers for each rank and then mirrors them into
 * Black's tables. Square indices follow the board width, and they are shifted into the playing
 * area when the width is 16. OrderingScores::read fills capture scores by attacker and captured
 * type, and promotion scores by piece type. Any missing or short value ends in a FatalConfigError.
 */
#include "chess/model/PositionTables.h"

#include <string>
#include <vector>

#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

namespace {

[[noreturn]] void notSetProperly(const std::string& key) {
    throw FatalConfigError("Error in config file. Value " + key + " not set properly.");
}

}  // namespace

PositionTables PositionTables::read(const ConfigFile& config, int width, int height) {
    // NAMES[i] belongs to table index i + 1, so the order must match the indices: pawn..queen
    // 1..5, king at the beginning 6, king at the end 7.
    static const char* const NAMES[7] = {"PawnScore",     "KnightScore", "BishopScore",
                                         "RookScore",     "QuenScore",   "KingAtBeginScore",
                                         "KingAtEndScore"};
    PositionTables tables;
    tables.width_ = width;
    tables.height_ = height;
    for (int index = 1; index <= 7; ++index) tables.load(config, NAMES[index - 1], index);
    return tables;
}

void PositionTables::load(const ConfigFile& config, const char* name, int index) {
    // A width of 16 means the extended layout, whose a1 lies at column 4 of row 2: file a, rank 1
    // lands at 2 * 16 + 4 = 36, the same as squareExtended(0, 0). Any other width gets no offset.
    const int columnOffset = width_ == 16 ? 4 : 0;
    const int rowOffset = width_ == 16 ? 2 : 0;
    // Line1 holds rank 1 of White's table and Line8 holds rank 8.
    for (int r = 1; r <= 8; ++r) {
        const std::string key =
            std::string("Evaluator.PositionTable.") + name + ".Line" + std::to_string(r);
        const std::string& text = config.getString(key);
        // A line needs at least two characters, because its first and last characters are dropped
        // before the numbers are split.
        if (text.size() < 2) notSetProperly(key);
        const std::string inner = text.substr(1, text.size() - 2);
        std::vector<int> numbers;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = inner.find(',', start);
            std::string piece =
                inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // Each piece between commas is trimmed of spaces only, and a piece made only of spaces
            // becomes empty.
            const std::size_t first = piece.find_first_not_of(' ');
            const std::size_t last = piece.find_last_not_of(' ');
            piece = first == std::string::npos ? "" : piece.substr(first, last - first + 1);
            int value = 0;
            // A piece that does not parse is fatal only before the eighth number. Later numbers
            // that do parse are still collected, but only the first eight are stored.
            if (!ConfigFile::parseInt(piece, value)) {
                if (numbers.size() >= 8) break;  // numbers beyond the eighth are ignored
                notSetProperly(key);
            }
            numbers.push_back(value);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (numbers.size() < 8) notSetProperly(key);
        // White's values go in directly. Black's table, filled after all eight lines, takes
        // White's row 7 - row, so White's a2 value (row 1) becomes Black's a7 value (row 6).
        for (int column = 0; column < 8; ++column)
            cells_[0][index][(r - 1 + rowOffset) * width_ + column + columnOffset] =
                numbers[column];
    }
    // Black's table is White's seen from the other side.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            cells_[1][index][(row + rowOffset) * width_ + column + columnOffset] =
                cells_[0][index][(7 - row + rowOffset) * width_ + column + columnOffset];

    // The echo prints every cell of the width x height grid, rank 8 first, White then Black. On
    // the 16 x 12 layout the border cells show 0, because cells_ starts zeroed and only the
    // playing area is written.
    Main::showMessage(std::string("Evaluator.PositionTable.") + name + ":", false);
    for (int colour = 0; colour < 2; ++colour) {
        for (int row = height_ - 1; row >= 0; --row) {
            std::string line;
            for (int column = 0; column < width_; ++column)
                line += std::to_string(cells_[colour][index][row * width_ + column]) + " ";
            Main::showMessage(line, false);
        }
        Main::showMessage("", false);
    }
}

OrderingScores OrderingScores::read(const ConfigFile& config) {
    // Key r is attacker type r + 1 (pawn..king). Its first five values are the scores for
    // capturing pawn..queen, stored at [attacker][captured], so rows 0 and 7 and column 0 stay 0.
    static const char* const ORDER_KEYS[6] = {
        "MoveOrdering.PawnTakes", "MoveOrdering.KnightTakes", "MoveOrdering.BishopTakes",
        "MoveOrdering.RookTakes", "MoveOrdering.QuenTakes",   "MoveOrdering.KingTakes"};
    auto readList = [&config](const char* key) {
        std::vector<int> values = config.getIntList(key);
        // Fewer than five values is fatal, and values past the fifth are ignored.
        if (values.size() < 5) notSetProperly(key);
        return values;
    };
    OrderingScores scores;
    for (int row = 0; row < 6; ++row) {
        const std::vector<int> values = readList(ORDER_KEYS[row]);
        for (int column = 0; column < 5; ++column)
            scores.captureOrder[row + 1][column + 1] = values[column];
    }
    // The five nomination values go to promotionOrder[1..5], indexed by piece type.
    const std::vector<int> nomination = readList("MoveOrdering.PawnNomination");
    for (int column = 0; column < 5; ++column)
        scores.promotionOrder[column + 1] = nomination[column];

    Main::showMessage("MoveOrdering.Takes:", false);
    // All eight rows are shown, including rows 0 and 7, which are zero.
    for (int row = 0; row < 8; ++row) {
        std::string line;
        for (int value : scores.captureOrder[row]) line += std::to_string(value) + " ";
        Main::showMessage(line, false);
    }
    Main::showMessage("", false);
    Main::showMessage("MoveOrdering.Nomination:", false);
    std::string line;
    for (int value : scores.promotionOrder) line += std::to_string(value) + " ";
    Main::showMessage(line, false);
    Main::showMessage("", false);
    Main::showMessage("", false);
    return scores;
}

}  // namespace talvora
