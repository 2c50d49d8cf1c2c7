#pragma once

#include <string>
#include <vector>

namespace talvora {

class GameLogic;

// Console command interpreter. (Start-up stand-in: knows "exit" and "quit".)
class CommandProcessor final {
  public:
    explicit CommandProcessor(GameLogic& logic) : logic_(logic) {}

    // Runs one command line; false when the program is to end.
    bool process(const std::vector<std::string>& words);

  private:
    GameLogic& logic_;
};

}  // namespace talvora
