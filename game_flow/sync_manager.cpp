#include "game_flow/sync_manager.h"

#include "accounts/login_manager.h"
#include "jokers/joker_manager.h"
#include "localization/localization_manager.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "server/http_req.h"

void SyncManager::awake() { engine::claimInstance(this, instance, /*persist=*/false); }

void SyncManager::start() {
    if (msg) msg->object().setActive(true);
}

void SyncManager::show(const std::string& key) {
    if (msg) msg->text = LocalizationManager::localized(key);
}

void SyncManager::update() {
    if (engine::app().backPressed()) {
        engine::platform().quit();
        return;
    }
    // The pieces below report nothing up here: the gates look at them.
    httpManager = httpManager || HttpReq::req;
    jokerManager = jokerManager || JokerManager::jokers;
    const auto* lm = LocalizationManager::localizationManager.get();
    if (isLoadingInit && lm && lm->GetIsReady()) startRoutine("changeScene", changeScene());
}

engine::Routine SyncManager::changeScene() {
    isLoadingInit = false;
    show("splash_load_game_msg");
    if (isNoInternet) LoginManager::userNameText = engine::prefs().getString("user");
    co_await engine::loadSceneAsync("menu");
    if (msg) msg->text.clear();
}
