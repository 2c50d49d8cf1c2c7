/*
 * Starts the program under test with fork and execv and talks to it through pipes. runProcess
 * feeds a whole input and collects standard output and error under a deadline. ProcessSession
 * keeps standard input and output open for line-by-line exchanges; readUntil, readFor and finish
 * all go through readLine, which buffers partial output in pending_ and records each full line in
 * transcript_. TempDir and the file helpers give each test its own directory and read back what
 * the program wrote.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace talvora::test {

namespace {

// In the child after fork: the program in the working directory, or exit status 127.
[[noreturn]] void execInDirectory(const std::string& program, const std::vector<std::string>& args,
                                  const std::filesystem::path& workDir) {
    // A failed chdir or execv shows up as exit status 127 rather than as an exception in the test.
    // _exit skips the atexit handlers and stdio buffers copied from the parent.
    if (chdir(workDir.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    // argv[0] is the program path itself, followed by args and a terminating null, as execv
    // requires.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input, const std::filesystem::path& workDir,
                         int timeoutSeconds) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    // With SIGPIPE ignored, writing to a child that has exited or closed its input fails with an
    // error instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The child keeps only descriptors 0, 1 and 2. If it kept inPipe[1] open, it would hold a
        // write end of its own input and never see end of file there.
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(inPipe[0]);
        close(inPipe[1]);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        execInDirectory(program, args, workDir);
    }
    // Closing the parent's copies of the child's ends lets read return 0 once the child closes its
    // output.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // Writes to the child's input are nonblocking. A large input therefore cannot stall the loop
    // while the child waits for its output pipes to be drained.
    fcntl(inPipe[1], F_SETFL, O_NONBLOCK);

    ProcessResult result;
    std::size_t written = 0;
    bool inOpen = true;
    // With no input, the child sees end of input at once.
    if (input.empty()) {
        close(inPipe[1]);
        inOpen = false;
    }
    bool outOpen = true, errOpen = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[65536];
    // The loop ends when both output pipes reach end of file or when the deadline passes; input
    // need not be fully written.
    while (outOpen || errOpen) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // Each poll waits at most 200 ms, so the deadline is checked regularly even when nothing
        // happens. For example, with the 60 s default the first wait is 200 ms, not 60 s.
        int waitMs = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        pollfd fds[3];
        int n = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (outOpen) {
            fds[n] = {outPipe[0], POLLIN, 0};
            outIndex = n++;
        }
        if (errOpen) {
            fds[n] = {errPipe[0], POLLIN, 0};
            errIndex = n++;
        }
        if (inOpen) {
            fds[n] = {inPipe[1], POLLOUT, 0};
            inIndex = n++;
        }
        // A failed poll, such as one interrupted by a signal, is simply retried; the deadline
        // still bounds the loop.
        if (poll(fds, n, std::min(waitMs, 200)) < 0) continue;
        if (inIndex >= 0 && (fds[inIndex].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t k = write(inPipe[1], input.data() + written, input.size() - written);
            if (k > 0) written += static_cast<std::size_t>(k);
            // A failed write, for example EPIPE after the child exits, closes the input just as a
            // complete write does.
            if (k < 0 || written == input.size()) {
                close(inPipe[1]);
                inOpen = false;
            }
        }
        if (outIndex >= 0 && (fds[outIndex].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t k = read(outPipe[0], buffer, sizeof buffer);
            // A read of 0 means end of file and a negative result means an error; either one stops
            // polling that pipe.
            if (k <= 0)
                outOpen = false;
            else
                result.out.append(buffer, static_cast<std::size_t>(k));
        }
        if (errIndex >= 0 && (fds[errIndex].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t k = read(errPipe[0], buffer, sizeof buffer);
            if (k <= 0)
                errOpen = false;
            else
                result.err.append(buffer, static_cast<std::size_t>(k));
        }
    }
    // Input can still be open here only after a timeout.
    if (inOpen) close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // exitStatus is set only for a normal exit, so a signal death or a timeout leaves -1.
    if (!result.timedOut && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}

// Only input and output are piped. Standard error goes to /dev/null, so unread diagnostics cannot
// fill a pipe; if /dev/null cannot be opened, the child keeps the test's standard error.
ProcessSession::ProcessSession(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& workDir) {
    int inPipe[2], outPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
    signal(SIGPIPE, SIG_IGN);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        close(inPipe[0]);
        close(inPipe[1]);
        close(outPipe[0]);
        close(outPipe[1]);
        execInDirectory(program, args, workDir);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    in_ = inPipe[1];
    out_ = outPipe[0];
}

// Input is closed first, then the child is killed and reaped if finish has not already cleared
// pid_, and only then is the output pipe closed.
ProcessSession::~ProcessSession() {
    if (in_ >= 0) close(in_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
}

// The write blocks until the whole line is sent, handling partial writes. After input is closed or
// a write fails, lines are dropped silently.
void ProcessSession::send(const std::string& line) {
    if (in_ < 0) return;
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t k = write(in_, text.data() + written, text.size() - written);
        if (k <= 0) return;
        written += static_cast<std::size_t>(k);
    }
}

// Whole lines already buffered in pending_ are returned before the pipe is read again. Text after
// the last line end stays in pending_ and is never returned as a line.
bool ProcessSession::readLine(std::string& line, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            transcript_.push_back(line);
            return true;
        }
        if (out_ < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd fd{out_, POLLIN, 0};
        // On a timeout or error the loop comes back here and recomputes the time left, so the
        // deadline still ends it.
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[4096];
        const ssize_t k = read(out_, buffer, sizeof buffer);
        // At end of file or on error, out_ becomes -1. Later calls then return false as soon as
        // pending_ holds no full line.
        if (k <= 0) {
            close(out_);
            out_ = -1;
            continue;
        }
        pending_.append(buffer, static_cast<std::size_t>(k));
    }
}

std::vector<std::string> ProcessSession::readUntil(
    const std::function<bool(const std::string&)>& done, int timeoutMs, bool* found) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> read;
    if (found != nullptr) *found = false;
    std::string line;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // The remaining time is recomputed for each line and clamped at 0. The line is stored
        // before done is tested, so the matching line comes last.
        if (!readLine(line, static_cast<int>(std::max<long long>(left, 0)))) return read;
        read.push_back(line);
        if (done(line)) {
            if (found != nullptr) *found = true;
            return read;
        }
    }
}

std::vector<std::string> ProcessSession::readFor(int ms) {
    // The predicate never matches, so this collects every line until the time runs out.
    return readUntil([](const std::string&) { return false; }, ms);
}

// Closing input first gives the program end of input. Its exit is then checked without blocking
// about every 20 ms until the deadline.
int ProcessSession::finish(int timeoutMs) {
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (true) {
        std::string line;
        while (readLine(line, 0)) {
        }
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            // Once the child is reaped, reading continues until no line arrives within 100 ms or
            // end of file, so lines it wrote before exiting reach transcript_.
            while (readLine(line, 100)) {
            }
            // A signal death returns -1, the same value as the kill path below.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        pollfd fd{out_, POLLIN, 0};
        // When out_ is already closed, poll gets zero descriptors and just sleeps 20 ms.
        poll(&fd, out_ >= 0 ? 1 : 0, 20);
    }
}

std::string binaryPath() {
    return TALVORA_BINARY;
}
std::filesystem::path sourceDir() {
    return TALVORA_SOURCE_DIR;
}

// Directory names come from random numbers. create_directory returns false when the name already
// exists, so up to 100 names are tried before giving up.
TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto candidate = base / ("talvora-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& text) const {
    // Binary mode writes the text byte for byte, with no line-end translation.
    std::ofstream out(path_ / name, std::ios::binary);
    out << text;
}

std::string TempDir::read(const std::string& name) const {
    return readFile(path_ / name);
}

void TempDir::copyData(const std::string& name) const {
    // overwrite_existing lets the same file be copied twice into one directory.
    std::filesystem::copy_file(sourceDir() / "data" / name, path_ / name,
                               std::filesystem::copy_options::overwrite_existing);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> fileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted because directory_iterator yields entries in no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

// Splits on '\n'. A final line without a line end is still included, a trailing line end adds no
// empty line, and '\r' is kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) result.push_back(line);
    return result;
}

}  // namespace talvora::test
