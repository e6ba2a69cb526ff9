// The start-up synchronisation's record: the flags that the start scene waits for before
// the main menu loads. Only the data and the single-instance rule live here for now; the
// per-frame gates come with the start-up sequence.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

class SyncManager : public engine::Behaviour<SyncManager> {
public:
    static inline engine::Ref<SyncManager> instance;

    bool httpManager = false;          // The request channel exists
    bool jokerManager = false;         // The joker manager exists
    bool loginManager = false;
    bool localizationManager = false;
    bool isAnimFinished = false;       // The splash animation has finished
    bool isNoInternet = false;         // The start found no network
    bool isContinue = false;           // The player chose to go on offline
    bool isLoadingInit = true;         // The move to the main menu is still to do
    bool isSozlukInit = true;          // The dictionary load is still to start
    engine::Ref<engine::Label> msg;
    engine::ObjRef continueButton;
    bool isDebug = false;              // Skip the network test and always sign in

    void awake() override { engine::claimInstance(this, instance, /*persist=*/false); }
    void setMessage(const std::string& /*str*/) {}
};
