#include "gui/GraphicalStart.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QThread>
#include <memory>

namespace talvora {

namespace {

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
    gui.run = [](GameLogic&, GameLogic*) {
        QMainWindow window;
        window.setWindowTitle(QString::fromStdString(Main::title()));
        window.resize(640, 700);
        window.show();
        return QApplication::exec();
    };
    return gui;
}

}  // namespace talvora
