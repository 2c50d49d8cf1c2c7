#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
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

// Decimal digits only (at least one).
inline bool isNumber(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// A decimal number with a point and digits on both sides, optionally negative: 0.35, -1.0.
inline bool isDecimalWithPoint(std::string_view text) {
    if (text.starts_with("-")) text.remove_prefix(1);
    const std::size_t point = text.find('.');
    return point != std::string_view::npos && isNumber(text.substr(0, point)) &&
           isNumber(text.substr(point + 1));
}

// Coordinate text of a move: e2e4, e7e8q.
inline bool isMoveText(std::string_view text) {
    auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    if (text.size() != 4 && text.size() != 5) return false;
    if (!file(text[0]) || !rank(text[1]) || !file(text[2]) || !rank(text[3])) return false;
    return text.size() == 4 || std::string_view("qrbn").find(text[4]) != std::string_view::npos;
}

// "nodes N time Tms"
inline bool isTreeCountLine(const std::string& line) {
    if (!line.starts_with("nodes ")) return false;
    const std::size_t time = line.find(" time ");
    if (time == std::string::npos || !line.ends_with("ms")) return false;
    return isNumber(std::string_view(line).substr(6, time - 6)) &&
           isNumber(std::string_view(line).substr(time + 6, line.size() - time - 8));
}

}  // namespace talvora::test
