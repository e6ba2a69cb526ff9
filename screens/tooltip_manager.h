// Hint markers on controls that the player has not used yet.
//
// TooltipManager lives for the whole app and holds the flags and the two checks the game
// controller asks for; the markers belong to the menu scene and reach it through that
// scene's TooltipMarkers. The language popup retires the language marker itself.
#pragma once

#include "platform/engine.h"

class TooltipMarkers;

class TooltipManager : public engine::Behaviour<TooltipManager> {
public:
    static inline engine::Ref<TooltipManager> instance;

    // The markers of the scene on view; none between scenes.
    engine::Ref<TooltipMarkers> markers;
    bool scoresOpened = false;
    bool langOpened = false;
    bool shareOpened = false;

    void awake() override;
    void start() override;
    void bindView(TooltipMarkers* view) { markers = view; }

    void checkMenuTooltips();
    void checkShowScoreTooltips();

    bool operator==(const TooltipManager&) const = default;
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
