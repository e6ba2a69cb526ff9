/*
 * Signs the player in with a remote service through JSON calls and keeps the resulting user in
 * memory and, when a file is configured, on disk between runs. Sign-in replaces the current user
 * outright, while linking and token fetches merge their reply into the current user only if the
 * uid still matches. Replies can arrive after the player has changed, so handlers compare the uid
 * or refresh token before touching shared state. Each change to the current user ends by rewriting
 * or removing the file. Callers wanting an ID token get the cached one while it has enough time
 * left, and otherwise a token call spends the refresh token.
 */
#include "platform/auth_service.h"

#include "platform/json_call.h"
#include "platform/json_parse.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"

#include <algorithm>
#include <cstdio>

namespace engine {

using nlohmann::json;

namespace {

// An ID token this close to its end is fetched anew.
constexpr auto kTokenMargin = std::chrono::seconds(60);

// An answer without a value, which is how callbacks recognise a failure; T only selects the result
// type.
template <class T>
AuthResult<T> failed(AuthError error) {
    return {std::nullopt, std::move(error)};
}

// Wall-clock seconds, used for the expiry written to the file: a steady_clock reading has no
// meaning in a later run after a reboot.
std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

AuthError noUser() { return {AuthErrorKind::NoSignedInUser, "no user is signed in"}; }
AuthError malformed() { return {AuthErrorKind::General, "the authentication service's reply is malformed"}; }

// Picks the most specific error available: no answer at all, then the service's own errorKind,
// then the bare status. An errorKind of 12 becomes WrongPassword, while an unlisted 99 becomes
// General but keeps its message. A body that is not an object yields end() and so falls through to
// the status.
AuthError errorOf(const JsonAnswer& a) {
    if (!a.answered) return {AuthErrorKind::General, "the authentication service did not answer: " + a.error};
    const auto kind = a.body.is_object() ? a.body.find("errorKind") : a.body.end();
    if (kind != a.body.end() && kind->is_number_integer()) {
        return {authErrorKindOf(kind->get<long long>()), jsonText(a.body, "errorMessage")};
    }
    return {AuthErrorKind::General, "the authentication service answered with status " + std::to_string(a.status)};
}

} // namespace

// What a handler receives from call(): body is filled only on success, error only on failure, so
// handlers test error first.
struct AuthService::Reply {
    json body;  // The reply's object when there is no error
    std::optional<AuthError> error;
};

bool AuthUser::hasProvider(std::string_view provider) const {
    return std::find(providers.begin(), providers.end(), provider) != providers.end();
}

AuthCredential AuthCredential::emailPassword(std::string email, std::string password) {
    return {Provider::Password, std::move(email), std::move(password)};
}

// The access token travels in the field that holds the password for the other provider; the email
// stays empty.
AuthCredential AuthCredential::facebook(std::string accessToken) {
    return {Provider::Facebook, {}, std::move(accessToken)};
}

namespace {

// The "user" of a reply, and its ID token when the reply carries one.
std::optional<AuthUser> userOf(const json& reply) {
    const auto it = reply.find("user");
    if (it == reply.end() || !it->is_object()) return std::nullopt;
    AuthUser u;
    u.uid = jsonText(*it, "uid");
    u.email = jsonText(*it, "email");
    if (const auto p = it->find("providers"); p != it->end() && p->is_array()) {
        for (const json& name : *p) {
            if (name.is_string()) u.providers.push_back(name.get<std::string>());
        }
    }
    // The uid is what later merges compare, so a user without one is treated as no user at all.
    // Email and providers may be empty.
    if (u.uid.empty()) return std::nullopt;
    return u;
}

} // namespace

// Restores the user of the previous run from the file, without asking the service. A missing file
// simply leaves nobody signed in.
AuthService::AuthService(AuthServiceOptions options) : options_(std::move(options)) {
    if (options_.userFile.empty()) return;
    std::string stored;
    if (!readFile(options_.userFile, stored)) return;
    const json j = parseJson(stored, JsonShape::Object).value;
    AuthUser u;
    if (j.is_object()) {
        u.uid = jsonText(j, "uid");
        u.email = jsonText(j, "email");
        u.refreshToken_ = jsonText(j, "refreshToken");
        if (const auto p = j.find("providers"); p != j.end() && p->is_array()) {
            for (const json& name : *p) {
                if (name.is_string()) u.providers.push_back(name.get<std::string>());
            }
        }
    }
    // Both are required: the uid identifies the user, and without the refresh token no new ID
    // token could be fetched.
    if (u.uid.empty() || u.refreshToken_.empty()) {
        logWarn("the signed-in user kept in {} is unreadable; nobody is signed in", options_.userFile);
        return;
    }
    // The kept ID token serves for as long as it has left; a later request fetches a new one.
    const auto expiresAt = j.find("idTokenExpiresAt");
    const std::string kept = jsonText(j, "idToken");
    if (!kept.empty() && expiresAt != j.end() && expiresAt->is_number_integer()) {
        const std::int64_t left = expiresAt->get<std::int64_t>() - unixNow();
        // An expired token, or one claiming more than 366 days (31,622,400 seconds), is dropped,
        // but the user stays signed in through the refresh token.
        if (left > 0 && left <= 366LL * 24 * 3600) {
            u.idToken_ = kept;
            u.idTokenExpiresAt_ = expiresAt->get<std::int64_t>();
            // Converts the stored wall-clock end to the steady clock: with 1800 seconds left, it
            // ends 1800 seconds from now, whatever later happens to the system clock.
            u.idTokenExpires_ = std::chrono::steady_clock::now() + std::chrono::seconds(left);
        }
    }
    current_ = std::move(u);
}

AuthService::~AuthService() = default;

// Every server request passes through here, which turns the raw answer into a Reply. The call
// carries life_, tying the handler to this service, which handlers capture as a bare this.
void AuthService::call(const std::string& operation, const json& body, std::function<void(const Reply&)> handler) {
    ++requestsSent_;
    postJsonCall(options_.baseUrl + operation, body, options_.timeoutSeconds, life_,
                 [handler = std::move(handler)](const JsonAnswer& a) {
                     Reply r;
                     if (a.ok()) {
                         r.body = a.body;
                     } else {
                         r.error = errorOf(a);
                     }
                     handler(r);
                 });
}

// For answers known without a server call; they are tied to life_ just as the server calls are.
void AuthService::later(std::function<void()> done) { answerLater(life_, std::move(done)); }

// Sets the token and its end on both clocks, which must change together: one is compared at run
// time, the other goes to the file. A missing expiresIn counts as 0, so the token is already stale
// and the next request fetches another.
void AuthService::takeIdToken(AuthUser& u, const json& reply) {
    u.idToken_ = jsonText(reply, "idToken");
    const auto it = reply.find("expiresIn");
    const int seconds = it != reply.end() && it->is_number_integer() ? it->get<int>() : 0;
    u.idTokenExpires_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    u.idTokenExpiresAt_ = unixNow() + seconds;
}

void AuthService::signIn(const std::string& operation, const json& body, UserCallback done) {
    call(operation, body, [this, done = std::move(done)](const Reply& r) {
        if (r.error) return done(failed<AuthUser>(*r.error));
        auto user = userOf(r.body);
        // Everything is checked before current_ is touched, so a failed sign-in leaves the
        // previous user in place.
        if (!user || jsonText(r.body, "refreshToken").empty()) return done(failed<AuthUser>(malformed()));
        user->refreshToken_ = jsonText(r.body, "refreshToken");
        takeIdToken(*user, r.body);
        current_ = *user;
        // Saved before the callback runs, so a callback that signs out or switches user has the
        // last word on the file.
        keep();
        done({std::move(user), {}});
    });
}

void AuthService::signInAnonymously(UserCallback done) { signIn("signUp", json::object(), std::move(done)); }

void AuthService::signInWithEmailAndPassword(const std::string& email, const std::string& password, UserCallback done) {
    signIn("signInWithPassword", {{"email", email}, {"password", password}}, std::move(done));
}

// createUser matters only to the Facebook branch; a password credential ignores it.
void AuthService::signInWithCredential(const AuthCredential& credential, UserCallback done, bool createUser) {
    if (credential.provider == AuthCredential::Provider::Password) {
        signInWithEmailAndPassword(credential.email, credential.secret, std::move(done));
        return;
    }
    signIn("signInWithFacebook", {{"accessToken", credential.secret}, {"createUser", createUser}}, std::move(done));
}

void AuthService::linkWithCredential(const AuthCredential& credential, UserCallback done) {
    if (!current_) return later([done = std::move(done)] { done(failed<AuthUser>(noUser())); });
    const bool password = credential.provider == AuthCredential::Provider::Password;
    json body = password ? json{{"email", credential.email}, {"password", credential.secret}}
                         : json{{"accessToken", credential.secret}};
    // The link acts for the user whose ID token it carries, whoever is current when the
    // token arrives.
    getIdToken(false, [this, body = std::move(body), password, done = std::move(done)](const AuthResult<std::string>& t) mutable {
        if (!t.ok()) return done(failed<AuthUser>(t.error));
        body["idToken"] = *t.value;
        call(password ? "linkWithPassword" : "linkWithFacebook", body, [this, done = std::move(done)](const Reply& r) {
            if (r.error) return done(failed<AuthUser>(*r.error));
            auto user = userOf(r.body);
            if (!user) return done(failed<AuthUser>(malformed()));
            takeIdToken(*user, r.body);
            // Merges only if the linked user is still current. That keeps the refresh token, which
            // the reply's user lacks, so the callback below prefers the merged current user.
            refreshCurrent(*user);
            done({current_ && current_->uid == user->uid ? *current_ : *user, {}});
        });
    });
}

// Answers from the cache only when more than 60 seconds remain: with 61 left the token is reused,
// with 60 it is fetched. forceRefresh skips the cache.
void AuthService::getIdToken(bool forceRefresh, TokenCallback done) {
    if (!current_) return later([done = std::move(done)] { done(failed<std::string>(noUser())); });
    if (!forceRefresh && !current_->idToken_.empty() &&
        current_->idTokenExpires_ > std::chrono::steady_clock::now() + kTokenMargin) {
        return later([token = current_->idToken_, done = std::move(done)] { done({token, {}}); });
    }
    // Copied so the handler can tell whether the session that asked is still the current one when
    // the reply arrives.
    const std::string refresh = current_->refreshToken_;
    call("token", {{"refreshToken", refresh}}, [this, refresh, done = std::move(done)](const Reply& r) {
        if (r.error) {
            // Only the service's statement that the user is unknown ends the session, and only the
            // session that asked. A timeout or other error leaves the player signed in.
            if (r.error->kind == AuthErrorKind::NoSignedInUser && current_ && current_->refreshToken_ == refresh) {
                logInfo("the authentication service no longer knows the signed-in user; signed out");
                signOut();
            }
            return done(failed<std::string>(*r.error));
        }
        auto user = userOf(r.body);
        const std::string token = jsonText(r.body, "idToken");
        if (!user || token.empty()) return done(failed<std::string>(malformed()));
        takeIdToken(*user, r.body);
        // The service hands a new refresh token for the one used, which then stops working.
        if (const std::string next = jsonText(r.body, "refreshToken");
            !next.empty() && current_ && current_->uid == user->uid && current_->refreshToken_ == refresh)
            current_->refreshToken_ = next;
        // Must follow the refresh token's replacement, because this call writes the file; saved
        // earlier, the file would hold the token that no longer works.
        refreshCurrent(*user);
        done({token, {}});
    });
}

// The cached token under the same 60-second margin as getIdToken, without any request. No value
// can mean a stale token as well as no user.
std::optional<std::string> AuthService::freshIdToken() const {
    if (!current_ || current_->idToken_.empty()) return std::nullopt;
    if (current_->idTokenExpires_ <= std::chrono::steady_clock::now() + kTokenMargin) return std::nullopt;
    return current_->idToken_;
}

void AuthService::sendPasswordResetEmail(const std::string& email, DoneCallback done) {
    call("sendPasswordResetEmail", {{"email", email}, {"lang", lang_}}, [done = std::move(done)](const Reply& r) {
        if (r.error) return done(failed<AuthDone>(*r.error));
        done({AuthDone{}, {}});
    });
}

// Purely local: with no current user, keep() deletes the file, and the service is not told.
void AuthService::signOut() {
    current_.reset();
    keep();
}

// Replaces the whole user, tokens included, unlike refreshCurrent, which merges.
void AuthService::updateCurrentUser(const AuthUser& user) {
    current_ = user;
    keep();
}

// Leaves the refresh token alone, and keeps the old ID token when the reply brought none. A reply
// about another uid changes nothing.
void AuthService::refreshCurrent(const AuthUser& fresh) {
    if (!current_ || current_->uid != fresh.uid) return;
    current_->email = fresh.email;
    current_->providers = fresh.providers;
    if (!fresh.idToken_.empty()) {
        current_->idToken_ = fresh.idToken_;
        current_->idTokenExpires_ = fresh.idTokenExpires_;
        current_->idTokenExpiresAt_ = fresh.idTokenExpiresAt_;
    }
    keep();
}

// Makes the file match current_: no user means no file, and an empty path means the user lives in
// memory only.
void AuthService::keep() {
    const std::string& path = options_.userFile;
    if (path.empty()) return;
    if (!current_) {
        std::remove(path.c_str());
        return;
    }
    json j = {{"uid", current_->uid},
              {"email", current_->email},
              {"providers", current_->providers},
              {"refreshToken", current_->refreshToken_}};
    if (!current_->idToken_.empty()) {
        j["idToken"] = current_->idToken_;
        j["idTokenExpiresAt"] = current_->idTokenExpiresAt_;
    }
    // Never the content in a message: it holds the refresh token.
    if (!writeFileAtomically(path, j.dump(), 0600)) logWarn("could not keep the signed-in user in {}", path);
}

// Leaves "" in out when nobody is signed in, the fetch fails or the service goes away. The caller
// must keep out alive until the routine ends, since it is written after the wait.
Routine signedInIdToken(std::string* out) {
    out->clear();
    AuthService& service = auth();
    if (!service.currentUser()) co_return;
    if (auto token = service.freshIdToken()) {
        *out = std::move(*token);
        co_return;
    }
    // The answer, and a mark the callback holds: a service that goes away drops its
    // callback unanswered, which ends the wait too.
    auto answer = std::make_shared<std::optional<std::string>>();
    auto pending = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = pending;
    service.getIdToken(false, [answer, pending](const AuthResult<std::string>& r) {
        *answer = r.ok() ? *r.value : std::string();
    });
    // Leaves the callback holding the only strong reference, so watch expires once the callback is
    // destroyed. If this routine kept its own, a dropped callback would leave it waiting forever.
    pending.reset();
    co_await until([&answer, &watch] { return answer->has_value() || watch.expired(); });
    if (answer->has_value()) *out = **answer;
}

// One service is shared, but it is rebuilt when the address or user file changes, and the new one
// loads its user from the new file. That destroys the old service, so a reference from here should
// not be held across such a change.
AuthService& auth() {
    static std::unique_ptr<AuthService> instance;
    AuthServiceOptions o;
    o.baseUrl = platform().setting("client.authService");
    o.userFile = platform().dataDir().empty() ? std::string() : platform().dataDir() + "/auth-user.json";
    if (!instance || instance->options().baseUrl != o.baseUrl || instance->options().userFile != o.userFile) {
        instance = std::make_unique<AuthService>(std::move(o));
    }
    return *instance;
}

} // namespace engine
