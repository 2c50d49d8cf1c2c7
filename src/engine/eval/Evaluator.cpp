#include "engine/eval/Evaluator.h"

#include <chrono>
#include <vector>

#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

namespace {

[[noreturn]] void notSetProperly(const std::string& key) {
    throw FatalConfigError("Error in config file. Value " + key + " not set properly.");
}

}  // namespace

Evaluator::Evaluator(const ConfigFile& config, int boardWidth, int boardHeight)
    : width(boardWidth), height(boardHeight) {
    static const char* const TABLES[7] = {"PawnScore",     "KnightScore", "BishopScore",
                                          "RookScore",     "QuenScore",   "KingAtBeginScore",
                                          "KingAtEndScore"};
    for (int index = 1; index <= 7; ++index) loadTable(config, TABLES[index - 1], index);
    pawnScore = readInt(config, "Evaluator.Material.PawnScore");
    additionalDynamicPawnScore = readInt(config, "Evaluator.Material.AdditionalDynamicPawnScore");
    pawnsAnalyse = readBoolean(config, "Evaluator.PawnsAnalyse");
    isolatedPawnPenalty = readInt(config, "Evaluator.PawnsAnalyse.IsolatedPawnPenalty");
    doublePawnPenalty = readInt(config, "Evaluator.PawnsAnalyse.DoublePawnPenalty");
    {
        static const std::string KEY = "Evaluator.PawnsAnalyse.FreePawnMaximumAward";
        freePawnStep = config.getInt(KEY) / 6;
        Main::showMessage(KEY + " = " + std::to_string(freePawnStep), false);
    }
    blockedIsolatedPawnAdditionalPenalty =
        readInt(config, "Evaluator.PawnsAnalyse.BlockedIsolatedPawnAdditionalPenalty");
    kingProtectingPawnAward =
        readInt(config, "Evaluator.PawnsAnalyse.KingProtectingPawnAtEndOrAfterCastlingAward");
    kingNearPawnAward =
        readInt(config, "Evaluator.PawnsAnalyse.KingNearPawnAtEndOrAfterCastlingAward");
    moveBeforeCastlingPenalty = readInt(config, "Evaluator.King.MoveBeforeCastlingAtBeginPenalty");
    lazyEval = readBoolean(config, "Evaluator.LazyEval");
    lazyEvalFactorInPawns = readInt(config, "Evaluator.LazyEval.FactorInPawns");
    maxRandomValue = readInt(config, "Evaluator.MaxRandomValue");
    Main::showMessage("", false);
    random.seed(static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
}

int Evaluator::readInt(const ConfigFile& config, const std::string& key) {
    const int value = config.getInt(key);
    Main::showMessage(key + " = " + std::to_string(value), false);
    return value;
}

bool Evaluator::readBoolean(const ConfigFile& config, const std::string& key) {
    const bool value = config.getBoolean(key);
    Main::showMessage(key + " = " + (value ? "true" : "false"), false);
    return value;
}

void Evaluator::loadTable(const ConfigFile& config, const std::string& name, int index) {
    const int columnOffset = width == 16 ? 4 : 0;
    const int rowOffset = width == 16 ? 2 : 0;
    for (int r = 1; r <= 8; ++r) {
        const std::string key = "Evaluator.PositionTable." + name + ".Line" + std::to_string(r);
        const std::string& text = config.getString(key);
        if (text.size() < 2) notSetProperly(key);
        const std::string inner = text.substr(1, text.size() - 2);
        std::vector<int> numbers;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = inner.find(',', start);
            std::string piece =
                inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const std::size_t first = piece.find_first_not_of(' ');
            const std::size_t last = piece.find_last_not_of(' ');
            piece = first == std::string::npos ? "" : piece.substr(first, last - first + 1);
            int value = 0;
            if (!ConfigFile::parseInt(piece, value)) {
                if (numbers.size() >= 8) break;  // numbers beyond the eighth are ignored
                notSetProperly(key);
            }
            numbers.push_back(value);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (numbers.size() < 8) notSetProperly(key);
        for (int column = 0; column < 8; ++column)
            positionTables[0][index][(r - 1 + rowOffset) * width + column + columnOffset] =
                numbers[column];
    }
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            positionTables[1][index][(row + rowOffset) * width + column + columnOffset] =
                positionTables[0][index][(7 - row + rowOffset) * width + column + columnOffset];

    Main::showMessage("Evaluator.PositionTable." + name + ":", false);
    for (int colour = 0; colour < 2; ++colour) {
        for (int row = height - 1; row >= 0; --row) {
            std::string line;
            for (int column = 0; column < width; ++column)
                line += std::to_string(positionTables[colour][index][row * width + column]) + " ";
            Main::showMessage(line, false);
        }
        Main::showMessage("", false);
    }
}

}  // namespace talvora
