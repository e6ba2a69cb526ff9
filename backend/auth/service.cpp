// Sections: replies and request members; user rows; the key file; operations (sign-up,
// sign-ins, links, ID tokens, reset mail, development provider); the reset page.
#include "auth/service.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "auth/mail.h"
#include "auth/reset_page.h"
#include "platform/auth_error_kind.h"
#include "platform/json_parse.h"
#include "schedule.h"
#include "sec.h"

namespace backend::auth {

namespace asio = boost::asio;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using Kind = engine::AuthErrorKind;

namespace {

// Sign-in, linking and the reset page share this limit, so a password accepted when it was set is
// not refused as too long at sign-in.
constexpr std::size_t kMaxPassword = 256;  // Bytes
constexpr std::size_t kMaxToken = 4096;
constexpr std::size_t kMaxAccount = 64;
constexpr std::size_t kMaxPermissions = 16;
constexpr std::size_t kMaxCode = 128;
// Also bounds the memory that hashing takes at one time: at 64 MiB a hash, two threads need 128
// MiB, however many requests are waiting.
constexpr int kHashThreads = 2;
constexpr std::string_view kProviderName = "local development provider";

// The server's own clock, which can run at another rate than the wall clock. created_at,
// password_set_at and the expiry of reset codes are on it, while used_at, replaced_at and token
// lifetimes are on tokenSeconds(). Compare times from the same clock only.
std::int64_t nowSeconds() { return nowMs() / 1000; }

// The limits' names (also their keys' part in Redis).
const std::string kSignInLimit = "signIn";
const std::string kSignInAddressLimit = "signInAddress";
const std::string kSignUpLimit = "signUp";
const std::string kResetAddressLimit = "resetAddress";
const std::string kResetEmailLimit = "resetEmail";
// A refresh token already replaced still gets ID tokens this long (without a successor):
// two requests of one device may have used it at the same time.
constexpr std::int64_t kRotationGraceSeconds = 60;

// Tokens live on the wall clock whatever the server's clock rate: a client counts their
// lifetime in its own seconds.
std::int64_t tokenSeconds() { return wallMs() / 1000; }

// ---------------------------------------------------------------------------------
// Replies and request members

Reply success(const json& j) { return jsonReply(status::ok, j.dump()); }

// A refusal under one of the limits, with when to try again.
Reply tooMany(std::int64_t waitSeconds, std::string_view message) {
    Reply r = failure(status::too_many_requests, Kind::TooManyRequests, message);
    // At least 1, so that a refusal does not tell the client to try again at once.
    r.retryAfterSeconds = std::max<std::int64_t>(1, waitSeconds);
    return r;
}

Reply html(status s, std::string page) {
    // jsonReply() serves here to build the reply around the page text; the content type is then
    // replaced, without which a browser would not show the page as HTML.
    Reply r = jsonReply(s, std::move(page));
    r.contentType = "text/html; charset=utf-8";
    return r;
}

// The outcome of reading one request member. When error is set, value is empty and the error is
// the reply to send, so callers test error first.
struct Text {
    std::string value;
    std::optional<Reply> error;
};

// A string member: absent, null or "" is `whenMissing`; another type or a longer text is
// a general failure.
Text member(const json& body, const char* name, std::size_t maxBytes, Kind whenMissing) {
    const auto it = body.find(name);
    // The type test has to stand before get_ref(), which throws when the value is not a string.
    if (it == body.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty())) {
        // A missing token means that nobody is signed in, hence 401; other missing members make it
        // a bad request.
        const status s = whenMissing == Kind::NoSignedInUser ? status::unauthorized : status::bad_request;
        return {{}, failure(s, whenMissing, std::string("missing ") + name)};
    }
    if (!it->is_string()) return {{}, failure(status::bad_request, Kind::General, std::string(name) + " is not a string")};
    if (it->get_ref<const std::string&>().size() > maxBytes) {
        return {{}, failure(status::bad_request, Kind::General, std::string(name) + " is too long")};
    }
    return {it->get<std::string>(), std::nullopt};
}

Text emailMember(const json& body) {
    Text t = member(body, "email", kMaxEmailLength, Kind::MissingEmail);
    if (t.error) return t;
    // From here on the normal form is used, both in the email column and as the limiter's key, so
    // spellings that differ in case share one account and one count of failures.
    auto address = normalEmail(t.value);
    if (!address) return {{}, failure(status::bad_request, Kind::InvalidEmail, "not an e-mail address")};
    return {std::move(*address), std::nullopt};
}

std::size_t characters(std::string_view utf8) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. The letter "ş" is C5 9F: C5
    // is counted, 9F is not, so six of them are 12 bytes but 6 characters.
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A new password: 38 when missing, 23 when shorter than six characters.
Text newPasswordMember(const json& body) {
    Text t = member(body, "password", kMaxPassword, Kind::MissingPassword);
    // The upper limit in member() is in bytes and this lower one in characters, so a short
    // password in a non-Latin script does not pass on its byte count.
    if (!t.error && characters(t.value) < static_cast<std::size_t>(engine::kMinPasswordLength)) {
        return {{}, failure(status::bad_request, Kind::WeakPassword, "the password needs at least 6 characters")};
    }
    return t;
}

std::string lowerAscii(std::string s) {
    for (char& c : s) {
        // Changes ASCII letters whatever the locale is; bytes of other letters stay as they are,
        // and accountChar() refuses them afterwards.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

bool accountChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

bool permissionName(const std::string& p) {
    // Names are lower-case letters and underscores: "public_profile" passes, while an empty name,
    // a digit or a capital is refused.
    if (p.empty() || p.size() > 64) return false;
    for (const char c : p) {
        if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
    }
    return true;
}

// The pairs of a query or of a URL-encoded form; none when one is not encoded properly.
std::optional<std::map<std::string, std::string>> formValues(std::string_view text) {
    auto pairs = decodePairs(text);
    if (!pairs) return std::nullopt;
    std::map<std::string, std::string> values;
    // emplace() does not overwrite, so of two pairs with the same key the first one met counts.
    for (auto& [k, v] : *pairs) values.emplace(std::move(k), std::move(v));
    return values;
}

std::string valueOf(const std::map<std::string, std::string>& values, const char* key) {
    const auto it = values.find(key);
    // An absent key reads like an empty value; the reset page treats both as missing.
    return it == values.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------------------------
// User rows

struct UserRow {
    std::string uid;
    std::string email;
    // Empty for a user without a password. userJson(), emailLinkProblem() and signInWithPassword()
    // tell by this whether the user can sign in that way.
    std::string passwordHash;
    std::string facebook;  // The development provider's account
};

std::optional<UserRow> firstUser(Query& q) {
    if (!q.next()) return std::nullopt;
    // Reads columns by position: a query handed to firstUser() has to select uid, email,
    // password_hash and facebook_account first, in this order. token() adds its own columns behind
    // them.
    return UserRow{q.text(0), q.text(1), q.text(2), q.text(3)};
}

std::optional<UserRow> userById(Db& db, const std::string& uid) {
    Query q = db.query("SELECT uid, email, password_hash, facebook_account FROM auth_users WHERE uid = ?", uid);
    return firstUser(q);
}

std::optional<UserRow> userByEmail(Db& db, const std::string& email) {
    Query q = db.query("SELECT uid, email, password_hash, facebook_account FROM auth_users WHERE email = ?", email);
    return firstUser(q);
}

std::optional<UserRow> userByFacebook(Db& db, const std::string& account) {
    Query q = db.query("SELECT uid, email, password_hash, facebook_account FROM auth_users WHERE facebook_account = ?",
                       account);
    return firstUser(q);
}

json userJson(const UserRow& u) {
    json providers = json::array();
    if (!u.passwordHash.empty()) providers.push_back("password");
    if (!u.facebook.empty()) providers.push_back("facebook");
    // Taken before the array is moved into the reply, after which it could no longer be asked. A
    // user fresh from signUp() has no provider and so counts as anonymous.
    const bool anonymous = providers.empty();
    return {{"uid", u.uid}, {"email", u.email}, {"providers", std::move(providers)}, {"isAnonymous", anonymous}};
}

// The user with a fresh ID token.
json userReply(const UserRow& u, const Tokens& tokens, std::int64_t lifetime) {
    // Carries no refresh token; openSession() and token() add one where a session starts or goes
    // on. expiresIn repeats the lifetime put into the ID token, so the client need not decode it.
    return {{"user", userJson(u)}, {"idToken", tokens.idToken(u.uid, tokenSeconds(), lifetime)}, {"expiresIn", lifetime}};
}

// Inside a writer job: a new refresh token for the user, and the session's reply.
Reply openSession(Db& db, const UserRow& u, const Tokens& tokens, std::int64_t now, std::int64_t lifetime) {
    // The plain token goes into this reply alone. The table gets its digest, so a token the client
    // loses cannot be read back from the database.
    const std::string refresh = newSecret();
    // The two times come from different clocks: created_at is compared with password_set_at at
    // sign-in, used_at with the idle limit in token().
    db.exec("INSERT INTO auth_refresh_tokens (token_hash, uid, created_at, used_at) VALUES (?, ?, ?, ?)",
            digestHex(refresh), u.uid, now, tokenSeconds());
    db.exec("UPDATE auth_users SET last_sign_in = ? WHERE uid = ?", now, u.uid);
    json j = userReply(u, tokens, lifetime);
    j["refreshToken"] = refresh;
    return success(j);
}

// Why an e-mail credential cannot be linked to the user; checked before the hashing and
// again in the writer.
std::optional<Reply> emailLinkProblem(Db& db, const std::string& uid, const std::string& email) {
    const auto user = userById(db, uid);
    if (!user) return failure(status::not_found, Kind::UserNotFound, "the signed-in user does not exist");
    // Asked before the address is looked up. A user who repeats a link already made is then told
    // so, and a row found below for the address must belong to somebody else.
    if (!user->email.empty() || !user->passwordHash.empty()) {
        return failure(status::conflict, Kind::ProviderAlreadyLinked, "the user has an e-mail credential already");
    }
    if (userByEmail(db, email)) {
        return failure(status::conflict, Kind::EmailAlreadyInUse, "another user has this e-mail address");
    }
    return std::nullopt;
}

std::optional<Reply> facebookLinkProblem(Db& db, const std::string& uid, const std::string& account) {
    const auto user = userById(db, uid);
    if (!user) return failure(status::not_found, Kind::UserNotFound, "the signed-in user does not exist");
    // Same order as for e-mail: once the user's own link is ruled out, a row with this account can
    // only be another user's.
    if (!user->facebook.empty()) {
        return failure(status::conflict, Kind::ProviderAlreadyLinked, "the user has a Facebook credential already");
    }
    if (userByFacebook(db, account)) {
        return failure(status::conflict, Kind::CredentialAlreadyInUse, "another user has this credential");
    }
    return std::nullopt;
}

// The user whose unused, unexpired reset code this is.
std::optional<std::string> resetCodeUser(Db& db, const std::string& code, std::int64_t now) {
    // The expiry is exclusive: a code with expires_at 1000 works at 999 and no longer at 1000. The
    // lookup goes by digest, as the code itself is not stored.
    Query q = db.query("SELECT uid FROM auth_reset_codes WHERE code_hash = ? AND used_at IS NULL AND expires_at > ?",
                       digestHex(code), now);
    if (!q.next()) return std::nullopt;
    return q.text(0);
}

// The user whose ID token the request carries (kind 24 when none is valid), and the
// development provider's account whose access token it carries (kind 1).
Text caller(const json& body, const Tokens& tokens) {
    Text t = member(body, "idToken", kMaxToken, Kind::NoSignedInUser);
    if (t.error) return t;
    // Checks the token alone and not the database; whether the user still exists is for the link
    // checks to find out.
    const auto claims = tokens.verifyIdToken(t.value, tokenSeconds());
    if (!claims) return {{}, failure(status::unauthorized, Kind::NoSignedInUser, "the ID token is not valid or has expired")};
    return {claims->uid, std::nullopt};
}

Text providerAccount(const json& body, const Tokens& tokens, bool providerOn) {
    // Tokens it issued while it was on are worth nothing once it is off.
    if (!providerOn) {
        return {{}, failure(status::unauthorized, Kind::General, "the development identity provider is switched off")};
    }
    Text t = member(body, "accessToken", kMaxToken, Kind::General);
    if (t.error) return t;
    // A separate check from the one for ID tokens; the account it yields is the value kept in
    // facebook_account.
    const auto claims = tokens.verifyProviderToken(t.value, tokenSeconds());
    if (!claims) {
        return {{}, failure(status::unauthorized, Kind::General,
                            "the access token was not issued by this service's development provider")};
    }
    return {claims->account, std::nullopt};
}

}  // namespace

Reply failure(status s, Kind kind, std::string_view message) {
    // The enum's number goes to the client, so renumbering engine::AuthErrorKind changes the
    // meaning of replies for clients built earlier.
    const json j = {{"errorKind", static_cast<int>(kind)},
                    {"errorCode", engine::authErrorName(kind)},
                    {"errorMessage", message}};
    return jsonReply(s, j.dump());
}

bool issuedUserId(Db& db, const std::string& uid) {
    Query q = db.query("SELECT 1 FROM auth_users WHERE uid = ?", uid);
    // A row is enough: anonymous users, with neither password nor provider, count as issued too.
    return q.next();
}

// Reports the first problem found. The constructor does not run these checks itself, so they have
// to be made before a Service is built from the settings.
std::string validate(const Settings& s) {
    if (s.idTokenSeconds < 60 || s.providerTokenSeconds < 60 || s.resetCodeSeconds < 60) {
        return "auth: idTokenSeconds, providerTokenSeconds and resetCodeSeconds must be at least 60";
    }
    if (s.signInFailureLimit < 1 || s.signInFailureWindowSeconds < 1 || s.signInBlockSeconds < 1) {
        return "auth: signInFailureLimit, signInFailureWindowSeconds and signInBlockSeconds must be positive";
    }
    if (s.signInAddressFailureLimit < 1 || s.signInAddressWindowSeconds < 1 || s.signUpLimit < 1 ||
        s.signUpWindowSeconds < 1 || s.resetMailAddressLimit < 1 || s.resetMailEmailLimit < 1 ||
        s.resetMailWindowSeconds < 1) {
        return "auth: the limits per address and per e-mail and their windows must be positive";
    }
    if (s.refreshTokenIdleSeconds < 3600) return "auth: refreshTokenIdleSeconds must be at least 3600";
    // The lower memory bound also turns away negative values, which the constructor's cast to
    // size_t would make enormous.
    if (s.passwordHashOps < crypto_pwhash_OPSLIMIT_MIN || s.passwordHashOps > 20 ||
        s.passwordHashMemoryKiB < static_cast<std::int64_t>(crypto_pwhash_MEMLIMIT_MIN / 1024) ||
        s.passwordHashMemoryKiB > 1024 * 1024) {
        return "auth: passwordHashOps must lie in 1..20 and passwordHashMemoryKiB in 8..1048576";
    }
    // The sender goes into a mail header, where a line break would begin another header.
    if (s.mailFrom.empty() || s.mailFrom.find_first_of("\r\n") != std::string::npos) {
        return "auth: mailFrom must be one line";
    }
    // rfind() with position 0 looks at the start of the text alone, so this is a prefix test.
    if (!s.publicAddress.empty() && s.publicAddress.rfind("http://", 0) != 0 && s.publicAddress.rfind("https://", 0) != 0) {
        return "auth: publicAddress must start with http:// or https://";
    }
    return {};
}

// ---------------------------------------------------------------------------------
// The service

Service::Service(Settings settings, Surroundings around, Storage& storage)
    : settings_(std::move(settings)),
      bindAddress_(std::move(around.bindAddress)),
      port_(around.port),
      cost_{settings_.passwordHashOps, static_cast<std::size_t>(settings_.passwordHashMemoryKiB) * 1024},
      limits_(storage, std::move(around.redis)),
      storage_(storage),
      hashPool_(kHashThreads) {
    // libsodium has to be initialised before the key is made or read below, and before ids,
    // secrets and hashes are asked for.
    if (!cryptoReady()) throw std::runtime_error("libsodium cannot be initialised");
    const Settings& a = settings_;
    // The braces hold limit, window and block. The rule per client address borrows the block time
    // of the sign-in rule; sign-up and reset mail have none of their own and block for as long as
    // their window. A name used in wait() or clear() but not added here throws std::logic_error.
    limits_.add(kSignInLimit, {a.signInFailureLimit, a.signInFailureWindowSeconds, a.signInBlockSeconds});
    limits_.add(kSignInAddressLimit, {a.signInAddressFailureLimit, a.signInAddressWindowSeconds, a.signInBlockSeconds});
    limits_.add(kSignUpLimit, {a.signUpLimit, a.signUpWindowSeconds, a.signUpWindowSeconds});
    limits_.add(kResetAddressLimit, {a.resetMailAddressLimit, a.resetMailWindowSeconds, a.resetMailWindowSeconds});
    limits_.add(kResetEmailLimit, {a.resetMailEmailLimit, a.resetMailWindowSeconds, a.resetMailWindowSeconds});
    // Like the database, the key file and the outbox default to its folder. They have to be
    // settled before the key is loaded and before a reset mail is written.
    const std::filesystem::path beside = std::filesystem::path(around.database).parent_path();
    if (settings_.keyFile.empty()) settings_.keyFile = (beside / "qor-auth.key").string();
    if (settings_.outbox.empty()) settings_.outbox = (beside / "outbox").string();
    std::string key = loadOrMakeKey(settings_.keyFile, "token signing key");
    tokens_ = std::make_shared<const Tokens>(key);
    // Wipes this copy of the key, which would otherwise linger in freed memory. It has to come
    // after Tokens is built, or Tokens would be given zero bytes.
    sodium_memzero(key.data(), key.size());
}

Service::~Service() { stop(); }

// Waits for the hashing already queued, so no pool thread still runs a job when the members are
// destroyed.
void Service::stop() { hashPool_.join(); }

// Links are put together when a mail is written, so a port set here shows in the mails that
// follow.
void Service::setListeningPort(std::uint16_t port) { port_ = port; }

std::optional<IdClaims> Service::verifyIdToken(std::string_view token) const {
    return tokens_->verifyIdToken(token, tokenSeconds());
}

// Runs a slow call, here the password hashing, on hashPool_ and suspends the awaiting coroutine
// until the result is there, which leaves its executor free for other requests. The call has to
// return a value, since the result is stored and passed on.
template <typename F>
auto Service::offload(F f) {
    using R = std::invoke_result_t<F&>;
    // As the writer does it: the work goes to the pool, its result comes back through the
    // completion handler's own executor.
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(R)>(
        [this](auto handler, F work) {
            // Fetched before the handler is moved into the job; afterwards the handler here is
            // empty and could not name its executor.
            auto ex = asio::get_associated_executor(handler);
            asio::post(hashPool_, [h = std::move(handler), work = std::move(work), ex]() mutable {
                R result = work();
                asio::post(ex, [h = std::move(h), result = std::move(result)]() mutable { std::move(h)(std::move(result)); });
            });
        },
        asio::use_awaitable, std::move(f));
}

std::string Service::publicBase() const {
    std::string base = settings_.publicAddress;
    if (base.empty()) {
        std::string host = bindAddress_;
        // A wildcard address can be listened on but not opened from a link, so the loopback
        // address takes its place. To make links work from other machines, publicAddress has to be
        // set.
        if (host == "0.0.0.0" || host == "::" || host.empty()) host = "127.0.0.1";
        // An IPv6 address needs brackets in a URL, or its colons would run into the one before the
        // port.
        if (host.find(':') != std::string::npos) host = "[" + host + "]";
        base = "http://" + host + ":" + std::to_string(port_);
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string Service::linkBase() const { return publicBase() + std::string(kRoutePrefix); }

asio::awaitable<Reply> Service::handle(verb method, std::string_view operation, std::string_view query,
                                       std::string body, std::string client) {
    // Kept apart from the table below because a browser uses it: it takes a query or a URL-encoded
    // form and mostly answers with HTML pages, where the others take and return JSON.
    if (operation == "resetPassword") {
        if (method == verb::get) co_return co_await resetPage(query);
        if (method == verb::post) co_return co_await resetPassword(std::move(body));
        co_return failure(status::method_not_allowed, Kind::General, "use GET or POST");
    }
    struct Operation {
        std::string_view name;
        verb method;
        asio::awaitable<Reply> (Service::*run)(const Json&, std::string);
    };
    // A new JSON operation needs a row here. Names have to be unique, since the search goes by
    // name alone and looks at the method afterwards, which is how an unknown name gets 404 and a
    // wrong method 405.
    static const Operation kOperations[] = {
        {"signUp", verb::post, &Service::signUp},
        {"signInWithPassword", verb::post, &Service::signInWithPassword},
        {"signInWithFacebook", verb::post, &Service::signInWithFacebook},
        {"linkWithPassword", verb::post, &Service::linkWithPassword},
        {"linkWithFacebook", verb::post, &Service::linkWithFacebook},
        {"token", verb::post, &Service::token},
        {"sendPasswordResetEmail", verb::post, &Service::sendPasswordResetEmail},
        {"devProvider", verb::get, &Service::providerStatus},
        {"devProvider/token", verb::post, &Service::providerToken},
    };
    const Operation* op = nullptr;
    for (const auto& o : kOperations) {
        if (o.name == operation) op = &o;
    }
    if (op == nullptr) co_return failure(status::not_found, Kind::General, "unknown operation");
    if (method != op->method) {
        co_return failure(status::method_not_allowed, Kind::General, op->method == verb::get ? "use GET" : "use POST");
    }
    // A GET operation gets this empty object; its body is not looked at.
    json parsed = json::object();
    if (method == verb::post) {
        engine::JsonParse request = engine::parseJson(body, engine::JsonShape::Object);
        if (!request) co_return failure(status::bad_request, Kind::General, "the request is not a JSON object");
        parsed = std::move(request.value);
    }
    // The operation holds a reference to parsed while it is suspended. Awaiting it here keeps this
    // frame, and parsed with it, alive; handing the awaitable back unawaited would leave the
    // reference dangling.
    co_return co_await (this->*op->run)(parsed, std::move(client));
}

// ---------------------------------------------------------------------------------
// Operations

asio::awaitable<Reply> Service::signUp(const Json&, std::string client) {
    // Successful sign-ups count too and nothing clears them, so the rule limits the accounts made
    // from one address and not just failures.
    if (const std::int64_t wait = co_await limits_.wait(kSignUpLimit, client); wait > 0) {
        co_return tooMany(wait, "too many sign-ups from this address; try again later");
    }
    const std::int64_t now = nowSeconds();
    const std::int64_t lifetime = settings_.idTokenSeconds;
    // The job holds its own share of the tokens and plain values, so it depends on nothing in this
    // frame.
    Storage::Work work = [tokens = tokens_, now, lifetime](Db& db) -> Outcome {
        const UserRow user{newUserId(), {}, {}, {}};
        db.exec("INSERT INTO auth_users (uid, created_at, last_sign_in) VALUES (?, ?, ?)", user.uid, now, now);
        // The refresh token in this reply is the user's one way back in until a password or a
        // provider is linked.
        return {openSession(db, user, *tokens, now, lifetime), {}};
    };
    co_return co_await store(storage_, std::move(work));
}

// g++ 12 takes the recycled frame of an awaitable for a mismatched new and delete here
// (GCC bug 109224): a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<Reply> Service::signInWithPassword(const Json& body, std::string client) {
    Text email = emailMember(body);
    if (email.error) co_return *email.error;
    // Read without the minimum length: a password that is too short is simply a wrong one here,
    // not a weak one.
    Text password = member(body, "password", kMaxPassword, Kind::MissingPassword);
    if (password.error) co_return *password.error;
    // Guesses spread over many e-mail addresses are counted by where they come from.
    if (const std::int64_t wait = co_await limits_.wait(kSignInAddressLimit, client, false); wait > 0) {
        co_return tooMany(wait, "too many failed sign-ins from this address; try again later");
    }
    // Counted before the password is checked, so that parallel guesses cannot slip through while
    // the first is still being hashed. A right password clears the count in checkPassword(). The
    // client's address was only looked at above; signInFailed() counts it.
    if (const std::int64_t wait = co_await limits_.wait(kSignInLimit, email.value); wait > 0) {
        co_return tooMany(wait, "too many failed sign-ins with this address; try again later");
    }
    auto look = [address = email.value](Db& db) { return userByEmail(db, address); };
    const auto user = co_await storage_.read(std::move(look));
    // An address that is unknown and one whose user has no password get the same answer.
    if (!user || user->passwordHash.empty()) {
        // Nothing to guess at an address without an account.
        co_await limits_.clear(kSignInLimit, email.value);
        co_return co_await signInFailed(
            failure(status::not_found, Kind::UserNotFound, "there is no user with this e-mail address"), std::move(client));
    }
    co_return co_await checkPassword(user->uid, user->passwordHash, std::move(email.value), std::move(password.value),
                                     std::move(client));
}
#pragma GCC diagnostic pop

// Counts a failed sign-in against the client's address and passes the reply on. The wait returned
// is dropped, as this attempt already has its answer; a block shows at the next one.
asio::awaitable<Reply> Service::signInFailed(Reply reply, std::string client) {
    (void)co_await limits_.wait(kSignInAddressLimit, std::move(client));
    co_return reply;
}

asio::awaitable<Reply> Service::checkPassword(std::string uid, std::string hash, std::string email, std::string password,
                                              std::string client) {
    // The hash is copied because the writer job compares it again; the password is not needed
    // after this and is moved.
    auto check = [hash, pw = std::move(password)] { return verifyPassword(hash, pw); };
    const bool right = co_await offload(std::move(check));
    if (!right) {
        co_return co_await signInFailed(failure(status::unauthorized, Kind::WrongPassword, "wrong password"),
                                        std::move(client));
    }
    // Clears the count for the e-mail address alone. Failures counted for the client's address
    // stay, so signing in to one account does not wipe out guesses at others.
    co_await limits_.clear(kSignInLimit, email);
    const std::int64_t now = nowSeconds();
    const std::int64_t lifetime = settings_.idTokenSeconds;
    Storage::Work work = [uid, hash, tokens = tokens_, now, lifetime](Db& db) -> Outcome {
        // Reads the row anew: the hash verified on the pool is worth something only if it is still
        // the stored one.
        const auto u = userById(db, uid);
        // The password changed while it was being checked.
        if (!u || u->passwordHash != hash) return {failure(status::unauthorized, Kind::WrongPassword, "wrong password"), {}};
        // Sessions opened before the password was set anew end with this sign-in.
        db.exec("DELETE FROM auth_refresh_tokens WHERE uid = ? AND created_at < "
                "(SELECT password_set_at FROM auth_users WHERE uid = ?)",
                uid, uid);
        return {openSession(db, *u, *tokens, now, lifetime), {}};
    };
    co_return co_await store(storage_, std::move(work));
}

asio::awaitable<Reply> Service::signInWithFacebook(const Json& body, std::string) {
    Text account = providerAccount(body, *tokens_, settings_.developmentProvider);
    if (account.error) co_return *account.error;
    bool createUser = true;
    // Absent means true. With false, a client can try a credential without making a user for it;
    // null is not a boolean and is refused.
    if (const auto it = body.find("createUser"); it != body.end()) {
        if (!it->is_boolean()) co_return failure(status::bad_request, Kind::General, "createUser is not a boolean");
        createUser = it->get<bool>();
    }
    const std::int64_t now = nowSeconds();
    const std::int64_t lifetime = settings_.idTokenSeconds;
    Storage::Work work = [account = account.value, createUser, tokens = tokens_, now, lifetime](Db& db) -> Outcome {
        auto user = userByFacebook(db, account);
        if (!user) {
            if (!createUser) {
                return {failure(status::not_found, Kind::UserNotFound, "no user has this credential"), {}};
            }
            // Filled with the values of the row inserted next, so openSession() can use it like a
            // row that was found, without another query.
            user = UserRow{newUserId(), {}, {}, account};
            db.exec("INSERT INTO auth_users (uid, facebook_account, created_at, last_sign_in) VALUES (?, ?, ?, ?)",
                    user->uid, account, now, now);
        }
        return {openSession(db, *user, *tokens, now, lifetime), {}};
    };
    co_return co_await store(storage_, std::move(work));
}

asio::awaitable<Reply> Service::linkWithPassword(const Json& body, std::string) {
    // Comes first, so a request without a valid ID token is refused before its other members are
    // looked at.
    Text uid = caller(body, *tokens_);
    if (uid.error) co_return *uid.error;
    Text email = emailMember(body);
    if (email.error) co_return *email.error;
    Text password = newPasswordMember(body);
    if (password.error) co_return *password.error;
    // Checked first so that a refused link costs no hashing; the writer checks again.
    auto look = [&uid, &email](Db& db) { return emailLinkProblem(db, uid.value, email.value); };
    // The lambda refers to uid and email in this frame, which is allowed because the coroutine
    // stays suspended until the read is done.
    const auto problem = co_await storage_.read(std::move(look));
    if (problem) co_return *problem;
    co_return co_await linkPassword(std::move(uid.value), std::move(email.value), std::move(password.value));
}

asio::awaitable<Reply> Service::linkPassword(std::string uid, std::string email, std::string password) {
    const HashCost cost = cost_;
    auto hashing = [pw = std::move(password), cost] { return hashPassword(pw, cost); };
    const auto hash = co_await offload(std::move(hashing));
    // hashPassword() gives none when memory runs out. Nothing has been written by then, so the
    // client can repeat the request.
    if (!hash) co_return failure(status::internal_server_error, Kind::General, "the password could not be hashed");
    const std::int64_t now = nowSeconds();
    const std::int64_t lifetime = settings_.idTokenSeconds;
    Storage::Work work = [uid = std::move(uid), address = std::move(email), hash = *hash, tokens = tokens_, now,
                         lifetime](Db& db) -> Outcome {
        // While the password was being hashed, another request may have taken the address or
        // linked this user, so the answer of the earlier read no longer counts.
        if (auto problem = emailLinkProblem(db, uid, address)) return {std::move(*problem), {}};
        // password_set_at is left alone: adding a first password ends no session, unlike
        // resetPassword(), which sets it.
        db.exec("UPDATE auth_users SET email = ?, password_hash = ? WHERE uid = ?", address, hash, uid);
        // Read again so that the reply names the new provider. The row exists, as the check above
        // found it in this same job. There is no refresh token in the reply; the client goes on
        // with the one it has.
        return {success(userReply(*userById(db, uid), *tokens, lifetime)), {}};
    };
    co_return co_await store(storage_, std::move(work));
}

asio::awaitable<Reply> Service::linkWithFacebook(const Json& body, std::string) {
    Text uid = caller(body, *tokens_);
    if (uid.error) co_return *uid.error;
    Text account = providerAccount(body, *tokens_, settings_.developmentProvider);
    if (account.error) co_return *account.error;
    const std::int64_t now = nowSeconds();
    const std::int64_t lifetime = settings_.idTokenSeconds;
    Storage::Work work = [uid = uid.value, account = account.value, tokens = tokens_, now, lifetime](Db& db) -> Outcome {
        // Checked in the writer job alone: with no hashing to save, an earlier read would gain
        // nothing.
        if (auto problem = facebookLinkProblem(db, uid, account)) return {std::move(*problem), {}};
        db.exec("UPDATE auth_users SET facebook_account = ? WHERE uid = ?", account, uid);
        return {success(userReply(*userById(db, uid), *tokens, lifetime)), {}};
    };
    co_return co_await store(storage_, std::move(work));
}

asio::awaitable<Reply> Service::token(const Json& body, std::string) {
    Text refresh = member(body, "refreshToken", kMaxToken, Kind::NoSignedInUser);
    if (refresh.error) co_return *refresh.error;
    // Each use hands out a successor and ends the token (after a short grace); a token
    // unused for refreshTokenIdleSeconds has expired.
    Storage::Work work = [digest = digestHex(refresh.value), tokens = tokens_, lifetime = settings_.idTokenSeconds,
                          idle = settings_.refreshTokenIdleSeconds, created = nowSeconds()](Db& db) -> Outcome {
        // On the wall clock like used_at and replaced_at, while created, taken outside the job, is
        // on the server's clock like the other created_at values.
        const std::int64_t now = tokenSeconds();
        // Serves both unknown tokens and those replaced longer ago than the grace, so the answer
        // does not tell the two apart.
        const Reply invalid = failure(status::unauthorized, Kind::NoSignedInUser, "the refresh token is not valid");
        std::optional<UserRow> user;
        std::int64_t usedAt = 0, replacedAt = 0;
        {
            // The braces end this query before the statements below change the table it reads.
            // Because of the join, a token without a user row is not found.
            Query q = db.query(
                "SELECT u.uid, u.email, u.password_hash, u.facebook_account, t.used_at, t.replaced_at "
                "FROM auth_refresh_tokens t JOIN auth_users u ON u.uid = t.uid WHERE t.token_hash = ?",
                digest);
            user = firstUser(q);
            if (user) {
                // Columns 4 and 5 follow the four that firstUser() takes, and have to be read
                // while the query still stands on its row.
                usedAt = q.integer(4);
                replacedAt = q.integer(5);
            }
        }
        if (!user) return {invalid, {}};
        if (replacedAt > 0) {
            // A token replaced at 1000 still gets ID tokens up to and including 1060 and is
            // refused from 1061. The reply has no refreshToken, so the client has to keep the
            // successor it got from the other request.
            if (now - replacedAt <= kRotationGraceSeconds) return {success(userReply(*user, *tokens, lifetime)), {}};
            return {invalid, {}};
        }
        // With an idle limit of 3600, a token last used at 1000 is still good at 4600 and has
        // expired at 4601.
        if (usedAt < now - idle) {
            db.exec("DELETE FROM auth_refresh_tokens WHERE token_hash = ?", digest);
            return {failure(status::unauthorized, Kind::NoSignedInUser, "the refresh token has expired"), {}};
        }
        // Another request replaced it a moment ago: that one hands out the successor.
        if (db.exec("UPDATE auth_refresh_tokens SET replaced_at = ? WHERE token_hash = ? AND replaced_at = 0", now,
                    digest) == 0) {
            // The condition replaced_at = 0 lets one of two competing requests change the row; the
            // other changes none and comes here, so a token does not get two successors.
            return {success(userReply(*user, *tokens, lifetime)), {}};
        }
        // Clears out this user's dead tokens. The one just replaced carries the time now and so
        // stays for its grace, which the second request of the same device relies on.
        db.exec("DELETE FROM auth_refresh_tokens WHERE uid = ? AND ((replaced_at > 0 AND replaced_at < ?) OR used_at < ?)",
                user->uid, now - kRotationGraceSeconds, now - idle);
        const std::string next = newSecret();
        // The successor starts with used_at now, so the idle time begins again at each renewal and
        // a client that keeps coming back stays signed in.
        db.exec("INSERT INTO auth_refresh_tokens (token_hash, uid, created_at, used_at) VALUES (?, ?, ?, ?)",
                digestHex(next), user->uid, created, now);
        json j = userReply(*user, *tokens, lifetime);
        j["refreshToken"] = next;
        return {success(j), {}};
    };
    co_return co_await store(storage_, std::move(work));
}

// g++ 12 takes the recycled frame of an awaitable for a mismatched new and delete here
// (GCC bug 109224): a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<Reply> Service::sendPasswordResetEmail(const Json& body, std::string client) {
    Text email = emailMember(body);
    if (email.error) co_return *email.error;
    // Both limits count before the user is looked up, so requests for unknown addresses use them
    // up as well, and a mail that was sent does not clear them.
    if (const std::int64_t wait = co_await limits_.wait(kResetAddressLimit, client); wait > 0) {
        co_return tooMany(wait, "too many reset mails asked for from this address; try again later");
    }
    if (const std::int64_t wait = co_await limits_.wait(kResetEmailLimit, email.value); wait > 0) {
        co_return tooMany(wait, "too many reset mails sent to this e-mail address; try again later");
    }
    std::string lang = "en";
    if (const auto it = body.find("lang"); it != body.end()) {
        if (!it->is_string()) co_return failure(status::bad_request, Kind::General, "lang is not a string");
        // Another language than "tr" falls back to English without an error; only a value that is
        // not a string is refused.
        if (it->get_ref<const std::string&>() == "tr") lang = "tr";
    }
    auto look = [address = email.value](Db& db) { return userByEmail(db, address).has_value(); };
    // Turns an unknown address away before a code is made. The writer job looks the user up again,
    // because it needs the uid as of that moment.
    if (!co_await storage_.read(std::move(look))) {
        co_return failure(status::not_found, Kind::UserNotFound, "there is no user with this e-mail address");
    }
    // The plain code exists in the mail's link alone; the table gets the digest, so the link
    // cannot be rebuilt later.
    const std::string code = newSecret();
    const std::int64_t now = nowSeconds();
    const std::int64_t expires = now + settings_.resetCodeSeconds;
    Storage::Work work = [address = email.value, digest = digestHex(code), expires](Db& db) -> Outcome {
        const auto user = userByEmail(db, address);
        if (!user) return {failure(status::not_found, Kind::UserNotFound, "there is no user with this e-mail address"), {}};
        // Codes sent earlier stay usable, so a late first mail still works; using one of them ends
        // the others in resetPassword().
        db.exec("INSERT INTO auth_reset_codes (code_hash, uid, expires_at) VALUES (?, ?, ?)", digest, user->uid, expires);
        return {success({{"email", address}}), {}};
    };
    Reply reply = co_await store(storage_, std::move(work));
    if (reply.status != status::ok) co_return reply;
    // The code is committed before the mail that carries it exists.
    const ResetMail mail{settings_.mailFrom, email.value, linkBase() + "resetPassword?code=" + code + "&lang=" + lang,
                         lang, now, settings_.resetCodeSeconds};
    std::string error;
    if (!writeToOutbox(settings_.outbox, resetMailText(mail), now, error)) {
        // The cause goes to the server's log and the client gets a general message. The stored
        // code reached nobody and lapses at its expiry.
        std::cerr << "qor-server: " << error << '\n';
        co_return failure(status::internal_server_error, Kind::General, "the reset mail could not be sent");
    }
    co_return reply;
}
#pragma GCC diagnostic pop

asio::awaitable<Reply> Service::providerStatus(const Json&, std::string) {
    // Answered with 404, the same status as an unknown operation, so a client can ask here whether
    // to offer this sign-in.
    if (!settings_.developmentProvider) {
        co_return failure(status::not_found, Kind::General, "the development identity provider is switched off");
    }
    co_return success({{"provider", kProviderName}, {"enabled", true}});
}

asio::awaitable<Reply> Service::providerToken(const Json& body, std::string) {
    if (!settings_.developmentProvider) {
        co_return failure(status::not_found, Kind::General, "the development identity provider is switched off");
    }
    Text account = member(body, "account", kMaxAccount, Kind::General);
    if (account.error) co_return *account.error;
    // Capitals are folded so that "Player1" and "player1" are one account and lead to one user.
    const std::string name = lowerAscii(account.value);
    for (const char c : name) {
        if (!accountChar(c)) {
            co_return failure(status::bad_request, Kind::General,
                              "an account name has letters, digits, '.', '_' and '-' only");
        }
    }
    // The default when the request has no "permissions"; a list that is given replaces it
    // entirely, so an empty list grants none.
    std::vector<std::string> permissions = {"public_profile"};
    if (const auto it = body.find("permissions"); it != body.end()) {
        bool good = it->is_array() && it->size() <= kMaxPermissions;
        permissions.clear();
        // good is tested first, so a value that is not an array is not indexed, and the loop ends
        // at the first bad name.
        for (std::size_t i = 0; good && i < it->size(); ++i) {
            good = (*it)[i].is_string() && permissionName((*it)[i].get<std::string>());
            if (good) permissions.push_back((*it)[i].get<std::string>());
        }
        if (!good) co_return failure(status::bad_request, Kind::General, "permissions is not a list of permission names");
    }
    const std::int64_t lifetime = settings_.providerTokenSeconds;
    // The normalised name goes into the token; signInWithFacebook() and linkWithFacebook() later
    // store it as facebook_account.
    co_return success({{"accessToken", tokens_->providerToken(name, permissions, tokenSeconds(), lifetime)},
                       {"accountId", name},
                       {"permissions", permissions},
                       {"expiresIn", lifetime},
                       {"provider", kProviderName}});
}

// ---------------------------------------------------------------------------------
// The reset page

asio::awaitable<bool> Service::resetCodeValid(const std::string& code, std::int64_t now) {
    // Takes the code by reference; callers await this call, so their string outlives the read.
    auto look = [&code, now](Db& db) { return resetCodeUser(db, code, now).has_value(); };
    co_return co_await storage_.read(std::move(look));
}

asio::awaitable<Reply> Service::resetPage(std::string_view query) {
    // A query that is not encoded properly ends like one without a code: on the page for an
    // invalid link, in English.
    const auto values = formValues(query);
    const std::string lang = values ? valueOf(*values, "lang") : std::string();
    const std::string code = values ? valueOf(*values, "code") : std::string();
    // newSecret() encodes 32 bytes as 43 characters, well inside kMaxCode; a longer text is
    // refused before it is hashed or looked up.
    if (code.empty() || code.size() > kMaxCode || !co_await resetCodeValid(code, nowSeconds())) {
        co_return html(status::bad_request, resetInvalidPage(lang));
    }
    // Showing the form does not use the code up, so reloading the page or a preview by a mail
    // program does no harm.
    co_return html(status::ok, resetFormPage(lang, code, ResetProblem::None));
}

asio::awaitable<Reply> Service::resetPassword(std::string body) {
    const auto values = formValues(body);
    if (!values) co_return html(status::bad_request, resetInvalidPage("en"));
    const std::string lang = valueOf(*values, "lang") == "tr" ? "tr" : "en";
    const std::string code = valueOf(*values, "code");
    std::string password = valueOf(*values, "password");
    const std::int64_t now = nowSeconds();
    // Comes before the password is judged, so the form is shown again for a working code only, and
    // no hashing is spent on an invalid one.
    if (code.empty() || code.size() > kMaxCode || !co_await resetCodeValid(code, now)) {
        co_return html(status::bad_request, resetInvalidPage(lang));
    }
    // The first match wins, so one problem is shown at a time: "abc" with a different confirmation
    // is reported as too weak, not as a mismatch. The size is compared in bytes and the minimum in
    // characters, as in newPasswordMember().
    const ResetProblem problem =
        password.empty()                                                                    ? ResetProblem::MissingPassword
        : password.size() > kMaxPassword                                                    ? ResetProblem::TooLong
        : characters(password) < static_cast<std::size_t>(engine::kMinPasswordLength)       ? ResetProblem::WeakPassword
        : password != valueOf(*values, "confirm")                                           ? ResetProblem::Mismatch
                                                                                            : ResetProblem::None;
    // The form comes back with the same code, which is still unused, so the player can correct the
    // password without a new mail.
    if (problem != ResetProblem::None) co_return html(status::bad_request, resetFormPage(lang, code, problem));
    const HashCost cost = cost_;
    auto hashing = [pw = std::move(password), cost] { return hashPassword(pw, cost); };
    const auto hash = co_await offload(std::move(hashing));
    if (!hash) co_return html(status::internal_server_error, resetInvalidPage(lang));
    // Carries the user's address out of the writer job, whose result has room for the reply alone.
    // It stays empty when the job refuses the code.
    auto resetEmail = std::make_shared<std::string>();
    Storage::Work work = [digest = digestHex(code), hash = *hash, lang, now, resetEmail](Db& db) -> Outcome {
        std::string uid;
        std::string email;
        {
            Query q = db.query(
                "SELECT c.uid, u.email FROM auth_reset_codes c JOIN auth_users u ON u.uid = c.uid "
                "WHERE c.code_hash = ? AND c.used_at IS NULL AND c.expires_at > ?",
                digest, now);
            // The code may have been used by another request during the hashing, so it is looked
            // up again here. now dates from the start of the request, so a code that ran out
            // meanwhile is still taken.
            if (!q.next()) return {html(status::bad_request, resetInvalidPage(lang)), {}};
            uid = q.text(0);
            email = q.text(1);
        }
        // Every other link sent to this user stops working too, and every session opened
        // before: whoever knew the old password is signed out.
        db.exec("UPDATE auth_reset_codes SET used_at = ? WHERE uid = ? AND used_at IS NULL", now, uid);
        // password_set_at lets checkPassword() remove, at the next sign-in, sessions created
        // before this moment that are still in the table.
        db.exec("UPDATE auth_users SET password_hash = ?, password_set_at = ? WHERE uid = ?", hash, now, uid);
        db.exec("DELETE FROM auth_refresh_tokens WHERE uid = ?", uid);
        *resetEmail = email;
        return {html(status::ok, resetDonePage(lang)), {}};
    };
    Reply reply = co_await store(storage_, std::move(work));
    // Earlier wrong guesses no longer count, so the player can sign in with the new password at
    // once. This waits for an ok reply: a refused reset must not lift a block.
    if (reply.status == status::ok && !resetEmail->empty()) co_await limits_.clear(kSignInLimit, *resetEmail);
    co_return reply;
}

}  // namespace backend::auth
