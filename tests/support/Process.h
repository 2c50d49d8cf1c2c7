#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace talvora::test {

struct ProcessResult {
    int exitStatus = -1;  // 0..255, or -1 when killed by a signal or timed out
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs a program in a directory, feeds it the given standard input (then closes it) and collects
// its output. The program is killed after the timeout.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input, const std::filesystem::path& workDir,
                         int timeoutSeconds = 60);

// The program under test and the source tree.
std::string binaryPath();
std::filesystem::path sourceDir();

// A fresh temporary directory, removed when the object goes away.
class TempDir final {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
    // Copies a shipped file of data/ into the directory.
    void copyData(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
std::vector<std::string> lines(const std::string& text);

}  // namespace talvora::test
