// The social network's SDK as the game uses it: initialise, whether it is initialised,
// log in with read permissions, the current access token. There is no social network
// here: the layer stands on the authentication service's local development identity
// provider, and nothing in it is a Facebook sign-in. Its log-in asks the game's dialog
// hook (a small sign-in dialog of ours that names the local development provider) for
// an account, then fetches that account's access token from the provider; the
// authentication service takes such tokens as Facebook credentials and no others.
//
// Everything answers through callbacks on the main thread, like the authentication
// layer; without a window, a test answers the dialog itself.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct SocialAccessToken {
    std::string tokenString;  // A secret: never logged or stored
    std::string userId;       // The provider's account
    std::vector<std::string> permissions;
    std::chrono::system_clock::time_point expirationTime;
};

struct SocialLoginResult {
    bool cancelled = false;
    std::string error;  // Empty when there is none
    std::optional<SocialAccessToken> accessToken;
};

// What the sign-in dialog shows.
struct SocialLoginDialog {
    std::string providerName;  // "local development provider"
    std::vector<std::string> permissions;
};

// The dialog's answer: the account the player chose, or none when the player cancelled.
using SocialDialogAnswer = std::function<void(std::optional<std::string> account)>;
using SocialDialogHook = std::function<void(const SocialLoginDialog&, SocialDialogAnswer answer)>;

struct SocialSdkOptions {
    std::string providerUrl;  // e.g. "http://127.0.0.1:8470/auth/v1/devProvider"
    int timeoutSeconds = 20;
};

class SocialSdk {
public:
    explicit SocialSdk(SocialSdkOptions options);
    SocialSdk(const SocialSdk&) = delete;
    SocialSdk& operator=(const SocialSdk&) = delete;

    // Asks the provider whether it is there; onInitComplete runs either way.
    void initialise(std::function<void()> onInitComplete);
    [[nodiscard]] bool isInitialised() const { return initialised_; }
    [[nodiscard]] const std::string& providerName() const { return providerName_; }

    void logInWithReadPermissions(std::vector<std::string> permissions,
                                  std::function<void(const SocialLoginResult&)> done);
    [[nodiscard]] const std::optional<SocialAccessToken>& currentAccessToken() const { return token_; }
    void logOut() { token_.reset(); }

    // The game sets the dialog; without one, a log-in fails.
    void setLoginDialog(SocialDialogHook hook) { dialog_ = std::move(hook); }

    [[nodiscard]] const SocialSdkOptions& options() const { return options_; }

private:
    SocialSdkOptions options_;
    bool initialised_ = false;
    std::string providerName_;
    std::optional<SocialAccessToken> token_;
    SocialDialogHook dialog_;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

// The game's instance, on the deployment's "client.socialProvider" address; made anew
// when that setting changes, so do not keep the reference beyond a call.
[[nodiscard]] SocialSdk& socialSdk();

} // namespace engine
