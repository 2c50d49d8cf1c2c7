#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "main/Main.h"

namespace talvora::test {

// Keeps what the program writes as the text console would show it.
class CapturedOutput final : public Output {
  public:
    void echo(const std::string& text, bool) override { add(text + "\n"); }
    void message(const std::string& text, bool) override { add(text + "\n"); }
    void inlineText(const std::string& text) override { add(text); }
    void failure(const std::string& line) override { add(line + "\n"); }
    void reply(const std::string& text) override { add(text + "\n"); }

    std::string text() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

  private:
    void add(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ += text;
    }
    mutable std::mutex mutex_;
    std::string text_;
};

// Captures the program's output for its lifetime, through the output the front ends install.
class OutputCapture final {
  public:
    OutputCapture() : output_(std::make_shared<CapturedOutput>()), scope_(output_) {}
    std::string text() const { return output_->text(); }

  private:
    std::shared_ptr<CapturedOutput> output_;
    ScopedOutput scope_;
};

}  // namespace talvora::test
