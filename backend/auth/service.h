// The authentication service: a module of the reference server under /auth/v1/, with its
// own tables in the server's database, written through the server's storage (every change
// is answered only after its commit). Password hashing runs on a small pool
// of its own so that it never holds up the network threads or the writer.
//
// Operations (POST, JSON body, JSON reply; errors are {"errorKind":<n>,"errorCode":<name>,
// "errorMessage":<text>} with a 4xx status):
//   signUp                   {}                                  -> session
//   signInWithPassword       {"email","password"}                -> session
//   signInWithFacebook       {"accessToken","createUser"?}       -> session
//   linkWithPassword         {"idToken","email","password"}      -> user
//   linkWithFacebook         {"idToken","accessToken"}           -> user
//   token                    {"refreshToken"}                    -> user
//   sendPasswordResetEmail   {"email","lang"?}                   -> {"email"}
//   devProvider (GET)                                            -> {"provider","enabled"}
//   devProvider/token        {"account","permissions"?}          -> {"accessToken","accountId",...}
// where session = {"user":{"uid","email","providers","isAnonymous"},"idToken","refreshToken",
// "expiresIn"} and user = the same without "refreshToken". The reset page is
// resetPassword (GET: the form, POST: the new password), in HTML.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include "auth/crypto.h"
#include "auth/limiter.h"
#include "auth/settings.h"
#include "auth/tokens.h"
#include "platform/auth_error_kind.h"
#include "change_reply.h"

namespace backend::auth {

inline constexpr std::string_view kRoutePrefix = "/auth/v1/";

// What the service takes from the server around it.
struct Surroundings {
    // Where the server listens, for the links in mails when no public address is set.
    std::string bindAddress;
    std::uint16_t port = 0;
    // The database file, beside which the key file and the outbox sit when left empty.
    std::string database;
    // With many instances: where the limits are counted for all of them.
    std::optional<RedisAddress> redis;
};

class Service {
public:
    // Reads the signing key (making the key file when it is missing); throws
    // std::runtime_error when it cannot.
    Service(Settings settings, Surroundings around, Storage& storage);
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    ~Service();

    // The port the server listens on, for the links in mails when no public address is set.
    void setListeningPort(std::uint16_t port);
    // Finishes the hashing in progress.
    void stop();

    // `operation` is the target's path after the prefix; `client` the address the request
    // came from, which the limits per address count.
    [[nodiscard]] boost::asio::awaitable<Reply> handle(boost::beast::http::verb method, std::string_view operation,
                                                       std::string_view query, std::string body,
                                                       std::string client = {});

    // The user an ID token stands for, if this service signed it and it is still valid;
    // for the routes that act for a player (with bearerToken() of its header).
    [[nodiscard]] std::optional<IdClaims> verifyIdToken(std::string_view token) const;

    // The server's own address without a trailing "/": the public address when set, else
    // the listening address.
    [[nodiscard]] std::string publicBase() const;

private:
    using Json = nlohmann::json;
    boost::asio::awaitable<Reply> signUp(const Json& body, std::string client);
    boost::asio::awaitable<Reply> signInWithPassword(const Json& body, std::string client);
    // A failed sign-in, counted against the client's address, and its reply.
    boost::asio::awaitable<Reply> signInFailed(Reply reply, std::string client);
    // Its second half, once the account is found (one coroutine for both trips a false
    // -Wmismatched-new-delete of g++ 12).
    boost::asio::awaitable<Reply> checkPassword(std::string uid, std::string hash, std::string email, std::string password,
                                                std::string client);
    boost::asio::awaitable<Reply> signInWithFacebook(const Json& body, std::string client);
    boost::asio::awaitable<Reply> linkWithPassword(const Json& body, std::string client);
    // The second half of linkWithPassword, after its checks (one coroutine for both
    // trips a false -Wmismatched-new-delete of g++ 12).
    boost::asio::awaitable<Reply> linkPassword(std::string uid, std::string email, std::string password);
    boost::asio::awaitable<Reply> linkWithFacebook(const Json& body, std::string client);
    boost::asio::awaitable<Reply> token(const Json& body, std::string client);
    boost::asio::awaitable<Reply> sendPasswordResetEmail(const Json& body, std::string client);
    boost::asio::awaitable<Reply> providerStatus(const Json& body, std::string client);
    boost::asio::awaitable<Reply> providerToken(const Json& body, std::string client);
    boost::asio::awaitable<Reply> resetPage(std::string_view query);
    // True while the reset code is unused and unexpired.
    boost::asio::awaitable<bool> resetCodeValid(const std::string& code, std::int64_t now);
    boost::asio::awaitable<Reply> resetPassword(std::string body);

    // Runs f on the hashing pool and resumes on the caller's executor with its result.
    template <typename F>
    [[nodiscard]] auto offload(F f);

    [[nodiscard]] std::string linkBase() const;

    Settings settings_;
    std::string bindAddress_;
    std::uint16_t port_ = 0;
    HashCost cost_;
    std::shared_ptr<const Tokens> tokens_;
    Limits limits_;
    Storage& storage_;
    boost::asio::thread_pool hashPool_;
};

// An error reply of the service: {"errorKind","errorCode","errorMessage"}.
[[nodiscard]] Reply failure(boost::beast::http::status status, engine::AuthErrorKind kind, std::string_view message);

// True when the user id was issued by the authentication service.
[[nodiscard]] bool issuedUserId(Db& db, const std::string& uid);

}  // namespace backend::auth
