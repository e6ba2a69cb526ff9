// The authentication service as the game uses it, with the operations of a hosted
// authentication SDK: the current user, anonymous sign-in, e-mail and password sign-in,
// sign-in with a credential, linking a credential to the current user, ID tokens,
// password-reset mail and sign-out. It talks to the reference server's service
// (backend/auth) on the web-request channel and never blocks: every operation answers
// once, through its completion callback, on the main thread from the engine's frame.
//
// The signed-in user is kept across restarts the way the hosted SDKs keep theirs: its
// refresh token and its last ID token with the moment that token expires, in a file of
// the data directory, written whole or not at all and readable by this user only; a later
// start uses the kept ID token until it is about to expire. Tokens are secrets: they are
// never logged or shown.
#pragma once

#include "platform/auth_error_kind.h"
#include "platform/routine.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AuthError {
    AuthErrorKind kind = AuthErrorKind::General;
    std::string message;
};

// What an operation gives: its value, or the error it failed with.
template <class T>
struct AuthResult {
    std::optional<T> value;
    AuthError error;
    [[nodiscard]] bool ok() const { return value.has_value(); }
};

// The value of an operation that only succeeds or fails.
struct AuthDone {};

class AuthUser {
public:
    std::string uid;
    std::string email;                   // "" while no e-mail credential is linked
    std::vector<std::string> providers;  // "password", "facebook"
    [[nodiscard]] bool isAnonymous() const { return providers.empty(); }
    [[nodiscard]] bool hasProvider(std::string_view provider) const;
    bool operator==(const AuthUser&) const = default;

private:
    friend class AuthService;
    std::string refreshToken_;
    std::string idToken_;
    std::chrono::steady_clock::time_point idTokenExpires_{};
    // The same moment on the system clock, so that the kept token outlives a restart.
    std::int64_t idTokenExpiresAt_ = 0;
};

// A way to sign in: an e-mail address with its password, or an access token of the
// social network's SDK (the local development provider).
struct AuthCredential {
    enum class Provider { Password, Facebook };
    Provider provider = Provider::Password;
    std::string email;
    std::string secret;  // The password or the access token

    [[nodiscard]] static AuthCredential emailPassword(std::string email, std::string password);
    [[nodiscard]] static AuthCredential facebook(std::string accessToken);
};

struct AuthServiceOptions {
    std::string baseUrl;   // The service's address, e.g. "http://127.0.0.1:8470/auth/v1/"
    std::string userFile;  // Where the signed-in user is kept; "" keeps it in memory only
    int timeoutSeconds = 20;
};

class AuthService {
public:
    using UserCallback = std::function<void(const AuthResult<AuthUser>&)>;
    using TokenCallback = std::function<void(const AuthResult<std::string>&)>;
    using DoneCallback = std::function<void(const AuthResult<AuthDone>&)>;

    // Signs in the user kept in the user file, if there is one.
    explicit AuthService(AuthServiceOptions options);
    AuthService(const AuthService&) = delete;
    AuthService& operator=(const AuthService&) = delete;
    // Answers not yet delivered are dropped.
    ~AuthService();

    [[nodiscard]] const std::optional<AuthUser>& currentUser() const { return current_; }
    // The language of the mails the service sends: "tr" or "en".
    void setLanguageCode(std::string_view lang) { lang_ = lang == "tr" ? "tr" : "en"; }

    // Each of these signs the new user in (it becomes the current user) on success.
    void signInAnonymously(UserCallback done);
    void signInWithEmailAndPassword(const std::string& email, const std::string& password, UserCallback done);
    // With createUser false, a Facebook account that has no user of its own fails with
    // kind 14 (user not found) instead of getting a new one.
    void signInWithCredential(const AuthCredential& credential, UserCallback done, bool createUser = true);

    // Adds the credential to the current user (kind 24 without one); its id stays.
    void linkWithCredential(const AuthCredential& credential, UserCallback done);
    // The current user's ID token, fetched anew when forced or about to expire.
    void getIdToken(bool forceRefresh, TokenCallback done);
    // The current user's ID token while it is not about to expire; none otherwise.
    [[nodiscard]] std::optional<std::string> freshIdToken() const;
    void sendPasswordResetEmail(const std::string& email, DoneCallback done);

    void signOut();
    // Makes a user signed in earlier (kept from currentUser(), or from another instance)
    // the current user again.
    void updateCurrentUser(const AuthUser& user);

    // Requests this instance has sent, for tests that check the service was not asked.
    [[nodiscard]] int requestsSent() const { return requestsSent_; }
    [[nodiscard]] const AuthServiceOptions& options() const { return options_; }

private:
    struct Reply;
    void call(const std::string& operation, const nlohmann::json& body, std::function<void(const Reply&)> handler);
    void later(std::function<void()> done);
    void signIn(const std::string& operation, const nlohmann::json& body, UserCallback done);
    static void takeIdToken(AuthUser& user, const nlohmann::json& reply);
    // Adopts what a reply says of the user (and its fresh ID token) when it is still
    // the current user.
    void refreshCurrent(const AuthUser& fresh);
    void keep();

    AuthServiceOptions options_;
    std::string lang_ = "en";
    std::optional<AuthUser> current_;
    int requestsSent_ = 0;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

// The signed-in user's ID token for a request that acts for them: the token held while it
// has time left, else a new one from the service; "" when nobody is signed in or the
// service gives none. A nested step of the routine that sends the request:
//   std::string token;
//   co_await signedInIdToken(&token);
[[nodiscard]] Routine signedInIdToken(std::string* out);

// The game's instance: the deployment's "client.authService" address, the user kept in
// "auth-user.json" of the data directory. Made anew when those settings change (tests
// that set the platform up again), so do not keep the reference beyond a call.
[[nodiscard]] AuthService& auth();

} // namespace engine
