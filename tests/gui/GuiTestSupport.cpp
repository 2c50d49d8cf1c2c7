#include "gui/GuiTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "chess/model/Board.h"
#include "engine/search/SearchAlgorithm.h"
#include "engine/search/SearchTestAccess.h"
#include "game/GameLogic.h"
#include "main/ConfigFile.h"
#include "main/Main.h"

#if defined(__SANITIZE_THREAD__)
// The toolkit's libraries are not built for the race detector: their own threads (the pool that
// scales large images in parallel) hand memory over with synchronisation the detector cannot
// see. Accesses that the toolkit itself makes through the detector's interceptors are not
// reported; every access of this program's code still is.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n";
}
#endif

namespace talvora::test {

namespace {

// One application object for the whole test program. It is never destroyed: the process ends
// right after the tests, and destroying it during static destruction is not safe.
class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        // The window tests choose everything the toolkit reads from the environment: the
        // offscreen platform (whatever the caller exported), the locale, a home and configuration
        // directory of their own, and no scaling or style overrides.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("LC_ALL", "C.UTF-8");
        qputenv("LANG", "C.UTF-8");
        static QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
        for (const char* name :
             {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
              "QT_FONT_DPI", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME",
              "QT_ENABLE_HIGHDPI_SCALING", "QT_QPA_OFFSCREEN_NO_GLX", "DISPLAY", "WAYLAND_DISPLAY"})
            qunsetenv(name);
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
    s.setTimeControl(SearchLimits::bothSides(0, 300000, 0));
    s.setQuiescence(true);
    s.setOpeningBook(false);
    s.setNullMove(true);
    s.setLateMoveReduction(true);
    s.setSeeQuiescencePruning(true);
    s.setRandomMistakesPercent(0);
    s.setThreadCount(logic.threadCount());
    SearchTestAccess(s).seedRandom(7);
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

QString screenshotFolder() {
    if (const char* chosen = std::getenv("TALVORA_SCREENSHOTS"); chosen != nullptr && *chosen) {
        QDir().mkpath(chosen);
        return QString::fromLocal8Bit(chosen);
    }
    static QTemporaryDir pictures;
    return pictures.path();
}

}  // namespace talvora::test
