#pragma once

// The reference tree counts of tests/data/perftsuite.epd, shared by every representation's tests.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace talvora::test {

struct PerftCase {
    std::string fen;
    std::vector<std::uint64_t> counts;  // counts[d - 1] = leaves at depth d
};

inline std::vector<PerftCase> readPerftSuite() {
    std::ifstream in(std::string(TALVORA_SOURCE_DIR) + "/tests/data/perftsuite.epd");
    std::vector<PerftCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string part;
        std::getline(fields, part, ';');
        PerftCase c;
        c.fen = part.substr(0, part.find_last_not_of(' ') + 1);
        while (std::getline(fields, part, ';')) {
            std::istringstream depthCount(part);
            std::string depth;
            std::uint64_t count = 0;
            depthCount >> depth >> count;
            c.counts.push_back(count);
        }
        cases.push_back(c);
    }
    return cases;
}

}  // namespace talvora::test
