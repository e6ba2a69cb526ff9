// The game screen's last-seconds animation, and the trigger that starts it when the
// game enters its last ten seconds.
#pragma once

#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"

#include <string_view>

// A small animator driven by one integer parameter "state": 0 hidden, 1 the warning
// glow pulses on its image.
class LastSecondsAnimator : public engine::Behaviour<LastSecondsAnimator> {
public:
    engine::Ref<engine::Image> glow;
    float pulseSeconds = 0.5f;
    float peakAlpha = 0.85f;

    void setInteger(std::string_view name, int value);
    [[nodiscard]] int getInteger(std::string_view name) const { return name == "state" ? state_ : 0; }
    void onDisable() override;
    void remapRefs(const engine::CloneMap& m) override { glow.remap(m); }

private:
    int state_ = 0;
};

struct GameSession;

class GameTimeoutAnimation : public engine::Behaviour<GameTimeoutAnimation> {
public:
    engine::Ref<LastSecondsAnimator> anim;
    // The game whose last seconds it marks; the live controller's unless handed one.
    const GameSession* session = nullptr;

    void onEnable() override;
    void update() override;
    void remapRefs(const engine::CloneMap& m) override { anim.remap(m); }

private:
    bool armed_ = false;
};
