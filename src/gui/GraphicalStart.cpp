#include "gui/GraphicalStart.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <memory>

#include "gui/AnimationThread.h"
#include "gui/ChessBoarPanel.h"
#include "gui/GameController.h"
#include "gui/MainWindow.h"

namespace talvora {

namespace {

// Created by prepare and released by finish, before the program entry returns (destroying it
// during static destruction crashes).
std::unique_ptr<QApplication> application;
// The application keeps a reference to its argument count for its whole life.
int applicationArgc = 0;

// Message boxes are widgets and live on the GUI thread; other threads wait for the user's answer.
void showDialog(const std::string& text) {
    QString message = QString::fromStdString(text);
    QString caption = QString::fromStdString(Main::title());
    auto show = [message, caption] {
        QMessageBox box(QMessageBox::Information, caption, message, QMessageBox::Ok);
        box.exec();
    };
    if (QThread::currentThread() == qApp->thread())
        show();
    else
        QMetaObject::invokeMethod(qApp, show, Qt::BlockingQueuedConnection);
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
            GameController controller(&first, second);
            MainWindow window(controller);
            AnimationThread animation(*window.getBoardPanel(), controller);
            window.getBoardPanel()->setAnimationThread(&animation);
            animation.start();
            window.show();
            QApplication::exec();
            animation.stop();
        } catch (const std::exception& failure) {
            Main::showMessage(std::string("Game User Interface: ") + failure.what(), true);
        }
        return 0;
    };
    return gui;
}

}  // namespace talvora
