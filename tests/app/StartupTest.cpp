// Start-up of the real program: modes, configuration files, log file, console loop.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/Process.h"

namespace talvora {
namespace {

using test::lines;
using test::runProcess;
using test::TempDir;

// Runs the built program with the mode as its only argument and the given text as its input. The
// temporary folder is its working folder, so the configuration and log files it uses are the
// folder's own.
test::ProcessResult runIn(const TempDir& dir, const std::string& mode, const std::string& input) {
    return runProcess(test::binaryPath(), {mode}, input, dir.path(), 120);
}

// A line must match whole; a line that only contains the text does not count.
bool contains(const std::vector<std::string>& all, const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
}

// Only Talvora.config is copied, so start-up must report the second configuration as not loaded
// and go on. The first line is the loading heading, followed by an empty line.
TEST(Startup, TextModeShowsLoadingLinesAndQuits) {
    TempDir dir;
    dir.copyData("Talvora.config");
    auto result = runIn(dir, "textmode", "quit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    auto out = lines(result.out);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], "Loading config file:");
    EXPECT_EQ(out[1], "");
    EXPECT_TRUE(contains(out, "Loading config2 file:"));
    EXPECT_TRUE(contains(out, "Config2 not loaded"));
    EXPECT_TRUE(contains(out, "Structure BitBoard"));
}

// A copy of the first configuration serves as a second one, which must then load without the "not
// loaded" line.
TEST(Startup, SecondConfigurationIsReadWhenPresent) {
    TempDir dir;
    dir.copyData("Talvora.config");
    dir.write("Talvora.config2", test::readFile(dir / "Talvora.config"));
    auto result = runIn(dir, "textmode", "quit\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    auto out = lines(result.out);
    EXPECT_TRUE(contains(out, "Loading config2 file:"));
    EXPECT_FALSE(contains(out, "Config2 not loaded"));
}

// The book is copied when the sources have one, because start-up without a book reports it and the
// output would no longer be empty.
TEST(Startup, XboardModeStartsSilently) {
    TempDir dir;
    dir.copyData("Talvora.config");
    if (std::filesystem::exists(test::sourceDir() / "data" / "Talvora.book"))
        dir.copyData("Talvora.book");
    auto result = runIn(dir, "xboard", "quit\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
}

struct BrokenConfig {
    const char* name;
    const char* config;  // nullptr: no file at all
    const char* message;
};

// Each broken configuration must end the program with exit status 255 (-1 as a process status) in
// both modes. The reason must appear on standard output and in the log, even in xboard mode, which
// otherwise starts silently.
TEST(Startup, ConfigurationErrorsEndWithStatusMinusOne) {
    const std::string good = test::readFile(test::sourceDir() / "data" / "Talvora.config");
    // Drops every line that begins with the key and a space; replaced then appends "key = value"
    // at the end.
    auto without = [&](const std::string& key) {
        std::string text;
        for (const auto& line : lines(good))
            if (line.rfind(key + " ", 0) != 0) text += line + "\n";
        return text;
    };
    auto replaced = [&](const std::string& key, const std::string& value) {
        return without(key) + key + " = " + value + "\n";
    };
    const std::string noStructure = without("BoardStructure");
    const std::string badStructure = replaced("BoardStructure", "HexBoard");
    const std::string badCount = replaced("LogicalProcessorsCount", "many");
    const std::string malformed = good + "this line has no equals sign\n";
    // "empty value" is the whole file, a single line with nothing after the equals sign; a missing
    // file is a case of its own.
    const BrokenConfig cases[] = {
        {"missing file", nullptr, "Can't read config file"},
        {"malformed line", malformed.c_str(), "Can't read config file"},
        {"empty value", "BoardStructure =\n", "Can't read config file"},
        {"missing key", noStructure.c_str(),
         "Error in config file. Value BoardStructure not found."},
        {"bad structure", badStructure.c_str(),
         "Error in config file. BoardStructure not set properly."},
        {"bad count", badCount.c_str(),
         "Error in config file. Value LogicalProcessorsCount not set properly."},
    };
    for (const auto& c : cases) {
        for (const char* mode : {"textmode", "xboard"}) {
            SCOPED_TRACE(std::string(c.name) + " in " + mode);
            TempDir dir;
            if (c.config != nullptr) dir.write("Talvora.config", c.config);
            auto result = runIn(dir, mode, "quit\n");
            EXPECT_EQ(result.exitStatus, 255);
            auto out = lines(result.out);
            EXPECT_TRUE(contains(out, c.message)) << result.out;
            auto log = lines(dir.read("Talvora.log"));
            EXPECT_TRUE(contains(log, c.message)) << dir.read("Talvora.log");
        }
    }
}

// A log left by an earlier run must not survive a new start.
TEST(Startup, LogHoldsOnlyThisRun) {
    TempDir dir;
    dir.copyData("Talvora.config");
    dir.write("Talvora.log", "line of an earlier run\n");
    auto result = runIn(dir, "textmode", "quit\n");
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_EQ(dir.read("Talvora.log").find("earlier run"), std::string::npos);
}

// In text mode each command's output ends with an empty line, and the line before it is the
// command's own reply. In xboard mode no line of output may be empty.
TEST(ConsoleLoop, EmptyLineAfterEachCommandInTextModeOnly) {
    TempDir dir;
    dir.copyData("Talvora.config");
    auto text = runIn(dir, "textmode", "nosuchcommand\nquit\n");
    ASSERT_EQ(text.exitStatus, 0);
    auto out = lines(text.out);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.back(), "");
    EXPECT_NE(out[out.size() - 2], "");

    dir.copyData("Talvora.book");  // without a book, start-up reports it (and an empty line)
    auto xboard = runIn(dir, "xboard", "nosuchcommand\nquit\n");
    ASSERT_EQ(xboard.exitStatus, 0);
    for (const auto& line : lines(xboard.out)) EXPECT_NE(line, "");
}

// splitWords gives no words for a line of spaces. The test expects a failure report on standard
// output and an "Exception" line in the log, and the following quit must still end the program
// with status 0.
TEST(ConsoleLoop, LineOfSpacesIsReportedAndTheLoopGoesOn) {
    TempDir dir;
    dir.copyData("Talvora.config");
    auto result = runIn(dir, "xboard", "   \nquit\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(result.out.empty());  // the failure report
    EXPECT_NE(dir.read("Talvora.log").find("Exception"), std::string::npos);
}

// Input that ends without "quit" must end the program with status 0 in both modes, and within the
// time limit.
TEST(ConsoleLoop, EndOfInputEndsLikeQuit) {
    TempDir dir;
    dir.copyData("Talvora.config");
    for (const char* mode : {"textmode", "xboard"}) {
        SCOPED_TRACE(mode);
        auto result = runIn(dir, mode, "");
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitStatus, 0);
    }
}

}  // namespace
}  // namespace talvora
