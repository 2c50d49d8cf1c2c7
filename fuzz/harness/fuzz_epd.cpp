// EPD test suites as "epdtest" runs them (a depth-one search per position).
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "chess/model/Board.h"
#include "game/CommandProcessor.h"
#include "game/GameLogic.h"

using namespace talvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepareProcess();
    // epdTest reads its suite by file name, so the input bytes are written unchanged to suite.epd,
    // and every engine reads that one file.
    fuzz::writeFile("suite.epd", data, size);
    for (std::size_t e = 0; e < fuzz::logicEngines().size(); ++e) {
        GameLogic& logic = fuzz::freshLogic(e);
        CommandProcessor processor(logic);
        try {
            // Any std::exception thrown while the suite runs goes to checkFailure labelled
            // epdTest, and the loop still goes on to the next engine.
            processor.epdTest("suite.epd");
        } catch (const std::exception& failure) {
            fuzz::checkFailure(failure, "epdTest");
        }
    }
    return 0;
}
