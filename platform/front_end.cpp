// The headless front end's clock and the frame loop over any front end.
#include "platform/front_end.h"

#include <thread>

namespace engine {

// --- Headless -------------------------------------------------------------------------

FrameStep HeadlessFrontEnd::nextStep(double timeStep) {
    keepPace(timeStep);
    return {static_cast<float>(timeStep), timeStep};
}

void HeadlessFrontEnd::keepPace(double timeStep) {
    if (!keepToWallClock_ || !keepToWallClock_()) {
        simulated_ = 0;
        paceStart_ = Clock::now();
        return;
    }
    simulated_ += timeStep;
    const double ahead = simulated_ - std::chrono::duration<double>(Clock::now() - paceStart_).count();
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
    for (long i = 0; (limit < 0 || i < limit) && open(); ++i) frame(fe_.nextStep(step_));
}

} // namespace engine
