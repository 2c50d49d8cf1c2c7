#include "game/CommandProcessor.h"

#include <stdexcept>

#include "game/GameLogic.h"
#include "main/Main.h"

namespace talvora {

bool CommandProcessor::process(const std::vector<std::string>& words) {
    if (words.empty()) throw std::invalid_argument("Empty command line");
    const std::string& command = words[0];
    if (command == "exit" || command == "quit") return false;
    if (command == "print") return true;
    Main::showMessage("Unknown command", false);
    return true;
}

}  // namespace talvora
