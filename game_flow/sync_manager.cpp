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
    // The sign-in gate: once the request channel and the jokers are there, with a network.
    auto* login = LoginManager::login.get();
    if (login && !login->loginInit && httpManager && jokerManager && engine::platform().networkReachable()) {
        login->loginInit = true;
        login->loginWithFirebase();
    }
    const auto* lm = LocalizationManager::localizationManager.get();
    if (isLoadingInit && lm && lm->GetIsReady()) startRoutine("changeScene", changeScene());
}

engine::Routine SyncManager::changeScene() {
    isLoadingInit = false;
    show("splash_load_game_msg");
    if (isNoInternet) LoginManager::userNameText = engine::prefs().getString("user");
    const auto load = engine::app().loadSceneAsync("menu");
    // The condition holds a plain pointer: the local keeps the load alive, and a
    // condition that is destroyed twice (g++ 12, a routine stopped while waiting)
    // releases nothing.
    const engine::SceneLoad* loading = load.get();
    co_await engine::until([loading] { return loading->done; });
    if (msg) msg->text.clear();
}
