// The score-sending screen: a 15 s countdown while the score goes out and the game's
// ranking comes back, under a caption that is typed anew at 15, 10 and 5 s: sending,
// calculating, receiving.
#pragma once

#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"

#include <string>

// Types a text into a label letter by letter, at an even pace.
class TypedCaption {
public:
    // Empties the label, then types text over duration seconds, starting after delay.
    void type(engine::Label* label, const std::string& text, float duration, float delay);
    void stop();

private:
    engine::TweenHandle tween_;
    float shown_ = 0;
};

class ScoreScene : public engine::Behaviour<ScoreScene> {
public:
    engine::Ref<engine::Label> remainingTimeLabel;
    engine::Ref<engine::Label> remainingTimeText;
    // The player's score as the screen comes.
    engine::Ref<engine::Label> scoreText;
    float scoreSceneTime = 0;
    int waitingTime = 15;
    int remainingTime = 0;
    bool firstStep = true, secondStep = true, thirdStep = true;

    void onEnable() override;
    void update() override;
    void onDisable() override { caption_.stop(); }

    void remapRefs(const engine::CloneMap& m) override {
        remainingTimeLabel.remap(m);
        remainingTimeText.remap(m);
        scoreText.remap(m);
    }

private:
    TypedCaption caption_;
};
