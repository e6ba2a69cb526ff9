// The player's identity and account data as the rest of the game reads them.
//
// Sign-in with the hosted service comes with the account screens. Until then the start-up
// registers the stored user id (or the default one) with the game server, which gives
// the player a name and signs them in for online games.
#pragma once

#include "platform/engine.h"

#include <string>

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

    int buildVersion = 0;
    engine::ObjRef updateButton;
    bool loginInit = false;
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

    // The start-up sign-in: the stored user id (or the default one) registers.
    void loginWithFirebase();
    // Registers userId with the game server ("profile/register") and takes the account
    // data of its reply; isLoggedIn once it succeeded.
    engine::Routine loginAndRegister(bool isAnonymous);

    // The deployment's default user id ("client.defaultUserId").
    [[nodiscard]] static std::string defaultUserId();
    // Puts the class-wide fields back to their initial values.
    static void resetStatics();

    bool operator==(const LoginManager&) const = default;
};
