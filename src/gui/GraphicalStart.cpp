#include "gui/GraphicalStart.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QThread>
#include <memory>

namespace talvora {

namespace {

std::unique_ptr<QApplication> application;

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
        application = std::make_unique<QApplication>(argc, argv);
        Main::setDialogSink(showDialog);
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
