#pragma once

#include <QFileInfo>
#include <QString>

class QWidget;

namespace talvora {

// The modal questions and file choosers of the main window. The window asks through this
// interface, so a test can answer in the user's place.
class WindowDialogs {
  public:
    enum class Answer { YES, NO, CLOSED };

    virtual ~WindowDialogs() = default;
    // A Yes/No question box over the window, with a question icon.
    virtual Answer confirm(const QString& title, const QString& text) = 0;
    // An open or save chooser for game files starting at startPath (a file to preselect, or a
    // directory); returns the chosen path, or an empty text when the user did not approve.
    virtual QString chooseOpenFile(const QString& startPath) = 0;
    virtual QString chooseSaveFile(const QString& startPath) = 0;
    // An information box with the given caption.
    virtual void information(const QString& title, const QString& text) = 0;
};

// The toolkit's own boxes and file choosers, over the window they belong to.
class QtWindowDialogs final : public WindowDialogs {
  public:
    explicit QtWindowDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    Answer confirm(const QString& title, const QString& text) override;
    QString chooseOpenFile(const QString& startPath) override;
    QString chooseSaveFile(const QString& startPath) override;
    void information(const QString& title, const QString& text) override;

  private:
    QWidget* parent_;
};

// Which entries the game file chooser lists: every directory, and every file whose extension
// (the text after the last '.') is exactly "pgn" (so "GAME.PGN" is not listed).
struct PgnFileFilter final {
    static QString description() { return "Game files (pgn)"; }
    static bool accept(const QFileInfo& file);
};

}  // namespace talvora
