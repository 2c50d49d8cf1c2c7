#include "main/Main.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include "game/CommandProcessor.h"
#include "game/GameLogic.h"
#include "main/ConfigFile.h"
#include "main/Text.h"

namespace talvora {

std::atomic<int> Main::interfaceMode{static_cast<int>(InterfaceMode::GRAPHIC)};
const char* const Main::LOG_FILE = "Talvora.log";

namespace {

// One lock for stdout and one for the log, so lines from several threads never interleave.
std::mutex& outputMutex() {
    static std::mutex m;
    return m;
}
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
std::function<void(const std::string&)>& dialogSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

void showBox(const std::string& text) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = dialogSink();
    }
    if (sink) sink(text);
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    if (lines.empty()) lines.emplace_back();
    return lines;
}

}  // namespace

std::string Main::title() {
    return "Talvora v1.19  by Oskenwald";
}

void Main::setDialogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    dialogSink() = std::move(sink);
}

void Main::writeLine(const std::string& text) {
    std::lock_guard<std::mutex> lock(outputMutex());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Main::appendLog(const std::string& text) {
    std::lock_guard<std::mutex> lock(logMutex());
    std::FILE* file = std::fopen(LOG_FILE, "a");
    if (file == nullptr) return;  // a lost log line is not worth stopping the program for
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

void Main::log(const std::string& text, bool echo, bool dialog) {
    switch (mode()) {
        case InterfaceMode::TEXT:
        case InterfaceMode::XBOARD:
            if (echo) writeLine(text);
            break;
        case InterfaceMode::GRAPHIC:
            if (echo && dialog) showBox(text);
            break;
    }
    appendLog(text);
}

void Main::showMessage(const std::string& text, bool dialog) {
    switch (mode()) {
        case InterfaceMode::TEXT:
            writeLine(text);
            break;
        case InterfaceMode::XBOARD:
            break;
        case InterfaceMode::GRAPHIC:
            if (dialog) showBox(text);
            break;
    }
}

void Main::printInline(const std::string& text) {
    if (mode() != InterfaceMode::TEXT) return;
    std::lock_guard<std::mutex> lock(outputMutex());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Main::reportException(const std::exception& failure) {
    std::string description = failure.what();
    for (const std::string& line : splitLines("Exception: " + description)) {
        if (mode() == InterfaceMode::GRAPHIC)
            showBox(line);
        else
            writeLine(line);
        appendLog(line);
    }
}

std::vector<std::string> Main::splitWords(const std::string& line) {
    // An empty line is one empty word; otherwise as everywhere else.
    if (line.empty()) return {std::string()};
    return splitAtSpaces(line);
}

int Main::runConsole(GameLogic& logic) {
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
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!processor.process(splitWords(line))) return 0;
            if (mode() == InterfaceMode::TEXT) showMessage("", false);
        } catch (const FatalConfigError&) {
            throw;
        } catch (const std::exception& failure) {
            reportException(failure);
        }
    }
}

int Main::run(int argc, char** argv, const GraphicalFrontEnd* gui) {
    { std::ofstream truncate(LOG_FILE, std::ios::trunc); }

    InterfaceMode mode = InterfaceMode::GRAPHIC;
    if (argc > 1) {
        std::string first = argv[1];
        if (first == "textmode") mode = InterfaceMode::TEXT;
        if (first == "xboard") mode = InterfaceMode::XBOARD;
    }
    if (mode == InterfaceMode::GRAPHIC && gui == nullptr) mode = InterfaceMode::TEXT;
    interfaceMode = static_cast<int>(mode);
    if (mode == InterfaceMode::GRAPHIC && gui->prepare) gui->prepare(argc, argv);
    // The toolkit application goes before the engine objects and the statics do.
    struct Finish {
        const GraphicalFrontEnd* gui;
        ~Finish() {
            if (gui != nullptr && gui->finish) gui->finish();
        }
    } finish{mode == InterfaceMode::GRAPHIC ? gui : nullptr};

    // The single exit path of fatal configuration errors: report, log, status -1.
    try {
        showMessage("Loading config file:", false);
        showMessage("", false);
        std::unique_ptr<ConfigFile> config;
        try {
            config = std::make_unique<ConfigFile>("Talvora.config");
        } catch (const ConfigFileError&) {
            log("Can't read config file", true, true);
            return -1;
        }
        showMessage("Loading config2 file:", false);
        std::unique_ptr<ConfigFile> config2;
        try {
            config2 = std::make_unique<ConfigFile>("Talvora.config2");
        } catch (const ConfigFileError&) {
            showMessage("Config2 not loaded", false);
        }

        auto first = std::make_unique<GameLogic>(*config);
        std::unique_ptr<GameLogic> second;
        if (config2) second = std::make_unique<GameLogic>(*config2);

        if (mode == InterfaceMode::GRAPHIC) {
            try {
                return gui->run(*first, second.get());
            } catch (const FatalConfigError&) {
                throw;
            } catch (const std::exception& failure) {
                showMessage(std::string("Game User Interface: ") + failure.what(), true);
                return 0;
            }
        }
        return runConsole(*first);
    } catch (const FatalConfigError& error) {
        log(error.what(), true, true);
        log("", true, false);
        return -1;
    }
}

}  // namespace talvora
