/*
 * Builds one board set for each search thread in the configured representation and hands the sets
 * over in EngineParts as base-class pointers. makeSet builds one set in a fixed order. buildSets
 * makes one set per thread, and only the first logs its new game. It points the tree counter at
 * that first set and moves ownership into the parts. It keeps typed raw pointers so that
 * makeSearch can still instantiate NodeSearch for the concrete types. buildEngineParts picks the
 * representation by its name.
 */
#include "engine/EngineFactory.h"

#include "chess/model/PositionTables.h"
#include "engine/search/SearchSettings.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

namespace {

template <class Set>
Set makeSet(const ConfigFile& config, bool log, int width, int height) {
    // Tables are read for the board's own size: 8 by 8 for the bit board, and the layout's WIDTH
    // and HEIGHT for the others.
    const PositionTables tables = PositionTables::read(config, width, height);
    Set set;
    set.evaluator = std::make_unique<typename Set::EvaluatorType>(config, tables);
    const OrderingScores ordering = OrderingScores::read(config);
    const std::size_t entries = tableEntriesFor(config);
    set.board = std::make_unique<typename Set::BoardType>(tables, ordering, entries, log);
    // The evaluator exists before the board it reads, so it is bound here once the board is built;
    // the generator comes last because it takes the board.
    set.evaluator->setBoard(*set.board);
    set.generator = std::make_unique<typename Set::GeneratorType>(*set.board);
    return set;
}

template <class Set>
void buildSets(EngineParts& parts, const ConfigFile& config, const std::string& structure,
               int threads, Set (*make)(const ConfigFile&, bool)) {
    std::vector<Set> typed;
    typed.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        Main::showMessage("Structure " + structure, false);
        Main::showMessage("", false);
        // Only the first set, index 0, is the game board and writes its new-game lines.
        typed.push_back(make(config, i == 0));
    }
    // The counter keeps references into set 0; moving the unique_ptrs into parts below moves
    // ownership only, so the objects, and these references, stay where they are.
    parts.treeCounter =
        std::make_unique<TreeCounterFor<typename Set::BoardType, typename Set::GeneratorType>>(
            *typed[0].board, *typed[0].generator);
    struct Pointers {
        typename Set::EvaluatorType* evaluator;
        typename Set::BoardType* board;
        typename Set::GeneratorType* generator;
    };
    std::vector<Pointers> pointers;
    for (Set& set : typed) {
        pointers.push_back({set.evaluator.get(), set.board.get(), set.generator.get()});
        parts.evaluators.push_back(std::move(set.evaluator));
        parts.boards.push_back(std::move(set.board));
        parts.generators.push_back(std::move(set.generator));
    }
    // The lambda copies the typed pointers, which stay valid while parts owns the objects; at
    // throws std::out_of_range for a thread number outside 0 to threads - 1.
    parts.makeSearch = [pointers](SearchShared& shared, int t) -> std::unique_ptr<ThreadSearch> {
        const Pointers& p = pointers.at(static_cast<std::size_t>(t));
        return std::make_unique<NodeSearch<typename Set::BoardType, typename Set::GeneratorType,
                                           typename Set::EvaluatorType>>(
            shared, t, *p.board, *p.generator, *p.evaluator);
    };
}

}  // namespace

BitBoardSet makeBitBoardSet(const ConfigFile& config, bool log) {
    return makeSet<BitBoardSet>(config, log, 8, 8);
}

ClassicBoardSet makeClassicBoardSet(const ConfigFile& config, bool log) {
    return makeSet<ClassicBoardSet>(config, log, ClassicLayout::WIDTH, ClassicLayout::HEIGHT);
}

ExtendedBoardSet makeExtendedBoardSet(const ConfigFile& config, bool log) {
    return makeSet<ExtendedBoardSet>(config, log, ExtendedLayout::WIDTH, ExtendedLayout::HEIGHT);
}

EngineParts buildEngineParts(const ConfigFile& config, const std::string& structure, int threads) {
    EngineParts parts;
    if (structure == "BitBoard")
        buildSets(parts, config, structure, threads, &makeBitBoardSet);
    else if (structure == "ClassicBoard")
        buildSets(parts, config, structure, threads, &makeClassicBoardSet);
    else if (structure == "ExtendedBoard")
        buildSets(parts, config, structure, threads, &makeExtendedBoardSet);
    else
        throw FatalConfigError("Error in config file. BoardStructure not set properly.");
    return parts;
}

}  // namespace talvora
