#pragma once

#include <filesystem>
#include <functional>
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

// A program running beside the test with pipes to its standard input and output, for exchanges
// where what the test writes depends on what the program has answered. The program is killed if
// it still runs when the session goes away.
class ProcessSession final {
  public:
    ProcessSession(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workDir);
    ~ProcessSession();
    ProcessSession(const ProcessSession&) = delete;
    ProcessSession& operator=(const ProcessSession&) = delete;

    // Writes one line (a line end is added).
    void send(const std::string& line);
    // Reads output lines until one satisfies `done` or `timeoutMs` pass; returns the lines read,
    // the one that satisfied `done` last. `found` says whether it came.
    std::vector<std::string> readUntil(const std::function<bool(const std::string&)>& done,
                                       int timeoutMs, bool* found = nullptr);
    // Lines the program writes within `ms`.
    std::vector<std::string> readFor(int ms);
    // Closes the program's input and waits up to `timeoutMs` for it to end; its exit status, or
    // -1 when it had to be killed. Output still coming is added to what remains readable.
    int finish(int timeoutMs);
    // Every line read so far.
    const std::vector<std::string>& transcript() const { return transcript_; }

  private:
    bool readLine(std::string& line, int timeoutMs);
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
    std::vector<std::string> transcript_;
};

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
// The names of the entries of a folder, sorted.
std::vector<std::string> fileNames(const std::filesystem::path& folder);
std::vector<std::string> lines(const std::string& text);

}  // namespace talvora::test
