// The headless front end's clock and the frame loop over any front end.
#include "platform/front_end.h"

#include <algorithm>
#include <thread>

namespace engine {

// --- Headless -------------------------------------------------------------------------

FrameStep HeadlessFrontEnd::nextStep(double timeStep) {
    keepPace(timeStep);
    return {static_cast<float>(timeStep), timeStep};
}

void HeadlessFrontEnd::keepPace(double timeStep) {
    const auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    if (clockRate_ > 0) {
        simulated_ += timeStep;
        double ahead = simulated_ / clockRate_ - since(paceStart_);
        // Time that stood still between commands is made up later, but not while work
        // outside the game runs: a server times that work on its own clock at the same rate.
        if (keepToWallClock_ && keepToWallClock_()) {
            if (!outside_) {
                outside_ = true;
                outsideSimulated_ = 0;
                outsideStart_ = Clock::now();
            }
            outsideSimulated_ += timeStep;
            ahead = std::max(ahead, outsideSimulated_ / clockRate_ - since(outsideStart_));
        } else {
            outside_ = false;
        }
        if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
        return;
    }
    if (!keepToWallClock_ || !keepToWallClock_()) {
        simulated_ = 0;
        paceStart_ = Clock::now();
        return;
    }
    simulated_ += timeStep;
    const double ahead = simulated_ - since(paceStart_);
    if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
}

// --- Frame loop -----------------------------------------------------------------------

void FrameLoop::frame(FrameStep s) {
    if (!fe_.pumpInput(e_)) open_ = false;
    e_.frame(s.delta, s.real);
    fe_.present(e_);
}

void FrameLoop::fixed(long frames, bool watched) {
    for (long i = 0; i < frames && open(); ++i) {
        fe_.paceFixedStep(step_, watched);
        frame({static_cast<float>(step_), step_});
    }
}

void FrameLoop::advance(long frames) { fixed(frames, false); }

void FrameLoop::play(long frames) { fixed(frames, true); }

void FrameLoop::run(long limit) {
    for (long i = 0; (limit < 0 || i < limit) && open(); ++i) {
        // May wait until the frame is due, so input is pumped afterwards and includes what arrived
        // meanwhile.
        const FrameStep s = fe_.nextStep(step_);
        if (!fe_.pumpInput(e_)) open_ = false;
        const int steps = std::max(1, s.steps);
        // A delta of 0.1 with 4 steps becomes four engine frames of 0.025, shown once.
        for (int k = 0; k < steps; ++k) e_.frame(s.delta / static_cast<float>(steps), s.real / steps);
        fe_.present(e_);
    }
}

} // namespace engine
