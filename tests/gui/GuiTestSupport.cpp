#include "gui/GuiTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "main/Main.h"

namespace talvora::test {

namespace {

// One application object for the whole test program. It is never destroyed: the process ends
// right after the tests, and destroying it during static destruction is not safe.
class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "talvora_gui_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) new QApplication(argc, argv);
        Main::interfaceMode = static_cast<int>(InterfaceMode::GRAPHIC);
        Main::setDialogSink(
            [](const std::string& text) { GuiTest::messagesForSink().push_back(text); });
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void send(QWidget* widget, QEvent::Type type, int x, int y, bool right) {
    Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
    Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    if (type == QEvent::MouseMove) button = Qt::NoButton;
    QPointF local(x, y);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

std::vector<std::string>& GuiTest::messagesForSink() {
    static std::vector<std::string> list;
    return list;
}

std::vector<std::string>& GuiTest::messages() {
    return messagesForSink();
}

void GuiTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    previousDir_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    messages().clear();
}

void GuiTest::TearDown() {
    QDir::setCurrent(previousDir_);
}

void press(QWidget* widget, int x, int y, bool right) {
    send(widget, QEvent::MouseButtonPress, x, y, right);
}

void drag(QWidget* widget, int x, int y) {
    send(widget, QEvent::MouseMove, x, y, false);
}

void release(QWidget* widget, int x, int y, bool right) {
    send(widget, QEvent::MouseButtonRelease, x, y, right);
}

QImage render(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace talvora::test
