#pragma once

#include <cstddef>

namespace talvora {

class ConfigFile;

// The engine's search.
class SearchAlgorithm {
  public:
    // Number of transposition-table entries for the configured memory: the largest power of two
    // not above MB x 16384 (64 bytes per entry), MB capped at 65536. Shows the value used.
    static std::size_t tableEntriesFor(const ConfigFile& config);
};

}  // namespace talvora
