#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "support/Process.h"

namespace talvora::test {

// A working directory with the shipped configuration, made quick for tests (one search thread, a
// small table, a shallow depth-limited search, no book unless a test writes one), and runs of the
// real program in it.
class Console final {
  public:
    Console() {
        dir.copyData("Talvora.config");
        std::string config = readFile(dir / "Talvora.config");
        config +=
            "\nLogicalProcessorsCount = 1\n"
            "TranspositionTableMemory(MB) = 2\n"
            "<OptionalValue>Algorithm.Level.Mode.Default = Depth\n"
            "<OptionalValue>Algorithm.Level.Depth.Default = 3\n";
        dir.write("Talvora.config", config);
        dir.write("Talvora.book", "");
    }

    ProcessResult xboard(const std::string& input, int timeoutSeconds = 120) const {
        return runProcess(binaryPath(), {"xboard"}, input, dir.path(), timeoutSeconds);
    }
    ProcessResult text(const std::string& input, int timeoutSeconds = 120) const {
        return runProcess(binaryPath(), {"textmode"}, input, dir.path(), timeoutSeconds);
    }

    TempDir dir;
};

inline bool hasLine(const std::vector<std::string>& all, const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
}

inline bool hasLineStarting(const std::vector<std::string>& all, const std::string& prefix) {
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& l) { return l.starts_with(prefix); });
}

inline std::size_t indexOf(const std::vector<std::string>& all, const std::string& line) {
    return static_cast<std::size_t>(std::find(all.begin(), all.end(), line) - all.begin());
}

// Lines that are not empty.
inline std::vector<std::string> nonEmpty(const std::vector<std::string>& all) {
    std::vector<std::string> kept;
    for (const auto& l : all)
        if (!l.empty()) kept.push_back(l);
    return kept;
}

}  // namespace talvora::test
