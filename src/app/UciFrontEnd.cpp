#include "app/UciFrontEnd.h"

#include <iostream>
#include <string>

#include "game/UciEngine.h"
#include "main/ConfigFile.h"
#include "main/Main.h"
#include "main/Text.h"

namespace talvora {

int runUci(GameLogic& logic) {
    UciEngine engine(logic);
    std::string line;
    while (readLine(std::cin, line)) {
        try {
            if (!engine.handle(line)) return 0;
        } catch (const FatalConfigError&) {
            throw;
        } catch (const std::exception& failure) {
            Main::reportException(failure);
        }
    }
    // The host has closed our input: a search it started still answers.
    engine.finishSearch();
    return 0;
}

}  // namespace talvora
