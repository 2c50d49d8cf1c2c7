#pragma once

#include <functional>

namespace talvora {

class GameLogic;

// What the window lends the program entry: the entry dispatches by mode and does not depend on
// the toolkit, so the executable hands it these hooks.
struct GraphicalFrontEnd {
    // Creates the toolkit application (before the configuration is read, so that configuration
    // errors show as message boxes) and installs the window's output.
    std::function<void(int& argc, char** argv)> prepare;
    // Runs the window until the user quits; returns the exit status.
    std::function<int(GameLogic& first, GameLogic* second)> run;
    // Releases the toolkit application; called once before the entry returns.
    std::function<void()> finish;
};

}  // namespace talvora
