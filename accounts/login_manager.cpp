#include "accounts/login_manager.h"

#include "localization/localized_labels.h"
#include "platform/platform.h"

std::string LoginManager::defaultUserId() { return engine::platform().setting("client.defaultUserId"); }

void LoginManager::awake() {
    if (!engine::claimInstance(this, login, /*persist=*/true)) return;
    if (userId.empty()) userId = defaultUserId();
    buildVersion = engine::platform().settingInt("client.buildVersion", 1);
    OnlineCountLocalized::onlineUsers = [] { return login ? login->onlineUsers : std::string("0"); };
}

void LoginManager::resetStatics() {
    login = nullptr;
    userNameText.clear();
    userId.clear();
    idToken.clear();
    isLoggedIn = false;
    refreshed = false;
    showLoginMessage = false;
    OnlineCountLocalized::onlineUsers = nullptr;
}
