// Program entry: the three front ends over one chess core.
#include "app/ProgramEntry.h"

#ifdef TALVORA_WITH_GUI
#include "gui/GraphicalStart.h"
#endif

int main(int argc, char** argv) {
#ifdef TALVORA_WITH_GUI
    talvora::GraphicalFrontEnd gui = talvora::graphicalFrontEnd();
    return talvora::runProgram(argc, argv, &gui);
#else
    return talvora::runProgram(argc, argv, nullptr);
#endif
}
