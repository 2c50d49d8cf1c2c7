#include "game/LiveAnalysis.h"

#include <exception>
#include <utility>

#include "engine/search/SearchAlgorithm.h"
#include "game/GameLogic.h"
#include "main/Main.h"

namespace talvora {

LiveAnalysis::LiveAnalysis(GameLogic& logic) : logic_(logic) {}

LiveAnalysis::~LiveAnalysis() {
    stop();
}

void LiveAnalysis::start(AnalysisLimits limits, IterationListener listener,
                         FinishedListener finished) {
    stop();
    cancelled_.store(false);
    limits.cancel = &cancelled_;
    thread_ =
        std::thread([this, limits, listener = std::move(listener), finished = std::move(finished)] {
            try {
                // A stop requested meanwhile silences the iterations still to come.
                const IterationReport last =
                    logic_.search().analyseLines(limits, [&](const IterationReport& report) {
                        if (!cancelled_.load() && listener) listener(report);
                    });
                if (!cancelled_.load() && finished) finished(last);
            } catch (const std::exception& failure) {
                Main::reportException(failure);
            }
        });
}

void LiveAnalysis::stop() {
    if (!thread_.joinable()) return;
    // The flag first: a search that starts after it sees the flag, one under way the stop flags.
    cancelled_.store(true);
    logic_.search().setStopFlags(true);
    thread_.join();
}

}  // namespace talvora
