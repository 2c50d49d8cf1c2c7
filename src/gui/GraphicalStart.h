#pragma once

#include "main/Main.h"

namespace talvora {

// The hooks through which the program entry starts the graphical front end.
GraphicalFrontEnd graphicalFrontEnd();

}  // namespace talvora
