// The start scene's sequence up to the main menu scene "menu": the logo animation, the
// dictionary, the sign-in (or, without a network, the choice to go on offline), then the
// move to the main menu. Progress shows in the start screen's message line.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

class SyncManager : public engine::Behaviour<SyncManager> {
public:
    static inline engine::Ref<SyncManager> instance;
    bool operator==(const SyncManager&) const = default;

    bool httpManager = false;
    bool jokerManager = false;
    bool loginManager = false;
    bool localizationManager = false;
    bool isAnimFinished = false;
    bool isNoInternet = false;
    bool isContinue = false;
    bool isLoadingInit = true;
    bool isSozlukInit = true;
    engine::Ref<engine::Label> msg;
    engine::ObjRef continueButton;
    bool isDebug = false;

    void awake() override;
    void start() override;
    void update() override;

    // Progress notes of the sign-in; the message line shows its own texts.
    void setMessage(const std::string&) {}
    engine::Routine changeScene();

    void remapRefs(const engine::CloneMap& m) override {
        msg.remap(m);
        continueButton.remap(m);
    }

private:
    void show(const std::string& key);
};

// The start screen's two buttons: get the newer version from the store, or go on offline.
class updateControl : public engine::Behaviour<updateControl> {
public:
    void updateGame();
    void continueGame();
};
