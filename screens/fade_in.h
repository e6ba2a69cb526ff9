// The main menu's fade-in: a full-screen cover that fades away as the menu appears, and
// then opens the popups of the daily joker gift and of the referral reward when the
// game server reported them at sign-in (each report is taken once).
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

class FadeIn : public engine::Behaviour<FadeIn> {
public:
    static constexpr float kDelay = 0.2f;
    static constexpr float kDuration = 1;

    bool showPopup = false;
    bool showRefPopup = false;
    engine::Ref<engine::Label> refPopupText;
    // The text table's template of that text, with "{{kisi}}" and "{{joker}}".
    std::string refPopupKey = "popup_ref_joker_text";
    int refCount = -1;
    int refGift = -1;

    void start() override { fadeIn(); }
    void update() override;

    void fadeIn();
    void completeCallback();

    void remapRefs(const engine::CloneMap& m) override { refPopupText.remap(m); }
};
