// The set-up that every engine-layer test opens with: an engine with its tween engine,
// run frame by frame through the headless front end, as the game runs in the tests and
// under the bot.
#pragma once

#include "support/engine_rig.h"

#include <gtest/gtest.h>

namespace enginetest {

constexpr float kDt = 1.f / 60.f;

class EngineFixture : public ::testing::Test, protected test_support::EngineRig {
protected:
    EngineFixture() : EngineRig(kDt) {}

    // Frames of the fixed step.
    void frame(int n = 1) { loop.advance(n); }
    // One frame of dt.
    void step(float dt) { loop.frame({dt, dt}); }
    // Frames of dt until at least seconds have passed.
    void run(float seconds, float dt = kDt) {
        for (float t = 0; t < seconds - 1e-6f; t += dt) step(dt);
    }
};

} // namespace enginetest
