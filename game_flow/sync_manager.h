// The start scene's sequence up to the main menu scene "menu".
//
// For now the start waits only for the text table; the network test, the sign-in and
// the dictionary gates come with the start-up synchronisation.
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

    void setMessage(const std::string&) {}
    engine::Routine changeScene();

    void remapRefs(const engine::CloneMap& m) override {
        msg.remap(m);
        continueButton.remap(m);
    }

private:
    void show(const std::string& key);
};
