/*
 * Sets the interface mode and the output before the first message is shown, so every loading
 * message goes to the chosen channel. The first configuration file is required and builds the
 * engine every mode uses; the second is optional, and its engine is handed only to the graphical
 * front end.
 */
#include "app/ProgramEntry.h"

#include <csignal>
#include <fstream>
#include <memory>
#include <string>

#include "app/ConsoleFrontEnd.h"
#include "app/UciFrontEnd.h"
#include "app/WorkingDirectory.h"
#include "game/GameLogic.h"
#include "game/GraphicalFrontEnd.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

namespace talvora {

int runProgram(int argc, char** argv, const GraphicalFrontEnd* gui) {
    // A write beyond the file size limit then fails like a write to a full disk, and is reported,
    // instead of ending the program with the game in it.
    std::signal(SIGXFSZ, SIG_IGN);
    // enterWorkingDirectory has already written why to standard error, so -1 is returned before
    // the log file is touched.
    if (!enterWorkingDirectory()) return -1;
    { std::ofstream truncate(Main::LOG_FILE, std::ios::trunc); }

    InterfaceMode mode = InterfaceMode::GRAPHIC;
    // Any other first word, or none, keeps GRAPHIC.
    if (argc > 1) {
        const std::string first = argv[1];
        if (first == "textmode") mode = InterfaceMode::TEXT;
        if (first == "xboard") mode = InterfaceMode::XBOARD;
        if (first == "uci") mode = InterfaceMode::UCI;
    }
    // From here on GRAPHIC implies a non-null gui, which the calls to prepare and run below rely
    // on.
    if (mode == InterfaceMode::GRAPHIC && gui == nullptr) mode = InterfaceMode::TEXT;
    Main::interfaceMode = static_cast<int>(mode);
    if (mode == InterfaceMode::UCI)
        Main::setOutput(std::make_shared<UciOutput>());
    else if (mode != InterfaceMode::GRAPHIC)
        Main::setOutput(std::make_shared<StandardOutput>(mode == InterfaceMode::TEXT));
    if (mode == InterfaceMode::GRAPHIC && gui->prepare) gui->prepare(argc, argv);
    // The toolkit application goes before the engine objects and the statics do.
    struct Finish {
        const GraphicalFrontEnd* gui;
        // Declared outside the try block, so this runs on every return and on any exception that
        // propagates, after the engines built inside the try are destroyed.
        ~Finish() {
            if (gui != nullptr && gui->finish) gui->finish();
        }
    } finish{mode == InterfaceMode::GRAPHIC ? gui : nullptr};

    // The single exit path of fatal configuration errors: report, log, status -1.
    try {
        Main::showMessage("Loading config file:", false);
        Main::showMessage("", false);
        std::unique_ptr<ConfigFile> config;
        try {
            config = std::make_unique<ConfigFile>("Talvora.config");
        } catch (const ConfigFileError&) {
            Main::log("Can't read config file", true, true);
            return -1;
        }
        Main::showMessage("Loading config2 file:", false);
        std::unique_ptr<ConfigFile> config2;
        try {
            config2 = std::make_unique<ConfigFile>("Talvora.config2");
        } catch (const ConfigFileError&) {
            // This is not an error: config2 stays null, and so does second.
            Main::showMessage("Config2 not loaded", false);
        }

        auto first = std::make_unique<GameLogic>(*config);
        std::unique_ptr<GameLogic> second;
        if (config2) second = std::make_unique<GameLogic>(*config2);

        if (mode == InterfaceMode::GRAPHIC) {
            try {
                return gui->run(*first, second.get());
            } catch (const FatalConfigError&) {
                // Rethrown so the outer handler logs it and returns -1; any other interface
                // failure is shown and ends with status 0.
                throw;
            } catch (const std::exception& failure) {
                Main::showMessage(std::string("Game User Interface: ") + failure.what(), true);
                return 0;
            }
        }
        if (mode == InterfaceMode::UCI) return runUci(*first);
        return runConsole(*first);
    } catch (const FatalConfigError& error) {
        Main::log(error.what(), true, true);
        Main::log("", true, false);
        return -1;
    }
}

}  // namespace talvora
