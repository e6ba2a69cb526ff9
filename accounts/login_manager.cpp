#include "accounts/login_manager.h"

#include "localization/localized_labels.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "server/http_req.h"

#include <cctype>

namespace {

std::string textOf(const nlohmann::json& j) {
    if (j.is_string()) return j.get<std::string>();
    if (j.is_number_integer()) return std::to_string(j.get<long long>());
    return {};
}

bool boolOf(const nlohmann::json& j, bool def) {
    if (j.is_boolean()) return j.get<bool>();
    std::string s = textOf(j);
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s == "true" ? true : s == "false" ? false : def;
}

} // namespace

std::string LoginManager::defaultUserId() { return engine::platform().setting("client.defaultUserId"); }

void LoginManager::awake() {
    if (!engine::claimInstance(this, login, /*persist=*/true)) return;
    if (userId.empty()) userId = defaultUserId();
    buildVersion = engine::platform().settingInt("client.buildVersion", 1);
    OnlineCountLocalized::onlineUsers = [] { return login ? login->onlineUsers : std::string("0"); };
}

void LoginManager::loginWithFirebase() {
    const std::string token = engine::prefs().getString("token");
    if (!token.empty()) userId = token;
    startRoutine("loginAndRegister", loginAndRegister(false));
}

engine::Routine LoginManager::loginAndRegister(bool isAnonymous) {
    FormFields form{{"userId", userId}, {"buildVersion", std::to_string(buildVersion)}};
    const int tries = HttpReq::req ? HttpReq::req->maxTry : 1;
    Reply success, error;
    for (int i = 0; i < tries && success.json.is_null(); ++i) {
        FormFields attempt = form;
        Reply r = co_await sendRequest("profile/register", std::move(attempt));
        if (r.code >= 200 && r.code <= 298 && !r.json.is_null()) success = std::move(r);
        else if (!r.json.is_null()) error = std::move(r);
        else error = Reply{};
    }
    if (success.json.is_null()) {
        const std::string code = error.json.is_object() ? textOf(error.json.value("errorCode", nlohmann::json())) : "";
        engine::logWarn("registration with the game server failed{}", code.empty() ? "" : ": " + code);
        co_return;
    }
    const nlohmann::json& reply = success.json;
    const nlohmann::json info = reply.is_object() ? reply.value("userInfo", nlohmann::json::object()) : nlohmann::json();
    if (!info.is_object()) co_return;
    engine::analytics().logEvent("login", {{"sign_up_method", "login"}});
    onlineUsers = textOf(reply.value("onlineUsers", nlohmann::json("0")));
    userNameText = textOf(info.value("userName", nlohmann::json()));
    engine::prefs().setString("user", userNameText);
    if (isAnonymous) engine::prefs().setString("token", tokenProfile);
    adsStatus = boolOf(info.value("ads", nlohmann::json()), adsStatus);
    shareText = textOf(info.value("shareMsg", nlohmann::json()));
    isLoggedIn = true;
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
