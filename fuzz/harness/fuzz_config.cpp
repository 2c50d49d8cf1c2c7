// Configuration text: the reader itself with every typed getter on every key it holds, and (when
// the first byte is even) the text appended to the shipped configuration and used to build a
// whole engine, so that every value the engine reads meets the fuzzer. The thread count and the
// table size are pinned after the fuzzed lines (the last line of a key wins) so that an input
// cannot simply ask for 256 threads or 64 GB.
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "chess/model/Board.h"
#include "engine/eval/Evaluator.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"
#include "main/ConfigFile.h"

using namespace talvora;

namespace {

void readEveryKey(const ConfigFile& config, const std::string& text) {
    for (const std::string& line : fuzz::splitLines(text)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key;
        try {
            key = ConfigFile::trimRight(ConfigFile::trimLeft(line.substr(0, equals)));
        } catch (const ConfigFileError&) {
            continue;
        }
        if (!config.contains(key)) continue;
        config.getString(key);
        try {
            config.getInt(key);
        } catch (const FatalConfigError& failure) {
            fuzz::checkFailure(failure, "getInt");
        }
        try {
            config.getBoolean(key);
        } catch (const FatalConfigError& failure) {
            fuzz::checkFailure(failure, "getBoolean");
        }
        try {
            config.getIntList(key);
        } catch (const FatalConfigError& failure) {
            fuzz::checkFailure(failure, "getIntList");
        }
    }
    for (const char* missing : {"", "NoSuchKey"}) {
        try {
            config.getInt(missing);
            fuzz::fault("a missing key was read");
        } catch (const FatalConfigError& failure) {
            fuzz::checkFailure(failure, "missing key");
        }
    }
}

void buildEngine(const std::string& text) {
    std::string whole = fuzz::configText("BitBoard") + "\n" + text +
                        "\nLogicalProcessorsCount = 1\nTranspositionTableMemory(MB) = 1\n";
    std::unique_ptr<ConfigFile> config;
    try {
        config = std::make_unique<ConfigFile>(ConfigFile::fromText(whole));
    } catch (const ConfigFileError& failure) {
        fuzz::checkFailure(failure, "fromText");
        return;
    }
    try {
        GameLogic logic(*config);
        logic.mainBoard(0).newGame(false);
        logic.evaluator(0).evaluateFull();
    } catch (const FatalConfigError& failure) {
        fuzz::checkFailure(failure, "engine configuration");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepareProcess();
    if (size == 0) return 0;
    const bool engine = (data[0] & 1) == 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (engine) {
        buildEngine(text);
        return 0;
    }
    try {
        const ConfigFile config = ConfigFile::fromText(text);
        readEveryKey(config, text);
    } catch (const ConfigFileError& failure) {
        fuzz::checkFailure(failure, "fromText");
    }
    return 0;
}
