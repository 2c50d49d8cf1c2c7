#pragma once

namespace talvora {

class GameLogic;

// The text console and the engine protocol: reads standard input a line at a time and hands the
// words to the command interpreter until "quit", "exit" or the end of the input. Failures of a
// command are reported and the loop goes on; a fatal configuration error ends it.
int runConsole(GameLogic& logic);

}  // namespace talvora
