// The waiting room before the next online game: three bouncing balls and a slider of
// six pages that turns every 7.3 s, until the last 20 s, which count down instead. The
// components only display; the waiting routine decides when the game starts.
#pragma once

#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"

#include <vector>

class WaitForGame : public engine::Behaviour<WaitForGame> {
public:
    engine::Ref<engine::Label> remainingTimeText;
    engine::ObjRef sliderBg, sliderText;
    engine::ObjRef waitAnim;
    float scoreSceneTime = 0;
    int remainingTime = 0;

    void onEnable() override;
    void update() override;

    void remapRefs(const engine::CloneMap& m) override {
        remainingTimeText.remap(m);
        sliderBg.remap(m);
        sliderText.remap(m);
        waitAnim.remap(m);
    }
};

class WaitAnim : public engine::Behaviour<WaitAnim> {
public:
    engine::ObjRef ballL, ballM, ballR;
    void onEnable() override;
    void onDisable() override;
    void remapRefs(const engine::CloneMap& m) override {
        ballL.remap(m);
        ballM.remap(m);
        ballR.remap(m);
    }
};

class WaitSliderAnim : public engine::Behaviour<WaitSliderAnim> {
public:
    static constexpr int kPages = 6;
    static constexpr float kPageWidth = 1600;

    engine::ObjRef sliderBg, sliderText;
    engine::Sequence mySequence, mySequence2;
    // One marker per page; the page on show gets the active colour.
    std::vector<engine::Ref<engine::Image>> dots;
    engine::Color dotColor{1, 1, 1, 0.3f};
    engine::Color dotActiveColor{1, 1, 1, 1};

    void onEnable() override;
    void onDisable() override;
    void update() override;
    // The page on show, from the strip's position.
    [[nodiscard]] int page() const;

    void remapRefs(const engine::CloneMap& m) override {
        sliderBg.remap(m);
        sliderText.remap(m);
        for (auto& d : dots) d.remap(m);
    }
};
