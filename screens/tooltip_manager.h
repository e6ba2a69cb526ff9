// Hint markers on controls that the player has not used yet, and the panel of tips.
//
// TooltipManager lives for the whole app and holds the flags and the two checks the game
// controller asks for; the markers belong to the menu scene and reach it through that
// scene's TooltipMarkers. The language popup retires the language marker itself.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <array>
#include <string>

class TooltipMarkers;

class TooltipManager : public engine::Behaviour<TooltipManager> {
public:
    static inline engine::Ref<TooltipManager> instance;

    // The markers of the scene on view; none between scenes.
    engine::Ref<TooltipMarkers> markers;
    bool scoresOpened = false;
    bool langOpened = false;
    bool shareOpened = false;

    // The flags are read as the manager wins its claim, so that the controller's first
    // check, which may come before this component's first frame, already sees them.
    void awake() override;
    // A menu scene was built: its markers take the flags' state at once.
    void bindView(TooltipMarkers* view);

    void checkMenuTooltips();
    void checkShowScoreTooltips();
    // The language popup was shown: the first time, "langOpened" is stored and the
    // language marker goes.
    void languagePopupShown();

    bool operator==(const TooltipManager&) const = default;

private:
    void readFlags();
};

// The hint markers of the menu scene.
class TooltipMarkers : public engine::SceneView<TooltipMarkers, TooltipManager, TooltipManager::instance> {
public:
    // The main menu's markers: name, language, scores, video, invite, and one more.
    engine::ObjRef isimObj, langObj, scoreObj, videoObj, shareGameObj, otherObj;
    // The result screens' share control.
    engine::ObjRef shareObj;

    void remapRefs(const engine::CloneMap& m) override;
};

// Through the live instance, when there is one.
void checkMenuTooltips();
void checkShowScoreTooltips();

// The panel of tips: two different tips, each with its icon, drawn anew each time the
// panel is shown. Only the first kDrawn of the kTips texts are ever drawn.
class Tooltip : public engine::Behaviour<Tooltip> {
public:
    static constexpr int kTips = 14;
    static constexpr int kDrawn = 12;

    engine::Ref<engine::Image> tooltipImage1, tooltipImage2;
    engine::Ref<engine::Label> tooltipText1, tooltipText2;
    // Text keys "tips_0" to "tips_13", set when the component is made.
    std::array<std::string, kTips> tooltipStrings = keys();
    // Sprite names, set in the scene.
    std::array<std::string, kTips> tooltipIcons;

    void onEnable() override;
    // The two indices the next showing uses: different, both below kDrawn.
    [[nodiscard]] static std::array<int, 2> draw();

    void remapRefs(const engine::CloneMap& m) override;

private:
    static std::array<std::string, kTips> keys();
    void show(int slot, int index) const;
};
