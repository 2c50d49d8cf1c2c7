// Program entry: the three front ends over one chess core.
#include "main/Main.h"

#ifdef TALVORA_WITH_GUI
#include "gui/GraphicalStart.h"
#endif

int main(int argc, char** argv) {
#ifdef TALVORA_WITH_GUI
    talvora::GraphicalFrontEnd gui = talvora::graphicalFrontEnd();
    return talvora::Main::run(argc, argv, &gui);
#else
    return talvora::Main::run(argc, argv, nullptr);
#endif
}
