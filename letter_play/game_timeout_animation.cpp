/*
 * Watches the session and, when its last seconds begin, makes one state change that sets the glow
 * pulsing until the state returns to 0.
 */
#include "letter_play/game_timeout_animation.h"

#include "game_core/game_record.h"

void LastSecondsAnimator::setInteger(std::string_view name, int value) {
    if (name != "state" || value == state_) return;
    state_ = value;
    engine::Image* g = glow.get();
    if (!g) return;
    // The pulse loops endlessly, so without this it would go on writing the alpha after the glow
    // is hidden.
    engine::killTweens(g);
    if (state_ == 1) {
        g->object().setActive(true);
        g->color.a = 0;
        engine::fadeTo(g, peakAlpha, pulseSeconds).setEase(engine::Ease::InOutSine).setLoops(-1, engine::LoopType::Yoyo);
    } else {
        g->color.a = 0;
        g->object().setActive(false);
    }
}

void LastSecondsAnimator::onDisable() { setInteger("state", 0); }

void GameTimeoutAnimation::onEnable() {
    if (auto* a = anim.get()) a->setInteger("state", 0);
    armed_ = true;
}

void GameTimeoutAnimation::update() {
    if (!armed_ || !GameRecord::shownSession(session).isLastSeconds) return;
    if (auto* a = anim.get()) a->setInteger("state", 1);
    // One start per enable.
    armed_ = false;
}
