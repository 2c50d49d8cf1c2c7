#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvora {

class ConfigFile;
class GameLogic;

enum class InterfaceMode : int { XBOARD = 0, TEXT = 1, GRAPHIC = 2 };

// What the graphical front end lends the program entry. The core does not link the toolkit, so the
// entry receives these hooks from the executable.
struct GraphicalFrontEnd {
    // Creates the toolkit application (before the configuration is read, so that configuration
    // errors show as message boxes) and installs the dialog sink.
    std::function<void(int& argc, char** argv)> prepare;
    // Runs the window until the user quits; returns the exit status.
    std::function<int(GameLogic& first, GameLogic* second)> run;
    // Releases the toolkit application; called once before the entry returns.
    std::function<void()> finish;
};

// Process entry, interface mode and the output operations every other part writes through.
class Main final {
  public:
    static std::atomic<int> interfaceMode;

    static std::string title();
    static InterfaceMode mode() { return static_cast<InterfaceMode>(interfaceMode.load()); }

    // Line to stdout if echo (console modes) or box if echo and dialog (graphical); always logged.
    static void log(const std::string& text, bool echo, bool dialog);
    // Line to stdout in text mode, box in graphical mode if dialog; never logged.
    static void showMessage(const std::string& text, bool dialog);
    // Text without line end, text mode only.
    static void printInline(const std::string& text);
    // The failure's description (one line per text line) to stdout in console modes, one box per
    // line in graphical mode; always logged.
    static void reportException(const std::exception& failure);

    // Where message boxes go in graphical mode (installed by the graphical front end).
    static void setDialogSink(std::function<void(const std::string&)> sink);

    // The log file name; tests and the entry may point it elsewhere.
    static const char* const LOG_FILE;

    // The whole program: start-up, front end, exit status.
    static int run(int argc, char** argv, const GraphicalFrontEnd* gui);

    // Splits a console line at every single space, dropping trailing empty words; an empty line
    // is one empty word, a line of spaces only gives no words at all.
    static std::vector<std::string> splitWords(const std::string& line);

    // Appends one line to the log file (opened and closed per line).
    static void appendLog(const std::string& text);
    // Writes one whole line to stdout, flushed.
    static void writeLine(const std::string& text);

  private:
    static int runConsole(GameLogic& logic);
};

}  // namespace talvora
