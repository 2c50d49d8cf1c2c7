// The playing levels on a real engine: the saved-game settings line, its reading (old and damaged
// lines too), and the fixed levels of the level menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchFixture.h"
#include "game/GameLogic.h"
#include "game/LevelSettings.h"
#include "main/Text.h"

namespace talvora {
namespace {

class LevelSettingsTest : public ::testing::Test {
  protected:
    static std::unique_ptr<GameLogic> engine(const std::string& structure) {
        static std::vector<std::unique_ptr<ConfigFile>> configs;  // the engine keeps a reference
        std::map<std::string, std::string> keys = test::quietSearchKeys();
        keys.emplace("LogicalProcessorsCount", "2");
        keys.emplace("BoardStructure", structure);
        configs.push_back(std::make_unique<ConfigFile>(test::configWith(keys)));
        return std::make_unique<GameLogic>(*configs.back());
    }

    test::LogWatch log;  // a directory of its own for the log file
};

TEST_F(LevelSettingsTest, theSaveLineCarriesEverySettingAndReadsBackTheSame) {
    auto first = engine("BitBoard");
    LevelSettings l;
    l.levelMode = 2;
    l.timeLimitMs = 900000;
    l.depthLimit = 3;
    l.quiescence = true;
    l.pawnsAnalyse = false;
    l.advanceAnalyse = true;
    l.openingBook = true;
    l.nullMove = l.lateMoveReduction = l.seePruning = l.lazyEval = false;
    l.mistakesPercent = 6;
    l.maxRandomValue = 25;
    l.threadCount = 2;
    l.apply(*first);
    const LevelSettings read = LevelSettings::read(*first);
    EXPECT_EQ(read.saveLine(),
              "ComputerLevel 2 900000 3 true false true true false false false false 6 25 2");
    // Every evaluator got the switches, not only the first.
    EXPECT_EQ(first->evaluator(1).getMaxRandomValue(), 25);
    EXPECT_FALSE(first->evaluator(1).isPawnsAnalyse());

    auto second = engine("BitBoard");
    LevelSettings::applySaveLine(*second, splitAtSpaces(read.saveLine().substr(14)));
    const LevelSettings copied = LevelSettings::read(*second);
    EXPECT_EQ(copied.saveLine(), read.saveLine());
    EXPECT_EQ(copied.timeLimitMs, 900000);
    EXPECT_EQ(second->evaluator(1).getMaxRandomValue(), 25);
}

TEST_F(LevelSettingsTest, oldLinesWithoutTheSeeValueAndDamagedLines) {
    auto logic = engine("BitBoard");
    LevelPresets::applyTimedLevel(*logic, 3);  // everything on
    // Thirteen values: lazy evaluation comes ninth and SEE pruning keeps its value.
    LevelSettings::applySaveLine(
        *logic, splitAtSpaces("1 60000 5 true true true true true true false 0 10 1"));
    LevelSettings l = LevelSettings::read(*logic);
    EXPECT_TRUE(l.seePruning);
    EXPECT_FALSE(l.lazyEval);
    EXPECT_EQ(l.maxRandomValue, 10);
    EXPECT_EQ(l.depthLimit, 5);
    // A short line changes what it holds; a bad number stops the reading there.
    LevelSettings::applySaveLine(*logic, {"2", "120000"});
    EXPECT_EQ(LevelSettings::read(*logic).levelMode, 2);
    EXPECT_EQ(LevelSettings::read(*logic).timeLimitMs, 120000);
    EXPECT_THROW(LevelSettings::applySaveLine(*logic, {"1", "30000", "x4", "false"}),
                 std::runtime_error);
    l = LevelSettings::read(*logic);
    EXPECT_EQ(l.levelMode, 1);
    EXPECT_EQ(l.timeLimitMs, 30000);
    EXPECT_EQ(l.depthLimit, 5);
    EXPECT_TRUE(l.quiescence);
}

TEST_F(LevelSettingsTest, onlyTheBitboardEvaluatorsHaveTheAdvanceTerms) {
    auto bit = engine("BitBoard");
    auto classic = engine("ClassicBoard");
    EXPECT_TRUE(bit->hasAdvanceTerms());
    EXPECT_FALSE(classic->hasAdvanceTerms());
    for (GameLogic* logic : {bit.get(), classic.get()}) {
        LevelSettings::applySaveLine(*logic, splitAtSpaces("1 60000 4 true true true"));
        const LevelSettings l = LevelSettings::read(*logic);
        EXPECT_EQ(l.hasAdvanceTerms, logic == bit.get());
        EXPECT_EQ(l.advanceAnalyse, logic == bit.get());
        const std::vector<std::string> words = splitAtSpaces(l.saveLine());
        ASSERT_EQ(words.size(), 15u);
        EXPECT_EQ(words[6], boolText(logic == bit.get()));
    }
}

TEST_F(LevelSettingsTest, fixedLevels) {
    auto logic = engine("BitBoard");
    SearchAlgorithm& s = logic->search();
    s.setTimeControl(SearchLimits::bothSides(0, 420000, 0));
    // Depth levels: depth, quiescence, mistakes, random value, book.
    struct Depth {
        int depth;
        bool quiescence;
        int mistakes, random;
        bool book;
    } depths[LevelPresets::COUNT] = {{1, false, 0, 0, false},   {2, false, 0, 0, false},
                                     {4, false, 3, 200, false}, {1, true, 0, 0, false},
                                     {2, true, 0, 0, true},     {3, true, 0, 0, true},
                                     {4, true, 0, 0, true}};
    for (int i = 0; i < LevelPresets::COUNT; ++i) {
        LevelPresets::applyDepthLevel(*logic, i);
        const LevelSettings l = LevelSettings::read(*logic);
        SCOPED_TRACE(i);
        EXPECT_EQ(l.levelMode, 2);
        EXPECT_EQ(l.depthLimit, depths[i].depth);
        EXPECT_EQ(l.quiescence, depths[i].quiescence);
        EXPECT_EQ(l.mistakesPercent, depths[i].mistakes);
        EXPECT_EQ(l.maxRandomValue, depths[i].random);
        EXPECT_EQ(logic->evaluator(1).getMaxRandomValue(), depths[i].random);
        EXPECT_EQ(l.openingBook, depths[i].book);
        EXPECT_FALSE(l.nullMove || l.lateMoveReduction || l.seePruning || l.lazyEval);
        EXPECT_TRUE(l.pawnsAnalyse && l.advanceAnalyse);
        EXPECT_EQ(l.timeLimitMs, 420000);  // the clock stays
        EXPECT_EQ(l.threadCount, 2);
    }
    const int seconds[LevelPresets::COUNT] = {1, 5, 15, 60, 300, 900, 3600};
    s.setDepthLimit(6);
    for (int i = 0; i < LevelPresets::COUNT; ++i) {
        LevelPresets::applyTimedLevel(*logic, i);
        const LevelSettings l = LevelSettings::read(*logic);
        SCOPED_TRACE(i);
        EXPECT_EQ(l.levelMode, 1);
        EXPECT_EQ(l.timeLimitMs, seconds[i] * 1000);
        EXPECT_EQ(l.depthLimit, 6);  // the depth stays
        EXPECT_TRUE(l.quiescence && l.openingBook && l.nullMove && l.lateMoveReduction &&
                    l.seePruning && l.lazyEval && l.pawnsAnalyse && l.advanceAnalyse);
        EXPECT_EQ(l.mistakesPercent + l.maxRandomValue, 0);
    }
    EXPECT_THROW(LevelPresets::applyDepthLevel(*logic, 7), std::out_of_range);
    EXPECT_THROW(LevelPresets::applyTimedLevel(*logic, -1), std::out_of_range);
}

// The ladder tool plays each entry of the Level menu outside the window with the shipped
// configuration and the keys of its section of tools/levels.config (a depth level's section and
// the group "1-7", a timed level's and "t1-t7"). An engine started that way must have the
// settings the menu entry gives the same engine, or the measured strength belongs to another
// level. The matches play on one search thread, so both engines here have one.
std::map<std::string, std::map<std::string, std::string>> ladderLevelSections() {
    std::ifstream in(std::filesystem::path(TALVORA_SOURCE_DIR) / "tools" / "levels.config");
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::map<std::string, std::string>* current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '/') continue;
        if (line[0] == '[') {
            current = &sections[line.substr(1, line.find(']') - 1)];
        } else if (const std::size_t eq = line.find(" = "); current && eq != std::string::npos) {
            (*current)[line.substr(0, eq)] = line.substr(eq + 3);
        }
    }
    return sections;
}

