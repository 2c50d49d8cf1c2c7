#pragma once

#include "game/GraphicalFrontEnd.h"

namespace talvora {

// The hooks through which the program entry starts the graphical front end.
GraphicalFrontEnd graphicalFrontEnd();

}  // namespace talvora
