/*
 * Signs a player in through an identity provider reached over HTTP. A log-in needs a successful
 * initialise and a dialog hook; the dialog's answer then leads to a token request, whose result is
 * stored and handed to the caller. Callbacks that outlive the object are guarded by life_, which
 * expires with it.
 */
#include "platform/social_sdk.h"

#include "platform/json_call.h"
#include "platform/log.h"
#include "platform/platform.h"

#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

// Trailing slashes go so that adding "/token" gives one slash: "host/a//" becomes "host/a".
SocialSdk::SocialSdk(SocialSdkOptions options) : options_(std::move(options)) {
    while (!options_.providerUrl.empty() && options_.providerUrl.back() == '/') options_.providerUrl.pop_back();
}

void SocialSdk::initialise(std::function<void()> onInitComplete) {
    getJsonCall(options_.providerUrl, options_.timeoutSeconds, life_,
                [this, done = std::move(onInitComplete)](const JsonAnswer& a) {
                    const auto enabled = a.body.is_object() ? a.body.find("enabled") : a.body.end();
                    // Needs a JSON true; 1 or "true" doesn't count. Set afresh by each answer, so
                    // a failed repeat turns a working SDK back to uninitialised.
                    initialised_ = a.ok() && enabled != a.body.end() && *enabled == true;
                    if (initialised_) {
                        providerName_ = jsonText(a.body, "provider");
                    } else {
                        logWarn("the development identity provider at {} is not available ({})", options_.providerUrl,
                                a.answered ? "status " + std::to_string(a.status) : a.error);
                    }
                    if (done) done();
                });
}

void SocialSdk::logInWithReadPermissions(std::vector<std::string> permissions,
                                         std::function<void(const SocialLoginResult&)> done) {
    // Takes done by reference and moves it out, so done is spent after one call and the caller
    // must return at once.
    const auto fail = [this, &done](std::string why) {
        answerLater(life_, [done = std::move(done), why = std::move(why)] { done({false, why, std::nullopt}); });
    };
    if (!initialised_) return fail("the social network's SDK is not initialised");
    if (!dialog_) return fail("there is no sign-in dialog");

    // The dialog answers once, whenever the player has chosen; a late answer after this
    // layer is gone does nothing.
    auto pending = std::make_shared<std::function<void(const SocialLoginResult&)>>(std::move(done));
    const CallOwner owner = life_;
    // Copies of this answer share one pending slot, so whichever runs first takes the callback and
    // the rest find it empty. The expiry check must precede any use of this.
    SocialDialogAnswer answer = [this, owner, pending, permissions](std::optional<std::string> account) {
        if (owner.expired() || !*pending) return;
        auto finish = std::exchange(*pending, nullptr);
        // No account means cancelled, with an empty error, so callers can tell it from a failure.
        if (!account) {
            answerLater(owner, [finish] { finish({true, {}, std::nullopt}); });
            return;
        }
        postJsonCall(options_.providerUrl + "/token", {{"account", *account}, {"permissions", permissions}},
                     options_.timeoutSeconds, owner, [this, finish](const JsonAnswer& a) {
                         const auto token = a.body.is_object() ? a.body.find("accessToken") : a.body.end();
                         // A body that isn't an object also leaves here, so the lookups below work
                         // on an object.
                         if (!a.ok() || token == a.body.end() || !token->is_string()) {
                             const std::string message = jsonText(a.body, "errorMessage");
                             // The provider's own message wins; without one, an answered call
                             // gives, say, "status 403", and an unanswered one its transport
                             // error.
                             const std::string why = !message.empty() ? message
                                                     : a.answered     ? "status " + std::to_string(a.status)
                                                                      : a.error;
                             return finish({false, "the provider gave no access token: " + why, std::nullopt});
                         }
                         SocialAccessToken t;
                         t.tokenString = token->get<std::string>();
                         t.userId = jsonText(a.body, "accountId");
                         if (const auto p = a.body.find("permissions"); p != a.body.end() && p->is_array()) {
                             for (const json& name : *p) {
                                 if (name.is_string()) t.permissions.push_back(name.get<std::string>());
                             }
                         }
                         const auto expires = a.body.find("expiresIn");
                         // Counted from arrival on the local clock: 3600 means an hour from now. A
                         // missing or non-integer value counts as 0, so the token expires at once.
                         t.expirationTime = std::chrono::system_clock::now() +
                                            std::chrono::seconds(expires != a.body.end() && expires->is_number_integer()
                                                                     ? expires->get<int>()
                                                                     : 0);
                         // Stored before finish runs, so the callback can already read
                         // currentAccessToken. Failed and cancelled log-ins leave an earlier token
                         // in place.
                         token_ = t;
                         finish({false, {}, std::move(t)});
                     });
    };
    dialog_({providerName_, std::move(permissions)}, std::move(answer));
}

SocialSdk& socialSdk() {
    static std::unique_ptr<SocialSdk> instance;
    static std::string madeFor;
    const std::string url = platform().setting("client.socialProvider");
    // A changed address replaces the instance, which destroys the old one and expires its pending
    // answers. The new one starts without dialog, token or initialisation, so these must be set up
    // again.
    if (!instance || madeFor != url) {
        instance = std::make_unique<SocialSdk>(SocialSdkOptions{url});
        madeFor = url;
    }
    return *instance;
}

} // namespace engine
