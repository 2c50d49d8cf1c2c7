#pragma once

namespace talvora {

class GameLogic;

// The Universal Chess Interface on standard input and output: hands the host's lines to the
// protocol adapter until "quit" or the end of the input (a search under way then still sends its
// bestmove). Failures are reported and the loop goes on; a fatal configuration error ends it.
int runUci(GameLogic& logic);

}  // namespace talvora
