/*
 * Implements the three Output variants. Every write to standard output goes through
 * StandardOutput's static writeLine or writeText, which share one mutex and flush after each text.
 * UciOutput and DialogOutput send their replies through StandardOutput::writeLine, so protocol
 * lines and console lines share that lock. UciOutput turns a text into one "info string" line per
 * text line. DialogOutput passes texts to its box function, and passes nothing when that function
 * is empty.
 */
#include "main/Output.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace talvora {

namespace {

// One lock for standard output, so that lines from several threads never interleave.
std::mutex& outputMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

// The line and its line end are written under one lock, so another thread's line cannot land
// between them.
void StandardOutput::writeLine(const std::string& text) {
    std::lock_guard<std::mutex> lock(outputMutex());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void StandardOutput::writeText(const std::string& text) {
    std::lock_guard<std::mutex> lock(outputMutex());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The dialog flag only matters in the window, so the console echoes every logged text.
void StandardOutput::echo(const std::string& text, bool) {
    writeLine(text);
}

// An engine host (textConsole_ false) gets no messages at all, whatever dialog asks.
void StandardOutput::message(const std::string& text, bool) {
    if (textConsole_) writeLine(text);
}

void StandardOutput::inlineText(const std::string& text) {
    if (textConsole_) writeText(text);
}

void StandardOutput::failure(const std::string& line) {
    writeLine(line);
}

void StandardOutput::reply(const std::string& text) {
    writeLine(text);
}

namespace {

// The loop runs while start <= size, so an empty text still gives one "info string " line. A
// trailing newline gives a last empty one: "a\n" gives "info string a", then "info string ".
void infoStrings(const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        // When no newline is left, find returns npos, and min turns it into the text's end.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        StandardOutput::writeLine("info string " + text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

void UciOutput::echo(const std::string& text, bool dialog) {
    if (dialog) infoStrings(text);
}

void UciOutput::failure(const std::string& line) {
    infoStrings(line);
}

void DialogOutput::echo(const std::string& text, bool dialog) {
    if (dialog) show(text);
}

void DialogOutput::message(const std::string& text, bool dialog) {
    if (dialog) show(text);
}

void DialogOutput::failure(const std::string& line) {
    show(line);
}

}  // namespace talvora
