#include "engine/search/SearchAlgorithm.h"

#include <string>

#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

std::size_t SearchAlgorithm::tableEntriesFor(const ConfigFile& config) {
    static const std::string KEY = "TranspositionTableMemory(MB)";
    int megabytes = config.getInt(KEY);
    // The table (and the repetition table sized like it) needs at least one entry.
    if (megabytes < 1)
        throw FatalConfigError("Error in config file. Value " + KEY + " not set properly.");
    if (megabytes > 65536) megabytes = 65536;
    Main::showMessage(KEY + " = " + std::to_string(megabytes), false);
    const std::size_t budget = static_cast<std::size_t>(megabytes) * 16384;
    std::size_t entries = 1;
    while (entries * 2 <= budget) entries *= 2;
    return entries;
}

}  // namespace talvora
