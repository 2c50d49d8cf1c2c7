#pragma once

#include <functional>
#include <string>

namespace talvora {

// Where the program's texts go. Each front end installs its own (Main::setOutput): the text
// console, the engine protocol for an XBoard host, or the window's message boxes; tests install
// one that keeps what it is given. The log file is written by Main whatever is installed.
class Output {
  public:
    virtual ~Output() = default;

    // A log line that is to be shown: a console line, or a message box when `dialog` is set.
    virtual void echo(const std::string& text, bool dialog) = 0;
    // A message that is not logged: a line of the text console, a box in the window when
    // `dialog` is set; an engine host sees none.
    virtual void message(const std::string& text, bool dialog) = 0;
    // Text without a line end (board listings): the text console only.
    virtual void inlineText(const std::string& text) = 0;
    // One line of a failure report: a console line or a message box.
    virtual void failure(const std::string& line) = 0;
    // A reply line of a command or of the protocol, for standard output.
    virtual void reply(const std::string& text) = 0;
};

// Standard output, one whole line at a time, flushed, never interleaved between threads. The
// text console shows everything; for an engine host messages and listings stay out.
class StandardOutput final : public Output {
  public:
    explicit StandardOutput(bool textConsole) : textConsole_(textConsole) {}

    void echo(const std::string& text, bool dialog) override;
    void message(const std::string& text, bool dialog) override;
    void inlineText(const std::string& text) override;
    void failure(const std::string& line) override;
    void reply(const std::string& text) override;

    // The one writer of standard output.
    static void writeLine(const std::string& text);
    static void writeText(const std::string& text);

  private:
    bool textConsole_;
};

// A UCI host: standard output carries the protocol's lines only. Failures and texts that would
// ask for a dialog (a book that does not load) become "info string" lines, which hosts show or
// ignore; everything else stays off standard output and reaches the log file alone.
class UciOutput final : public Output {
  public:
    void echo(const std::string& text, bool dialog) override;
    void message(const std::string&, bool) override {}
    void inlineText(const std::string&) override {}
    void failure(const std::string& line) override;
    void reply(const std::string& text) override { StandardOutput::writeLine(text); }
};

// The window: what asks for a dialog becomes a message box through `box` (which the window
// shows on its own thread); replies still go to standard output.
class DialogOutput final : public Output {
  public:
    explicit DialogOutput(std::function<void(const std::string&)> box) : box_(std::move(box)) {}

    void echo(const std::string& text, bool dialog) override;
    void message(const std::string& text, bool dialog) override;
    void inlineText(const std::string&) override {}
    void failure(const std::string& line) override;
    void reply(const std::string& text) override { StandardOutput::writeLine(text); }

  private:
    void show(const std::string& text) {
        if (box_) box_(text);
    }
    std::function<void(const std::string&)> box_;
};

}  // namespace talvora
