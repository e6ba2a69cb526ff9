// The online result screen: the player's score and rank, the game's score table and the
// player's accepted words, a countdown to the next game and the share control; and the
// two-page slider of a result screen.
#pragma once

#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "results/generate_table.h"
#include "results/generate_word_table.h"

#include <functional>

class SendScoreScene : public engine::Behaviour<SendScoreScene> {
public:
    // The tooltips' share flag; set by the scene, which knows the tooltips.
    static inline std::function<void()> shareTooltipUsed;

    engine::Ref<engine::Label> remainingTimeText;
    engine::Ref<engine::Label> score;
    engine::Ref<engine::Label> rank;
    // The rank's caption: the player's rank, or an estimate of it.
    engine::Ref<engine::Label> rankCaption;
    float scoreSceneTime = 0;
    float waitingTime = 10;
    int remainingTime = 0;
    engine::ObjRef scoreTablePanel;
    engine::ObjRef wordTablePanel;
    engine::Ref<GenerateTable> GT;
    engine::Ref<GenerateWordTable> GTWord;
    // Shown instead of the word table when no word was accepted.
    engine::ObjRef emptyNote;

    void start() override;
    void onEnable() override;
    void update() override;
    void markShareTooltipAsUsed();

    void remapRefs(const engine::CloneMap& m) override {
        remainingTimeText.remap(m);
        score.remap(m);
        rank.remap(m);
        rankCaption.remap(m);
        scoreTablePanel.remap(m);
        wordTablePanel.remap(m);
        GT.remap(m);
        GTWord.remap(m);
        emptyNote.remap(m);
    }
};

// Two pages side by side, 1600 units apart: the second slides in after 7 s.
class SendScoreAnim : public engine::Behaviour<SendScoreAnim> {
public:
    engine::ObjRef sliderBg, sliderText;
    void onEnable() override;
    void onDisable() override;
    void remapRefs(const engine::CloneMap& m) override {
        sliderBg.remap(m);
        sliderText.remap(m);
    }
};
