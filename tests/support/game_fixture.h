// What every test of the game's components opens with: a current engine with its tween
// engine, and the class-wide state of the game and the account back at its start values
// (test order must not leak state from one test into the next).
#pragma once

#include "accounts/login_manager.h"
#include "game_flow/game_manager.h"
#include "platform/engine.h"
#include "platform/tween.h"

namespace test_support {

struct GameFixture {
    engine::Engine e;
    engine::TweenEngine tw;
    // Seconds per frame of frames().
    float dt;

    explicit GameFixture(float frameTime) : dt(frameTime) {
        e.setTweens(&tw);
        GameManager::resetStatics();
        LoginManager::resetStatics();
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) e.frame(dt, dt);
    }
};

} // namespace test_support
