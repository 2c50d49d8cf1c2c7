/*
 * Prints the board once, then hands each input line, split into words, to the command processor; a
 * false return from it ends the loop with status 0.
 */
#include "app/ConsoleFrontEnd.h"

#include <iostream>
#include <string>

#include "game/CommandProcessor.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

int runConsole(GameLogic& logic) {
    CommandProcessor processor(logic);
    processor.process({"print"});
    std::string line;
    while (true) {
        try {
            if (!std::getline(std::cin, line)) {
                // The host closed our input: finish as "quit" would, saving the game.
                processor.process({"quit"});
                return 0;
            }
            // Without this, a line from a host ending in CR LF would keep the carriage return on
            // its last word.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!processor.process(Main::splitWords(line))) return 0;
            if (Main::mode() == InterfaceMode::TEXT) Main::showMessage("", false);
        } catch (const FatalConfigError&) {
            throw;
        } catch (const std::exception& failure) {
            Main::reportException(failure);
        }
    }
}

}  // namespace talvora
