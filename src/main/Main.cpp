#include "main/Main.h"

#include <cstdio>
#include <mutex>
#include <sstream>

#include "main/Text.h"

namespace talvora {

std::atomic<int> Main::interfaceMode{static_cast<int>(InterfaceMode::GRAPHIC)};
const char* const Main::LOG_FILE = "Talvora.log";

namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

std::mutex& outputMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Output>& installedOutput() {
    static std::shared_ptr<Output> output = std::make_shared<DialogOutput>(nullptr);
    return output;
}

// The output as installed now; a copy, so that another thread may install a new one meanwhile.
std::shared_ptr<Output> output() {
    std::lock_guard<std::mutex> lock(outputMutex());
    return installedOutput();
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

std::shared_ptr<Output> Main::setOutput(std::shared_ptr<Output> output) {
    if (!output) output = std::make_shared<DialogOutput>(nullptr);
    std::lock_guard<std::mutex> lock(outputMutex());
    std::swap(installedOutput(), output);
    return output;
}

void Main::setDialogSink(std::function<void(const std::string&)> sink) {
    setOutput(std::make_shared<DialogOutput>(std::move(sink)));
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
    if (echo) output()->echo(text, dialog);
    appendLog(text);
}

void Main::showMessage(const std::string& text, bool dialog) {
    output()->message(text, dialog);
}

void Main::printInline(const std::string& text) {
    output()->inlineText(text);
}

void Main::writeLine(const std::string& text) {
    output()->reply(text);
}

void Main::reportException(const std::exception& failure) {
    const std::string description = failure.what();
    const std::shared_ptr<Output> out = output();
    // A failure text may carry outside input that no message quoted on its way here: no line of
    // the report is longer than this, and control characters do not reach the terminal.
    constexpr std::size_t LONGEST_LINE = 300;
    for (const std::string& raw : splitLines("Exception: " + description)) {
        const std::string line = printableText(raw, LONGEST_LINE);
        out->failure(line);
        appendLog(line);
    }
}

std::vector<std::string> Main::splitWords(const std::string& line) {
    // An empty line is one empty word; otherwise as everywhere else.
    if (line.empty()) return {std::string()};
    return splitAtSpaces(line);
}

}  // namespace talvora
