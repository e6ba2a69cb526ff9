// The loading overlay: covers the screen while a request or sign-in runs and hides
// itself after a timeout. The timeout only hides it; whatever showed it goes on.
#pragma once

#include "platform/engine.h"

#include <string>

class LoadingManager : public engine::Behaviour<LoadingManager> {
public:
    static constexpr float kDefaultTimeout = 5;

    static inline engine::Ref<LoadingManager> instance;

    engine::ObjRef loadingPanel;
    std::string errMsg;
    float timeout = kDefaultTimeout;
    bool returnToMainMenu = true;
    std::string coroutineName;
    bool isEnabled = false;

    void awake() override;
    void update() override;

    void enableLoading(const std::string& errMsg, float timeout, bool returnToMainMenu,
                       const std::string& coroutineName);
    void disableLoading(bool success);

    void remapRefs(const engine::CloneMap& m) override { loadingPanel.remap(m); }

private:
    void resetValues();
};

// Through the live overlay, when there is one.
void enableLoading();
void disableLoading();
