// What every test of the game's components opens with: the engine rig, and the
// class-wide state of the game and the account back at its start values (test order must
// not leak state from one test into the next).
#pragma once

#include "accounts/login_manager.h"
#include "game_flow/game_manager.h"
#include "support/engine_rig.h"

namespace test_support {

struct GameFixture : EngineRig {
    explicit GameFixture(double frameTime) : EngineRig(frameTime) {
        GameManager::resetStatics();
        LoginManager::resetStatics();
    }

    // Frames of the fixed step.
    void frames(int n = 1) { loop.advance(n); }
};

} // namespace test_support
