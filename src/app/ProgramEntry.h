#pragma once

namespace talvora {

struct GraphicalFrontEnd;

// The whole program: log file, interface mode by the first word, configuration files, the
// engines, the front end of the mode, and the exit status. Fatal configuration errors leave
// through here, with status -1.
int runProgram(int argc, char** argv, const GraphicalFrontEnd* gui);

}  // namespace talvora
