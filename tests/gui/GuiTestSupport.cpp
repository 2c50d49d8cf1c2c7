#include "gui/GuiTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "chess/model/Board.h"
#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"
#include "main/ConfigFile.h"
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
        // Boxes asked for by the controller thread are collected under a lock; a test reads
        // them once the controller has handed its job back (through its own lock).
        Main::setDialogSink([](const std::string& text) { GuiTest::recordMessage(text); });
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

std::string configText(const std::map<std::string, std::string>& overrides) {
    std::ifstream in(std::filesystem::path(TALVORA_SOURCE_DIR) / "data" / "Talvora.config");
    std::string line, result;
    std::map<std::string, std::string> pending = overrides;
    while (std::getline(in, line)) {
        const std::size_t eq = line.find(" = ");
        if (eq != std::string::npos) {
            auto it = pending.find(line.substr(0, eq));
            if (it != pending.end()) {
                result += it->first + " = " + it->second + "\n";
                pending.erase(it);
                continue;
            }
        }
        result += line + "\n";
    }
    for (const auto& [key, value] : pending) result += key + " = " + value + "\n";
    return result;
}

GameLogic& buildLogic() {
    // Kept for the whole run: the engine refers to its configuration.
    static std::vector<std::unique_ptr<ConfigFile>> configs;
    configs.push_back(std::make_unique<ConfigFile>(ConfigFile::fromText(
        configText({{"TranspositionTableMemory(MB)", "2"}, {"LogicalProcessorsCount", "1"}}))));
    auto* logic = new GameLogic(*configs.back());
    return *logic;
}

void setUpGame(GameLogic& logic) {
    logic.mainBoard().newGame(false);
    SearchAlgorithm& s = logic.search();
    s.setStopFlags(false);
    s.setLevelMode(LevelMode::TIME);
    s.setDepthLimit(2);
    s.setTimeControl(0, 300000, 0);
    s.setQuiescence(true);
    s.setOpeningBook(false);
    s.setNullMove(true);
    s.setLateMoveReduction(true);
    s.setSeeQuiescencePruning(true);
    s.setRandomMistakesPercent(0);
    s.setThreadCount(logic.threadCount());
    s.seedRandom(7);
    logic.setEvaluationTerms(0, true, true, true);
}

}  // namespace

GameLogic& freshLogic() {
    static GameLogic& logic = buildLogic();
    setUpGame(logic);
    return logic;
}

GameLogic& freshMatchLogic() {
    static GameLogic& logic = buildLogic();
    setUpGame(logic);
    return logic;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

namespace {
// Boxes come from the controller thread as well as the GUI thread.
std::mutex messageGuard;
std::vector<std::string> recordedMessages;
}  // namespace

void GuiTest::recordMessage(const std::string& text) {
    std::lock_guard<std::mutex> lock(messageGuard);
    recordedMessages.push_back(text);
}

std::vector<std::string> GuiTest::messages() {
    std::lock_guard<std::mutex> lock(messageGuard);
    return recordedMessages;
}

void GuiTest::clearMessages() {
    std::lock_guard<std::mutex> lock(messageGuard);
    recordedMessages.clear();
}

void GuiTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    previousDir_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    clearMessages();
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