TEST_F(LevelSettingsTest, theLadderToolsKeysGiveTheEngineTheLevelMenusSettings) {
    const auto sections = ladderLevelSections();
    ASSERT_EQ(sections.size(), 17u);  // 7 + 7 levels, their two groups, the shipped settings
    static std::vector<std::unique_ptr<ConfigFile>> configs;  // the engines keep a reference
    auto engineWith = [](std::map<std::string, std::string> keys) {
        keys.insert_or_assign("LogicalProcessorsCount", std::string(1, '1'));
        configs.push_back(std::make_unique<ConfigFile>(test::configWith(keys)));
        return std::make_unique<GameLogic>(*configs.back());
    };
    for (int timed = 0; timed < 2; ++timed) {
        for (int i = 0; i < LevelPresets::COUNT; ++i) {
            std::string name = std::to_string(i + 1);
            if (timed) name.insert(name.begin(), 't');
            SCOPED_TRACE(name);
            ASSERT_TRUE(sections.count(name));
            std::map<std::string, std::string> keys = sections.at(timed ? "t1-t7" : "1-7");
            for (const auto& [key, value] : sections.at(name)) keys[key] = value;
            auto byKeys = engineWith(keys);
            auto byMenu = engineWith({});
            if (timed)
                LevelPresets::applyTimedLevel(*byMenu, i);
            else
                LevelPresets::applyDepthLevel(*byMenu, i);
            LevelSettings fromKeys = LevelSettings::read(*byKeys);
            LevelSettings fromMenu = LevelSettings::read(*byMenu);
            // What the entry leaves as it was: a depth level the clock, a timed level the depth.
            if (timed) {
                fromKeys.depthLimit = fromMenu.depthLimit;
                const TimeControl& clock = byKeys->search().getClock();
                EXPECT_EQ(clock.movesPerPeriod, 0);  // one period for the whole game
                EXPECT_EQ(clock.increment, 0);
            } else {
                fromKeys.timeLimitMs = fromMenu.timeLimitMs;
                fromKeys.availableTimeMs = fromMenu.availableTimeMs;
            }
            EXPECT_EQ(fromKeys.saveLine(), fromMenu.saveLine());
            EXPECT_EQ(fromKeys.timeLimitMs, fromMenu.timeLimitMs);
            EXPECT_EQ(byKeys->evaluator(0).getMaxRandomValue(),
                      byMenu->evaluator(0).getMaxRandomValue());
        }
    }
}

}  // namespace
}  // namespace talvora
