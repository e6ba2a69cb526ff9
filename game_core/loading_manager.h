// The loading overlay: covers the screen while a request or sign-in runs and hides
// itself after a timeout. The timeout only hides it; whatever showed it goes on.
//
// LoadingManager lives for the whole app and keeps the overlay's state; the panel itself
// belongs to a scene and reaches the manager through that scene's LoadingOverlay.
#pragma once

#include "platform/engine.h"

#include <string>

class LoadingOverlay;

class LoadingManager : public engine::Behaviour<LoadingManager> {
public:
    static constexpr float kDefaultTimeout = 5;

    static inline engine::Ref<LoadingManager> instance;

    // The overlay of the scene on view; none between scenes.
    engine::Ref<LoadingOverlay> overlay;
    std::string errMsg;
    float timeout = kDefaultTimeout;
    bool returnToMainMenu = true;
    std::string coroutineName;
    bool isEnabled = false;

    void awake() override;
    void update() override;
    // A scene with an overlay was built; it shows the overlay if loading is under way.
    void bindView(LoadingOverlay* view);

    void enableLoading(const std::string& errMsg, float timeout, bool returnToMainMenu,
                       const std::string& coroutineName);
    void disableLoading(bool success);

    bool operator==(const LoadingManager&) const = default;

private:
    void resetValues();
    void showPanel(bool shown) const;
};

// The loading panel of one scene.
class LoadingOverlay : public engine::SceneView<LoadingOverlay, LoadingManager, LoadingManager::instance> {
public:
    engine::ObjRef loadingPanel;

    void remapRefs(const engine::CloneMap& m) override { loadingPanel.remap(m); }
};

// Through the live overlay, when there is one.
void enableLoading();
void disableLoading();
