#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/WindowDialogs.h"

class QWidget;

namespace talvora {
class GameLogic;
}

namespace talvora::test {

// One engine for the whole test program (building one takes a while), built from the shipped
// configuration with a small table and one search thread. Each call sets up a new game with the
// tests' level: five minutes for the whole game (depth 2 when a test switches to depth), no book,
// no randomness.
GameLogic& freshLogic();
// A second engine for the match (built on first use).
GameLogic& freshMatchLogic();

// Answers the window's questions and file choosers from prepared lists, and remembers what was
// asked. An empty list answers "No" / "cancelled".
class ScriptedDialogs final : public WindowDialogs {
  public:
    struct Shared {
        std::deque<Answer> answers;
        std::deque<QString> openPaths;
        std::deque<QString> savePaths;
        std::vector<QString> questions;
        std::vector<QString> chooserStarts;
        std::vector<QString> informations;
    };

    explicit ScriptedDialogs(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    Answer confirm(const QString&, const QString& text) override {
        shared_->questions.push_back(text);
        if (shared_->answers.empty()) return Answer::NO;
        Answer a = shared_->answers.front();
        shared_->answers.pop_front();
        return a;
    }
    QString chooseOpenFile(const QString& start) override {
        return take(shared_->openPaths, start);
    }
    QString chooseSaveFile(const QString& start) override {
        return take(shared_->savePaths, start);
    }
    void information(const QString&, const QString& text) override {
        shared_->informations.push_back(text);
    }

  private:
    QString take(std::deque<QString>& list, const QString& start) {
        shared_->chooserStarts.push_back(start);
        if (list.empty()) return {};
        QString path = list.front();
        list.pop_front();
        return path;
    }
    std::shared_ptr<Shared> shared_;
};

// Every test runs in a fresh temporary working directory (the window reads and writes its
// appearance file there) and collects the message boxes the program would show.
class GuiTest : public ::testing::Test {
  public:
    // Records a box the program asked for; called from any thread.
    static void recordMessage(const std::string& text);

  protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    // The boxes asked for so far (a copy taken under the recording lock) and forgetting them.
    static std::vector<std::string> messages();
    static void clearMessages();

    QTemporaryDir dir_;
    QString previousDir_;
};

// Serves events until the condition holds or the time runs out; returns the condition.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000);

// Mouse events delivered straight to a widget.
void press(QWidget* widget, int x, int y, bool right = false);
void drag(QWidget* widget, int x, int y);
void release(QWidget* widget, int x, int y, bool right = false);

// The widget as painted.
QImage render(QWidget* widget);

// Where the tests leave pictures for a person to look at: the folder TALVORA_SCREENSHOTS names
// (made when missing), otherwise a temporary folder removed when the test program ends. Never a
// folder of the source tree.
QString screenshotFolder();

}  // namespace talvora::test
