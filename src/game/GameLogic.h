#pragma once

#include <string>

namespace talvora {

class ConfigFile;

// The engine container built from one configuration. (Start-up stand-in: reads the engine set-up
// keys; the boards, generators, evaluators and search arrive with the chess core.)
class GameLogic final {
  public:
    explicit GameLogic(const ConfigFile& config);

    static int processorsCount;

    int threadCount() const { return threads_; }
    const std::string& boardStructure() const { return structure_; }

  private:
    int threads_ = 1;
    std::string structure_;
};

}  // namespace talvora
