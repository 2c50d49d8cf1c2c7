/*
 * Reads the base evaluator's settings from the configuration, echoing each key with its value
 * through Main::showMessage, and seeds the generator that randomTerm draws from.
 */
#include "engine/eval/Evaluator.h"

#include <chrono>
#include <vector>

#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

namespace {}  // namespace

Evaluator::Evaluator(const ConfigFile& config, const PositionTables& positionTables)
    : tables(positionTables) {
    pawnScore = readInt(config, "Evaluator.Material.PawnScore");
    additionalDynamicPawnScore = readInt(config, "Evaluator.Material.AdditionalDynamicPawnScore");
    pawnsAnalyse = readBoolean(config, "Evaluator.PawnsAnalyse");
    isolatedPawnPenalty = readInt(config, "Evaluator.PawnsAnalyse.IsolatedPawnPenalty");
    doublePawnPenalty = readInt(config, "Evaluator.PawnsAnalyse.DoublePawnPenalty");
    {
        static const std::string KEY = "Evaluator.PawnsAnalyse.FreePawnMaximumAward";
        // Only the per-step share of the maximum is kept, by integer division by 6: a maximum of
        // 65 gives a step of 10, and the echoed value is that step, not the configured maximum.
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
    // Seeded from the steady clock, so the random term differs between runs and between evaluators
    // built at different moments.
    random.seed(static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
}

// Every base integer key goes through here, so each setting is echoed once, in reading order.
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

}  // namespace talvora
