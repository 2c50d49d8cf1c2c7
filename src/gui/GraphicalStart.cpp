#include "gui/GraphicalStart.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "gui/AnimationThread.h"
#include "gui/ChessBoarPanel.h"
#include "gui/GameController.h"
#include "gui/MainWindow.h"
#include "main/Main.h"

namespace talvora {

namespace {

// Created by prepare and released by finish, before the program entry returns (destroying it
// during static destruction crashes).
std::unique_ptr<QApplication> application;
// The application keeps a reference to its argument count for its whole life.
int applicationArgc = 0;

// Set once the window's event loop has ended: a box asked for after that is not shown (nobody
// could answer it).
std::atomic<bool> dialogsClosed{false};

// The window the boxes belong to and the controller whose clocks wait for them; both are used
// on the GUI thread only.
QPointer<QWidget> boxOwner;
GameController* clockOwner = nullptr;

// Message boxes are widgets and live on the GUI thread; another thread waits for the user's
// answer, but gives up waiting when the window's event loop has ended. A box belongs to the main
// window, and the human clocks wait while it is open.
void showDialog(const std::string& text) {
    QString message = QString::fromStdString(text);
    QString caption = QString::fromStdString(Main::title());
    auto show = [message, caption] {
        QMessageBox box(QMessageBox::Information, caption, message, QMessageBox::Ok,
                        boxOwner.data());
        GameController* clocks = clockOwner;
        if (clocks != nullptr) clocks->pauseClocks();
        box.exec();
        if (clocks != nullptr && clockOwner == clocks) clocks->resumeClocks();
    };
    if (QThread::currentThread() == qApp->thread()) {
        show();
        return;
    }
    if (dialogsClosed) return;
    auto answered = std::make_shared<std::promise<void>>();
    std::future<void> done = answered->get_future();
    QMetaObject::invokeMethod(
        qApp,
        [show, answered] {
            if (!dialogsClosed) show();
            answered->set_value();
        },
        Qt::QueuedConnection);
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (dialogsClosed) return;
}

}  // namespace

GraphicalFrontEnd graphicalFrontEnd() {
    GraphicalFrontEnd gui;
    gui.prepare = [](int& argc, char** argv) {
        applicationArgc = argc;
        application = std::make_unique<QApplication>(applicationArgc, argv);
        Main::setDialogSink(showDialog);
    };
    gui.finish = [] {
        Main::setDialogSink(nullptr);
        application.reset();
    };
    gui.run = [](GameLogic& first, GameLogic* second) {
        try {
            dialogsClosed = false;
            GameController controller(&first, second);
            MainWindow window(controller);
            boxOwner = &window;
            clockOwner = &controller;
            AnimationThread animation(*window.getBoardPanel(), controller);
            window.getBoardPanel()->setAnimationThread(&animation);
            animation.start();
            window.show();
            // The toolkit keeps the main thread; the engine gets a thread of its own, which is
            // stopped and joined before the window goes away.
            controller.startThread();
            QApplication::exec();
            dialogsClosed = true;
            clockOwner = nullptr;
            boxOwner = nullptr;
            animation.stop();
            controller.shutdown();
        } catch (const std::exception& failure) {
            Main::showMessage(std::string("Game User Interface: ") + failure.what(), true);
        }
        return 0;
    };
    return gui;
}

}  // namespace talvora
