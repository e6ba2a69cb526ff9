// Hint markers on controls that the player has not used yet.
//
// This holds the flags and the two checks the game controller asks for; the language
// popup retires the language marker itself.
#pragma once

#include "platform/engine.h"

class TooltipManager : public engine::Behaviour<TooltipManager> {
public:
    static inline engine::Ref<TooltipManager> instance;

    // The main menu's markers: name, language, scores, video, invite, and one more.
    engine::ObjRef isimObj, langObj, scoreObj, videoObj, shareGameObj, otherObj;
    // The result screens' share control.
    engine::ObjRef shareObj;
    bool scoresOpened = false;
    bool langOpened = false;
    bool shareOpened = false;

    void awake() override;
    void start() override;

    void checkMenuTooltips();
    void checkShowScoreTooltips();

    void remapRefs(const engine::CloneMap& m) override;
};

// Through the live instance, when there is one.
void checkMenuTooltips();
void checkShowScoreTooltips();
