// What every test that runs the engine opens with: a current engine with its tween
// engine, run frame by frame through the headless front end as the game runs under the
// bot and the automation driver.
#pragma once

#include "platform/engine.h"
#include "platform/front_end.h"
#include "platform/tween.h"

namespace test_support {

struct EngineRig {
    explicit EngineRig(double timeStep) : loop{e, headless, timeStep} { e.setTweens(&tw); }

    engine::Engine e;
    engine::TweenEngine tw;
    engine::HeadlessFrontEnd headless;
    engine::FrameLoop loop;
};

} // namespace test_support
