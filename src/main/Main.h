#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/Output.h"

namespace talvora {

enum class InterfaceMode : int { XBOARD = 0, TEXT = 1, GRAPHIC = 2, UCI = 3 };

// The interface mode, the program's title and the output operations every other part writes
// through. Where a text goes is the installed Output's business; every logged line also goes to
// the log file.
class Main final {
  public:
    static std::atomic<int> interfaceMode;

    static std::string title();
    static InterfaceMode mode() { return static_cast<InterfaceMode>(interfaceMode.load()); }

    // Shown by the installed output when echo is set (a box if dialog asks for one in the
    // window); always logged.
    static void log(const std::string& text, bool echo, bool dialog);
    // Shown by the installed output (a box if dialog in the window); never logged.
    static void showMessage(const std::string& text, bool dialog);
    // Text without line end, text console only.
    static void printInline(const std::string& text);
    // The failure's description, one line (or box) per text line; always logged.
    static void reportException(const std::exception& failure);
    // A reply line of a command or of the protocol; not logged.
    static void writeLine(const std::string& text);

    // Installs where the texts go from now on; returns what was installed before. The program
    // starts with a window output that shows no boxes.
    static std::shared_ptr<Output> setOutput(std::shared_ptr<Output> output);
    // The window's boxes: installs a DialogOutput with the function (none: no boxes).
    static void setDialogSink(std::function<void(const std::string&)> sink);

    // The log file name; tests and the entry may point it elsewhere.
    static const char* const LOG_FILE;

    // Splits a console line at every single space, dropping trailing empty words; an empty line
    // is one empty word, a line of spaces only gives no words at all.
    static std::vector<std::string> splitWords(const std::string& line);

    // Appends one line to the log file (opened and closed per line).
    static void appendLog(const std::string& text);
};

// Installs an output for its lifetime and puts the one before back afterwards.
class ScopedOutput final {
  public:
    explicit ScopedOutput(std::shared_ptr<Output> output)
        : previous_(Main::setOutput(std::move(output))) {}
    ~ScopedOutput() { Main::setOutput(previous_); }
    ScopedOutput(const ScopedOutput&) = delete;
    ScopedOutput& operator=(const ScopedOutput&) = delete;

  private:
    std::shared_ptr<Output> previous_;
};

}  // namespace talvora
