#include "game_flow/sync_manager.h"

#include "accounts/login_manager.h"
#include "game_core/market_popup.h"
#include "jokers/joker_manager.h"
#include "localization/localization_manager.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "requests/http_req.h"
#include "words/sozluk_manager.h"

void SyncManager::awake() {
    if (!engine::claimInstance(this, instance, /*persist=*/false)) return;
    auto& e = engine::app();
    e.publish("SyncManager.isNoInternet", [] { return instance ? nlohmann::json(instance->isNoInternet) : nlohmann::json(); });
    e.publish("SyncManager.isAnimFinished", [] { return instance ? nlohmann::json(instance->isAnimFinished) : nlohmann::json(); });
    // The dictionary waits for the logo animation (the gate below) instead of loading
    // on its own.
    SozlukManager::loadOnStart = false;
}

void SyncManager::start() {
    if (msg) msg->object().setActive(true);
    // The start scene built again (the language choice reloads it) goes on as the first
    // start went: a player who went on offline is not asked again.
    if (const LoginManager* login = LoginManager::login.get(); login && login->loginInit && !LoginManager::isLoggedIn) {
        isNoInternet = true;
        isContinue = true;
    }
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
    LoginManager* login = LoginManager::login.get();

    const SozlukManager* dict = SozlukManager::instance.get();
    if (login && !login->loginInit && httpManager && jokerManager && dict && dict->isDictionaryLoaded()) {
        show("splash_login_msg");
        if (isDebug || engine::platform().networkReachable()) {
            login->splashMessageText = msg;
            login->loginInit = true;
            login->loginWithFirebase();
        } else {
            show("splash_continue_text");
            isNoInternet = true;
            if (continueButton) continueButton->setActive(true);
            login->splashMessageText = msg;
            login->loginInit = true;
        }
    }

    // A sign-in that failed (the server down, say) leaves the player a way on: practice
    // games offline, as without a network. Its message stays in the line.
    if (login && login->signInFailed && !isNoInternet) {
        isNoInternet = true;
        if (continueButton) continueButton->setActive(true);
    }

    if (isAnimFinished && isSozlukInit) {
        isSozlukInit = false;
        show("splash_load_dict_msg");
        if (auto* d = SozlukManager::instance.get()) d->loadDictionary();
    }

    if (isLoadingInit && (LoginManager::isLoggedIn || (isNoInternet && isContinue))) {
        if (login) login->splashMessageText = nullptr;
        startRoutine("changeScene", changeScene());
    }
}

engine::Routine SyncManager::changeScene() {
    isLoadingInit = false;
    show("splash_load_game_msg");
    if (isNoInternet) LoginManager::userNameText = engine::prefs().getString("user");
    co_await engine::loadSceneAsync("menu");
    if (msg) msg->text.clear();
}

void updateControl::updateGame() {
    const std::string page = MarketPopup::storePage();
    if (!page.empty()) engine::platform().openURL(page);
}

void updateControl::continueGame() {
    if (auto* s = SyncManager::instance.get()) s->isContinue = true;
}
