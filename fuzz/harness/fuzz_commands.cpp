// Whole console sessions: each line of the input is split and handed to the command processor
// the way the console loop does (text and XBoard commands alike), in a working directory holding
// a position file, a game file, a book, a test suite and a book-building game file.
//
// The harness keeps every run short: searches are limited to two plies whatever the input sets,
// tree tests and principal lines to three plies, generator loops to a thousand rounds; file
// commands naming a path outside the working directory are left out.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "chess/model/Board.h"
#include "engine/book/OpeningBook.h"
#include "engine/search/SearchAlgorithm.h"
#include "engine/search/TimeControl.h"
#include "game/CommandProcessor.h"
#include "game/GameLogic.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

#ifndef TALVORA_SOURCE_DIR
#error "TALVORA_SOURCE_DIR must name the source tree"
#endif

using namespace talvora;

namespace {

const std::vector<std::string> FIXTURES = {"Talvora.bench", "Talvora.book", "g.pgn", "s.epd",
                                           "b.pgn"};

void writeFixtures() {
    std::filesystem::copy_file(std::filesystem::path(TALVORA_SOURCE_DIR) / "data" / "Talvora.bench",
                               "Talvora.bench", std::filesystem::copy_options::overwrite_existing);
    fuzz::writeFile("Talvora.book",
                    "e2e4 e7e5 g1f3 b8c6 f1b5 \ne2e4 c7c5 g1f3 d7d6 \nd2d4 d7d5 c2c4 e7e6 \n");
    fuzz::writeFile("g.pgn",
                    "[]\n[Black \"x\"]\n\n{a comment}\n\n1. e2e4 e7e5\n2. g1f3 b8c6\n3. f1b5 ");
    fuzz::writeFile(
        "s.epd",
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; id \"1\";\n"
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8#; id \"2\";\n");
    fuzz::writeFile("b.pgn",
                    "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1/2-1/2\n\n"
                    "[Event \"y\"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 1-0\n");
}

bool isFileCommand(const std::string& word) {
    static const char* const FILE_COMMANDS[] = {"savegame",       "loadgame",       "loadboard",
                                                "createopenbook", "createfullbook", "bookproduct",
                                                "epdtest"};
    for (const char* command : FILE_COMMANDS)
        if (word == command) return true;
    return false;
}

// Caps a numeric argument so that one input cannot ask for a long computation.
void cap(std::vector<std::string>& words, const char* command, int limit) {
    int value = 0;
    if (words.size() >= 2 && words[0] == command && ConfigFile::parseInt(words[1], value) &&
        value > limit)
        words[1] = std::to_string(limit);
}

// Whatever the line set, the next search stays within two plies.
void boundSearch(SearchAlgorithm& search) {
    if (!search.getLevel().hasDepthLimit()) search.setLevelMode(LevelMode::TIME_AND_DEPTH);
    if (search.getDepthLimit() > 2) search.setDepthLimit(2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<BookLine> bookLines;
    static bool prepared = false;
    if (!prepared) {
        fuzz::prepareProcess();
        writeFixtures();
        bookLines = fuzz::logicEngines()[0]->search().getOpeningBook().getLines();
        prepared = true;
    }
    if (size == 0) return 0;
    // The first byte picks the representation.
    const std::size_t engineIndex = data[0] % fuzz::logicEngines().size();
    GameLogic& logic = fuzz::freshLogic(engineIndex);
    SearchAlgorithm& search = logic.search();
    search.getOpeningBook().setLines(bookLines);
    fuzz::removeFilesExcept(FIXTURES);
    writeFixtures();

    CommandProcessor processor(logic);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (const std::string& line : fuzz::splitLines(text)) {
        std::vector<std::string> words = Main::splitWords(line);
        if (!words.empty() && isFileCommand(words[0]) &&
            std::any_of(words.begin() + 1, words.end(),
                        [](const std::string& w) { return w.find('/') != std::string::npos; }))
            continue;
        if (!words.empty()) {
            cap(words, "perftest", 3);
            cap(words, "treetest", 3);
            cap(words, "generatortest", 1000);
            cap(words, "debugpath", 3);  // a search of that many plies, then one ply less, ...
        }
        bool keepRunning = true;
        try {
            keepRunning = processor.process(words);
        } catch (const FatalConfigError& failure) {
            fuzz::fault(std::string("a command ended the program as a configuration error: ") +
                        failure.what());
        } catch (const std::exception& failure) {
            fuzz::checkFailure(failure, "command");
        }
        if (!keepRunning) break;
        boundSearch(search);
    }
    return 0;
}
