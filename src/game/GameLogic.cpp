#include "game/GameLogic.h"

#include <thread>

#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

int GameLogic::processorsCount = 1;

GameLogic::GameLogic(const ConfigFile& config) {
    const std::string& count = config.getString("LogicalProcessorsCount");
    int n = 0;
    if (count == "Auto") {
        n = static_cast<int>(std::thread::hardware_concurrency());
        if (n < 1) n = 1;
    } else {
        n = config.getInt("LogicalProcessorsCount");
    }
    if (n > 256) n = 256;
    if (n < 1)
        throw FatalConfigError(
            "Error in config file. Value LogicalProcessorsCount not set properly.");
    processorsCount = n;
    threads_ = n;
    Main::showMessage("ProcessorsCount = " + std::to_string(n), false);

    structure_ = config.getString("BoardStructure");
    if (structure_ != "ClassicBoard" && structure_ != "ExtendedBoard" && structure_ != "BitBoard")
        throw FatalConfigError("Error in config file. BoardStructure not set properly.");
    for (int i = 0; i < n; ++i) {
        Main::showMessage("Structure " + structure_, false);
        Main::showMessage("", false);
    }
    for (int i = 0; i < 4; ++i) Main::showMessage("", false);
    Main::showMessage(Main::title(), false);
    Main::showMessage("", false);
}

}  // namespace talvora
