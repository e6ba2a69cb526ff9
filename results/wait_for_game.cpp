/*
 * Runs the waiting room's display from two values in GameRecord: a start flag, which update()
 * takes and clears, and the time left, which picks between the ball animation and the countdown.
 * The balls and the page slider are started when their components are enabled and stopped when
 * they are disabled, so neither needs a call from WaitForGame.
 */
#include "results/wait_for_game.h"

#include "game_core/game_record.h"

#include <cmath>

void WaitForGame::onEnable() {
    scoreSceneTime = 0;
    if (waitAnim) waitAnim->setActive(true);
    if (remainingTimeText) remainingTimeText->object().setActive(false);
    if (sliderBg) sliderBg->setActive(true);
    if (sliderText) sliderText->setActive(true);
}

void WaitForGame::update() {
    if (GameRecord::waitToGameStarted) {
        // Clearing the shared flag makes hiding the slider happen once for each time it is raised.
        GameRecord::waitToGameStarted = false;
        if (sliderBg) sliderBg->setActive(false);
        if (sliderText) sliderText->setActive(false);
    }
    if (GameRecord::waitForGameTime > 20) return;
    if (waitAnim) waitAnim->setActive(false);
    if (remainingTimeText) {
        remainingTimeText->object().setActive(true);
        // Time is added only once waitForGameTime is 20 or less: at 20, with 3.4 s gathered, 16.6
        // is cut to 16.
        scoreSceneTime += engine::deltaTime();
        remainingTime = static_cast<int>(GameRecord::waitForGameTime - scoreSceneTime);
        remainingTimeText->text = std::to_string(remainingTime);
    }
}

void WaitAnim::onEnable() {
    const struct {
        engine::ObjRef* ball;
        float x;
        float delay;
    } balls[] = {{&ballL, -37.5f, 0}, {&ballM, 0, 0.3f}, {&ballR, 37.5f, 0.6f}};
    for (const auto& b : balls) {
        engine::Object* o = b.ball->get();
        if (!o) continue;
        // The bounce loops without end, so one left from an earlier enable would fight the new
        // one.
        engine::killTweens(o);
        o->setLocalPosition({b.x, -45.5f, 0});
        // The move is relative: each ball rises from -45.5 to -5.5 and back.
        engine::moveLocalY(o, 40, 0.9f)
            .setRelative()
            .setEase(engine::Ease::OutCirc)
            .setLoops(-1, engine::LoopType::Yoyo)
            .setDelay(b.delay);
    }
}

void WaitAnim::onDisable() {
    for (engine::ObjRef* b : {&ballL, &ballM, &ballR})
        if (*b) engine::killTweens(b->get());
}

void WaitSliderAnim::onEnable() {
    engine::Sequence* seqs[] = {&mySequence, &mySequence2};
    engine::ObjRef* strips[] = {&sliderBg, &sliderText};
    for (int s = 0; s < 2; ++s) {
        seqs[s]->kill();
        engine::Object* o = strips[s]->get();
        if (!o) continue;
        o->setAnchoredPosition({0, 0});
        engine::Sequence seq = engine::sequence();
        for (int k = 1; k < kPages; ++k)
            seq.appendInterval(7).append(engine::anchorPosTo(o, {-kPageWidth * static_cast<float>(k), 0}, 0.3f));
        *seqs[s] = seq;
    }
    update();
}

void WaitSliderAnim::onDisable() {
    mySequence.kill();
    mySequence2.kill();
}

int WaitSliderAnim::page() const {
    const engine::Object* o = sliderText.get();
    if (!o) return 0;
    // Rounds to the nearest page: x = -700 gives 0.44, page 0, and x = -900 gives 0.56, page 1.
    const int p = static_cast<int>(std::lround(-o->anchoredPosition().x / kPageWidth));
    return p < 0 ? 0 : p >= kPages ? kPages - 1 : p;
}

void WaitSliderAnim::update() {
    const int on = page();
    for (std::size_t i = 0; i < dots.size(); ++i)
        if (auto* d = dots[i].get()) d->color = static_cast<int>(i) == on ? dotActiveColor : dotColor;
}
