/*
 * Fixture for tests that drive the real main window. It builds a MainWindow around a
 * GameController whose clock is the fixture's own counter, and whose dialogs are scripted through
 * a shared object. It shows the window at a fixed size and only then starts the controller's
 * thread. Helpers turn squares into panel pixels, drag pieces with the mouse, wait until the
 * controller is idle and read the files the window wrote. TearDown shuts the controller down
 * before destroying the window.
 */
#pragma once

#include <QCoreApplication>
#include <QPoint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gui/ChessBoarPanel.h"
#include "gui/GameController.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainWindow.h"

namespace talvora::test {

// A window with its controller thread, as the program runs it.
class WindowTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        dialogs = std::make_shared<ScriptedDialogs::Shared>();
        window =
            std::make_unique<MainWindow>(controller, std::make_unique<ScriptedDialogs>(dialogs));
        window->setExitHandler([this](int status) { exitStatus = status; });
        window->show();
        window->resize(544, 640);
        QCoreApplication::processEvents();
        controller.startThread();
    }
    void TearDown() override {
        controller.shutdown();
        window.reset();
        GuiTest::TearDown();
    }

    ChessBoarPanel* panel() const { return window->getBoardPanel(); }

    // Centre of a board square (the view is not rotated) in panel pixels.
    QPoint centre(int file, int rank) const {
        // Rank 7 is the top row. For example, with 60 px squares and the board at (32, 20), e2
        // (file 4, rank 1) gives (32+240+30, 20+360+30) = (302, 410).
        int s = panel()->squareSize();
        return {panel()->boardLeft() + file * s + s / 2,
                panel()->boardTop() + (7 - rank) * s + s / 2};
    }

    void dragPiece(QPoint from, QPoint to) {
        press(panel(), from.x(), from.y());
        drag(panel(), to.x(), to.y());
        release(panel(), to.x(), to.y());
    }

    bool idle() {
        return waitFor([this] { return controller.isIdle(); });
    }

    std::string fileText(const QString& name) {
        std::ifstream in(path(name).toStdString());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The clock of the human clocks, moved by hand (passTime).
    void passTime(long long ms) {
        now += ms;
        controller.updateClocks();
    }

    // Members are initialised in declaration order, so now and logic exist before controller takes
    // them.
    long long now = 1000000;
    GameLogic& logic = freshLogic();
    GameController controller{&logic, nullptr, [this] { return now; }};
    std::shared_ptr<ScriptedDialogs::Shared> dialogs;
    std::unique_ptr<MainWindow> window;
    // -100 means the window has reported no exit status.
    int exitStatus = -100;
};

}  // namespace talvora::test
