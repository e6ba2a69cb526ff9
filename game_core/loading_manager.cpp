/*
 * Keeps the state of a loading overlay that outlives scenes and applies it to the panel of
 * whichever scene is bound. enableLoading stores a message, a time limit and a routine name;
 * update counts the limit down and ends through disableLoading. The free functions act on the live
 * instance and do nothing without one.
 */
#include "game_core/loading_manager.h"

#include "game_core/popup_message_manager.h"

void LoadingManager::awake() {
    if (engine::claimInstance(this, instance, /*persist=*/true)) engine::bindSceneView<LoadingOverlay>(this);
}

void LoadingManager::bindView(LoadingOverlay* view) {
    overlay = view;
    showPanel(isEnabled);
}

void LoadingManager::showPanel(bool shown) const {
    if (const LoadingOverlay* o = overlay.get(); o && o->loadingPanel) o->loadingPanel->setActive(shown);
}

void LoadingManager::update() {
    if (!isEnabled) return;
    // Real time: the overlay must time out even while the game clock stands still
    // (the resume check sets the time scale to 0).
    timeout -= engine::time().unscaledDeltaTime;
    if (timeout < 0) {
        timeout = 0;
        disableLoading(true);
    }
}

void LoadingManager::enableLoading(const std::string& msg, float time, bool toMenu, const std::string& routine) {
    errMsg = msg;
    timeout = time;
    returnToMainMenu = toMenu;
    coroutineName = routine;
    isEnabled = true;
    showPanel(true);
}

void LoadingManager::resetValues() {
    timeout = 0;
    returnToMainMenu = true;
    errMsg.clear();
    coroutineName.clear();
}

void LoadingManager::disableLoading(bool success) {
    isEnabled = false;
    // Success empties the message and the routine name first, so neither check below fires. A
    // failure keeps them just long enough to show the toast and stop the routine.
    if (success) resetValues();
    showPanel(false);
    if (!errMsg.empty())
        if (auto* m = PopupMessageManager::messagePanel.get()) m->showMessage(errMsg);
    if (!coroutineName.empty()) stopRoutine(coroutineName);
    resetValues();
}

void enableLoading() {
    if (auto* l = LoadingManager::instance.get()) l->enableLoading("", LoadingManager::kDefaultTimeout, false, "");
}

void disableLoading() {
    if (auto* l = LoadingManager::instance.get()) l->disableLoading(true);
}
