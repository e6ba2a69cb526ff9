#include "accounts/login_manager.h"

#include "platform/platform.h"

std::string LoginManager::defaultUserId() { return engine::platform().setting("client.defaultUserId"); }

void LoginManager::awake() {
    if (!engine::claimInstance(this, login, /*persist=*/true)) return;
    if (userId.empty()) userId = defaultUserId();
    buildVersion = engine::platform().settingInt("client.buildVersion", 1);
}
