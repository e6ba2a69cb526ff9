// The player's identity and account data: the start-up sign-in with the authentication
// service and the registration with the game server, the sign-in to another account from
// the profile screen (the candidate), and the switch to it.
//
// The authentication service answers through completion callbacks on the main thread;
// the registrations are routines that wait for the game server.
#pragma once

#include "platform/engine.h"
#include "platform/auth_service.h"
#include "platform/ui.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class LoginStartScreen;

// One account's data as the profile views show it; strings as received.
struct ProfileElements {
    std::string userName;
    std::string gameCount;
    std::string totalScore;
    std::string topScore;
    std::string jokerLock;
    std::string joker2x;
    std::string jokerLetter;
    std::string infJokerTimeLeft;
    std::string adStatus;
    float setInfoTime = 0;
    nlohmann::json prfInfo;

    // From a registration's "userInfo" and a statistics reply.
    void setInfo(const nlohmann::json& uInfo, const nlohmann::json& pInfo);
    // The player's own data: the name and stock held now, the statistics of pInfo.
    void setInfo_2(const nlohmann::json& pInfo);
    // Seconds of unlimited jokers left now; never negative.
    [[nodiscard]] int getInfJokerTime() const;

    bool operator==(const ProfileElements&) const = default;
};

class LoginManager : public engine::Behaviour<LoginManager> {
public:
    static inline engine::Ref<LoginManager> login;
    static inline std::string userNameText;
    // Empty until the first LoginManager is created, which puts in the default user id.
    static inline std::string userId;
    static inline std::string idToken;
    static inline bool isLoggedIn = false;
    static inline bool refreshed = false;
    static inline bool showLoginMessage = false;
    // What is stored under "face" while a Facebook account is linked; never the token.
    static constexpr const char* kFaceMarker = "linked";

    int buildVersion = 0;
    // The start screen's objects; none after the start scene.
    engine::Ref<LoginStartScreen> startScreen;
    // The start screen's message line while the start-up sign-in runs.
    engine::Ref<engine::Label> splashMessageText;
    bool loginInit = false;
    // The start-up sign-in ended without signing in, for a reason other than a newer
    // version being needed: the start screen offers to go on offline (practice only).
    bool signInFailed = false;
    ProfileElements currentUserElements;
    ProfileElements profileUserElements;
    bool infoRefreshed = false;
    std::string mailProfile;
    std::string faceProfile;
    std::string tokenProfile;
    std::string onlineUsers = "0";
    bool adsStatus = true;
    int gift = -1;
    int referrerGift = -1;
    int referrerCount = -1;
    std::string shareText;

    void awake() override;
    void bindView(LoginStartScreen* view) { startScreen = view; }

    // --- Start-up ---------------------------------------------------------------------
    void loginWithFirebase();
    void tokenSignIn(const std::string& token);
    void anonymousSignIn();
    engine::Routine loginAndRegister(bool isAnonymous);

    // --- Another account from the profile screen --------------------------------------
    void mailSignInProfile(const std::string& mailStr, const std::string& passStr, engine::Ref<engine::Label> msgText);
    // True only when the service had already answered with success when this returns.
    // noAccount runs when the Facebook account has no account of ours yet.
    bool faceSignInProfile(const std::string& faceStr, std::function<void()> noAccount = {});
    engine::Routine loginAndRegisterProfile();
    // Keep the candidate as the player's account.
    void changeUser();
    // Keep the player's own account: the authentication service goes back to it.
    void cancelCandidate();

    // The deployment's default user id ("client.defaultUserId").
    [[nodiscard]] static std::string defaultUserId();
    // Puts the class-wide fields back to their initial values.
    static void resetStatics();

    bool operator==(const LoginManager&) const = default;

private:
    // Remembers the player's own user at the authentication service before a candidate
    // signs in over it.
    void keepOwnUser();
    // The start-up message line shows this text (when there is a line).
    void splashMessage(const std::string& text) const;
    void applyRegistration(const nlohmann::json& reply, bool isAnonymous);

    std::optional<engine::AuthUser> ownUser_;
};

// The start screen's objects that the sign-in shows.
class LoginStartScreen : public engine::SceneView<LoginStartScreen, LoginManager, LoginManager::login> {
public:
    engine::ObjRef updateButton;
    void remapRefs(const engine::CloneMap& m) override { updateButton.remap(m); }
};
