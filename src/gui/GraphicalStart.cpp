#include "gui/GraphicalStart.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "gui/AnimationThread.h"
#include "gui/ChessBoarPanel.h"
#include "gui/GameController.h"
#include "gui/MainWindow.h"

namespace talvora {

namespace {

// Created by prepare and destroyed at the end of run, while the toolkit's own globals still
// exist (destroying it during static destruction crashes). When the program ends before run (a
// configuration error), it is left to the operating system.
QApplication* application = nullptr;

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
        application = new QApplication(argc, argv);
        Main::setDialogSink(showDialog);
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
        Main::setDialogSink(nullptr);
        delete application;
        application = nullptr;
        return 0;
    };
    return gui;
}

}  // namespace talvora
